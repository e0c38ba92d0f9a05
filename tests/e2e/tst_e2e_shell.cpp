// The real program under Xvfb, driven by real key presses and clicks: its window, the page
// switch, the ways to end it, and its name in the message box.
#include "E2eSession.h"
#include "ProgramSteps.h"

#include <QFile>
#include <QTest>

using namespace zw::e2e;

namespace {

// ZW_PROGRAM has to be a string literal defined by the build; without it this does not compile.
const QString Program = QStringLiteral(ZW_PROGRAM);
const QString Caption = QStringLiteral("Derodazuviduvov");

} // namespace

// Every test that runs the program builds its own E2eSession and checks ready() before start(), so
// no window, focus or process state carries over from one test to the next. The QVERIFY and
// QCOMPARE macros return from the slot on failure, so later steps can rely on the earlier ones.
class TestE2eShell : public QObject
{
    Q_OBJECT

private slots:
    void programShowsItsWindowCentredWithTheCaptionAndItsClientSize()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        QVERIFY2(session.start(Program), qPrintable(session.error()));
        const WindowId window = session.waitForWindow(Caption);
        QVERIFY2(window, session.output().constData());
        QCOMPARE(session.focusedWindowName(), Caption);

        const QRect area = session.x().geometry(window);
        const QSize screen = session.x().screenSize();
        QCOMPARE(area.width(), ClientSize.width());
        // The window's height includes the menu bar, ClientSize does not. A window 25 pixels
        // taller than ClientSize passes; one of equal height gives 0 and fails.
        const int menuBar = area.height() - ClientSize.height();
        QVERIFY2(menuBar >= 12 && menuBar <= 60, qPrintable(QString::number(menuBar)));
        // One pixel of tolerance covers integer rounding: a 400 pixel wide window at x = 300 has
        // its QRect centre at (300 + 699) / 2 = 499, while half of a 1000 pixel screen is 500.
        QVERIFY(qAbs(area.center().x() - screen.width() / 2) <= 1);
        QVERIFY(qAbs(area.center().y() - screen.height() / 2) <= 1);
        QCOMPARE(session.x().windowPid(window), session.pid());

        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    void f5BringsTheDiagramPageToTheFrontOnce()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        QVERIFY2(session.start(Program), qPrintable(session.error()));
        const WindowId window = session.waitForWindow(Caption);
        QVERIFY(window);
        // The settled picture is the baseline for all later comparisons; taken while the window is
        // still drawing, it would make F5 seem to have an effect.
        const QImage daten = session.waitForStill(window);
        QVERIFY(!daten.isNull());

        QVERIFY(session.key(QStringLiteral("F5")));
        // Waiting for a change comes before waiting for stillness, since the old page is still too
        // until the key takes effect.
        QVERIFY(!session.waitForChange(window, daten).isNull());
        const QImage diagramm = session.waitForStill(window);
        // The page control's area changed, the menu bar did not.
        const int menuBar = daten.height() - ClientSize.height();
        QCOMPARE(diagramm.copy(0, 0, daten.width(), menuBar),
                 daten.copy(0, 0, daten.width(), menuBar));

        QVERIFY(session.key(QStringLiteral("F5"))); // already in front: nothing changes
        QCOMPARE(session.waitForStill(window), diagramm);

        // A click on the first tab brings "Daten" back exactly as it was; F5 then shows the
        // same diagram page again.
        QVERIFY(session.click(window, QPoint(16 + 12, menuBar + 25 + 10)));
        QVERIFY(!session.waitForChange(window, diagramm).isNull());
        QVERIFY(session.waitForPixels(window, daten));
        QVERIFY(session.key(QStringLiteral("F5")));
        QVERIFY(!session.waitForChange(window, daten).isNull());
        QCOMPARE(session.waitForStill(window), diagramm);

        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    // Qt Test runs this slot first, then calls the test of the same name once for each row.
    void programEndsWithExitCodeZero_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("close box") << "close box";
    }
    void programEndsWithExitCodeZero()
    {
        QFETCH(QString, how);
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        QVERIFY2(session.start(Program), qPrintable(session.error()));
        const WindowId window = session.waitForWindow(Caption);
        QVERIFY(window);

        if (how == QLatin1String("Esc"))
            QVERIFY(session.key(QStringLiteral("Escape")));
        else
            QVERIFY(session.requestClose(window));

        // The exit code is read only after the process has ended.
        QVERIFY2(session.waitForExit(), session.output().constData());
        QCOMPARE(session.exitCode(), 0);
    }

    void renamedProgramShowsItsNewNameAsTheMessageBoxTitle()
    {
        const QString name = QStringLiteral("Abwaegung");
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        QVERIFY2(session.start(Program, name), qPrintable(session.error()));
        const WindowId window = session.waitForWindow(Caption);
        QVERIFY2(window, "the caption does not follow the file name");
        const QImage shown = session.waitForStill(window);

        // Hilfe > Info, as a person does it: click the fourth menu title, then pick the second
        // item with the arrow keys.
        const int menuBar = shown.height() - ClientSize.height();
        const QList<int> titles = menuTitleCentres(shown, menuBar);
        // Also guards the index 3 below: with fewer titles the test stops here.
        QCOMPARE(titles.size(), 4);
        // Taken before the click, so that the opened menu can be told apart from the windows
        // already there.
        const std::vector<WindowId> before = session.x().visibleTopLevels();
        QVERIFY(session.click(window, QPoint(titles[3], menuBar / 2)));
        // The arrow keys must wait for the open menu, or they would go to the main window.
        QVERIFY(session.waitForNewWindow(before));
        QVERIFY(session.key(QStringLiteral("Down Down Return")));

        const WindowId box = session.waitForWindow(name);
        QVERIFY2(box, "no message box titled with the program's file name");
        QCOMPARE(session.focusedWindowName(), name);
        QCOMPARE(session.x().windowName(window), Caption);

        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(box));
        QVERIFY(session.isRunning());
        // Escape has to reach the main window, so it gets the focus back after the box has gone.
        QVERIFY(session.focus(window));
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    void programFileCarriesItsVersion()
    {
        QFile file(Program);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Both entries must stand in the file as one unbroken run of bytes. The closing semicolon
        // keeps a version such as 0.10 from matching 0.1.
        QVERIFY(file.readAll().contains("FileVersion=0.1.0.1;ProductVersion=0.1;"));
    }
};

// The test process needs only a QCoreApplication: it shows no window itself, and QImage works
// without a GUI application.
QTEST_GUILESS_MAIN(TestE2eShell)
#include "tst_e2e_shell.moc"
