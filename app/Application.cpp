#include "app/Application.h"

#include "Version.h"
#include "app/ApplicationTitle.h"
#include "app/CommandLine.h"
#include "app/FailureHandling.h"
#include "app/RepeatedMessageFilter.h"
#include "app/TerminationSignals.h"
#include "app/unitZugwaage.h"
#include "common/CatchPoint.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>

#include <csignal>
#include <cstdio>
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

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

ZugwaageApplication::ZugwaageApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationVersion(QStringLiteral(ZW_FILE_VERSION));
    initialiseResources();
    // The window offers the sizes a title bar and a task bar draw (up to 64 pixels, 32 at
    // scale 2); larger ones come from the installed icon theme. Every size offered is decoded
    // and sent to the X server at start: with 128 and 256 too, start-up took 1.16x the bare
    // Qt program (zw_startup_bench, mapped); 1.01x to 1.06x without.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/zugwaage/zugwaage-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    // Desktops find the installed desktop entry (and its icon) by this name.
    setDesktopFileName(QStringLiteral("org.example.zugwaage"));
    // Qt's own file and colour dialogs keep their history, view and custom colours in the
    // user's settings. The program writes no settings (its dialog components remember what
    // they need for the run), so the user's settings of every format are sent where no file
    // can ever be created: they read as empty and are never written.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    // The buttons and labels of Qt's own dialogs (file, colour, message) in the desktop's
    // language, from Qt's translations (Debian: qt6-translations-l10n). The program's own
    // texts, and the titles it gives its dialogs, are no translatable texts and stay as
    // they are. Without a translation for the language Qt's English stays.
    if (m_qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTexts);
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

    // Help and version need no display: they are answered before the application object
    // connects to one, with a plain core application object for the program's name.
    if (const CommandLine early = readCommandLine(argumentsOf(argc, argv));
        early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version) {
        const QCoreApplication core(argc, argv);
        print(stdout, early.action == CommandLine::Action::Help ? commandLineHelp()
                                                                : versionLine() + u'\n');
        return 0;
    }

    const RepeatedMessageFilter repeatedMessages;
    ZugwaageApplication application(argc, argv);
    // Read again without Qt's own options, which the application object has taken out.
    const CommandLine commandLine = readCommandLine(QCoreApplication::arguments());
    if (commandLine.action == CommandLine::Action::Refuse) {
        print(stderr, applicationTitle() + QStringLiteral(": ") + commandLine.error +
                          QStringLiteral("\n\n") + commandLineHelp());
        return 2;
    }
    for (const QString &ignored : commandLine.ignoredFiles)
        print(stderr, applicationTitle() + QStringLiteral(": opens one file at a time; ignored: ") +
                          ignored + u'\n');

    FailureHandling failureHandling;
    failureHandling.setInitialised(true);

    try {
        TfrmZugwaage frmZugwaage;
        // Closing the main window ends the program, whatever other window is still open.
        QObject::connect(&frmZugwaage, &TfrmZugwaage::closed, &application, [&failureHandling] {
            failureHandling.setTerminated(true);
            QCoreApplication::quit();
        });
        // Told to end by a signal (a logout, a closed terminal, Ctrl+C): the unsaved table is
        // kept in a recovery file, and the program ends without a question.
        const TerminationSignals terminationSignals;
        QObject::connect(&terminationSignals, &TerminationSignals::received, &application,
                         [&frmZugwaage, &failureHandling] {
                             failureHandling.setTerminated(true);
                             guarded([&] { frmZugwaage.keepUnsavedTable(); });
                             QCoreApplication::exit(0);
                         });
        frmZugwaage.showCentred();
        // Once the window shows: first what an earlier run kept, then the given file, as if
        // Datei > Öffnen had been chosen at once.
        QMetaObject::invokeMethod(
            &frmZugwaage,
            [&frmZugwaage, path = commandLine.file] {
                guarded([&] { frmZugwaage.offerRecoveredTable(); });
                if (!path.isEmpty())
                    guarded([&] { frmZugwaage.openGivenFile(path); });
            },
            Qt::QueuedConnection);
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
