/*
 * Gives Qt's accessibility layer an interface for the diagram box, whose name and description are
 * worded afresh from the table at each request. After a paint the new words are compared with
 * those last told, and an event goes out for each of the two that differs.
 */
#include "diagram/gui/DiagramBoxAccessible.h"

#include "diagram/gui/DiagramBox.h"

namespace zw {

DiagramBoxAccessible::DiagramBoxAccessible(DiagramBox &box)
    : QAccessibleWidget(&box, QAccessible::Chart)
{ }

QAccessibleInterface *DiagramBoxAccessible::create(const QString &className, QObject *object)
{
    Q_UNUSED(className);
    auto *box = qobject_cast<DiagramBox *>(object);
    // Null for an object of another class lets Qt go on to its other factories.
    return box ? new DiagramBoxAccessible(*box) : nullptr;
}

DiagramBox &DiagramBoxAccessible::box() const
{
    return *static_cast<DiagramBox *>(widget());
}

void DiagramBoxAccessible::painted(DiagramBox &box, const TableScan &scan)
{
    if (!QAccessible::isActive())
        return;
    auto *self = dynamic_cast<DiagramBoxAccessible *>(QAccessible::queryAccessibleInterface(&box));
    if (!self)
        return;
    const DiagramDescription now = box.description(scan);
    // Stored before the events go out, so a paint they set off compares with the new words.
    const DiagramDescription told = std::exchange(self->m_told, now);
    if (now.name != told.name) {
        QAccessibleEvent event(&box, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (now.details != told.details) {
        QAccessibleEvent event(&box, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString DiagramBoxAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return box().description().name;
    case QAccessible::Description:
        return box().description().details;
    default:
        return QAccessibleWidget::text(t);
    }
}

} // namespace zw
