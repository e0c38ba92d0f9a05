/*
 * Fills the table of a real main window, triggers its actions by name and checks the picture the
 * diagram box then holds and the messages that appear. Scripted dialogs take the place of the
 * modal ones, record what was shown and can run a test's own code while a message is open. The box
 * draws in its paint events, so the tests wait for a paint or force one before they look at its
 * image. Expected pictures come from single pixels, from a box that has never painted, or from
 * layout and painter called directly.
 */
#include "ScriptedDialogs.h"
#include "app/unitZugwaage.h"
#include "diagram/core/DiagramLayout.h"
#include "diagram/gui/DiagramBox.h"
#include "diagram/gui/DiagramExport.h"
#include "diagram/gui/DiagramPainter.h"
#include "table/core/FactorTable.h"

#include <QAction>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

#include <optional>

using namespace zw;
using zw::test::ScopedScriptedDialogs;

namespace {

// Three factor rows and nothing else: n = 4, which no table of the window can have.
class ThreeRows : public FactorRows
{
public:
    // Row 0 counts as well, so factors in rows 1 to 3 make 4.
    int rowCount() const override { return 4; }
    std::string_view cell(int col, int row) const override
    {
        // Static, because the returned views point into these texts and must stay valid after the
        // call.
        static const char *const texts[3][3] = {
            {"A", "pro", "3"}, {"B", "contra", "5"}, {"C", "pro", "1"}};
        // Rows and columns start at 1, the array at 0: cell(2, 3) reads texts[2][1], which is
        // "pro". Row 0 and everything else outside gives an empty text.
        return row >= 1 && row <= 3 && col >= 1 && col <= 3 ? texts[row - 1][col - 1] : "";
    }
};

// Tells whether the paint box is inside its paint handler: it takes the paint events of the
// box's view and sends them on itself, between setting and clearing the flag.
class PaintWatch : public QObject
{
public:
    // Keeps the view inside the box, not the box itself, since that is the widget the paint events
    // go to.
    explicit PaintWatch(DiagramBox *box) : m_box(box->viewport())
    {
        // Qt asks the filter installed last first, so this one sees a paint before those already
        // on the view.
        m_box->installEventFilter(this);
    }
    bool inPaint = false;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The flag also lets the event sent on below pass through here untouched; without that
        // test the filter would call itself without end.
        if (watched != m_box || event->type() != QEvent::Paint || inPaint)
            return false;
        inPaint = true;
        ++paints;
        QCoreApplication::sendEvent(m_box, event); // to the box's own handling of its view
        inPaint = false;
        // The event has been handled by the nested call; returning false would have the view paint
        // a second time, outside the flag.
        return true;
    }

private:
    QWidget *m_box;
};

// The main window, shown, with scripted dialogs and a table of four factor rows.
struct Window
{
    // Declared before the window, so that the dialogs are in place while it is built and are still
    // there while it is destroyed.
    ScopedScriptedDialogs dialogs;
    TfrmZugwaage window;
    DiagramBox *box = nullptr;
    QTabWidget *pages = nullptr;

    Window()
    {
        box = window.findChild<DiagramBox *>(QStringLiteral("pbxDiagramm"));
        pages = window.findChild<QTabWidget *>(QStringLiteral("pgcRegisterkarten"));
        window.show();
        // Paints need a window that is on screen, and the tests count paints from here on.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Rows as "description|direction|strength", from row 1 on.
    void fill(const QStringList &rows)
    {
        // "B|contra|5" as the second entry goes to row 2, columns 1 to 3. A part left out becomes
        // an empty cell, and rows beyond the list keep what they hold.
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList cells = rows[r].split(QLatin1Char('|'));
            for (int c = 0; c < 3; ++c)
                window.table().setCellText(c + 1, r + 1, cells.value(c));
        }
    }

    // Finds the action by its object name and triggers it as a menu click would.
    void run(const char *command)
    {
        QAction *action = window.findChild<QAction *>(QLatin1String(command));
        QVERIFY(action);
        action->trigger();
    }

    QString frontPage() const { return pages->currentWidget()->objectName(); }
    // The x on which the tests base their pixel positions; it moves with the box's width, so it is
    // read after the window is shown.
    int centre() const { return box->placement().intMitteX; }
};

