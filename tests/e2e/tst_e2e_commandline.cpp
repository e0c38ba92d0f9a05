// The real program started with arguments: help and an unknown option, a file path, a file:
// URL and a missing file, each loaded once the window shows; the save dialog then starts in
// the file's folder.
#include "ProgramSteps.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUrl>

using namespace zw::e2e;

namespace {

// ZW_PROGRAM and ZW_TABLE_DATA must be defined as quoted string literals: the second is joined to
// "/example.xml" by the compiler, not at run time.
const QString Program = QStringLiteral(ZW_PROGRAM);
const QString Example = QStringLiteral(ZW_TABLE_DATA "/example.xml");

struct Finished
{
    // Stays -1 when the program does not start, crashes or runs into the time limit, so comparing
    // with an expected code of 0 fails in those cases too.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program without any display, to its end.
Finished runWithoutDisplay(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed from a copy of the environment, so the test process keeps its own variables and the
    // sessions of the other tests are unaffected.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.start(Program, arguments);
    Finished finished;
    // An exit code is only meaningful after a normal exit, hence the second condition. A crash
    // leaves the initial value in place.
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        finished.exitCode = process.exitCode();
    finished.out = process.readAllStandardOutput();
    finished.err = process.readAllStandardError();
    return finished;
}

} // namespace

class TestE2eCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void helpAndVersionAnswerWithoutADisplay()
    {
        const Finished help = runWithoutDisplay({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.contains("[options] [FILE]") && help.out.contains("--version"),
                 help.out.constData());
        // Compared with empty, so even a single warning on stderr fails the test.
        QCOMPARE(help.err, QByteArray());
        const Finished version = runWithoutDisplay({QStringLiteral("-v")});
        QCOMPARE(version.exitCode, 0);
        // The whole output is compared, line end included, so a new version number has to be
        // entered here as well.
        QCOMPARE(version.out, QByteArray("Zugwaage 0.1.0.1\n"));
    }

    void unknownOptionPrintsTheUsageOnStderrAndEndsWith2()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        QVERIFY(session.start(Program, QString(), {QStringLiteral("--bogus")}));
        QVERIFY(session.waitForExit());
        QCOMPARE(session.exitCode(), 2);
        const QByteArray output = session.output();
        QVERIFY2(output.contains("Unknown option 'bogus'.") && output.contains("[options] [FILE]"),
                 output.constData());
    }

    void fileGivenAsPathOrUrlOpensOnceTheWindowShows_data()
    {
        // Each row runs the test function once more, with a session and a folder of its own.
        QTest::addColumn<bool>("asUrl");
        QTest::newRow("path") << false;
        QTest::newRow("file URL") << true;
    }

    void fileGivenAsPathOrUrlOpensOnceTheWindowShows()
    {
        QFETCH(bool, asUrl);
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        // In a folder of its own with a blank and an umlaut in its name.
        const QString folder = QDir(session.workDir()).filePath(QString::fromUtf8("Mein \u00c4rger"));
        // The folder has to exist first, because QFile::copy creates no directories.
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/analyse.xml");
        QVERIFY(QFile::copy(Example, file));
        // Fully encoded, the folder's name reads Mein%20%C3%84rger, so the URL row passes only if
        // the program decodes it back to the real path.
        const QString argument = asUrl ? QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) : file;
        // The second name is there only to be refused; the output is checked for that further
        // down.
        QVERIFY(session.start(Program, QString(), {argument, QStringLiteral("zweite.xml")}));
        MainWindow main;
        main.id = session.waitForWindow(MainCaption);
        QVERIFY2(main, session.output().constData());
        // What the window has in height beyond ClientSize is the menu bar. It can be measured only
        // once the window exists.
        main.menuBarHeight = session.x().geometry(main.id).height() - ClientSize.height();

        // Saved under a bare name: the save dialog starts in the file's folder, and the table
        // holds what the file held.
        QVERIFY(session.key(QStringLiteral("ctrl+s")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Save file as"),
                                 QStringLiteral("kopie")));
        const QString copy = folder + QStringLiteral("/kopie.xml");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy), 10000);
        // Retried rather than compared once, since the file can exist before its content is
        // completely written.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(copy), readFile(Example), 10000);
        QVERIFY2(session.output().contains("ignored: zweite.xml"), session.output().constData());
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    void missingFileIsReportedAndTheProgramGoesOn()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        QVERIFY(session.start(Program, QString(), {QStringLiteral("fehlt.xml")}));
        MainWindow main;
        main.id = session.waitForWindow(MainCaption);
        QVERIFY2(main, session.output().constData());
        // Öffnen's failure dialog; OK goes on with the program.
        const WindowId failure = waitForDialog(session, main, ApplicationTitle);
        QVERIFY2(failure, session.output().constData());
        // Return is sent only after the dialog's picture has settled.
        QVERIFY(!session.waitForStill(failure, 200).isNull());
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(failure));
        QVERIFY(session.isRunning());
        // key() names no window, so the main window gets the focus back before Escape is sent to
        // quit.
        QVERIFY(session.focus(main.id));
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }
};

// The guiless main creates a QCoreApplication, so the test process itself needs no display.
QTEST_GUILESS_MAIN(TestE2eCommandLine)
#include "tst_e2e_commandline.moc"
