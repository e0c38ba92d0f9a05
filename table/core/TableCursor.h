#pragma once

#include "table/core/FactorTable.h"

#include <QObject>

namespace zw {

// A move of the cursor as CellNavigator answers it: the target cell and what the move does
// to the automatic rows on the way.
struct CellMove
{
    enum class Rows {
        Keep,          // no automatic row
        Append,        // rule 1: append an empty row first; target.row is that new row
        LeaveAppended, // rule 2: a move one row up, which ends a pending appended row first
    };
    CellPos target;
    Rows rows = Rows::Keep;
};

// The cursor of a view on a FactorTable: the current cell and the pending appended row of
// the automatic-row rules (see CellNavigator). The grid owns it; the table knows nothing
// of it.
//
// It follows the table (by itself or through its owner, Notices): the current cell moves with its row when the rows are put in a new
// order, and up to the new last row when its row is removed. At start the current cell is (1, 1) and
// no appended row is pending.
class TableCursor : public QObject
{
    Q_OBJECT

public:
    // Who hands the table's notices to the cursor: the table itself, or the cursor's owner,
    // which calls the handlers below in an order it states.
    enum class Notices { FromTable, FromOwner };

    explicit TableCursor(FactorTable &table, Notices notices = Notices::FromTable,
                         QObject *parent = nullptr);

    const FactorTable &table() const { return m_table; }

    CellPos currentCell() const { return m_current; }
    // Sets the current cell, with no automatic row; callers keep it on a data cell
    // (column 1 to 3, row 1 up to the last row).
    void setCurrentCell(CellPos cell);

    bool appendedRowPending() const { return m_appendedRowPending; }
    // Rule 3, and after a load that took cells: the pending appended row stays for good.
    void keepAppendedRow() { m_appendedRowPending = false; }

    // Carries out a move: rule 1 appends the row and makes it pending; rule 2 ends a
    // pending appended row and removes it again unless text has reached it since it was
    // appended (typing, paste, load); then the current cell moves to the target.
    void apply(const CellMove &move);

    // The table's notices.
    void onRowsPermuted(const std::vector<int> &order);
    void onRowsRemoved();

signals:
    void currentCellChanged(zw::CellPos current, zw::CellPos previous);

private:
    FactorTable &m_table;
    CellPos m_current;
    bool m_appendedRowPending = false;
};

} // namespace zw
