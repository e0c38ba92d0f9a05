// Times the column sort on a table of 100,000 factor rows (or the count given as the
// first argument) and prints each time as a ratio to std::sort of the same lower-cased
// keys, measured in the same run:
//
//   random texts      ascending, then the second click (descending on sorted rows)
//   deep nesting      an order that makes the procedure, written as a recursion,
//                     nest once per row; sorted on a thread with a 64 KiB stack
//   many pending      an order that keeps ranges of two rows waiting, half as many
//                     as there are rows; sorted on the same small stack
//
// The crafted orders cost the procedure a quadratic number of comparisons by their
// nature; they are here to show the sort gets through them, not for speed.

#include "ColumnSort.h"
#include "FactorTable.h"
#include "SortKey.h"
#include "SortOrders.h"

#include <QThread>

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

std::unique_ptr<FactorTable> makeTable(const std::vector<std::string> &texts)
{
    auto table = std::make_unique<FactorTable>();
    table->ensureRowCount(int(texts.size()) + 1);
    for (std::size_t i = 0; i < texts.size(); ++i)
        table->setCell(DescriptionColumn, int(i) + 1, texts[i]);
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
        if (compareSortTexts(table.cell(DescriptionColumn, r), table.cell(DescriptionColumn, r + 1)) > 0)
            return false;
    return true;
}

std::vector<std::string> randomTexts(int count)
{
    static const char *const pieces[] = {"a", "e", "n", "r", "s", "t", "K", "M", "W", "ä", "Ö",
                                         "ß", " ", "1", "9", "-", "Kosten", "zeit", "Lärm"};
    std::mt19937 rng(7);
    std::vector<std::string> texts(static_cast<std::size_t>(count));
    for (std::string &text : texts) {
        const int length = 1 + int(rng() % 16);
        for (int i = 0; i < length; ++i)
            text += pieces[rng() % std::size(pieces)];
    }
    return texts;
}

void benchRandom(int count)
{
    const std::vector<std::string> texts = randomTexts(count);
    const std::vector<std::string> keys = lowerCased(texts);
    const int runs = 5;
    const double floor = stdSortSeconds(keys, runs);

    double lowering = 1e100;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const std::vector<std::string> again = lowerCased(texts);
        lowering = std::min(lowering, secondsSince(start));
    }

    double ascending = 1e100;
    double descending = 1e100;
    bool sorted = true;
    for (int run = 0; run < runs; ++run) {
        auto table = makeTable(texts);
        auto start = Clock::now();
        sortFactorRows(*table, DescriptionColumn, SortDirection::Ascending);
        ascending = std::min(ascending, secondsSince(start));
        sorted = sorted && sortedAscending(*table);
        start = Clock::now();
        sortFactorRows(*table, DescriptionColumn, SortDirection::Descending);
        descending = std::min(descending, secondsSince(start));
    }
    std::printf("random texts, %d rows: std::sort of the keys %.2f ms (the floor)\n", count, floor * 1e3);
    std::printf("  lower-casing the texts alone     %6.2f x floor\n", lowering / floor);
    std::printf("  sort ascending (keys included)   %6.2f x floor   (target <= 2)%s\n", ascending / floor,
                sorted ? "" : "   NOT SORTED");
    std::printf("  then descending (second click)   %6.2f x floor\n", descending / floor);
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
    const int count = argc > 1 ? std::max(4, std::atoi(argv[1])) : 100000;
    benchRandom(count);
    benchCrafted("deep nesting", test::deepNestingRanks(count), count);
    benchCrafted("many pending", test::manyPendingRanks(count), count);
    return 0;
}
