#pragma once

#include "table/core/FactorTable.h"

#include <QAccessibleWidget>

#include <cstddef>
#include <map>
#include <utility>

namespace zw {

class FactorGrid;
class ViewCells;

// The grid as a screen reader sees it: a table of the factor rows (row r - 1 is factor row
// r) by the columns Bezeichnung, Ausrichtung and Wirkungsgrad; the header row gives the
// column headers, the number column the row headers, the current cell is the one selected.
//
// Its children are the cells in view only, numbered as ViewCells numbers them, and then the
// open editor. Cell interfaces are made when asked for and registered with QAccessible; at
// most CellCacheLimit of them are kept (beyond that the ones out of view are released), and
// every one of them goes with the interface or with a change of the rows. So at 100,000 rows
// nothing is kept per row, and no reader means no interface at all.
class FactorGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    static constexpr std::size_t CellCacheLimit = 1024;

    explicit FactorGridAccessible(FactorGrid &grid);
    ~FactorGridAccessible() override;

    // The interface of any cell of the table (header row and number column included);
    // nullptr outside it.
    QAccessibleInterface *cellInterface(CellPos cell) const;
    std::size_t cachedCellCount() const { return m_cellIds.size(); }

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override { return 1; }
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return FactorTable::ColCount - 1; }
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

private:
    FactorGrid &grid() const;
    ViewCells viewCells() const;
    // Releases the cell interfaces kept, all of them or those of cells out of view.
    void releaseCells(bool outOfViewOnly) const;

    // The cells' interfaces by (column, row).
    mutable std::map<std::pair<int, int>, QAccessible::Id> m_cellIds;
};

} // namespace zw
