// Times the column sort on a table of 100,000 factor rows (or the count given as the
// first argument) against std::sort of the same lower-cased keys, in interleaved rounds
// (min / median / max), for two kinds of texts:
//   random      short random texts, which their first few bytes tell apart almost always;
//   realistic   factor descriptions that share their leading words ("Schulung der …",
//               "Kosten für …") and differ only further in.
// Each round builds a fresh table and grid (as a load does) and times
//   first click   the first header click after that;
//   later clicks  two more clicks, each on the other of two columns of unrelated texts, so
//                 each sorts rows in random order for its column;
//   (each from the press to the end of the repaint that follows; budget 2), the sort on a
// fresh table without the grid, the making of the first click's keys alone, and moving the
// rows into a random order as a sort ends (FactorTable::permuteRows).
//
// "bench_sort N crafted" adds orders crafted to drive the procedure to its extremes (deep
// nesting, many pending ranges), sorted on a thread with a 64 KiB stack; they cost a
// quadratic number of comparisons by their nature and take minutes: they show the sort gets
// through them, not its speed.

#include "FactorTexts.h"
#include "Rounds.h"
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
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace zw;
using namespace zw::bench;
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

// The floor for benchCrafted: the fastest of a few runs of std::sort over a copy of the keys.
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

void sendMouse(QWidget *to, QEvent::Type type, QPoint pos)
{
    QMouseEvent event(type, pos, to->mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

bool sortedBy(const FactorTable &table, int column)
{
    for (int r = 1; r + 1 < table.rowCount(); ++r)
        if (compareSortTexts(table.cell(column, r), table.cell(column, r + 1)) > 0)
            return false;
    return true;
}

// A table with the texts in two columns and its grid in a window of the program's size.
struct Shown
{
    std::unique_ptr<FactorTable> table;
    std::unique_ptr<QWidget> window;
    FactorGrid *grid = nullptr;

    Shown(const std::vector<std::string> &first, const std::vector<std::string> &second)
        : table(makeTable(first, second)), window(std::make_unique<QWidget>())
    {
        auto *layout = new QVBoxLayout(window.get());
        grid = new FactorGrid(*table, window.get());
        layout->addWidget(grid);
        window->resize(731, 504);
        window->show();
        QApplication::processEvents();
    }

    // A click on the column's header cell, up to the end of the repaint that follows.
    void click(int column)
    {
        const QPoint at = grid->cellRect(column, 0).center();
        sendMouse(grid->viewport(), QEvent::MouseButtonPress, at);
        sendMouse(grid->viewport(), QEvent::MouseButtonRelease, at);
        QApplication::processEvents();
    }
};

void benchHeaderClick(const char *kind, const std::vector<std::string> &first,
                      const std::vector<std::string> &second, int rounds)
{
    const std::vector<std::string> firstKeys = lowerCased(first);
    const std::vector<std::string> secondKeys = lowerCased(second);
    std::vector<std::string> copy;
    const auto stdSort = [&copy](const std::vector<std::string> &keys) {
        return Timed {[&copy, &keys] { copy = keys; },
                      [&copy] { std::sort(copy.begin(), copy.end()); }};
    };
    std::unique_ptr<Shown> shown;
    std::unique_ptr<FactorTable> bare;
    const std::unique_ptr<FactorTable> keysTable = makeTable(first);
    SortBuffers keyBuffers;
    std::vector<std::string> floorKeys;
    std::vector<int> permutation;
    std::mt19937 shuffling(1);
    bool sorted = true;
    const auto results = inTurns(
        rounds, {stdSort(firstKeys),
                 {[&] {
                      shown.reset();
                      shown = std::make_unique<Shown>(first, second);
                  },
                  [&] { shown->click(DescriptionColumn); }},
                 stdSort(secondKeys),
                 {[&] { sorted = sorted && sortedBy(*shown->table, DescriptionColumn); },
                  [&] { shown->click(DirectionColumn); }},
                 stdSort(firstKeys),
                 {[&] { sorted = sorted && sortedBy(*shown->table, DirectionColumn); },
                  [&] { shown->click(DescriptionColumn); }},
                 {[&] { bare = makeTable(first); },
                  [&] { sortFactorRows(*bare, DescriptionColumn, SortDirection::Ascending); }},
                 {[&] { keyBuffers = SortBuffers(); },
                  [&] {
                      fillSortKeys(*keysTable, DescriptionColumn, keyBuffers.keyBytes,
                                   keyBuffers.keys);
                  }},
                 {[&] { floorKeys.clear(); }, [&] { floorKeys = lowerCased(first); }},
                 {[&] {
                      permutation.resize(std::size_t(keysTable->rowCount()));
                      std::iota(permutation.begin(), permutation.end(), 0);
                      std::shuffle(permutation.begin() + 1, permutation.end(), shuffling);
                  },
                  [&] { keysTable->permuteRows(permutation); }}});
    sorted = sorted && sortedBy(*shown->table, DescriptionColumn);

    // Later clicks in round order: the click on the second column, then on the first.
    std::vector<double> later, laterFloor;
    for (std::size_t r = 0; r < results[0].size(); ++r) {
        later.push_back(results[3][r]);
        laterFloor.push_back(results[2][r]);
        later.push_back(results[5][r]);
        laterFloor.push_back(results[4][r]);
    }
    std::printf("%s texts, %zu rows (floor: std::sort of the same lower-cased keys)%s\n", kind,
                first.size(), sorted ? "" : "   NOT SORTED");
    printAgainstFloor("first header click after a load", results[1], results[0], 2);
    printAgainstFloor("later header clicks", later, laterFloor, 2);
    printAgainstFloor("sort alone, fresh table, no grid", results[6], results[0], 0);
    // The floor lower-cases the same way, so this shows what laying the keys into one
    // buffer costs, not the lower-casing.
    std::printf(" making the keys of a column (floor: the same keys as std::string each):\n");
    printAgainstFloor("keys of the first click, fresh buffers", results[7], results[8], 0);
    printTimes("moving the rows of a sort (permuteRows)", results[9]);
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
    const int rounds = 9;
    std::printf("Column sort, min / median / max of %d interleaved rounds\n", rounds);
    benchHeaderClick("random", zw::bench::randomTexts(count, 7), zw::bench::randomTexts(count, 8),
                     rounds);
    benchHeaderClick("realistic", zw::bench::factorDescriptions(count, 7),
                     zw::bench::factorDescriptions(count, 8), rounds);
    if (argc > 2 && std::string(argv[2]) == "crafted") {
        benchCrafted("deep nesting", test::deepNestingRanks(count), count);
        benchCrafted("many pending", test::manyPendingRanks(count), count);
    }
    return 0;
}
