#include "table/core/ViewCells.h"

#include "table/core/RowLayout.h"

#include <algorithm>

namespace zw {

ViewCells::ViewCells(const RowLayout &rows, std::int64_t top, std::int64_t bottom)
{
    // Each row found covers at least one pixel row of the band, so the loop ends.
    std::int64_t y = std::max(top, rows.top(1));
    while (y < bottom) {
        const int row = rows.rowAt(y);
        if (row < 1)
            break;
        m_rowsInView.push_back(row);
        y = rows.bottom(row);
    }
}

std::optional<CellPos> ViewCells::cellAt(int index) const
{
    if (index < 0 || index >= count())
        return std::nullopt;
    const int slot = index / FactorTable::ColCount;
    const int col = index % FactorTable::ColCount;
    return CellPos {col, slot == 0 ? 0 : m_rowsInView[std::size_t(slot - 1)]};
}

int ViewCells::indexOf(CellPos cell) const
{
    if (cell.col < 0 || cell.col >= FactorTable::ColCount || cell.row < 0)
        return -1;
    if (cell.row == 0)
        return cell.col;
    // The rows in view are in ascending order.
    const auto found = std::lower_bound(m_rowsInView.begin(), m_rowsInView.end(), cell.row);
    if (found == m_rowsInView.end() || *found != cell.row)
        return -1;
    return int(found - m_rowsInView.begin() + 1) * FactorTable::ColCount + cell.col;
}

} // namespace zw
