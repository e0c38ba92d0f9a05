// The real program under Xvfb as a desktop application: the icon it gives the window manager,
// no settings written under HOME, the copied diagram as PNG and BMP for other programs (read
// with xclip), the drawing on a screen of scale 2 and its unchanged export, and file dialogs
// that never freeze and take typed paths.
#include "BmpReader.h"
#include "ProgramSteps.h"
#include "UnevenBlocks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <functional>

using namespace zw::e2e;

namespace {

const QString Program = QStringLiteral(ZW_PROGRAM);
constexpr int ObenY = 80; // the top of the factor area in the paint box
// Room for the main window at scale 2.
constexpr QSize LargeScreen(1600, 1200);

// What another program gets when it pastes the clipboard as this target, through xclip.
std::optional<QByteArray> paste(const E2eSession &session, const QString &target)
{
    QProcess xclip;
    xclip.setProcessEnvironment(session.programEnvironment());
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), target, QStringLiteral("-o")});
    if (!xclip.waitForFinished(E2eSession::DefaultTimeoutMs) ||
        xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
        return std::nullopt;
    return xclip.readAllStandardOutput();
}

// Everything inside the folder, as paths relative to it.
QStringList contentsOf(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    return found;
}

// The worked example's rows (pro 3, contra 5) and two more that keep its balance (pro 1,
// contra 1), so that the table's four factor rows are complete and the diagram draws.
bool typeWorkedExample(E2eSession &session)
{
    std::vector<Typed> steps;
    for (const char *cell : {"Kosten", "pro", "3", "Schnellere Abläufe", "contra", "5", "Schulung",
                             "Pro", "1", "Umzug", "contra", "1"})
        steps.push_back({QString::fromUtf8(cell), QStringLiteral("Tab")});
    steps.back().then.clear();
    return typeInTurn(session, steps);
}

bool waitUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(E2eSession::DefaultTimeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        E2eSession::pause(50);
    }
    return true;
}

// The worked example drawn and exported at a scale factor.
struct ScaledRun
{
    QImage window;     // the main window's pixels with the diagram in front
    QRect paintBox;    // in logical pixels of the window
    QByteArray copied; // Bild > Kopieren, as BMP
    QByteArray saved;  // Bild > Speichern
};

std::optional<ScaledRun> drawAndExportAt(int scale)
{
    E2eSession session(LargeScreen);
    if (!session.ready())
        return std::nullopt;
    session.setProgramVariable(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    MainWindow main = startProgram(session, Program);
    if (!main)
        return std::nullopt;
    main.menuBarHeight = session.x().geometry(main.id).height() / scale - ClientSize.height();
    ScaledRun run;
    if (!typeWorkedExample(session))
        return std::nullopt;
    run.window = drawDiagram(session, main);
    run.paintBox = QRect(QPoint(main.paintBoxLeft(), main.pageControl().top() + 4),
                         QPoint(main.paintBoxRight() - 1, main.paintBoxBottom() - 1));
    if (run.window.isNull() || !session.key(QStringLiteral("ctrl+c")))
        return std::nullopt;
    if (!waitUntil([&] { return paste(session, QStringLiteral("image/bmp")).has_value(); }))
        return std::nullopt;
    run.copied = paste(session, QStringLiteral("image/bmp")).value_or(QByteArray());
    if (!session.key(QStringLiteral("ctrl+alt+s")) ||
        !answerFileDialog(session, main, QStringLiteral("Bild speichern unter "),
                          QStringLiteral("Diagramm")))
        return std::nullopt;
    const QString path = QDir(session.workDir()).filePath(QStringLiteral("Diagramm.bmp"));
    if (!waitUntil([&] { return QFile::exists(path); }))
        return std::nullopt;
    run.saved = readFile(path);
    if (!quitWithEscape(session))
        return std::nullopt;
    return run;
}

} // namespace

