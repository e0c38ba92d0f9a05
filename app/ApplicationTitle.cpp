/*
 * Cuts the program's title from the path of its running file.
 */
#include "app/ApplicationTitle.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zw {

QString applicationTitleFromPath(const QString &programPath)
{
    return QFileInfo(programPath).completeBaseName();
}

QString applicationTitle()
{
    // Worked out at the first call, which needs the application object; later calls reuse it.
    static const QString title = applicationTitleFromPath(QCoreApplication::applicationFilePath());
    return title;
}

} // namespace zw
