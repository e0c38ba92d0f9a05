#include "app/PageControl.h"

#include <QStyle>
#include <QStyleOptionTabWidgetFrame>

namespace zw {

QSize PageControl::pageSize() const
{
    // The same rectangle the tab widget gives its page stack when it lays itself out.
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    return contents.size().expandedTo(QSize(0, 0));
}

} // namespace zw
