#pragma once

#include "diagram/core/DiagramDescription.h"

#include <QAccessibleWidget>

namespace zw {

class DiagramBox;

// The paint box as a screen reader sees it: a chart whose name and description say in words
// what the diagram shows (DiagramBox::description()). After each paint the box calls
// painted(), which tells readers when the words have changed. It takes the focus, to scroll
// with the keys, when its page comes to the front.
class DiagramBoxAccessible : public QAccessibleWidget
{
public:
    explicit DiagramBoxAccessible(DiagramBox &box);

    // The factory installed with QAccessible::installFactory: an interface for a DiagramBox.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    // Sends name and description changes when the box's words, read from the scan the paint
    // drew, differ from those last told; does nothing without an active reader.
    static void painted(DiagramBox &box, const TableScan &scan);

    QString text(QAccessible::Text t) const override;
    // The chart has no parts of its own to read: its view and scroll bars, which take no
    // focus of their own, stay hidden, so a reader speaks the chart while it has the focus.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

private:
    DiagramBox &box() const;

    DiagramDescription m_told;
};

} // namespace zw
