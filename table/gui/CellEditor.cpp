#include "CellEditor.h"

#include "CatchPoint.h"
#include "FactorGrid.h"

#include <QKeyEvent>

#include <limits>

namespace zw {

CellEditor::CellEditor(FactorGrid &grid, QWidget *parent) : QLineEdit(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("sgdDatenEditor"));
    setFrame(false);
    // Cell texts have no length limit.
    setMaxLength(std::numeric_limits<int>::max());
    // The editor stands 1 pixel inside its cell and the line edit keeps 2 pixels of its
    // own, so its text starts 3 pixels in, where the drawn cell text does.
    setTextMargins(0, 0, 0, 0);
}

bool CellEditor::event(QEvent *event)
{
    bool handled = false;
    guarded([&] {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Tab moves the current cell; it must not reach the focus chain first.
            // An ignored Tab still goes on to the parents.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                keyPressEvent(static_cast<QKeyEvent *>(event));
                handled = true;
                return;
            }
        }
        handled = QLineEdit::event(event);
    });
    return handled;
}

void CellEditor::keyPressEvent(QKeyEvent *event)
{
    guarded([&] { m_grid.editorKeyPress(*this, event); });
}

} // namespace zw
