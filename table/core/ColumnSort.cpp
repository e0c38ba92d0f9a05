#include "ColumnSort.h"

#include "FactorTable.h"
#include "SortKey.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zw {

namespace {

// The lower-cased texts of the sort column, one key per row, exchanged along with the
// rows. The first eight bytes of each key, big-endian and padded with zero bytes, decide
// most comparisons without touching the key bytes: when two prefixes differ, they
// differ as the keys do (a zero pad can only stand where the shorter key has ended).
class RowKeys
{
public:
    RowKeys(const FactorTable &table, int column)
    {
        const int rows = table.rowCount();
        std::size_t bytes = 0;
        for (int row = 1; row < rows; ++row)
            bytes += table.cell(column, row).size();
        m_bytes.reserve(bytes + bytes / 8);
        m_keys.resize(std::size_t(rows));
        for (int row = 1; row < rows; ++row) {
            Key &key = m_keys[std::size_t(row)];
            key.offset = m_bytes.size();
            appendLowerCaseUtf8(m_bytes, table.cell(column, row));
            key.size = m_bytes.size() - key.offset;
            key.prefix = prefixOf(view(key));
        }
    }

    int compare(int a, int b) const
    {
        const Key &ka = m_keys[std::size_t(a)];
        const Key &kb = m_keys[std::size_t(b)];
        if (ka.prefix != kb.prefix)
            return ka.prefix < kb.prefix ? -1 : 1;
        return compareBytes(view(ka), view(kb));
    }

    void exchange(int a, int b) { std::swap(m_keys[std::size_t(a)], m_keys[std::size_t(b)]); }

private:
    struct Key
    {
        std::uint64_t prefix = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    std::string_view view(const Key &key) const
    {
        return std::string_view(m_bytes).substr(key.offset, key.size);
    }

    static std::uint64_t prefixOf(std::string_view key)
    {
        std::uint64_t prefix = 0;
        const std::size_t n = std::min<std::size_t>(key.size(), 8);
        for (std::size_t i = 0; i < 8; ++i)
            prefix = prefix << 8 | (i < n ? static_cast<unsigned char>(key[i]) : 0u);
        return prefix;
    }

    std::string m_bytes;
    std::vector<Key> m_keys; // indexed by row number; entry 0 (the header row) unused
};

// A range of rows waiting to be sorted, and the nesting depth of the recursive form
// of the procedure at which it would be sorted.
struct Range
{
    int left;
    int right;
    int depth;
};

} // namespace

SortStats sortFactorRows(FactorTable &table, int column, SortDirection direction,
                         const ExchangeObserver &observer)
{
    SortStats stats;
    const int last = table.rowCount() - 1;
    if (last < 1 || column < 0 || column >= FactorTable::ColCount)
        return stats;

    RowKeys keys(table, column);
    // The waiting ranges are disjoint and hold at least two rows each.
    std::vector<Range> pending;
    pending.reserve(std::size_t(last) / 2 + 1);

    const bool descending = direction == SortDirection::Descending;
    const auto compare = [&](int a, int b) {
        ++stats.comparisons;
        const int c = keys.compare(a, b);
        return descending ? -c : c;
    };
    const auto exchange = [&](int a, int b) {
        table.exchangeRows(a, b);
        keys.exchange(a, b);
        ++stats.exchanges;
        if (observer)
            observer(a, b);
    };

    FactorTable::UpdateBracket bracket(table);
    pending.push_back({1, last, 1});
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        stats.nestingDepth = std::max(stats.nestingDepth, range.depth);

        const int left = range.left;
        const int right = range.right;
        int i = left;
        int j = right;
        int pivot = left + (right - left) / 2;
        do {
            while (compare(pivot, i) > 0)
                ++i;
            while (compare(pivot, j) < 0)
                --j;
            if (i <= j) {
                if (i != j)
                    exchange(i, j);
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

void ColumnSorter::headerClicked(FactorTable &table, int column)
{
    if (column < 0 || column >= FactorTable::ColCount)
        return;
    if (column == m_column)
        m_direction = m_direction == SortDirection::Ascending ? SortDirection::Descending
                                                              : SortDirection::Ascending;
    else
        m_direction = SortDirection::Ascending;
    m_column = column;
    sortFactorRows(table, column, m_direction);
}

} // namespace zw
