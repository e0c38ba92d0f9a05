/*
 * Orders table rows by the lower-cased texts of one column, working on keys and row numbers so
 * that the table changes only once the order is known. sortOrder copies the keys out and
 * partitions ranges in a loop; its callers then pass the finished order to permuteRows. Row 0
 * takes no part. A header click splits the same work into a step that reads the table and a
 * closing step that changes the table and the sorter's state.
 */
#include "table/core/ColumnSort.h"

#include "table/core/FactorTable.h"
#include "table/core/SortKey.h"

#include <algorithm>
#include <compare>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zw {

void fillSortKeys(const FactorTable &table, int column, std::string &bytes,
                  std::vector<SortBuffers::Key> &keys)
{
    const int rows = table.rowCount();
    bytes.clear();
    keys.resize(std::size_t(rows));
    for (int row = 1; row < rows; ++row) {
        // Keys hold offsets because appending may move the string's storage. Texts "Ab" and "C"
        // give the bytes "abc" and the keys {0, 2} and {2, 1}.
        const std::size_t offset = bytes.size();
        appendLowerCaseUtf8(bytes, table.cell(column, row));
        keys[std::size_t(row)] = {offset, bytes.size() - offset};
    }
}

SortStats sortFactorRows(FactorTable &table, int column, SortDirection direction,
                         const ExchangeObserver &observer)
{
    SortBuffers buffers;
    return sortFactorRows(table, column, direction, buffers, observer);
}

SortStats sortFactorRows(FactorTable &table, int column, SortDirection direction,
                         SortBuffers &buffers, const ExchangeObserver &observer)
{
    const SortStats stats = sortOrder(table, column, direction, buffers, nullptr, observer);
    // An early return from sortOrder leaves buffers.order untouched, so reused buffers may still
    // hold the order of a previous sort; zero exchanges keeps that from reaching the table.
    if (stats.exchanges > 0)
        table.permuteRows(buffers.order);
    return stats;
}

SortStats sortOrder(const FactorTable &table, int column, SortDirection direction,
                    SortBuffers &buffers, const std::atomic_bool *cancel,
                    const ExchangeObserver &observer)
{
    SortStats stats;
    const int last = table.rowCount() - 1;
    if (last < 1 || column < 0 || column >= FactorTable::ColCount)
        return stats;

    fillSortKeys(table, column, buffers.keyBytes, buffers.keys);
    const std::string_view keyBytes = buffers.keyBytes;
    std::vector<int> &order = buffers.order;
    order.resize(std::size_t(last) + 1);
    std::iota(order.begin(), order.end(), 0);
    // The waiting ranges are disjoint and hold at least two rows each.
    std::vector<SortBuffers::Range> &pending = buffers.pending;
    pending.clear();
    pending.reserve(std::size_t(last) / 2 + 1);

    std::vector<SortBuffers::Key> &keys = buffers.keys;
    const bool descending = direction == SortDirection::Descending;
    const auto compare = [&](int a, int b) {
        ++stats.comparisons;
        const SortBuffers::Key &ka = keys[std::size_t(a)];
        const SortBuffers::Key &kb = keys[std::size_t(b)];
        const std::strong_ordering c =
            keyBytes.substr(ka.offset, ka.size) <=> keyBytes.substr(kb.offset, kb.size);
        return descending ? 0 <=> c : c;
    };
    // Keys move together with the row numbers, so compare() can look a row up by its current
    // position.
    const auto exchange = [&](int a, int b) {
        std::swap(order[std::size_t(a)], order[std::size_t(b)]);
        std::swap(keys[std::size_t(a)], keys[std::size_t(b)]);
        ++stats.exchanges;
        if (observer)
            observer(a, b);
    };

    pending.push_back({1, last, 1});
    while (!pending.empty()) {
        // Relaxed order is enough, as the flag only asks for a stop and guards no other data.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            stats.cancelled = true;
            return stats;
        }
        const SortBuffers::Range range = pending.back();
        pending.pop_back();
        stats.nestingDepth = std::max(stats.nestingDepth, range.depth);

        const int left = range.left;
        const int right = range.right;
        int i = left;
        int j = right;
        int pivot = left + (right - left) / 2;
        do {
            // Neither scan needs a bounds check: at first the pivot's own row compares equal and
            // stops it, later a row already passed by the opposite scan does.
            while (compare(pivot, i) > 0)
                ++i;
            while (compare(pivot, j) < 0)
                --j;
            if (i <= j) {
                if (i != j)
                    exchange(i, j);
                // With "b", "a" in rows 1 and 2, the pivot starts at 1 and moves to 2 with its
                // row. Without the else, the second test would move it straight back.
                if (pivot == i)
                    pivot = j;
                else if (pivot == j)
                    pivot = i;
                ++i;
                --j;
            }
        } while (i <= j);

        // The left part is sorted first, to its end, and then the loop goes on with
        // i .. right: so the right part waits below the left one.
        if (i < right)
            pending.push_back({i, right, range.depth});
        if (left < j)
            pending.push_back({left, j, range.depth + 1});
        stats.maxPendingRanges = std::max(stats.maxPendingRanges, int(pending.size()));
    }
    return stats;
}

void ColumnSorter::headerClicked(FactorTable &table, int column, const TaskRunner &runner)
{
    if (column < 0 || column >= FactorTable::ColCount)
        return;
    SortDirection direction = SortDirection::Ascending;
    // Only a stored Ascending flips, so a third click on the same column sorts ascending again.
    if (column == m_column && m_direction == SortDirection::Ascending)
        direction = SortDirection::Descending;

    struct Sort
    {
        SortStats stats;
        SortBuffers buffers;
    };
    // Both closures share the result, which therefore lives as long as either does. The table and
    // this sorter are not kept alive and must last until done has run.
    auto sort = std::make_shared<Sort>();
    const auto work = [&table, column, direction, sort](const std::atomic_bool &cancel) {
        sort->stats = sortOrder(table, column, direction, sort->buffers, &cancel);
    };
    const auto done = [this, &table, column, direction, sort] {
        if (sort->stats.cancelled)
            return;
        if (sort->stats.exchanges > 0)
            table.permuteRows(sort->buffers.order);
        // Stored even when no row moved, so the next click on an already sorted column still
        // flips.
        m_column = column;
        m_direction = direction;
    };
    runTask(runner, QStringLiteral("Sortieren …"), {table.rowCount(), 0}, work, done);
}

} // namespace zw
