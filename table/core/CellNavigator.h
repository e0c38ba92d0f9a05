#pragma once

#include "table/core/ColumnWidths.h"
#include "table/core/TableCursor.h"

#include <optional>

namespace zw {

class RowLayout;

// Where a key, the wheel or the mouse leads the cursor of a FactorTable, and the automatic
// rows that come with it. GUI-free: the view turns its events into these questions and
// applies each answer to its cursor (TableCursor::apply). Every question returns the move,
// or nothing when nothing moves; it never changes the table or the cursor.
//
// Every move stays inside the data area (columns 1 to 3, rows 1 to rowCount() - 1). A
// target in a row of height 0 or a column of width 0 is passed over by going on in the
// same direction; when nothing is found, nothing moves. The work per call is O(log n) in
// the number of rows.
//
// Automatic rows:
//  1. a move one row down from the last row appends an empty row and moves into it, when
//     no appended row is pending and the current row has text in a column 1 to 3; the
//     appended row is then pending;
//  2. while an appended row is pending, a move one row up first drops the pending flag and
//     removes the last row again, unless that row has meanwhile got text in any cell
//     (then it simply stays);
//  3. typing into the editor keeps the row (the view calls TableCursor::keepAppendedRow());
//  4. Enter never appends.
class CellNavigator
{
public:
    CellNavigator(const TableCursor &cursor, const RowLayout &rows);

    // The widths the view shows; a column of width 0 is passed over.
    void setColumnWidths(const ColumnWidths &widths) { m_widths = widths; }
    const ColumnWidths &columnWidths() const { return m_widths; }

    // Up (-1) or Down (+1) and the mouse wheel: one row, with the automatic rows.
    std::optional<CellMove> moveRow(int direction) const;
    // Left (-1) or Right (+1): one column within the row.
    std::optional<CellMove> moveColumn(int direction) const;
    // Tab and Enter (+1), Shift+Tab and Shift+Enter (-1): the next or previous cell in
    // reading order (right, then down). `appendAtEnd` (Tab) applies rule 1 at the last
    // cell; a backward step into the row above applies rule 2.
    std::optional<CellMove> moveInReadingOrder(int direction, bool appendAtEnd) const;
    // Page Up (-1) and Page Down (+1) by `rows` rows, clipped to the data area. When the
    // clipped target and every row beyond it are 0 high, the nearest shown row between
    // the current row and the target is taken.
    std::optional<CellMove> movePage(int direction, int rows) const;
    // Home (-1) and End (+1): the first or last shown column of the row.
    std::optional<CellMove> moveToRowEnd(int direction) const;
    // Ctrl+Home (-1) and Ctrl+End (+1): the first or last shown factor row of the column.
    std::optional<CellMove> moveToColumnEnd(int direction) const;
    // An absolute move (the mouse), clipped to the data area; cells of size 0 are not
    // targets.
    std::optional<CellMove> moveTo(CellPos target) const;

private:
    bool rowShown(int row) const;
    bool columnShown(int col) const { return col >= 1 && col <= 3 && m_widths.width(col) > 0; }
    int lastRow() const { return m_cursor.table().rowCount() - 1; }
    // The first shown column from `col` on in `direction`, within 1 to 3; -1 if none.
    int shownColumnFrom(int col, int direction) const;
    // The first shown factor row from `row` on in `direction`, within 1 to lastRow(); -1 if none.
    int shownRowFrom(int row, int direction) const;
    // Rule 1 for a move down out of the last row into column `col`.
    std::optional<CellMove> appendRowAndEnter(int col) const;

    const TableCursor &m_cursor;
    const RowLayout &m_layout;
    ColumnWidths m_widths;
};

} // namespace zw