// The sums before the failing row differ, 2 against 3, so the failure is the only thing to report.
// Row 4 is valid, to show that drawing stops at row 3.
const QStringList ConversionFailureInRow3 = {"A|pro|2", "B|contra|3", "C|pro|abc", "D|contra|6"};
// Both sides add up to 4: 3 + 1 pro and 3 + 1 contra.
const QStringList EqualSums = {"A|pro|3", "B|contra|3", "C|pro|1", "D|contra|1"};
// 4 pro against 6 contra, with no failure and no tie.
const QStringList Complete = {"A|pro|3", "B|contra|5", "C|pro|1", "D|contra|1"};

// Both edges are included, as QRect's bottom() and right() name the last row and column inside.
// Points outside the picture are skipped, so the area may reach over its edge. The comparison
// includes alpha, so the colour must be opaque, as qRgb() makes it.
bool hasPixel(const QImage &image, const QRect &area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && image.pixel(x, y) == colour)
                return true;
    return false;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows that its
// namesake reads with QFETCH.
class TestDiagramBox : public QObject
{
    Q_OBJECT

private slots:
    void shouldShowMessagesRightAfterThePaintInOrder_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("pageAfter");
        QTest::newRow("conversion failure")
            << ConversionFailureInRow3 << QStringList {conversionFailureMessage()} << "tbsDiagramm";
        QTest::newRow("a tie is a result") << EqualSums << QStringList {} << "tbsDiagramm";
        // The rows before the failure balance, 2 against 2. That brings the second message, and
        // the data page comes to the front afterwards.
        QTest::newRow("zero balance after a failure")
            << QStringList {"A|pro|2", "B|contra|2", "C|pro|x"}
            << QStringList {conversionFailureMessage(), zeroBalanceMessage()} << "tbsDaten";
        // The failure stands in the first row, so no factor precedes it and the sums are equal at
        // zero.
        QTest::newRow("conversion failure in row 1")
            << QStringList {"A|pro|x", "B|contra|3", "C|pro|2", "D|pro|1"}
            << QStringList {conversionFailureMessage(), zeroBalanceMessage()} << "tbsDaten";
        // The blank strength in row 3 keeps the program silent even about the x in row 1.
        QTest::newRow("blank strength")
            << QStringList {"A|pro|x", "B|contra|3", "C|pro| ", "D|pro|1"} << QStringList {}
            << "tbsDiagramm";
        QTest::newRow("complete table") << Complete << QStringList {} << "tbsDiagramm";
    }
    void shouldShowMessagesRightAfterThePaintInOrder()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, messages);
        QFETCH(QString, pageAfter);
        Window w;
        w.fill(rows);
        // Installed after the filling, so that only paints from here on count.
        PaintWatch watch(w.box);
        QStringList shownDuring;
        // Runs once for each message. Two messages after one paint must leave the same note twice,
        // which proves that the second needed no paint of its own.
        w.dialogs->whileShowing = [&] {
            shownDuring << QStringLiteral("%1 on %2 with %3 paints")
                               .arg(watch.inPaint ? "inside paint" : "after paint", w.frontPage())
                               .arg(watch.paints);
        };

        w.run("smnZeichnen");
        QTRY_VERIFY(watch.paints > 0);
        // Leaves time for a message too many to turn up before the lists are compared.
        QTest::qWait(50);

        QCOMPARE(w.dialogs->messages(), messages);
        QCOMPARE(shownDuring.size(), messages.size());
        for (const QString &during : shownDuring)
            QCOMPARE(during, QStringLiteral("after paint on tbsDiagramm with 1 paints"));
        // The notes above put every message on the diagram page, so a change to the data page may
        // come only after the last message is closed.
        QCOMPARE(w.frontPage(), pageAfter);
    }

    void shouldShowTheDrawingOfTheRowsBeforeAConversionFailureWithItsMessage()
    {
        Window w;
        w.fill(ConversionFailureInRow3);
        QImage shownWithMessage;
        // Taken while the message is open: the drawing must be complete by then.
        w.dialogs->whileShowing = [&] { shownWithMessage = w.box->shownImage(); };
        w.run("smnZeichnen");
        QTRY_COMPARE(w.dialogs->messages().size(), 1);

        const int M = w.centre();
        QCOMPARE(shownWithMessage.size(), w.box->size());
        // Row r is probed at y = 80 + 20 * r, so row 1 at 100 and row 4 at 160. Pro boxes lie left
        // of the centre line, contra boxes right of it.
        QCOMPARE(shownWithMessage.pixel(M - 11, 100), qRgb(0, 0, 0)); // row 1 box
        QCOMPARE(shownWithMessage.pixel(M + 10, 120), qRgb(0, 0, 0)); // row 2 box
        const QRgb background = w.box->parentWidget()->palette().color(QPalette::Window).rgb();
        QCOMPARE(shownWithMessage.pixel(M - 11, 140), background); // row 3 not drawn
        QCOMPARE(shownWithMessage.pixel(M + 10, 160), background); // row 4 not drawn
        // y is 80 + 100 + 24 = 204. The 5 is row 0 plus four rows, so the line has its full length
        // although rows 3 and 4 are missing.
        QCOMPARE(shownWithMessage.pixel(M, 80 + 20 * 5 + 24),
                 qRgb(0, 0, 0)); // centre line for n = 5
    }

    void shouldDrawAndExportTheSameDiagramUnderADarkPalette()
    {
        // The diagram of complete rows in a chosen text colour, drawn and saved as a picture.
        const auto drawn = [](QImage &shown, QImage &exported, QRgb &page) {
            // Built inside the lambda, so that each call gets a new window under the palette then
            // in force.
            Window w;
            w.fill(Complete);
            // Must be queued before the action runs, as the scripted chooser answers at once.
            w.dialogs->colourAnswers.push_back(QColor(200, 0, 0));
            w.run("smnSchriftfarbe");
            w.run("smnZeichnen");
            QTRY_VERIFY(!w.box->shownImage().isNull());
            QTest::qWait(50);
            shown = w.box->shownImage();
            exported = captureForSave(*w.box).pixels;
            page = w.box->parentWidget()->palette().color(QPalette::Window).rgb();
        };
        QImage light, lightExport, dark, darkExport;
        QRgb lightPage = 0, darkPage = 0;
        drawn(light, lightExport, lightPage);
        // Under the default palette the background is the page's, as it always was.
        QCOMPARE(lightPage, DiagramBackground.rgb());
        QCOMPARE(light.pixel(2, 2), lightPage);
        QVERIFY(light.pixelColor(light.width() / 2, 150) == Qt::black); // the centre line
        QVERIFY(!light.allGray()); // the red texts

        const QPalette before = QApplication::palette();
        // The palette belongs to the whole application. The guard puts it back even when a check
        // below ends the test early, so later tests do not run in the dark.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        // The first colour is for buttons, the second for windows; the second is the one checked
        // below as the page's colour.
        QPalette darkPalette(QColor(0x30, 0x30, 0x30), QColor(0x20, 0x20, 0x20));
        darkPalette.setColor(QPalette::WindowText, Qt::white);
        darkPalette.setColor(QPalette::Text, Qt::white);
        QApplication::setPalette(darkPalette);
        drawn(dark, darkExport, darkPage);

        // Shows that the dark palette did reach the page; otherwise the equal pictures below would
        // prove nothing.
        QCOMPARE(darkPage, qRgb(0x20, 0x20, 0x20));
        QCOMPARE(dark, light);
        QCOMPARE(darkExport, lightExport);
    }

    void shouldStaySilentForPaintsWithoutNews()
    {
        Window w;
        w.fill(ConversionFailureInRow3);
        // Paints while the message is open: the window system repaints what the box uncovers.
        w.dialogs->whileShowing = [&] {
            // repaint() paints at once, and processEvents() then gives a message wrongly queued by
            // that paint the chance to appear.
            w.box->repaint();
            QApplication::processEvents();
        };
        w.run("smnZeichnen");
        QTRY_COMPARE(w.dialogs->messages().size(), 1);

        // The repaint that the closing message box causes, and activation changes.
        w.box->repaint();
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&w.window, &activate);
        // update() only asks for a paint, which the wait below lets happen.
        w.box->update();
        QTest::qWait(50);
        QCOMPARE(w.dialogs->messages().size(), 1);

        // A paint after news shows the message again: a resize, a change of the table, a new
        // showing of the page.
        w.window.resize(w.window.width() + 40, w.window.height());
        QTRY_COMPARE(w.dialogs->messages().size(), 2);
        // Row 3 still holds "abc", so changing another cell brings back the same message: what
        // counts is that the table changed, not where.
        w.window.table().setCellText(DescriptionColumn, 1, QStringLiteral("A2"));
        w.box->repaint();
        QTRY_COMPARE(w.dialogs->messages().size(), 3);
        // Leaving the diagram page and coming back is the new showing.
        w.run("smnKonfigurieren");
        w.run("smnZeichnen");
        QTRY_COMPARE(w.dialogs->messages().size(), 4);
        QTest::qWait(50);
        // Exactly one message for each piece of news: 1 from the first drawing, then 2, 3 and 4.
        QCOMPARE(w.dialogs->messages().size(), 4);
    }

    void shouldMergeAStormOfPaintsIntoOneShowing()
    {
        Window w;
        w.fill(ConversionFailureInRow3);
        // The window dragged larger: many resizes and paints before the event loop gets to
        // the messages, and more while the message is open.
        w.dialogs->whileShowing = [&] {
            // If these ten resizes counted as news, each message would bring the next, and the
            // list compared below would grow.
            for (int i = 0; i < 10; ++i) {
                w.window.resize(w.window.width() + 1, w.window.height() + 1);
                w.box->repaint();
            }
        };
        w.run("smnZeichnen");
        // Thirty resizes with thirty immediate paints, all before the event loop can show the
        // message that the first drawing left waiting.
        for (int i = 0; i < 30; ++i) {
            w.window.resize(w.window.width() + 2, w.window.height() + 1);
            w.box->repaint();
        }
        QTest::qWait(100);
        QCOMPARE(w.dialogs->messages(), QStringList {conversionFailureMessage()});
        QCOMPARE(w.frontPage(), QString("tbsDiagramm"));
    }

    void shouldDrawTheTableAsItIsAfterAnyChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a strength") << "strength";
        // Row 2 changes from "5" to "5 ": the trailing blank alone makes it a failure.
        QTest::newRow("a strength that is no number") << "failure";
        QTest::newRow("the failing strength mended") << "mended";
        QTest::newRow("a direction") << "direction";
        QTest::newRow("a description") << "description";
        QTest::newRow("a strength inside the repaint bracket") << "bracket";
        QTest::newRow("rows exchanged") << "exchange";
        QTest::newRow("rows appended, one of them filled") << "append";
        QTest::newRow("all cleared") << "clear";
    }
    void shouldDrawTheTableAsItIsAfterAnyChange()
    {
        QFETCH(QString, change);
        Window w;
        // Row 4 starts with a failing strength, so that the "mended" case has something to mend.
        w.fill({"A|pro|3", "B|contra|5", "C|pro|1", "D|contra|x"});
        w.run("smnZeichnen");
        QTRY_VERIFY(!w.box->shownImage().isNull());
        const QImage before = w.box->shownImage();

        FactorTable &table = w.window.table();
        // Lives outside the branches, so that a bracket once opened stays open during the repaint
        // and the comparison.
        std::optional<FactorTable::UpdateBracket> bracket;
        if (change == "strength")
            table.setCellText(StrengthColumn, 2, QStringLiteral("1"));
        else if (change == "failure")
            table.setCellText(StrengthColumn, 2, QStringLiteral("5 "));
        else if (change == "mended")
            table.setCellText(StrengthColumn, 4, QStringLiteral("2"));
        else if (change == "direction")
            table.setCellText(DirectionColumn, 1, QStringLiteral("contra"));
        else if (change == "description")
            table.setCellText(DescriptionColumn, 3, QStringLiteral("Ein viel l\u00e4ngerer Text"));
        else if (change == "bracket") {
            bracket.emplace(table);
            table.setCellText(StrengthColumn, 1, QStringLiteral("6"));
        } else if (change == "exchange")
            table.permuteRows({0, 4, 2, 3, 1});
        else if (change == "append") {
            // The count includes row 0, so 7 means rows 1 to 6. Row 5 stays empty and row 6 gets a
            // strength but no description.
            table.ensureRowCount(7);
            table.setCellText(StrengthColumn, 6, QStringLiteral("2"));
        }
        else if (change == "clear")
            table.clearAll();
        // Paints at once: the picture must be up to date without a turn of the event loop.
        w.box->repaint();

        // The same table drawn by a box that has never painted before.
        DiagramBox fresh(table);
        // With the same size and placement, a difference between the pictures can come only from
        // what the older box kept.
        fresh.resize(w.box->size());
        fresh.placement() = w.box->placement();
        // Makes the box paint although it is never shown.
        fresh.grab();
        QCOMPARE(w.box->shownImage(), fresh.shownImage());
        // Every change listed must also be visible, or an ignored change would pass the comparison
        // above.
        QVERIFY(w.box->shownImage() != before);
    }

    void shouldDrawEmptyRowsAsIfTheyWereNotThere()
    {
        Window w;
        w.fill({"A|pro|3", "B|contra|5", "C|pro|1"});
        w.run("smnZeichnen");
        QTRY_VERIFY(!w.box->shownImage().isNull());

        // The three factors alone, as the box's painter draws them.
        const ThreeRows three;
        DiagramLayout layout;
        layout.build(three, scanRows(three), w.box->placement());
        // 17 steps in all. Checked first, because an empty layout would make the expected picture
        // blank.
        QCOMPARE(layout.steps().size(), std::size_t(3 + 9 + 2 + 3));
        // Comparing two images takes their format into account, so this one has to match the
        // box's.
        QImage threeAlone(w.box->size(), QImage::Format_RGB32);
        {
            const QWidget *page = w.box->parentWidget();
            // The block ends the painter before the picture is compared.
            QPainter painter(&threeAlone);
            // A new QImage has undefined pixels, so the background has to cover all of it first.
            painter.fillRect(threeAlone.rect(), page->palette().brush(page->backgroundRole()));
            DiagramPainter(w.box->font(), w.box->logicalDpiY(), Qt::black)
                .paint(painter, layout.steps());
        }
        QCOMPARE(w.box->shownImage(), threeAlone); // row 4 is empty

        // Empty rows between and after the factors, and a row of blanks only.
        FactorTable &table = w.window.table();
        table.ensureRowCount(9);
        // Entry i names the old row that moves to row i: entry 4 is 2, so B goes from row 2 to row
        // 4. A lands in row 2 and C in row 6, with empty rows around them.
        table.permuteRows({0, 5, 1, 6, 2, 7, 3, 4, 8});
        table.setCellText(DescriptionColumn, 7, QStringLiteral("  "));
        w.box->repaint();
        // Makes sure the rows did move, as the picture alone must not show it.
        QCOMPARE(table.cellText(DescriptionColumn, 4), QStringLiteral("B"));
        QCOMPARE(w.box->shownImage(), threeAlone);
    }

    void shouldShowThePageBackgroundWhereNothingIsDrawn()
    {
        Window w; // the start-up table: every strength blank
        w.run("smnZeichnen");
        QTRY_VERIFY(!w.box->shownImage().isNull());
        const QImage image = w.box->shownImage();
        QCOMPARE(image.size(), w.box->size());
        const QRgb background = w.box->parentWidget()->palette().color(QPalette::Window).rgb();
        // Goes through every pixel and names the first one that differs, which says more than a
        // failed comparison of images.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    QFAIL(qPrintable(QStringLiteral("(%1,%2) was drawn").arg(x).arg(y)));
        QTest::qWait(50);
        QVERIFY(w.dialogs->messages().isEmpty());
        // What the window shows is that image.
        const QImage onScreen =
            w.window.grab(QRect(w.box->mapTo(&w.window, QPoint()), w.box->size())).toImage();
        // The grabbed picture may have another format, and images of different formats never
        // compare equal.
        QCOMPARE(onScreen.convertToFormat(QImage::Format_RGB32), image);
    }

    void shouldCentreOnHalfThePaintBoxWidthOnEveryResize_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("diagram in front") << "smnZeichnen";
        QTest::newRow("data in front") << "smnKonfigurieren";
    }
    void shouldCentreOnHalfThePaintBoxWidthOnEveryResize()
    {
        QFETCH(QString, page);
        {
            // The block removes this window and its dialogs before Window makes its own pair.
            // Never shown, the box still has its starting centre.
            ScopedScriptedDialogs dialogs;
            TfrmZugwaage unshown;
            QCOMPARE(unshown.findChild<DiagramBox *>()->placement().intMitteX, 340);
        }
        Window w;
        w.run("smnZeichnen");
        QTRY_VERIFY(w.box->isVisible());
        QCOMPARE(w.centre(), w.box->width() / 2);
        // What the window needs beside the box, so that resizing it to 697 + frame leaves the box
        // 697 wide.
        const int frame = w.window.width() - w.box->width();
        w.run(qPrintable(page));

        w.window.resize(697 + frame, w.window.height() + 30);
        // Half the width is rounded down: 697 / 2 gives 348.
        QTRY_COMPARE(w.centre(), 348);
        w.window.resize(900 + frame, w.window.height());
        QTRY_COMPARE(w.centre(), 450);

        w.run("smnZeichnen");
        QTRY_VERIFY(w.box->isVisible());
        QTest::qWait(20);
        // Confirms that the frame was reckoned rightly, so that 450 is half the real width.
        QCOMPARE(w.box->width(), 900);
        QCOMPARE(w.centre(), 450);
    }

    void shouldRecolourTheTextsAtOnceAfterAConfirmedColour()
    {
        Window w;
        w.fill(Complete);
        w.run("smnZeichnen");
        QTRY_VERIFY(!w.box->shownImage().isNull());
        const QRgb red = qRgb(255, 0, 0);
        const QRgb black = qRgb(0, 0, 0);
        const int M = w.centre();
        // Covers x from M - 60 to M + 89 and y from 30 to 48.
        const QRect title(M - 60, 30, 150, 19);
        // No red beforehand, so red found later comes from the choice.
        QVERIFY(!hasPixel(w.box->shownImage(), title, red));

        w.dialogs->colourAnswers = {QColor(Qt::red)};
        w.run("smnSchriftfarbe");
        // At once: no event processing between the choice and the check.
        QVERIFY(hasPixel(w.box->shownImage(), title, red));
        // Lines keep their black; the chosen colour is for texts alone. The axis is probed at y =
        // 80 + 100 + 5 = 185.
        QCOMPARE(w.box->shownImage().pixel(M - 300, 80 + 20 * 5 + 5), black); // axis
        QCOMPARE(w.box->shownImage().pixel(M, 90), black);                    // centre line

        const auto &opened = w.dialogs->shown.front();
        QCOMPARE(opened.kind, zw::test::ScriptedDialogs::Kind::Colour);
        QCOMPARE(opened.initialColour, QColor(Qt::black));
        const CustomColours custom = {
            QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
            QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128), QColor(128, 128, 128),
            QColor(192, 192, 192), QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(255, 255, 0),
            QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255)};
        QVERIFY(opened.customColours == custom);

        // Cancel: the chooser starts from red, and nothing changes.
        const QImage before = w.box->shownImage();
        // The single queued answer has been used, so this time the chooser is cancelled.
        w.run("smnSchriftfarbe");
        QCOMPARE(w.dialogs->shown.back().initialColour, QColor(Qt::red));
        QCOMPARE(w.box->textColour(), QColor(Qt::red));
        QCOMPARE(w.box->shownImage(), before);

        // A colour chosen while the data page is in front shows at the next paint.
        w.run("smnKonfigurieren");
        w.dialogs->colourAnswers = {QColor(Qt::blue)};
        w.run("smnSchriftfarbe");
        // The box is hidden and does not paint, so it still holds the red picture.
        QCOMPARE(w.box->shownImage(), before);
        w.run("smnZeichnen");
        QTRY_VERIFY(hasPixel(w.box->shownImage(), title, qRgb(0, 0, 255)));
        QVERIFY(w.dialogs->messages().isEmpty());
    }
};

QTEST_MAIN(TestDiagramBox)
#include "tst_diagrambox.moc"
