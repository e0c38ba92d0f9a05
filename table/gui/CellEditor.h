#pragma once

#include <QLineEdit>

namespace zw {

class FactorGrid;

// The in-place editor of the grid: a frameless line edit that stands on the current cell.
// Its keys go to the grid first (FactorGrid::editorKeyPress), which decides what moves the
// current cell, what is the line edit's own and what goes on to the window.
class CellEditor : public QLineEdit
{
    Q_OBJECT

public:
    CellEditor(FactorGrid &grid, QWidget *parent);

    // The line edit's own handling of a key.
    void lineEditKeyPress(QKeyEvent *event) { QLineEdit::keyPressEvent(event); }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    FactorGrid &m_grid;
};

} // namespace zw
