// Times the column sort on a table of 100,000 factor rows (or the count given as the
// first argument) and prints each time as a ratio to std::sort of the same lower-cased
// keys, measured in the same run:
//
//   header click      a click on a header cell of the grid, from the press to the end of
//                     the repaint that follows; the clicks go to two columns of unrelated
//                     random texts in turn, so each sorts rows in random order (budget 2)
//   deep nesting      an order that makes the procedure, written as a recursion,
//                     nest once per row; sorted on a thread with a 64 KiB stack
//   many pending      an order that keeps ranges of two rows waiting, half as many
//                     as there are rows; sorted on the same small stack
//
// "bench_sort N click" times the header click alone. The crafted orders cost the procedure a quadratic number of comparisons by their
// nature; they are here to show the sort gets through them, not for speed.

#include "SortOrders.h"
#include "table/core/ColumnSort.h"
#include "table/core/FactorTable.h"
#include "table/core/SortKey.h"
#include "table/gui/FactorGrid.h"

#include <QApplication>
#include <QMouseEvent>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace zw;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t SmallStack = 64 * 1024;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::unique_ptr<FactorTable> makeTable(const std::vector<std::string> &texts,
                                       const std::vector<std::string> &others = {})
{
    auto table = std::make_unique<FactorTable>();
    table->ensureRowCount(int(texts.size()) + 1);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        table->setCell(DescriptionColumn, int(i) + 1, texts[i]);
        if (i < others.size())
            table->setCell(DirectionColumn, int(i) + 1, others[i]);
    }
    return table;
}

std::vector<std::string> lowerCased(const std::vector<std::string> &texts)
{
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    for (const std::string &text : texts)
        keys.push_back(lowerCaseUtf8(text));
    return keys;
}

// The floor: the fastest of a few runs of std::sort over a copy of the keys.
double stdSortSeconds(const std::vector<std::string> &keys, int runs)
{
    double best = 1e100;
    for (int run = 0; run < runs; ++run) {
        std::vector<std::string> copy = keys;
        const auto start = Clock::now();
        std::sort(copy.begin(), copy.end());
        best = std::min(best, secondsSince(start));
    }
    return best;
}

bool sortedAscending(const FactorTable &table)
{
    for (int r = 1; r + 1 < table.rowCount(); ++r)
        if (compareSortTexts(table.cell(DescriptionColumn, r),
                             table.cell(DescriptionColumn, r + 1)) > 0)
            return false;
    return true;
}

std::vector<std::string> randomTexts(int count, unsigned seed)
{
    static const char *const pieces[] = {"a", "e", "n", "r", "s", "t", "K",      "M",    "W",   "ä",
                                         "Ö", "ß", " ", "1", "9", "-", "Kosten", "zeit", "Lärm"};
    std::mt19937 rng(seed);
    std::vector<std::string> texts(static_cast<std::size_t>(count));
    for (std::string &text : texts) {
        const int length = 1 + int(rng() % 16);
        for (int i = 0; i < length; ++i)
            text += pieces[rng() % std::size(pieces)];
    }
    return texts;
}

void sendMouse(QWidget *to, QEvent::Type type, QPoint pos)
{
    QMouseEvent event(type, pos, to->mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

void benchHeaderClick(int count)
{
    const std::vector<std::string> descriptions = randomTexts(count, 7);
    const std::vector<std::string> directions = randomTexts(count, 8);
    const int runs = 5;
    const double floor = std::min(stdSortSeconds(lowerCased(descriptions), runs),
                                  stdSortSeconds(lowerCased(directions), runs));

    auto table = makeTable(descriptions, directions);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new FactorGrid(*table, &window);
    layout->addWidget(grid);
    window.resize(731, 504);
    window.show();
    QApplication::processEvents();

    double best = 1e100;
    int firstClick = 0;
    bool sorted = true;
    for (int run = 0; run < 2 * runs; ++run) {
        const int column = run % 2 == 0 ? DescriptionColumn : DirectionColumn;
        const QPoint at = grid->cellRect(column, 0).center();
        const auto start = Clock::now();
        sendMouse(grid->viewport(), QEvent::MouseButtonPress, at);
        sendMouse(grid->viewport(), QEvent::MouseButtonRelease, at);
        QApplication::processEvents(); // the repaint
        const double seconds = secondsSince(start);
        if (run == 0)
            firstClick = int(seconds * 1e3 + 0.5);
        else
            best = std::min(best, seconds);
        for (int r = 1; r + 1 < table->rowCount() && sorted; ++r)
            sorted = compareSortTexts(table->cell(column, r), table->cell(column, r + 1)) <= 0;
    }
    // The parts of a click: lower-casing the texts, and sortFactorRows without the grid.
    double lowering = 1e100;
    double sortAlone = 1e100;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        const std::vector<std::string> again = lowerCased(descriptions);
        lowering = std::min(lowering, secondsSince(start));
        auto bare = makeTable(descriptions);
        start = Clock::now();
        sortFactorRows(*bare, DescriptionColumn, SortDirection::Ascending);
        sortAlone = std::min(sortAlone, secondsSince(start));
    }
    std::printf(
        "random texts, %d rows: std::sort of the same lower-cased keys %.2f ms (the floor)\n",
        count, floor * 1e3);
    std::printf(
        "  lower-casing the texts alone %.2f x floor; the sort without the grid %.2f x floor\n",
        lowering / floor, sortAlone / floor);
    std::printf("header click, from the click to the repaint: %.2f x floor (budget <= 2)%s"
                "; the first click, which allocates the buffers, %d ms\n",
                best / floor, sorted ? "" : "   NOT SORTED", firstClick);
}

void benchCrafted(const char *name, const std::vector<int> &ranks, int count)
{
    std::vector<std::string> texts;
    texts.reserve(std::size_t(count));
    for (int r = 1; r <= count; ++r)
        texts.push_back(test::rankText(ranks[std::size_t(r)], r % 2 == 0));
    const double floor = stdSortSeconds(lowerCased(texts), 3);

    auto table = makeTable(texts);
    SortStats stats;
    double seconds = 0;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        const auto start = Clock::now();
        stats = sortFactorRows(*table, DescriptionColumn, SortDirection::Ascending);
        seconds = secondsSince(start);
    }));
    thread->setStackSize(uint(SmallStack));
    thread->start();
    thread->wait();

    std::printf("%s, %d rows, on a %zu KiB stack: %.2f s = %.0f x floor (%.2f ms)%s\n", name, count,
                SmallStack / 1024, seconds, seconds / floor, floor * 1e3,
                sortedAscending(*table) ? "" : "   NOT SORTED");
    std::printf("  %llu comparisons, %llu exchanges; recursion would nest %d deep;"
                " at most %d ranges waiting (room for %d reserved)\n",
                static_cast<unsigned long long>(stats.comparisons),
                static_cast<unsigned long long>(stats.exchanges), stats.nestingDepth,
                stats.maxPendingRanges, count / 2 + 1);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int count = argc > 1 ? std::max(4, std::atoi(argv[1])) : 100000;
    benchHeaderClick(count);
    if (argc > 2 && std::string(argv[2]) == "click")
        return 0; // the crafted orders take minutes

    benchCrafted("deep nesting", test::deepNestingRanks(count), count);
    benchCrafted("many pending", test::manyPendingRanks(count), count);
    return 0;
}
