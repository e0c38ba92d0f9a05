/*
 * Translates a screen reader's questions about the grid into table positions and answers them with
 * cell interfaces. Questions by child index or screen point go through a ViewCells built afresh
 * from the scroll position, while table questions shift row and column past the header row and
 * number column. Both end in cellInterface, which reuses or makes the interface and notes its id
 * in m_cellIds. The const methods change that map too, so asking for one cell may release others.
 */
#include "table/gui/FactorGridAccessible.h"

#include "table/core/ViewCells.h"
#include "table/gui/FactorGrid.h"
#include "table/gui/FactorGridCellAccessible.h"

#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace zw {

FactorGridAccessible::FactorGridAccessible(FactorGrid &grid)
    : QAccessibleWidget(&grid, QAccessible::Table)
{ }

FactorGridAccessible::~FactorGridAccessible()
{
    releaseCells(false);
}

FactorGrid &FactorGridAccessible::grid() const
{
    return *static_cast<FactorGrid *>(widget());
}

ViewCells FactorGridAccessible::viewCells() const
{
    const FactorGrid &g = grid();
    const RowLayout &rows = g.rowLayout();
    // The range is in content coordinates and starts below the header row, which stays in place
    // while the factor rows scroll. With rows.top(1) = 30, scroll value 100, header height 30 and
    // viewport height 400, it runs from 130 to 500.
    const std::int64_t top = rows.top(1) + g.verticalScrollBar()->value();
    // A viewport lower than the header row gives an empty range instead of a negative one.
    const int height = std::max(0, g.viewport()->height() - rows.height(0));
    return ViewCells(rows, top, top + height);
}

QAccessibleInterface *FactorGridAccessible::cellInterface(CellPos cell) const
{
    if (!grid().table().contains(cell.col, cell.row))
        return nullptr;
    const std::pair key {cell.col, cell.row};
    const auto found = m_cellIds.find(key);
    if (found != m_cellIds.end()) {
        // An id may outlive its interface. The stale entry has to go first, because emplace leaves
        // an existing key as it is and the new id would be lost to releaseCells.
        if (QAccessibleInterface *kept = QAccessible::accessibleInterface(found->second))
            return kept;
        m_cellIds.erase(found);
    }
    // The sweep runs only when a new cell is about to be added, and it deletes interfaces. A
    // pointer to a cell out of view must therefore not be held across a request for another cell.
    if (m_cellIds.size() >= CellCacheLimit)
        releaseCells(true);
    auto *made = new FactorGridCellAccessible(grid(), cell);
    // Registering hands the interface to QAccessible, which owns it from here on; the map holds
    // only the id.
    m_cellIds.emplace(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

void FactorGridAccessible::releaseCells(bool outOfViewOnly) const
{
    // Not read at the grid's end, when the interface goes with it.
    const std::optional<ViewCells> view = outOfViewOnly ? std::optional(viewCells()) : std::nullopt;
    // The predicate deletes the interface and then lets the entry go, so the two disappear
    // together. Without a view, every entry goes.
    std::erase_if(m_cellIds, [&](const auto &kept) {
        const auto [col, row] = kept.first;
        if (view && view->indexOf({col, row}) >= 0)
            return false;
        QAccessible::deleteAccessibleInterface(kept.second);
        return true;
    });
}

int FactorGridAccessible::childCount() const
{
    // The editor counts as one more child after the cells: with 12 cells in view they are 0 to 11
    // and the open editor is 12. child and indexOfChild must keep to the same numbering.
    return viewCells().count() + (grid().editor()->isVisible() ? 1 : 0);
}

QAccessibleInterface *FactorGridAccessible::child(int index) const
{
    const ViewCells view = viewCells();
    if (const std::optional<CellPos> cell = view.cellAt(index))
        return cellInterface(*cell);
    if (index == view.count() && grid().editor()->isVisible())
        return QAccessible::queryAccessibleInterface(grid().editor());
    return nullptr;
}

int FactorGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    const ViewCells view = viewCells();
    // A cell of another grid is no child of this one, and a kept cell that has scrolled out of
    // view has no index either.
    if (const auto *cell = dynamic_cast<const FactorGridCellAccessible *>(child))
        return cell->parent() == this ? view.indexOf(cell->cell()) : -1;
    if (child->object() == grid().editor() && grid().editor()->isVisible())
        return view.count();
    return -1;
}

QAccessibleInterface *FactorGridAccessible::childAt(int x, int y) const
{
    const FactorGrid &g = grid();
    const QPoint pos = g.viewport()->mapFromGlobal(QPoint(x, y));
    if (!g.viewport()->rect().contains(pos))
        return nullptr;
    // The editor is tested before the cells, since a point inside it may also lie in the rectangle
    // of a cell.
    if (grid().editor()->isVisible() && g.editor()->geometry().contains(pos))
        return QAccessible::queryAccessibleInterface(g.editor());
    const ViewCells view = viewCells();
    // Only cells in view are walked, and only the one that is hit gets an interface.
    for (int index = 0; index < view.count(); ++index) {
        const CellPos cell = *view.cellAt(index);
        if (g.cellRect(cell.col, cell.row).contains(pos))
            return cellInterface(cell);
    }
    return nullptr;
}

QAccessibleInterface *FactorGridAccessible::focusChild() const
{
    if (grid().editor()->isVisible() && grid().editor()->hasFocus())
        return QAccessible::queryAccessibleInterface(grid().editor());
    if (grid().hasFocus())
        return cellInterface(grid().cursor().currentCell());
    return nullptr;
}

void *FactorGridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast must name the table base: as the second base class it has its own address within
    // the object, which a void pointer cannot recover.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface *FactorGridAccessible::cellAt(int row, int column) const
{
    // The check is needed before the shift, because row -1 would become row 0 and return a header
    // cell.
    if (column < 0 || column >= columnCount() || row < 0 || row >= rowCount())
        return nullptr;
    return cellInterface({column + DescriptionColumn, row + 1});
}

QList<QAccessibleInterface *> FactorGridAccessible::selectedCells() const
{
    QAccessibleInterface *current = cellInterface(grid().cursor().currentCell());
    return current ? QList<QAccessibleInterface *> {current} : QList<QAccessibleInterface *> {};
}

QString FactorGridAccessible::columnDescription(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    // Row 0 of the table holds the column headers, so accessible column 0 reads its text at
    // DescriptionColumn.
    return grid().displayText(column + DescriptionColumn, 0);
}

QString FactorGridAccessible::rowDescription(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return grid().displayText(NumberColumn, row + 1);
}

int FactorGridAccessible::rowCount() const
{
    // The header row is not counted: a table of 5 rows has 4 accessible ones.
    return grid().table().rowCount() - 1;
}

void FactorGridAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // Kept cells stand for positions; after rows come, go or move, readers ask afresh.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        releaseCells(false);
}

} // namespace zw
