/*
 * Keeps the current cell valid while rows move, appear and vanish, and reports each real change
 * once through setCurrentCell.
 */
#include "table/core/TableCursor.h"

#include <algorithm>
#include <utility>

namespace zw {

TableCursor::TableCursor(FactorTable &table, Notices notices, QObject *parent)
    : QObject(parent), m_table(table)
{
    if (notices == Notices::FromOwner)
        return;
    connect(&table, &FactorTable::rowsPermuted, this, &TableCursor::onRowsPermuted);
    connect(&table, &FactorTable::rowsRemoved, this, &TableCursor::onRowsRemoved);
}

void TableCursor::setCurrentCell(CellPos cell)
{
    if (cell == m_current)
        return;
    // The new cell is stored before the signal, so receivers that ask for the current cell already
    // get it.
    const CellPos previous = std::exchange(m_current, cell);
    emit currentCellChanged(m_current, previous);
}

void TableCursor::apply(const CellMove &move)
{
    switch (move.rows) {
    case CellMove::Rows::Keep:
        break;
    case CellMove::Rows::Append:
        m_table.appendRow();
        m_appendedRowPending = true;
        break;
    case CellMove::Rows::LeaveAppended: {
        if (!m_appendedRowPending)
            break;
        // Cleared before the removal, whose notice can already move the cursor up; the final
        // setCurrentCell is then silent if that cell is the target.
        m_appendedRowPending = false;
        const int last = m_table.rowCount() - 1;
        if (!m_table.rowHasFactorText(last) && m_table.cell(NumberColumn, last).empty())
            m_table.removeLastRow();
        break;
    }
    }
    setCurrentCell(move.target);
}

void TableCursor::onRowsPermuted(const std::vector<int> &order)
{
    // The index where the old row number stands is its new row: with order {0, 3, 1, 2}, row 3
    // becomes row 1.
    const auto found = std::find(order.begin(), order.end(), m_current.row);
    if (found != order.end())
        setCurrentCell({m_current.col, int(found - order.begin())});
}

void TableCursor::onRowsRemoved()
{
    const int last = m_table.rowCount() - 1;
    if (m_current.row > last)
        setCurrentCell({m_current.col, last});
}

} // namespace zw
