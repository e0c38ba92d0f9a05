#include "app/Application.h"

#include "Version.h"
#include "app/FailureHandling.h"
#include "app/RepeatedMessageFilter.h"
#include "app/unitZugwaage.h"
#include "common/CatchPoint.h"

#include <QDir>
#include <QIcon>
#include <QSettings>

#include <csignal>
#include <exception>

// The icon's resource lives in the static library zw_app; without this call the linker
// drops it from the program.
static void initialiseResources()
{
    Q_INIT_RESOURCE(zugwaage);
}

namespace zw {

namespace {

// The version stamp of the program file, findable in it as plain text.
[[gnu::used, gnu::section(".zw_version")]] const char VersionStamp[] =
    "Zugwaage FileVersion=" ZW_FILE_VERSION ";ProductVersion=" ZW_PRODUCT_VERSION ";";

} // namespace

ZugwaageApplication::ZugwaageApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationVersion(QStringLiteral(ZW_FILE_VERSION));
    initialiseResources();
    QIcon icon;
    const QDir icons(QStringLiteral(":/zugwaage"), QStringLiteral("zugwaage-*.png"));
    for (const QString &name : icons.entryList())
        icon.addFile(icons.filePath(name));
    setWindowIcon(icon);
    // Desktops find the installed desktop entry (and its icon) by this name.
    setDesktopFileName(QStringLiteral("org.example.zugwaage"));
    // Qt's own file and colour dialogs keep their history, view and custom colours in the
    // user's settings. The program writes no settings (its dialog components remember what
    // they need for the run), so the user's settings of every format are sent where no file
    // can ever be created: they read as empty and are never written.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

bool ZugwaageApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

int runApplication(int argc, char *argv[])
{
    // Under a file size limit (ulimit -f) a write beyond it would end the process with
    // SIGXFSZ, taking the unsaved table along; ignored, the write fails with EFBIG and the
    // save reports it like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    const RepeatedMessageFilter repeatedMessages;
    ZugwaageApplication application(argc, argv);

    FailureHandling failureHandling;
    failureHandling.setInitialised(true);

    try {
        TfrmZugwaage frmZugwaage;
        // Closing the main window ends the program, whatever other window is still open.
        QObject::connect(&frmZugwaage, &TfrmZugwaage::closed, &application, [&failureHandling] {
            failureHandling.setTerminated(true);
            QCoreApplication::quit();
        });
        frmZugwaage.showCentred();
        const int exitCode = application.exec();
        failureHandling.setTerminated(true);
        return exitCode;
    } catch (const std::exception &e) {
        // The main window could not be created: there is nothing to go on with.
        reportFailure(e.what());
    } catch (...) {
        reportFailure("Unknown exception");
    }
    return 1;
}

} // namespace zw
