#include "app/ApplicationTitle.h"

#include <QCoreApplication>

namespace zw {

QString applicationTitleFromPath(const QString &programPath)
{
    QString name = programPath.mid(programPath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

QString applicationTitle()
{
    static const QString title = applicationTitleFromPath(QCoreApplication::applicationFilePath());
    return title;
}

} // namespace zw
