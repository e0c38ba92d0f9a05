#include "table/core/RowLayout.h"

#include "common/CatchPoint.h"
#include "table/core/FactorTable.h"

#include <algorithm>

namespace zw {

RowLayout::RowLayout(const FactorTable &table, int defaultHeight, Notices notices, QObject *parent)
    : QObject(parent), m_table(table), m_defaultHeight(std::max(defaultHeight, 0))
{
    rebuild();
    if (notices == Notices::FromOwner)
        return;
    // The handlers allocate, so they run inside the catch point: nothing may throw into the
    // signal's delivery. A layout that missed a change re-reads every row at the next one
    // that does not fit.
    connect(&table, &FactorTable::rowHeightChanged, this,
            [this](int row) { guarded([&] { onRowHeightChanged(row); }); });
    connect(&table, &FactorTable::rowsAppended, this,
            [this](int first, int) { guarded([&] { onRowsAppended(first); }); });
    connect(&table, &FactorTable::rowsRemoved, this,
            [this](int first, int) { guarded([&] { onRowsRemoved(first); }); });
    const auto rebuildGuarded = [this] { guarded([&] { onRowsRewritten(); }); };
    connect(&table, &FactorTable::rowsPermuted, this, rebuildGuarded);
    connect(&table, &FactorTable::updateFinished, this, rebuildGuarded);
}

int RowLayout::heightOf(int storedHeight) const
{
    return storedHeight == FactorTable::DefaultHeight ? m_defaultHeight : std::max(storedHeight, 0);
}

void RowLayout::setDefaultHeight(int height)
{
    height = std::max(height, 0);
    if (height == m_defaultHeight)
        return;
    m_defaultHeight = height;
    resumFrom(0);
}

int RowLayout::height(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return int(m_tops[std::size_t(row) + 1] - m_tops[std::size_t(row)]);
}

std::int64_t RowLayout::top(int row) const
{
    return m_tops[std::size_t(std::clamp(row, 0, rowCount()))];
}

int RowLayout::rowAt(std::int64_t y) const
{
    if (y < 0 || y >= totalHeight())
        return -1;
    // The last row whose top is at or above y: rows of height 0 there share their top with
    // the row after them and hold no y.
    return int(std::upper_bound(m_tops.begin(), m_tops.end(), y) - m_tops.begin()) - 1;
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
    m_tops.resize(std::size_t(m_table.rowCount()) + 1);
    resumFrom(0);
}

void RowLayout::followRowCount(int first)
{
    // Rows change only at the end: the rows above them keep their tops.
    // Keeps Down on the last row at 1.2x 1,000 rows (bench_table); 17x re-summing all.
    m_tops.resize(std::size_t(m_table.rowCount()) + 1);
    resumFrom(std::min(first, rowCount()));
}

void RowLayout::resumFrom(int row)
{
    const int n = rowCount();
    for (int r = std::max(row, 0); r < n; ++r)
        m_tops[std::size_t(r) + 1] = m_tops[std::size_t(r)] + heightOf(m_table.rowHeight(r));
}

} // namespace zw
