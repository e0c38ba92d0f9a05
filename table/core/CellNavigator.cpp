#include "CellNavigator.h"

#include "RowLayout.h"

#include <algorithm>

namespace zw {

CellNavigator::CellNavigator(FactorTable &table, const RowLayout &rows)
    : m_table(table), m_rows(rows), m_widths(ColumnWidths::fill(ColumnWidths::FormClientWidth))
{
}

bool CellNavigator::rowShown(int row) const
{
    return row >= 1 && row <= lastRow() && m_rows.height(row) > 0;
}

int CellNavigator::shownColumnFrom(int col, int direction) const
{
    for (int c = col; c >= 1 && c <= 3; c += direction) {
        if (columnShown(c))
            return c;
    }
    return -1;
}

int CellNavigator::shownRowFrom(int row, int direction) const
{
    if (row < 1 || row > lastRow())
        return -1;
    const int found = m_rows.visibleRowFrom(row, direction);
    return found >= 1 && found <= lastRow() ? found : -1;
}

bool CellNavigator::appendRowAndEnter(int col)
{
    const CellPos current = m_table.currentCell();
    if (current.row != lastRow() || m_table.appendedRowPending() || !m_table.rowHasFactorText(current.row))
        return false;
    m_table.appendRow();
    m_table.setAppendedRowPending(true);
    m_table.setCurrentCell({col, lastRow()});
    return true;
}

void CellNavigator::leaveAppendedRow()
{
    if (!m_table.appendedRowPending())
        return;
    m_table.setAppendedRowPending(false);
    const int last = lastRow();
    for (int c = 0; c < FactorTable::ColCount; ++c) {
        // Text has reached the row since it was appended (paste, load, sort): it stays.
        if (!m_table.cell(c, last).empty())
            return;
    }
    m_table.removeLastRow();
}

bool CellNavigator::moveRow(int direction)
{
    const CellPos current = m_table.currentCell();
    const int target = shownRowFrom(current.row + direction, direction);
    if (target < 0) {
        if (direction > 0 && current.row == lastRow())
            return appendRowAndEnter(current.col);
        return false;
    }
    if (direction < 0)
        leaveAppendedRow();
    m_table.setCurrentCell({current.col, target});
    return true;
}

bool CellNavigator::moveColumn(int direction)
{
    const CellPos current = m_table.currentCell();
    const int target = shownColumnFrom(current.col + direction, direction);
    if (target < 0)
        return false;
    m_table.setCurrentCell({target, current.row});
    return true;
}

bool CellNavigator::moveInReadingOrder(int direction, bool appendAtEnd)
{
    const CellPos current = m_table.currentCell();
    const int col = shownColumnFrom(current.col + direction, direction);
    if (col >= 0) {
        m_table.setCurrentCell({col, current.row});
        return true;
    }
    const int rowStartCol = shownColumnFrom(direction > 0 ? 1 : 3, direction);
    if (rowStartCol < 0)
        return false;
    const int row = shownRowFrom(current.row + direction, direction);
    if (row < 0) {
        if (direction > 0 && appendAtEnd && current.row == lastRow())
            return appendRowAndEnter(rowStartCol);
        return false;
    }
    if (direction < 0)
        leaveAppendedRow();
    m_table.setCurrentCell({rowStartCol, row});
    return true;
}

bool CellNavigator::movePage(int direction, int rows)
{
    const CellPos current = m_table.currentCell();
    if (rows <= 0 || lastRow() < 1)
        return false;
    const long long wanted = static_cast<long long>(current.row) + static_cast<long long>(direction) * rows;
    const int clipped = int(std::clamp<long long>(wanted, 1, lastRow()));
    int target = shownRowFrom(clipped, direction);
    if (target < 0)
        target = shownRowFrom(clipped, -direction);
    if (target < 0 || (target - current.row) * direction <= 0)
        return false;
    m_table.setCurrentCell({current.col, target});
    return true;
}

bool CellNavigator::moveToRowEnd(int direction)
{
    const CellPos current = m_table.currentCell();
    const int target = shownColumnFrom(direction < 0 ? 1 : 3, -direction);
    if (target < 0 || target == current.col)
        return false;
    m_table.setCurrentCell({target, current.row});
    return true;
}

bool CellNavigator::moveToColumnEnd(int direction)
{
    const CellPos current = m_table.currentCell();
    const int target = shownRowFrom(direction < 0 ? 1 : lastRow(), -direction);
    if (target < 0 || target == current.row)
        return false;
    m_table.setCurrentCell({current.col, target});
    return true;
}

bool CellNavigator::moveTo(CellPos target)
{
    target.col = std::clamp(target.col, 1, 3);
    target.row = std::clamp(target.row, 1, std::max(lastRow(), 1));
    if (!columnShown(target.col) || !rowShown(target.row) || target == m_table.currentCell())
        return false;
    m_table.setCurrentCell(target);
    return true;
}

} // namespace zw
