#pragma once

#include "table/core/FactorTable.h"

#include <QObject>

namespace zw {

class FactorGrid;

// Tells screen readers what changes in the grid: follows the table's notices and sends the
// matching accessibility events for the grid (rows inserted or removed, cells changed, the
// whole table changed when a repaint bracket closes or a sort puts the rows in a new order),
// and follows the grid's cursor: names the editor after the current cell ("Bezeichnung,
// Zeile 2") and announces it with a focus event when the cell moves.
//
// Without an active reader it only keeps the editor's name; no event is built.
class GridAccessibilityEvents : public QObject
{
    Q_OBJECT

public:
    explicit GridAccessibilityEvents(FactorGrid &grid);

    // What a reader says for a cell: its column's header text (or "Spalte n" when that is
    // empty) and "Zeile" with its row number.
    static QString cellName(const FactorTable &table, CellPos cell);

private:
    void onCellChanged(int col, int row);
    void onRowsAppended(int first, int last);
    void onRowsRemoved(int first, int last);
    void onUpdateFinished();
    void onCurrentCellChanged();
    void sendRowsChanged(int type, int firstRow, int lastRow, int firstColumn, int lastColumn);

    FactorGrid &m_grid;
};

} // namespace zw
