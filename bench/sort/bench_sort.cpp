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
//   (each from the press to the end of the repaint that follows; budget 2.5 on realistic
// texts), the sort on a fresh table without the grid, the making of the first click's keys
// alone, and moving the rows into a random order as a sort ends (FactorTable::permuteRows).
// Then the first and a later click on ten times the rows against the clicks on the count
// given, taken in turn: budget 1.5 times what n log n growth allows (ten times the time, times
// log 10n / log n).
//
// All of it runs on this thread, and every figure is this thread's processor time: on a
// machine shared with builds, the wall clock mostly measures the others.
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
#include <cmath>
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
                      const std::vector<std::string> &second, int rounds, bool budgets)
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
                  [&] { keysTable->permuteRows(permutation); }}},
        threadCpuSeconds);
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
    if (budgets) {
        printBudget("first header click after a load", results[1], results[0], 2.5);
        printBudget("later header clicks", later, laterFloor, 2.5);
    } else {
        printAgainstFloor("first header click after a load", results[1], results[0], 0);
        printAgainstFloor("later header clicks", later, laterFloor, 0);
    }
    printAgainstFloor("sort alone, fresh table, no grid", results[6], results[0], 0);
    // The floor lower-cases the same way, so this shows what laying the keys into one
    // buffer costs, not the lower-casing.
    std::printf(" making the keys of a column (floor: the same keys as std::string each):\n");
    printAgainstFloor("keys of the first click, fresh buffers", results[7], results[8], 0);
    printTimes("moving the rows of a sort (permuteRows)", results[9]);
}

// The first click and a later one (on the other column) on a table of `count` rows and on one
// of ten times as many, each round building both afresh.
void benchGrowth(int count, int rounds)
{
    // Ten times the rows, or as many as a table may have.
    const int large = std::min(count * 10, FactorTable::MaxRowCount - 1);
    const std::vector<std::string> texts[2][2] = {
        {zw::bench::factorDescriptions(count, 7), zw::bench::factorDescriptions(count, 8)},
        {zw::bench::factorDescriptions(large, 7), zw::bench::factorDescriptions(large, 8)}};
    std::unique_ptr<Shown> shown[2];
    bool sorted = true;
    std::vector<Timed> actions;
    // std::sort of the same keys at both sizes, for how far any sort of them grows here.
    const std::vector<std::string> keys[2] = {lowerCased(texts[0][0]), lowerCased(texts[1][0])};
    std::vector<std::string> copy;
    for (int size = 0; size < 2; ++size)
        actions.push_back({[&, size] { copy = keys[size]; },
                           [&] { std::sort(copy.begin(), copy.end()); }});
    for (int size = 0; size < 2; ++size) {
        actions.push_back({[&, size] {
                               shown[size].reset();
                               shown[size] = std::make_unique<Shown>(texts[size][0], texts[size][1]);
                           },
                           [&, size] { shown[size]->click(DescriptionColumn); }});
        actions.push_back(
            {[&, size] { sorted = sorted && sortedBy(*shown[size]->table, DescriptionColumn); },
             [&, size] { shown[size]->click(DirectionColumn); }});
    }
    auto results = inTurns(rounds, actions, threadCpuSeconds);
    for (int size = 0; size < 2; ++size)
        sorted = sorted && sortedBy(*shown[size]->table, DirectionColumn);
    shown[0].reset();
    shown[1].reset();

    // n log n growth: ten times the rows take ten times the time, times log 10n / log n.
    const double growth = double(large) / count * std::log(double(large)) / std::log(double(count));
    for (const std::size_t small : {0, 2, 3})
        for (double &seconds : results[small])
            seconds *= growth;
    std::printf("realistic texts, %d rows against %d (floor: the same on %d rows x %.1f)%s\n",
                large, count, count, growth, sorted ? "" : "   NOT SORTED");
    printAgainstFloor("std::sort of the same keys", results[1], results[0], 0);
    printBudget("first header click after a load", results[4], results[2], 1.5);
    printBudget("later header click", results[5], results[3], 1.5);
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
                     rounds, false);
    benchHeaderClick("realistic", zw::bench::factorDescriptions(count, 7),
                     zw::bench::factorDescriptions(count, 8), rounds, true);
    if (count < FactorTable::MaxRowCount / 2)
        benchGrowth(count, MinRounds);
    if (argc > 2 && std::string(argv[2]) == "crafted") {
        benchCrafted("deep nesting", test::deepNestingRanks(count), count);
        benchCrafted("many pending", test::manyPendingRanks(count), count);
    }
    return 0;
}
