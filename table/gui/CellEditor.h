#pragma once

#include <QLineEdit>

namespace zw {

// The in-place editor of the grid: a frameless line edit without a length limit that
// stands on the current cell. Its keys go to the grid first (the grid filters its events),
// which decides what moves the current cell, what is the line edit's own and what goes on
// to the window.
class CellEditor : public QLineEdit
{
    Q_OBJECT

public:
    explicit CellEditor(QWidget *parent);
};

} // namespace zw
