/*
 * Works out where a step from the cursor's current cell leads and returns it as a CellMove,
 * changing neither table nor cursor. Columns are found by scanning 1 to 3, rows by asking the
 * RowLayout, both passing over cells of size 0. The move's Rows value carries the request to
 * append a row or to give up an appended one, which is carried out when the move is applied.
 */
#include "table/core/CellNavigator.h"

#include "table/core/RowLayout.h"

#include <algorithm>

namespace zw {

// Cursor and layout are held by reference and must outlive the navigator. The filled widths serve
// until the view sets its own.
CellNavigator::CellNavigator(const TableCursor &cursor, const RowLayout &rows)
    : m_cursor(cursor), m_layout(rows), m_widths(ColumnWidths::fill(ColumnWidths::FormClientWidth))
{ }

bool CellNavigator::rowShown(int row) const
{
    return row >= 1 && row <= lastRow() && m_layout.height(row) > 0;
}

int CellNavigator::shownColumnFrom(int col, int direction) const
{
    // With column 2 hidden, a step right from 1 starts at 2 and returns 3. A start at 0 or 4, a
    // step over the edge, ends at once with -1.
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
    // The layout knows nothing of the data area, so an upward search may end in row 0, which
    // counts as none here.
    const int found = m_layout.visibleRowFrom(row, direction);
    return found >= 1 && found <= lastRow() ? found : -1;
}

std::optional<CellMove> CellNavigator::appendRowAndEnter(int col) const
{
    const CellPos current = m_cursor.currentCell();
    // Besides the conditions of rule 1, a table already at MaxRowCount gets no further row.
    if (current.row != lastRow() || m_cursor.appendedRowPending() ||
        !m_cursor.table().rowHasFactorText(current.row) ||
        m_cursor.table().rowCount() >= FactorTable::MaxRowCount)
        return std::nullopt;
    return CellMove {{col, lastRow() + 1}, CellMove::Rows::Append};
}

std::optional<CellMove> CellNavigator::moveRow(int direction) const
{
    const CellPos current = m_cursor.currentCell();
    const int target = shownRowFrom(current.row + direction, direction);
    if (target < 0) {
        // Only the true last row appends: if row 5 is last but hidden, a step down from row 4
        // finds nothing and does not move.
        if (direction > 0 && current.row == lastRow())
            return appendRowAndEnter(current.col);
        return std::nullopt;
    }
    // A step up asks for LeaveAppended without looking whether a row is pending.
    return CellMove {{current.col, target},
                     direction < 0 ? CellMove::Rows::LeaveAppended : CellMove::Rows::Keep};
}

std::optional<CellMove> CellNavigator::moveColumn(int direction) const
{
    const CellPos current = m_cursor.currentCell();
    const int target = shownColumnFrom(current.col + direction, direction);
    if (target < 0)
        return std::nullopt;
    return CellMove {{target, current.row}};
}

std::optional<CellMove> CellNavigator::moveInReadingOrder(int direction, bool appendAtEnd) const
{
    const CellPos current = m_cursor.currentCell();
    const int col = shownColumnFrom(current.col + direction, direction);
    if (col >= 0)
        return CellMove {{col, current.row}};
    // The row is left, so the search starts again at the edge where reading enters the next one:
    // column 1 forwards, column 3 backwards.
    const int rowStartCol = shownColumnFrom(direction > 0 ? 1 : 3, direction);
    if (rowStartCol < 0)
        return std::nullopt;
    const int row = shownRowFrom(current.row + direction, direction);
    if (row < 0) {
        if (direction > 0 && appendAtEnd && current.row == lastRow())
            return appendRowAndEnter(rowStartCol);
        return std::nullopt;
    }
    return CellMove {{rowStartCol, row},
                     direction < 0 ? CellMove::Rows::LeaveAppended : CellMove::Rows::Keep};
}

std::optional<CellMove> CellNavigator::movePage(int direction, int rows) const
{
    const CellPos current = m_cursor.currentCell();
    if (rows <= 0 || lastRow() < 1)
        return std::nullopt;
    // Computed in long long so that a large page cannot overflow int before the clamp.
    const long long wanted =
        static_cast<long long>(current.row) + static_cast<long long>(direction) * rows;
    const int clipped = int(std::clamp<long long>(wanted, 1, lastRow()));
    // If row 100 is last and 98 to 100 are hidden, 20 rows down from 95 clips to 100, finds
    // nothing beyond and turns back to 97. Were 96 and 97 hidden too, turning back would reach 95
    // itself, and the test below refuses a move that gains nothing.
    int target = shownRowFrom(clipped, direction);
    if (target < 0)
        target = shownRowFrom(clipped, -direction);
    if (target < 0 || (target - current.row) * direction <= 0)
        return std::nullopt;
    return CellMove {{current.col, target}};
}

std::optional<CellMove> CellNavigator::moveToRowEnd(int direction) const
{
    const CellPos current = m_cursor.currentCell();
    // The search starts at the outer edge and runs inwards, hence the reversed direction.
    const int target = shownColumnFrom(direction < 0 ? 1 : 3, -direction);
    if (target < 0 || target == current.col)
        return std::nullopt;
    return CellMove {{target, current.row}};
}

std::optional<CellMove> CellNavigator::moveToColumnEnd(int direction) const
{
    const CellPos current = m_cursor.currentCell();
    const int target = shownRowFrom(direction < 0 ? 1 : lastRow(), -direction);
    if (target < 0 || target == current.row)
        return std::nullopt;
    return CellMove {{current.col, target}};
}

std::optional<CellMove> CellNavigator::moveTo(CellPos target) const
{
    target.col = std::clamp(target.col, 1, 3);
    // The inner max keeps the upper bound from falling below 1, which std::clamp does not allow;
    // without data rows, row 1 then fails rowShown.
    target.row = std::clamp(target.row, 1, std::max(lastRow(), 1));
    if (!columnShown(target.col) || !rowShown(target.row) || target == m_cursor.currentCell())
        return std::nullopt;
    return CellMove {target};
}

} // namespace zw
