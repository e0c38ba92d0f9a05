#pragma once

#include <QTabWidget>

namespace zw {

// The page control: Qt's tab widget, which sizes only the page in front and only while it
// is shown. pageSize() tells the size every page gets at the control's current size, so
// the window can size all pages at once on each resize, hidden ones too.
class PageControl : public QTabWidget
{
    Q_OBJECT

public:
    using QTabWidget::QTabWidget;

    // The size of the page area at the control's current geometry (never negative).
    QSize pageSize() const;
};

} // namespace zw
