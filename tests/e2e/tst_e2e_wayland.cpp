// The real program on Wayland: a weston compositor of its own (its X11 back-end, in the
// session's X server, which gives it the seat that keys and the clipboard need), the program
// with Qt's Wayland platform and a file to open, its window's app id, keys pressed in it, and
// Bild > Kopieren offering the picture as image/png to wl-paste.
#include "ProgramSteps.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace zw::e2e;

namespace {

int blackPixels(const QImage &image)
{
    int black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            black += (image.pixel(x, y) & 0xffffff) == 0;
    return black;
}

const QString Program = QStringLiteral(ZW_PROGRAM);
const QString Socket = QStringLiteral("zw-wayland");

// Runs a Wayland client tool to its end; its standard output, or nothing when it failed.
std::optional<QByteArray> runClient(const E2eSession &session, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = session.programEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), Socket);
    process.setProcessEnvironment(environment);
    process.start(arguments.constFirst(), arguments.mid(1));
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

} // namespace

class TestE2eWayland : public QObject
{
    Q_OBJECT

private slots:
    void programRunsNativelyOnWaylandAndCopiesThePictureAsPng()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const QString log = QDir(session.workDir()).filePath(QStringLiteral("weston.log"));
        QProcess weston;
        weston.setProcessEnvironment(session.programEnvironment());
        weston.setProcessChannelMode(QProcess::MergedChannels);
        weston.start(QStringLiteral("weston"),
                     {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                      QStringLiteral("--socket=") + Socket, QStringLiteral("--idle-time=0"),
                      QStringLiteral("--no-config"), QStringLiteral("--width=1000"),
                      QStringLiteral("--height=800"), QStringLiteral("--log=") + log,
                      QStringLiteral("--logger-scopes=proto")});
        QVERIFY2(weston.waitForStarted(), qPrintable(weston.errorString()));
        const auto stopWeston = qScopeGuard([&] {
            weston.terminate();
            if (!weston.waitForFinished(10000))
                weston.kill();
        });
        const QString socketPath =
            session.programEnvironment().value(QStringLiteral("XDG_RUNTIME_DIR")) + u'/' + Socket;
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath), 30000);
        const WindowId output = session.waitForWindow(QStringLiteral("Weston Compositor - screen0"));
        QVERIFY2(output, weston.readAll().constData());

        session.setProgramVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        session.setProgramVariable(QStringLiteral("WAYLAND_DISPLAY"), Socket);
        // Qt's Wayland plugin keeps the clipboard's data, and the picture it shares, until
        // the process ends; in the sanitizer build the X11 tests check Kopieren for leaks.
        if (const QByteArray sanitizer = qgetenv("ASAN_OPTIONS"); !sanitizer.isEmpty())
            session.setProgramVariable(QStringLiteral("ASAN_OPTIONS"),
                                       QString::fromLocal8Bit(sanitizer) +
                                           QStringLiteral(":detect_leaks=0"));
        const QImage empty = session.waitForStill(output);
        // With a file, so that nothing typed makes Escape ask before the program ends.
        QVERIFY(session.start(Program, QString(), {QStringLiteral(ZW_TABLE_DATA "/example.xml")}));
        // The window comes up under its title and the desktop entry's id, and is drawn.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(log).contains("set_app_id(\"org.example.zugwaage\")"), 30000);
        QVERIFY(readFile(log).contains("set_title(\"Derodazuviduvov\")"));
        QVERIFY2(!session.waitForChange(output, empty).isNull(), session.output().constData());
        QVERIFY(session.isRunning());

        // Keys reach it through the compositor: the diagram of the file, Bild > Kopieren.
        QVERIFY(session.focus(output));
        QVERIFY(session.movePointer(session.x().geometry(output).center()));
        const QImage table = session.waitForStill(output);
        QVERIFY(session.key(QStringLiteral("F5")));
        // The file is read beside the window, so its bars may come a moment after the page.
        QVERIFY(!session.waitForChange(output, table).isNull());
        QVERIFY(!session.waitForStill(output, 1000).isNull());
        QVERIFY(session.key(QStringLiteral("ctrl+c")));

        QByteArray types;
        QTRY_VERIFY_WITH_TIMEOUT(
            (types = runClient(session, {QStringLiteral("wl-paste"), QStringLiteral("--list-types")})
                         .value_or(QByteArray()))
                .contains("image/png"),
            30000);
        QVERIFY2(types.split('\n').contains("image/png"), types.constData());
        const std::optional<QByteArray> png = runClient(
            session, {QStringLiteral("wl-paste"), QStringLiteral("--type"), QStringLiteral("image/png")});
        QVERIFY(png);
        const QImage picture = QImage::fromData(*png, "PNG");
        QVERIFY(!picture.isNull());
        // The diagram's black lines on its light background.
        const int black = blackPixels(picture);
        int light = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                light += (picture.pixel(x, y) & 0xffffff) == 0xefefef;
        QVERIFY2(black > 100 && light > picture.width() * picture.height() / 2,
                 qPrintable(QStringLiteral("%1 black, %2 light of %3 x %4")
                                .arg(black).arg(light).arg(picture.width()).arg(picture.height())));

        // Escape ends it from the main window; a message box that the diagram may have shown
        // takes one Escape first.
        for (int tries = 0; tries < 5 && session.isRunning(); ++tries) {
            QVERIFY(session.key(QStringLiteral("Escape")));
            session.waitForExit(3000);
        }
        QVERIFY2(!session.isRunning(), session.output().constData());
        QVERIFY2(session.exitCode() == 0, session.output().constData());
    }
};

QTEST_GUILESS_MAIN(TestE2eWayland)
#include "tst_e2e_wayland.moc"