class TestE2eDesktop : public QObject
{
    Q_OBJECT

private slots:
    void windowOffersTheProgramIconToTheDesktop()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());

        const std::vector<QImage> icons = session.x().windowIcons(main.id);
        QVERIFY2(!icons.empty(), "the window has no _NET_WM_ICON");
        const auto icon64 = std::find_if(icons.begin(), icons.end(), [](const QImage &icon) {
            return icon.size() == QSize(64, 64);
        });
        QVERIFY(icon64 != icons.end());
        QCOMPARE(icon64->pixel(32, 17), qRgba(0x2b, 0x57, 0x97, 255)); // the balance's beam
        QCOMPARE(qAlpha(icon64->pixel(0, 0)), 0);

        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    void aRunThatSavesOpensAndChoosesAColourWritesNoSettings()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const QString home = QDir(session.workDir()).filePath(QStringLiteral("home"));
        const QString config = QDir(session.workDir()).filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(config));
        session.setProgramVariable(QStringLiteral("HOME"), home);
        session.setProgramVariable(QStringLiteral("XDG_CONFIG_HOME"), config);
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        QVERIFY(typeWorkedExample(session));

        const QString path = QDir(session.workDir()).filePath(QStringLiteral("Analyse.xml"));
        QVERIFY(session.key(QStringLiteral("ctrl+s")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Save file as"), path));
        QTRY_VERIFY(QFile::exists(path));
        QVERIFY(session.key(QStringLiteral("ctrl+o")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Open existing file"), path));
        QCOMPARE(waitForDialog(session, main, ApplicationTitle, 300), WindowId(0));

        // Bild > Schriftfarbe, confirmed.
        QVERIFY(chooseMenuItem(session, main, 1, 0));
        const WindowId colours = waitForDialog(session, main, QStringLiteral("Select Color"));
        QVERIFY2(colours, "no colour dialog");
        QVERIFY(!session.waitForStill(colours).isNull());
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(colours));
        QVERIFY(session.focus(main.id));

        QVERIFY2(quitWithEscape(session), session.output().constData());
        QCOMPARE(contentsOf(home), QStringList());
        QCOMPARE(contentsOf(config), QStringList());
    }

    void kopierenOffersTheImageAsPngAndBmpToOtherPrograms()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        QVERIFY(typeWorkedExample(session));
        const QImage shown = drawDiagram(session, main);
        QVERIFY(!shown.isNull());
        const std::optional<QPoint> centre = centreLineTop(shown, main.pageControl(), 60);
        QVERIFY2(centre, "no centre line");

        QVERIFY(session.key(QStringLiteral("ctrl+c")));
        QTRY_VERIFY(
            paste(session, QStringLiteral("TARGETS")).value_or(QByteArray()).contains("image/png"));
        const QStringList targets =
            QString::fromLatin1(paste(session, QStringLiteral("TARGETS")).value_or(QByteArray()))
                .split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(targets.contains(QStringLiteral("image/bmp")), qPrintable(targets.join(u' ')));
        QVERIFY2(!offersText(targets), qPrintable(targets.join(u' ')));

        const zw::test::DecodedBmp bmp =
            zw::test::readBmp(paste(session, QStringLiteral("image/bmp")).value_or(QByteArray()));
        QVERIFY2(bmp.error.isEmpty(), qPrintable(bmp.error));
        const QImage png = QImage::fromData(
            paste(session, QStringLiteral("image/png")).value_or(QByteArray()), "PNG");
        QVERIFY(!png.isNull());
        QCOMPARE(png.convertToFormat(QImage::Format_RGB32), bmp.image);
        // Both are the band of the paint box that the screen shows.
        const QPoint topLeft(main.paintBoxLeft(), centre->y() - ObenY);
        QCOMPARE(bmp.image, shown.copy(QRect(topLeft, bmp.image.size())));

        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    void diagramAtScaleTwoIsDrawnFinerAndExportedAsAtScaleOne()
    {
        const std::optional<ScaledRun> one = drawAndExportAt(1);
        QVERIFY(one);
        const std::optional<ScaledRun> two = drawAndExportAt(2);
        QVERIFY(two);

        // The export is the drawing of one pixel per logical pixel, byte for byte.
        QVERIFY(!one->saved.isEmpty() && !one->copied.isEmpty());
        QCOMPARE(two->saved, one->saved);
        QCOMPARE(two->copied, one->copied);

        // On screen, the paint box at scale 2 has twice the pixels each way ...
        QCOMPARE(two->window.size(), one->window.size() * 2);
        const QImage atOne = one->window.copy(one->paintBox);
        const QImage atTwo =
            two->window.copy(QRect(two->paintBox.topLeft() * 2, two->paintBox.size() * 2));
        // ... its lines cover whole device pixels: the centre line is 2 pixels wide and twice
        // as long, where the drawing at scale 1 has it ...
        const std::optional<QPoint> centre = centreLineTop(atOne, atOne.rect(), 60);
        QVERIFY2(centre, "no centre line at scale 1");
        const QPoint doubled = *centre * 2;
        QCOMPARE(blackRunDown(atTwo, doubled), 2 * blackRunDown(atOne, *centre));
        QCOMPARE(blackRunDown(atTwo, doubled + QPoint(1, 0)), 2 * blackRunDown(atOne, *centre));
        QCOMPARE(blackRunDown(atTwo, doubled + QPoint(2, 0)), 0);
        QCOMPARE(blackRunDown(atTwo, doubled - QPoint(1, 0)), 0);
        // ... and its texts are drawn at the screen's resolution, not enlarged.
        QVERIFY(atTwo !=
                atOne.scaled(atOne.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        QVERIFY2(zw::test::unevenBlocks(atTwo) > 100,
                 qPrintable(QString::number(zw::test::unevenBlocks(atTwo))));
    }

    void fileDialogsNeverFreezeAndTakeTypedPaths()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        QVERIFY(typeWorkedExample(session));

        // A path under /proc, typed key by key: the dialog lists /proc as the path grows and
        // must not read its files (a read of /proc/kmsg never returns, and the program would
        // hang at the latest when the dialog goes, waiting for the thread stuck in it). Saving
        // there fails, with the failure dialog; the dialogs after it show the program alive.
        QVERIFY(session.key(QStringLiteral("ctrl+s")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Save file as"),
                                 QStringLiteral("/proc/x.xml")));
        const WindowId failure = waitForDialog(session, main, ApplicationTitle);
        QVERIFY2(failure, "no failure dialog for /proc/x.xml");
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(failure));
        QVERIFY(session.focus(main.id));

        // Full paths typed key by key are taken as typed: a save into a folder four levels down,
        // and after a load there, another file of that folder opened by its full path (an
        // empty one, which fails to load). The dialog stands in that folder while the typed
        // path passes through the folders above it, which Qt's dialog selects on the way.
        const QDir folder(QDir(session.workDir()).filePath(QStringLiteral("a/b/c/d")));
        QVERIFY(QDir().mkpath(folder.path()));
        const QString saved = folder.filePath(QStringLiteral("Analyse.xml"));
        QVERIFY(session.key(QStringLiteral("ctrl+s")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Save file as"), saved));
        QTRY_VERIFY(QFile::exists(saved));
        const QString empty =
            writeSessionFile(session, QStringLiteral("a/b/c/d/b.xml"), QByteArray());
        QVERIFY(!empty.isEmpty());
        QVERIFY(session.key(QStringLiteral("ctrl+o")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Open existing file"), saved));
        QCOMPARE(waitForDialog(session, main, ApplicationTitle, 300), WindowId(0));
        QVERIFY(session.key(QStringLiteral("ctrl+o")));
        const WindowId open = waitForDialog(session, main, QStringLiteral("Open existing file"));
        QVERIFY(open);
        // Large enough for its columns.
        const QRect area = session.x().geometry(open);
        QVERIFY2(area.width() >= 900 && area.height() >= 560,
                 qPrintable(QStringLiteral("%1 x %2").arg(area.width()).arg(area.height())));
        QVERIFY(!session.waitForStill(open, 200).isNull());
        QVERIFY(session.type(empty));
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(open));
        const WindowId loadFailure = waitForDialog(session, main, ApplicationTitle);
        QVERIFY2(loadFailure, "the typed path was not opened");
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(loadFailure));
        QVERIFY(session.focus(main.id));

        QVERIFY2(quitWithEscape(session), session.output().constData());
    }
};

QTEST_GUILESS_MAIN(TestE2eDesktop)
#include "tst_e2e_desktop.moc"
