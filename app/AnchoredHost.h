#pragma once

#include <QMargins>
#include <QWidget>

namespace zw {

// A widget holding one control that keeps fixed distances to the holder's four edges on
// every resize, however small the holder becomes: the control's width and height never
// drop below 0, and the control's own minimum size does not hold the holder up. With
// distances of 0 the control fills the holder.
class AnchoredHost : public QWidget
{
    Q_OBJECT

public:
    AnchoredHost(QWidget *control, const QMargins &distances, QWidget *parent = nullptr);

    // Places the control for the holder's current size. The holder does so on each of its
    // resize events; a hidden holder gets those only when shown, so its owner may call it.
    void placeControl();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_control;
    QMargins m_distances;
};

} // namespace zw
