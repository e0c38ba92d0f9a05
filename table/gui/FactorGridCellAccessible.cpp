/*
 * Answers a screen reader's questions about one cell by looking them up in the grid at the moment
 * of asking. The object stores just a guarded grid pointer and a position, so text, place and
 * state follow the grid without being updated. Methods that read the grid check isValid first, and
 * the way to the window and the header cells leads through the grid's own interface.
 */
#include "table/gui/FactorGridCellAccessible.h"

#include "table/gui/FactorGrid.h"
#include "table/gui/FactorGridAccessible.h"

namespace zw {

FactorGridCellAccessible::FactorGridCellAccessible(FactorGrid &grid, CellPos cell)
    : m_grid(&grid), m_cell(cell)
{ }

bool FactorGridCellAccessible::isValid() const
{
    // The QPointer turns null when the grid is destroyed, so it is tested before the table is
    // asked.
    return m_grid && m_grid->table().contains(m_cell.col, m_cell.row);
}

QWindow *FactorGridCellAccessible::window() const
{
    // The cell has no QObject of its own, so its window is that of the table.
    const QAccessibleInterface *table = parent();
    return table ? table->window() : nullptr;
}

QAccessibleInterface *FactorGridCellAccessible::parent() const
{
    return m_grid ? QAccessible::queryAccessibleInterface(m_grid.data()) : nullptr;
}

QString FactorGridCellAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    if (t == QAccessible::Name)
        return m_grid->displayText(m_cell.col, m_cell.row);
    if (t == QAccessible::Description)
        return m_grid->readingNote(m_cell.col, m_cell.row); // how the diagram reads it
    return {};
}

QRect FactorGridCellAccessible::rect() const
{
    if (!isValid())
        return {};
    const QWidget *viewport = m_grid->viewport();
    const QRect cell = m_grid->cellRect(m_cell.col, m_cell.row);
    // cellRect is relative to the viewport while readers expect screen coordinates; only the
    // corner needs mapping, the size stays.
    return QRect(viewport->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role FactorGridCellAccessible::role() const
{
    // The row is tested first, so the corner cell in row 0 of the number column is a column
    // header.
    if (m_cell.row == 0)
        return QAccessible::ColumnHeader;
    if (m_cell.col == NumberColumn)
        return QAccessible::RowHeader;
    return QAccessible::Cell;
}

QAccessible::State FactorGridCellAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const QWidget *viewport = m_grid->viewport();
    const QRect cell = m_grid->cellRect(m_cell.col, m_cell.row);
    if (cell.height() == 0 || !m_grid->isVisible()) {
        state.invisible = true;
    } else {
        // Factor rows show below the header row only.
        const int top = m_cell.row == 0 ? 0 : m_grid->rowLayout().height(0);
        // With a header 30 high, a factor row scrolled to y 5 to 24 lies wholly behind it and
        // counts as off screen, although it is inside the viewport.
        const QRect shown(0, top, viewport->width(), viewport->height() - top);
        state.offscreen = !cell.intersects(shown);
    }
    if (isDataCell()) {
        state.selectable = true;
        state.focusable = true;
        state.editable = true;
        if (isSelected()) {
            state.selected = true;
            // While the editor is open it holds the focus in place of the grid, so either one
            // makes the current cell focused.
            state.focused = m_grid->hasFocus() || m_grid->editor()->hasFocus();
        }
    }
    return state;
}

void *FactorGridCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Header cells inherit the interface as well but do not offer it.
    if (type == QAccessible::TableCellInterface && isDataCell())
        return static_cast<QAccessibleTableCellInterface *>(this);
    return nullptr;
}

QList<QAccessibleInterface *> FactorGridCellAccessible::headerCells(CellPos header) const
{
    // The concrete type is needed because cellInterface also reaches header cells, which cellAt
    // refuses.
    const auto *table = dynamic_cast<const FactorGridAccessible *>(parent());
    QAccessibleInterface *found = table ? table->cellInterface(header) : nullptr;
    return found ? QList<QAccessibleInterface *> {found} : QList<QAccessibleInterface *> {};
}

bool FactorGridCellAccessible::isSelected() const
{
    return isValid() && m_grid->cursor().currentCell() == m_cell;
}

} // namespace zw
