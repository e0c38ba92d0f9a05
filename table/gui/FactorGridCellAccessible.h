#pragma once

#include "table/core/FactorTable.h"

#include <QAccessibleInterface>
#include <QPointer>

namespace zw {

class FactorGrid;

// One cell of the grid as a screen reader sees it: a data cell (role Cell, with the table
// cell interface), a header-row cell (ColumnHeader) or a number-column cell (RowHeader).
// Made on demand by FactorGridAccessible, which keeps only a bounded number of them.
//
// Its name is the text the cell shows. A data cell is selected and, while the grid or its
// editor has the focus, focused when it is the current cell; a cell of a row of height 0 (or
// of a grid not shown) is invisible, one outside the view off screen. Invalid once the grid is gone or the cell lies
// outside the table.
class FactorGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    FactorGridCellAccessible(FactorGrid &grid, CellPos cell);

    CellPos cell() const { return m_cell; }
    bool isDataCell() const { return m_cell.col >= DescriptionColumn && m_cell.row >= 1; }

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // The table cell interface, in the table's coordinates: factor row r is row r - 1,
    // column c is column c - 1.
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        return headerCells({m_cell.col, 0});
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override
    {
        return headerCells({NumberColumn, m_cell.row});
    }
    int columnIndex() const override { return m_cell.col - DescriptionColumn; }
    int rowIndex() const override { return m_cell.row - 1; }
    bool isSelected() const override;
    QAccessibleInterface *table() const override { return parent(); }

private:
    // The interface of a header cell as a list: one, or none once the grid is gone.
    QList<QAccessibleInterface *> headerCells(CellPos header) const;

    QPointer<FactorGrid> m_grid;
    CellPos m_cell;
};

} // namespace zw
