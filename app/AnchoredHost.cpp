/*
 * Keeps one child control at fixed distances inside its holder by working out the control's
 * geometry anew at construction and on each resize event.
 */
#include "app/AnchoredHost.h"

#include "common/CatchPoint.h"

#include <QResizeEvent>

#include <algorithm>

namespace zw {

AnchoredHost::AnchoredHost(QWidget *control, const QMargins &distances, QWidget *parent)
    : QWidget(parent), m_control(control), m_distances(distances)
{
    m_control->setParent(this);
    placeControl();
}

void AnchoredHost::resizeEvent(QResizeEvent *event)
{
    guarded([&] {
        QWidget::resizeEvent(event);
        placeControl();
    });
}

void AnchoredHost::placeControl()
{
    // A holder 10 wide with 8 left and 8 right gives -6, which is raised to 0.
    const int width = std::max(0, this->width() - m_distances.left() - m_distances.right());
    const int height = std::max(0, this->height() - m_distances.top() - m_distances.bottom());
    m_control->setGeometry(m_distances.left(), m_distances.top(), width, height);
}

} // namespace zw
