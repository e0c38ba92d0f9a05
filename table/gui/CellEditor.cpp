#include "table/gui/CellEditor.h"

#include <limits>

namespace zw {

CellEditor::CellEditor(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("sgdDatenEditor"));
    setFrame(false);
    // Cell texts have no length limit.
    setMaxLength(std::numeric_limits<int>::max());
    // The editor stands 1 pixel inside its cell and the line edit keeps 2 pixels of its
    // own, so its text starts 3 pixels in, where the drawn cell text does.
    setTextMargins(0, 0, 0, 0);
}

} // namespace zw
