#include "Application.h"

#include "FailureHandling.h"
#include "Version.h"
#include "unitZugwaage.h"

#include <QApplication>
#include <QIcon>

namespace zw {

int runApplication(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(ZW_FILE_VERSION));

    FailureHandling failureHandling;
    failureHandling.setInitialised(true);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zugwaage/zugwaage.png")));
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [&failureHandling] { failureHandling.setTerminated(true); });

    TfrmZugwaage frmZugwaage;
    frmZugwaage.showCentred();
    return application.exec();
}

} // namespace zw
