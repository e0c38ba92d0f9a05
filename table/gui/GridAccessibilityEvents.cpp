/*
 * Turns signals of the table and the cursor into accessibility events for the grid, its editor or
 * its current cell. Changes of factor rows pass through sendRowsChanged, which shifts them to
 * accessible coordinates; header changes, sorts and finished updates end in one model reset. Those
 * events also reach FactorGridAccessible::modelChange, which drops its kept cells unless only data
 * changed. The editor's name is set before the check for an active reader, so it is right when a
 * reader starts later.
 */
#include "table/gui/GridAccessibilityEvents.h"

#include "common/CatchPoint.h"
#include "table/gui/CellEditor.h"
#include "table/gui/FactorGrid.h"
#include "table/gui/FactorGridAccessible.h"

#include <QAccessible>

namespace zw {

// The grid is the QObject parent, so this object is destroyed with it and needs no owner of its
// own.
GridAccessibilityEvents::GridAccessibilityEvents(FactorGrid &grid) : QObject(&grid), m_grid(grid)
{
    const FactorTable &table = grid.table();
    connect(&table, &FactorTable::cellChanged, this,
            [this](int col, int row) { guarded([&] { onCellChanged(col, row); }); });
    // Column -1 stands for the whole row: a new height can hide or show every cell in it.
    connect(&table, &FactorTable::rowHeightChanged, this,
            [this](int row) { guarded([&] { onCellChanged(-1, row); }); });
    // A sort puts every row in a new place: readers read the table afresh.
    connect(&table, &FactorTable::rowsPermuted, this,
            [this] { guarded([&] { onUpdateFinished(); }); });
    connect(&table, &FactorTable::rowsAppended, this,
            [this](int first, int last) { guarded([&] { onRowsAppended(first, last); }); });
    connect(&table, &FactorTable::rowsRemoved, this,
            [this](int first, int last) { guarded([&] { onRowsRemoved(first, last); }); });
    connect(&table, &FactorTable::updateFinished, this,
            [this] { guarded([&] { onUpdateFinished(); }); });
    connect(&grid.cursor(), &TableCursor::currentCellChanged, this,
            [this] { guarded([&] { onCurrentCellChanged(); }); });
    // No signal has come yet, so the first name is set here.
    m_grid.editor()->setAccessibleName(cellName(table, grid.cursor().currentCell()));
}

QString GridAccessibilityEvents::cellName(const FactorTable &table, CellPos cell)
{
    // Row 0 holds the header texts. With an empty header, column 2 in row 5 is named "Spalte 2,
    // Zeile 5".
    QString column = table.cellText(cell.col, 0);
    if (column.isEmpty())
        column = QStringLiteral("Spalte %1").arg(cell.col);
    return QStringLiteral("%1, Zeile %2").arg(column).arg(cell.row);
}

void GridAccessibilityEvents::sendRowsChanged(int type, int firstRow, int lastRow, int firstColumn,
                                              int lastColumn)
{
    // Factor row r is row r - 1 of the accessible table, column c its column c - 1.
    QAccessibleTableModelChangeEvent event(&m_grid,
                                           QAccessibleTableModelChangeEvent::ModelChangeType(type));
    // Callers pass table coordinates and must not shift them themselves: factor rows 3 to 5 go out
    // as 2 to 4.
    event.setFirstRow(firstRow - 1);
    event.setLastRow(lastRow - 1);
    event.setFirstColumn(firstColumn - 1);
    event.setLastColumn(lastColumn - 1);
    QAccessible::updateAccessibility(&event);
}

void GridAccessibilityEvents::onCellChanged(int col, int row)
{
    // A height change of the header row arrives here as well, with column -1, and leads to the
    // reset.
    if (row == 0 || col == NumberColumn) {
        // A header text: every cell's header or the editor's name may have changed.
        onUpdateFinished();
        return;
    }
    if (!QAccessible::isActive())
        return;
    // For a height change of row 7 the event covers row 6 from the first accessible column to the
    // last.
    const int first = col < 0 ? DescriptionColumn : col;
    const int last = col < 0 ? StrengthColumn : col;
    sendRowsChanged(QAccessibleTableModelChangeEvent::DataChanged, row, row, first, last);
}

void GridAccessibilityEvents::onRowsAppended(int first, int last)
{
    if (!QAccessible::isActive())
        return;
    // As the type is not DataChanged, this event also makes the grid's interface release its
    // cells, whose positions may now belong to other rows.
    sendRowsChanged(QAccessibleTableModelChangeEvent::RowsInserted, first, last, DescriptionColumn,
                    StrengthColumn);
}

void GridAccessibilityEvents::onRowsRemoved(int first, int last)
{
    if (!QAccessible::isActive())
        return;
    sendRowsChanged(QAccessibleTableModelChangeEvent::RowsRemoved, first, last, DescriptionColumn,
                    StrengthColumn);
}

void GridAccessibilityEvents::onUpdateFinished()
{
    // A changed header text or a sort may alter what the current cell is called even though the
    // cursor has not moved.
    m_grid.editor()->setAccessibleName(cellName(m_grid.table(), m_grid.cursor().currentCell()));
    if (!QAccessible::isActive())
        return;
    // A reset carries no row range; readers have to ask for everything again.
    QAccessibleTableModelChangeEvent event(&m_grid, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void GridAccessibilityEvents::onCurrentCellChanged()
{
    const FactorTable &table = m_grid.table();
    CellEditor *editor = m_grid.editor();
    const CellPos current = m_grid.cursor().currentCell();
    // The name must be set before the focus event below, or the reader would announce the previous
    // cell.
    editor->setAccessibleName(cellName(table, current));
    if (!QAccessible::isActive())
        return;
    // The focus stays in the editor while the cursor moves, so Qt has no focus change to report
    // and the event is sent by hand.
    if (editor->hasFocus()) {
        QAccessibleEvent focus(editor, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        return;
    }
    // The editor closed (after Esc): the cell itself takes the focus.
    auto *grid =
        dynamic_cast<FactorGridAccessible *>(QAccessible::queryAccessibleInterface(&m_grid));
    QAccessibleInterface *cell = grid ? grid->cellInterface(current) : nullptr;
    // Without the focus in the grid nothing is sent, so a cursor moved by other means does not
    // draw the reader away from another widget.
    if (cell && m_grid.hasFocus()) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

} // namespace zw
