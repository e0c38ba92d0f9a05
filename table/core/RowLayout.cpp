#include "RowLayout.h"

#include "CatchPoint.h"
#include "FactorTable.h"

#include <algorithm>
#include <bit>

namespace zw {

namespace {
int lowBit(int i)
{
    return i & -i;
}
} // namespace

RowLayout::RowLayout(const FactorTable &table, int defaultHeight, QObject *parent)
    : QObject(parent), m_table(table), m_defaultHeight(std::max(defaultHeight, 0))
{
    // The handlers allocate, so they run inside the catch point: nothing may throw into the
    // signal's delivery. A layout that missed a change re-reads every row at the next one
    // that does not fit.
    connect(&table, &FactorTable::rowHeightChanged, this,
            [this](int row) { guarded([&] { onRowHeightChanged(row); }); });
    connect(&table, &FactorTable::rowsPermuted, this, [this] { guarded([&] { rebuild(); }); });
    connect(&table, &FactorTable::rowsAppended, this,
            [this](int first, int last) { guarded([&] { onRowsAppended(first, last); }); });
    connect(&table, &FactorTable::rowsRemoved, this,
            [this](int first, int last) { guarded([&] { onRowsRemoved(first, last); }); });
    connect(&table, &FactorTable::updateFinished, this, [this] { guarded([&] { rebuild(); }); });
    rebuild();
}

void RowLayout::setDefaultHeight(int height)
{
    m_defaultHeight = std::max(height, 0);
}

RowLayout::Point RowLayout::pointOf(int storedHeight) const
{
    if (storedHeight == FactorTable::DefaultHeight)
        return {0, 1};
    return {std::max(storedHeight, 0), 0};
}

RowLayout::Point RowLayout::prefix(int rows) const
{
    Point p;
    for (int i = std::clamp(rows, 0, rowCount()); i > 0; i -= lowBit(i)) {
        p.sum += m_sums[std::size_t(i)];
        p.count += m_counts[std::size_t(i)];
    }
    return p;
}

void RowLayout::add(int row, Point delta)
{
    const int n = rowCount();
    for (int i = row + 1; i <= n; i += lowBit(i)) {
        m_sums[std::size_t(i)] += delta.sum;
        m_counts[std::size_t(i)] += delta.count;
    }
}

int RowLayout::height(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    const Point below = prefix(row);
    const Point through = prefix(row + 1);
    return int(heightOf({through.sum - below.sum, through.count - below.count}));
}

std::int64_t RowLayout::top(int row) const
{
    return heightOf(prefix(row));
}

int RowLayout::rowAt(std::int64_t y) const
{
    const int n = rowCount();
    if (y < 0 || n == 0)
        return -1;
    // Descend the tree: find the largest number of leading rows whose total height <= y.
    int pos = 0;
    std::int64_t acc = 0;
    for (int step = int(std::bit_floor(unsigned(n))); step > 0; step >>= 1) {
        const int next = pos + step;
        if (next > n)
            continue;
        const std::int64_t h = heightOf({m_sums[std::size_t(next)], m_counts[std::size_t(next)]});
        if (acc + h <= y) {
            pos = next;
            acc += h;
        }
    }
    return pos < n ? pos : -1;
}

int RowLayout::visibleRowFrom(int row, int direction) const
{
    const int n = rowCount();
    if (direction >= 0) {
        if (row < 0)
            row = 0;
        if (row >= n)
            return -1;
        // The band that holds the row's top edge belongs to the first row from here on
        // that has any height.
        return rowAt(top(row));
    }
    if (row >= n)
        row = n - 1;
    if (row < 0)
        return -1;
    const std::int64_t end = bottom(row);
    return end > 0 ? rowAt(end - 1) : -1;
}

void RowLayout::rebuild()
{
    const int n = m_table.rowCount();
    m_sums.assign(std::size_t(n) + 1, 0);
    m_counts.assign(std::size_t(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        const Point p = pointOf(m_table.rowHeight(i - 1));
        m_sums[std::size_t(i)] += p.sum;
        m_counts[std::size_t(i)] += p.count;
        const int parent = i + lowBit(i);
        if (parent <= n) {
            m_sums[std::size_t(parent)] += m_sums[std::size_t(i)];
            m_counts[std::size_t(parent)] += m_counts[std::size_t(i)];
        }
    }
}

void RowLayout::setRow(int row, int storedHeight)
{
    if (row < 0 || row >= rowCount())
        return;
    const Point below = prefix(row);
    const Point through = prefix(row + 1);
    const Point now = pointOf(storedHeight);
    add(row, {now.sum - (through.sum - below.sum), now.count - (through.count - below.count)});
}

void RowLayout::onRowHeightChanged(int row)
{
    setRow(row, m_table.rowHeight(row));
}

void RowLayout::onRowsAppended(int first, int last)
{
    if (first != rowCount()) {
        rebuild();
        return;
    }
    const std::size_t needed = std::size_t(last) + 2;
    if (needed > m_sums.capacity()) {
        // Keep the growth geometric, so one appended row at a time stays O(1) amortised.
        m_sums.reserve(std::max(needed, 2 * m_sums.capacity()));
        m_counts.reserve(std::max(needed, 2 * m_counts.capacity()));
    }
    for (int row = first; row <= last; ++row) {
        const Point p = pointOf(m_table.rowHeight(row));
        // The new node covers the rows (i - lowBit(i), i]; all but itself are in place.
        const int i = row + 1;
        const Point upTo = prefix(i - 1);
        const Point before = prefix(i - lowBit(i));
        m_sums.push_back(p.sum + upTo.sum - before.sum);
        m_counts.push_back(p.count + upTo.count - before.count);
    }
}

void RowLayout::onRowsRemoved(int first, int last)
{
    if (last != rowCount() - 1 || first > last) {
        rebuild();
        return;
    }
    // The nodes of the remaining rows cover only remaining rows.
    m_sums.resize(std::size_t(first) + 1);
    m_counts.resize(std::size_t(first) + 1);
}

} // namespace zw
