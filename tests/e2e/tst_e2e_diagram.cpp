// The real program under Xvfb: opening analysis files through the real "Open existing file"
// dialog, the diagram that F5 shows, its message boxes, and its export to the clipboard and
// through the real "Bild speichern unter " dialog, checked against the window's pixels.
#include "BmpReader.h"
#include "ProgramSteps.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zw::e2e;

namespace {

const QString Program = QStringLiteral(ZW_PROGRAM);
const QString ShowDialog = QStringLiteral(ZW_SHOW_DIALOG);
const QString FailureFooter = QStringLiteral(
    "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.");
constexpr int ObenY = 80; // the top of the factor area in the paint box

// Four factor rows: contra 4, pro 5, pro 1, contra 4, so the balance is contra (2).
const QByteArray FourFactors =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<CONFIG>\r\n"
    "  <grid version=\"3\">\r\n"
    "    <saveoptions create=\"False\" position=\"False\" content=\"True\"/>\r\n"
    "    <content>\r\n"
    "      <cells cellcount=\"12\">\r\n"
    "        <cell1 column=\"1\" row=\"1\" text=\"Kosten &amp; Aufwand\"/>\r\n"
    "        <cell2 column=\"1\" row=\"2\" text=\"Schnellere Abläufe\"/>\r\n"
    "        <cell3 column=\"1\" row=\"3\" text=\"Schulung\"/>\r\n"
    "        <cell4 column=\"1\" row=\"4\" text=\"Umzug\"/>\r\n"
    "        <cell5 column=\"2\" row=\"1\" text=\"contra\"/>\r\n"
    "        <cell6 column=\"2\" row=\"2\" text=\"pro\"/>\r\n"
    "        <cell7 column=\"2\" row=\"3\" text=\"Pro\"/>\r\n"
    "        <cell8 column=\"2\" row=\"4\" text=\"contra\"/>\r\n"
    "        <cell9 column=\"3\" row=\"1\" text=\"4\"/>\r\n"
    "        <cell10 column=\"3\" row=\"2\" text=\"5\"/>\r\n"
    "        <cell11 column=\"3\" row=\"3\" text=\"1\"/>\r\n"
    "        <cell12 column=\"3\" row=\"4\" text=\"4\"/>\r\n"
    "      </cells>\r\n"
    "    </content>\r\n"
    "  </grid>\r\n"
    "</CONFIG>\r\n";

// A dark colour scheme as a user sets one for a Qt program: a style sheet given with Qt's
// own -stylesheet option, which changes the palette of every widget.
const QByteArray DarkStyleSheet =
    "QWidget { background-color: #202124; color: #e8eaed; "
    "selection-background-color: #3c6e9f; selection-color: #ffffff; }\n";

// The mean grey level of the area's pixels.
int meanGrey(const QImage &image, const QRect &area)
{
    qint64 sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(image.pixel(x, y));
    return int(sum / (qint64(area.width()) * area.height()));
}

struct Bar
{
    bool pro;
    int strength;
};
const Bar FourFactorBars[] = {{false, 4}, {true, 5}, {true, 1}, {false, 4}};

// Datei > Öffnen (Ctrl+O) with the path typed into the real dialog.
bool openFile(E2eSession &session, const MainWindow &main, const QString &path)
{
    return session.key(QStringLiteral("ctrl+o")) &&
           answerFileDialog(session, main, QStringLiteral("Open existing file"), path);
}

// Rows as "description|direction|strength", typed from the cell (1, 1) on with Tab between
// the cells; no Tab after the last one, which would append a row.
bool typeRows(E2eSession &session, const QStringList &rows)
{
    std::vector<Typed> steps;
    for (const QString &row : rows)
        for (const QString &cell : row.split(u'|'))
            steps.push_back({cell, QStringLiteral("Tab")});
    steps.back().then.clear();
    return typeInTurn(session, steps);
}

bool isBlack(const QImage &image, int x, int y)
{
    return image.valid(x, y) && (image.pixel(x, y) & 0xffffffu) == 0;
}

// The bars of the factor rows on the window's pixels, centreTop being (M, O): the top edge of
// each bar's outline runs black over 50 pixels per strength point, from 10 pixels beside the
// centre line outwards, and stops there (past the arrow head's base and the first pixel of
// its edge). Empty when all are so, otherwise what is not.
QString checkBars(const QImage &image, QPoint centreTop, const Bar *bars, int count)
{
    const int m = centreTop.x();
    for (int i = 1; i <= count; ++i) {
        const Bar &bar = bars[i - 1];
        const int y = centreTop.y() + 20 * i;
        const int step = bar.pro ? -1 : 1;
        const int inner = bar.pro ? m - 11 : m + 10;
        for (int k = 0; k < 50 * bar.strength; ++k)
            if (!isBlack(image, inner + step * k, y))
                return QStringLiteral("row %1: the bar's top edge ends after %2 pixels")
                    .arg(i)
                    .arg(k);
        if (isBlack(image, inner + step * (50 * bar.strength + 3), y))
            return QStringLiteral("row %1: the bar's top edge runs on past %2 pixels")
                .arg(i)
                .arg(50 * bar.strength);
    }
    return QString();
}

} // namespace

class TestE2eDiagram : public QObject
{
    Q_OBJECT

private slots:
    void openingDrawsTheFileAndABrokenFileShowsTheFailure()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        const QString broken =
            writeSessionFile(session, QStringLiteral("leere Datei.xml"), QByteArray());
        const QString good = writeSessionFile(session, QStringLiteral("Analyse.xml"), FourFactors);
        QVERIFY(!broken.isEmpty() && !good.isEmpty());

        // A file that is no XML: the failure dialog, titled with the program's name, with the
        // parse message; OK goes on.
        QVERIFY(openFile(session, main, broken));
        const WindowId failure = waitForDialog(session, main, ApplicationTitle);
        QVERIFY2(failure, "no failure dialog");
        const QString message =
            QStringLiteral("In '%1' (line 1 pos 1): Root element is missing.").arg(fileUrl(broken));
        const QString difference =
            compareWithOwnDialog(session, ShowDialog, failure, QStringLiteral("failure"),
                                 ApplicationTitle, message + FailureFooter);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(failure));
        QVERIFY(session.isRunning());
        QVERIFY(session.focus(main.id));

        // A good file loads without a word; F5 draws its four rows.
        QVERIFY(openFile(session, main, good));
        QCOMPARE(waitForDialog(session, main, ApplicationTitle, 300), WindowId(0));
        const QImage shown = drawDiagram(session, main);
        QVERIFY(!shown.isNull());
        const std::optional<QPoint> centre = centreLineTop(shown, main.pageControl());
        QVERIFY2(centre, "no centre line");
        // The centre line on half the paint box's width, and down to the foot of the balance
        // box that starts on it: n = 5 rows, contra outweighs.
        QCOMPARE(centre->x() - main.paintBoxLeft(),
                 (main.paintBoxRight() - main.paintBoxLeft()) / 2);
        QCOMPARE(blackRunDown(shown, *centre), 20 * 5 + 28);
        const QString bars = checkBars(shown, *centre, FourFactorBars, 4);
        QVERIFY2(bars.isEmpty(), qPrintable(bars));
        // The balance box of contra (2): 20 pixels wide, right of the centre line.
        const int balanceTop = centre->y() + 20 * 5 + 10;
        for (int x = centre->x(); x < centre->x() + 20; ++x)
            QVERIFY(isBlack(shown, x, balanceTop));
        QVERIFY(!isBlack(shown, centre->x() - 1, balanceTop));

        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    void escAndTheCloseBoxOfTheFailureDialogGoOn()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());

        // A file that does not exist, typed into the open dialog: Esc on the failure dialog
        // goes on like OK, and so does its close box.
        const QString missing = QDir(session.workDir()).filePath(QStringLiteral("fehlt.xml"));
        for (const bool closeBox : {false, true}) {
            QVERIFY(openFile(session, main, missing));
            const WindowId failure = waitForDialog(session, main, ApplicationTitle);
            QVERIFY2(failure, "no failure dialog");
            QVERIFY(closeBox ? session.requestClose(failure)
                             : session.key(QStringLiteral("Escape")));
            QVERIFY(session.waitForWindowGone(failure));
            E2eSession::pause(300);
            QVERIFY2(session.isRunning(), session.output().constData());
            QVERIFY(session.focus(main.id));
        }
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    // Equal sums before a strength that is no number: the conversion message, then the
    // zero-balance message, and the page "Daten" comes back.
    void zeroBalanceShowsItsMessageOnceAndBringsTheDataPageBack()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        QVERIFY(typeRows(session, {"Kosten|pro|3", "Nutzen|contra|3", "Schulung|pro|x"}));
        const QImage daten = session.waitForStill(main.id);

        QVERIFY(session.key(QStringLiteral("F5")));
        const WindowId conversion = waitForDialog(session, main, ApplicationTitle);
        QVERIFY2(conversion, "no conversion message");
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(conversion));
        const WindowId box = waitForDialog(session, main, ApplicationTitle);
        QVERIFY2(box, "no zero-balance message");
        // Behind it, the diagram page: the two bars drawn, the axis and the centre line of 4
        // rows, and nothing below the centre line's end. The box moves aside to uncover it.
        const QRect boxArea = session.x().geometry(box);
        QVERIFY(session.moveWindow(
            box, QPoint(0, session.x().screenSize().height() - boxArea.height())));
        QVERIFY(!session.x().geometry(main.id).intersects(session.x().geometry(box)));
        const QImage behind = session.waitForStill(main.id);
        QVERIFY(behind.copy(main.tabBand()) != daten.copy(main.tabBand()));
        const std::optional<QPoint> centre = centreLineTop(behind, main.pageControl());
        QVERIFY2(centre, "no centre line");
        QCOMPARE(blackRunDown(behind, *centre), 20 * 4 + 25);
        const Bar bars[] = {{true, 3}, {false, 3}};
        const QString drawn = checkBars(behind, *centre, bars, 2);
        QVERIFY2(drawn.isEmpty(), qPrintable(drawn));

        const QString difference = compareWithOwnDialog(
            session, ShowDialog, box, QStringLiteral("message"), ApplicationTitle,
            QStringLiteral("Bitte füllen Sie die Daten zunächst korrekt und vollständig aus!"));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(box));

        // The page "Daten" comes back to the front, and the message does not come again.
        QVERIFY(session.focus(main.id));
        QTRY_COMPARE(session.grab(main.id).copy(main.tabBand()), daten.copy(main.tabBand()));
        QCOMPARE(waitForDialog(session, main, ApplicationTitle, 1500), WindowId(0));

        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    // Equal sums of a complete table are a result: no message, the page stays, and the
    // diagram says "ausgeglichen" under the centre line, without a balance box.
    void aTieIsDrawnAsBalancedWithoutAMessage()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        QVERIFY(typeRows(session,
                         {"Kosten|pro|3", "Nutzen|contra|3", "Schulung|pro|1", "Umzug|contra|1"}));
        const QImage daten = session.waitForStill(main.id);

        const QImage shown = drawDiagram(session, main);
        QVERIFY(!shown.isNull());
        QCOMPARE(waitForDialog(session, main, ApplicationTitle, 1500), WindowId(0));
        QVERIFY(session.grab(main.id).copy(main.tabBand()) != daten.copy(main.tabBand()));
        const std::optional<QPoint> centre = centreLineTop(shown, main.pageControl());
        QVERIFY2(centre, "no centre line");
        const Bar bars[] = {{true, 3}, {false, 3}, {true, 1}, {false, 1}};
        const QString drawn = checkBars(shown, *centre, bars, 4);
        QVERIFY2(drawn.isEmpty(), qPrintable(drawn));

        // n = 5: no balance box on row O + 110 beside the centre line; the label's cell from
        // row O + 112, white around the centre line with black glyphs in it, and the
        // background beyond its ends.
        const int m = centre->x();
        const int foot = centre->y() + 20 * 5;
        for (int x = m - 30; x <= m + 30; ++x)
            QVERIFY2(x == m || !isBlack(shown, x, foot + 10), qPrintable(QString::number(x)));
        int white = 0, black = 0;
        for (int y = foot + 12; y < foot + 24; ++y)
            for (int x = m - 25; x <= m + 25; ++x) {
                white += (shown.pixel(x, y) & 0xffffffu) == 0xffffffu;
                black += isBlack(shown, x, y) && x != m;
            }
        QVERIFY2(white > 51 * 12 / 2 && black > 20,
                 qPrintable(QStringLiteral("%1 white, %2 black").arg(white).arg(black)));
        for (const int x : {m - 50, m + 50})
            QVERIFY((shown.pixel(x, foot + 16) & 0xffffffu) != 0xffffffu);

        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    void exportTakesThePixelsThePaintBoxShows()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        const QString good = writeSessionFile(session, QStringLiteral("Analyse.xml"), FourFactors);
        QVERIFY(openFile(session, main, good));
        const QImage shown = drawDiagram(session, main);
        QVERIFY(!shown.isNull());
        const std::optional<QPoint> centre = centreLineTop(shown, main.pageControl());
        QVERIFY2(centre, "no centre line");
        // The paint box on screen: its factor area starts 80 pixels below its top.
        const QRect paintBox(QPoint(main.paintBoxLeft(), centre->y() - ObenY),
                             QPoint(main.paintBoxRight() - 1, main.paintBoxBottom() - 1));
        QCOMPARE(centre->x() - paintBox.left(), paintBox.width() / 2);

        // Bild > Kopieren (Ctrl+C): the band of 5 rows alone on the clipboard.
        QVERIFY(session.key(QStringLiteral("ctrl+c")));
        QTRY_VERIFY(session.x().clipboardTargets().contains(QStringLiteral("image/bmp")));
        const QStringList targets = session.x().clipboardTargets();
        QVERIFY2(!offersText(targets), qPrintable(targets.join(u' ')));
        const std::optional<QByteArray> copied = session.x().clipboard("image/bmp");
        QVERIFY(copied);
        const zw::test::DecodedBmp band = zw::test::readBmp(*copied);
        QVERIFY2(band.error.isEmpty(), qPrintable(band.error));
        QCOMPARE(QSize(band.width, band.height), QSize(paintBox.width(), 20 * 5 + 125));
        QCOMPARE(band.image, shown.copy(paintBox.left(), paintBox.top(), band.width, band.height));

        // Bild > Speichern (Ctrl+Alt+S) through the real dialog: a name without extension
        // gets ".bmp"; the file holds the whole paint box as the screen showed it.
        QVERIFY(session.key(QStringLiteral("ctrl+alt+s")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Bild speichern unter "),
                                 QStringLiteral("Diagramm")));
        const QString path = QDir(session.workDir()).filePath(QStringLiteral("Diagramm.bmp"));
        QTRY_VERIFY(QFile::exists(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const zw::test::DecodedBmp saved = zw::test::readBmp(bytes);
        QVERIFY2(saved.error.isEmpty(), qPrintable(saved.error));
        const std::uint32_t stride = (3 * std::uint32_t(paintBox.width()) + 3) / 4 * 4;
        QCOMPARE(saved.signature, QByteArray("BM"));
        QCOMPARE(saved.fileSize, std::uint32_t(bytes.size()));
        QCOMPARE(saved.reserved, 0u);
        QCOMPARE(saved.dataOffset, 54u);
        QCOMPARE(saved.infoSize, 40u);
        QCOMPARE(saved.width, paintBox.width());
        QCOMPARE(saved.height, paintBox.height());
        QCOMPARE(saved.planes, std::uint16_t(1));
        QCOMPARE(saved.bitsPerPixel, std::uint16_t(24));
        QCOMPARE(saved.compression, 0u);
        QCOMPARE(saved.imageSize, std::uint32_t(paintBox.height()) * stride);
        QCOMPARE(saved.fileSize, 54 + saved.imageSize);
        QCOMPARE(saved.xPixelsPerMetre, 100);
        QCOMPARE(saved.yPixelsPerMetre, 100);
        QCOMPARE(saved.coloursUsed, 0u);
        QCOMPARE(saved.importantColours, 0u);
        QVERIFY(saved.paddingIsZero);
        QCOMPARE(saved.image, shown.copy(paintBox));
        QCOMPARE(QDir(session.workDir()).entryList({QStringLiteral("*.bmp")}, QDir::Files),
                 QStringList {QStringLiteral("Diagramm.bmp")});

        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    // Under a dark style sheet the window turns dark, but the diagram and the picture saved
    // from it keep their light colours: the same pixels and the same bytes as in the default
    // scheme.
    void darkStyleSheetLeavesTheDiagramAndItsPictureAsTheyAre()
    {
        QImage diagrams[2];
        QByteArray pictures[2];
        for (const bool dark : {false, true}) {
            E2eSession session;
            QVERIFY2(session.ready(), qPrintable(session.error()));
            const QString file =
                writeSessionFile(session, QStringLiteral("Analyse.xml"), FourFactors);
            const QString sheet =
                writeSessionFile(session, QStringLiteral("dunkel.qss"), DarkStyleSheet);
            QVERIFY(!file.isEmpty() && !sheet.isEmpty());
            QStringList arguments {file};
            if (dark)
                arguments << QStringLiteral("-stylesheet") << sheet;
            QVERIFY(session.start(Program, QString(), arguments));
            MainWindow main;
            main.id = session.waitForWindow(MainCaption);
            QVERIFY2(main, session.output().constData());
            main.menuBarHeight = session.x().geometry(main.id).height() - ClientSize.height();

            // The table page as the scheme paints it.
            const QImage table = session.waitForStill(main.id);
            const int grey = meanGrey(table, main.pageControl());
            QVERIFY2(dark ? grey < 80 : grey > 180,
                     qPrintable(QStringLiteral("mean grey of the table page: %1").arg(grey)));

            const QImage shown = drawDiagram(session, main);
            QVERIFY(!shown.isNull());
            const std::optional<QPoint> centre = centreLineTop(shown, main.pageControl());
            QVERIFY2(centre, "no centre line");
            const QString bars = checkBars(shown, *centre, FourFactorBars, 4);
            QVERIFY2(bars.isEmpty(), qPrintable(bars));
            const QRect paintBox(QPoint(main.paintBoxLeft(), centre->y() - ObenY),
                                 QPoint(main.paintBoxRight() - 1, main.paintBoxBottom() - 1));
            diagrams[dark] = shown.copy(paintBox);

            // Bild > Speichern (Ctrl+Alt+S); the dialog starts in the opened file's folder.
            QVERIFY(session.key(QStringLiteral("ctrl+alt+s")));
            QVERIFY(answerFileDialog(session, main, QStringLiteral("Bild speichern unter "),
                                     QStringLiteral("Diagramm")));
            const QString path = QDir(session.workDir()).filePath(QStringLiteral("Diagramm.bmp"));
            QTRY_VERIFY(QFile::exists(path));
            QTRY_VERIFY(zw::test::readBmp(readFile(path)).error.isEmpty());
            pictures[dark] = readFile(path);
            QCOMPARE(zw::test::readBmp(pictures[dark]).image, diagrams[dark]);
            QVERIFY2(quitWithEscape(session), session.output().constData());
        }
        QCOMPARE(diagrams[1], diagrams[0]);
        QCOMPARE(pictures[1], pictures[0]);
    }

    void emptyRowsTakeNoPartAndAMissingStrengthIsNamed()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());

        // Three factors; row 4 stays empty and takes no part, so the diagram is that of
        // n = 4 rows: the centre line runs on into the balance box of contra (1).
        QVERIFY(typeRows(session, {"Kosten|pro|3", "Nutzen|contra|5", "Zeit|pro|1"}));
        const QImage shown = drawDiagram(session, main);
        QVERIFY(!shown.isNull());
        const std::optional<QPoint> centre = centreLineTop(shown, main.pageControl());
        QVERIFY2(centre, "no centre line: the empty row still blanks the diagram");
        QCOMPARE(blackRunDown(shown, *centre), 20 * 4 + 28);
        const Bar bars[] = {{true, 3}, {false, 5}, {true, 1}};
        const QString drawn = checkBars(shown, *centre, bars, 3);
        QVERIFY2(drawn.isEmpty(), qPrintable(drawn));

        // A description in row 4 without a strength: one line of text where the title
        // stood, and nothing else.
        QVERIFY(chooseMenuItem(session, main, 2, 0)); // Projekt > Konfigurieren
        QVERIFY(session.focus(main.id));
        QVERIFY(typeInTurn(session, {{QString(), QStringLiteral("Down")},
                                     {QString(), QStringLiteral("Left")},
                                     {QString(), QStringLiteral("Left")},
                                     {QStringLiteral("Risiko"), QString()}}));
        const QImage hinted = drawDiagram(session, main);
        QVERIFY(!hinted.isNull());
        QVERIFY(!centreLineTop(hinted, main.pageControl(), 20));
        // Below the tabs, the page's dark pixels are the hint's text: one line, from the
        // title's place rightwards.
        const QRect page = main.pageControl().adjusted(4, 30, -4, -4);
        QRect dark;
        for (int y = page.top(); y <= page.bottom(); ++y)
            for (int x = page.left(); x <= page.right(); ++x)
                if (qGray(hinted.pixel(x, y)) < 96)
                    dark |= QRect(x, y, 1, 1);
        QVERIFY2(!dark.isEmpty(), "no hint on the page");
        QVERIFY2(dark.height() <= 20, qPrintable(QStringLiteral("%1 rows").arg(dark.height())));
        QVERIFY(dark.width() > 100);
        // The title's place: 60 pixels left of the centre line (the same as before).
        QVERIFY2(dark.left() >= centre->x() - 60 && dark.left() < centre->x() - 40,
                 qPrintable(QStringLiteral("text from x = %1, centre %2")
                                .arg(dark.left())
                                .arg(centre->x())));
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    // 20 factors do not fit the page at the start size: the page scrolls, and Speichern and
    // Kopieren hold the whole diagram, balance included, its top as the screen shows it.
    void twentyFactorsExportWithTheirBalance()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        // Pro 3 and contra 2 by turns: P = 30, C = 20, the balance pro (10).
        QByteArray cells;
        int index = 0;
        for (int row = 1; row <= 20; ++row) {
            const bool pro = row % 2 == 1;
            const QByteArray texts[3] = {"Faktor " + QByteArray::number(row),
                                         pro ? "pro" : "contra", pro ? "3" : "2"};
            for (int col = 1; col <= 3; ++col)
                cells += "        <cell" + QByteArray::number(++index) + " column=\"" +
                         QByteArray::number(col) + "\" row=\"" + QByteArray::number(row) +
                         "\" text=\"" + texts[col - 1] + "\"/>\r\n";
        }
        const QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n"
                                "  <grid version=\"3\">\r\n"
                                "    <saveoptions create=\"False\" position=\"False\" "
                                "content=\"True\"/>\r\n    <content>\r\n"
                                "      <cells cellcount=\"60\">\r\n" +
                                cells +
                                "      </cells>\r\n    </content>\r\n  </grid>\r\n"
                                "</CONFIG>\r\n";
        const QString path = writeSessionFile(session, QStringLiteral("Zwanzig.xml"), file);
        QVERIFY(!path.isEmpty());
        QVERIFY(openFile(session, main, path));
        const QImage shown = drawDiagram(session, main);
        QVERIFY(!shown.isNull());
        const std::optional<QPoint> centre = centreLineTop(shown, main.pageControl());
        QVERIFY2(centre, "no centre line");
        const QPoint top(main.paintBoxLeft(), centre->y() - ObenY);
        const int viewHeight = main.paintBoxBottom() - top.y();

        QVERIFY(session.key(QStringLiteral("ctrl+alt+s")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Bild speichern unter "),
                                 QStringLiteral("Zwanzig")));
        const QString picture = QDir(session.workDir()).filePath(QStringLiteral("Zwanzig.bmp"));
        QTRY_VERIFY(QFile::exists(picture));
        const zw::test::DecodedBmp saved = zw::test::readBmp(readFile(picture));
        QVERIFY2(saved.error.isEmpty(), qPrintable(saved.error));
        // Down to the foot of the balance (O + 20 × 21 + 28), past the page's 430 rows; as
        // wide as the view beside the vertical scroll bar.
        QCOMPARE(saved.height, ObenY + 20 * 21 + 28);
        QVERIFY(viewHeight < saved.height);
        QVERIFY(saved.width < main.paintBoxRight() - main.paintBoxLeft());
        QCOMPARE(saved.image.copy(0, 0, saved.width, viewHeight),
                 shown.copy(QRect(top, QSize(saved.width, viewHeight))));
        // The balance: its box's top edge runs 100 pixels left of the centre line.
        const int m = centre->x() - top.x();
        const int balanceTop = ObenY + 20 * 21 + 10;
        for (int x = m - 100; x <= m; ++x)
            QVERIFY2(isBlack(saved.image, x, balanceTop), qPrintable(QString::number(x)));
        QVERIFY(!isBlack(saved.image, m + 1, balanceTop));
        const Bar bars[] = {{true, 3},  {false, 2}, {true, 3},  {false, 2}, {true, 3},
                            {false, 2}, {true, 3},  {false, 2}, {true, 3},  {false, 2},
                            {true, 3},  {false, 2}, {true, 3},  {false, 2}, {true, 3},
                            {false, 2}, {true, 3},  {false, 2}, {true, 3},  {false, 2}};
        const QString drawn = checkBars(saved.image, QPoint(m, ObenY), bars, 20);
        QVERIFY2(drawn.isEmpty(), qPrintable(drawn));

        // Kopieren: the band reaches past the foot, so the same picture.
        QVERIFY(session.key(QStringLiteral("ctrl+c")));
        QTRY_VERIFY(session.x().clipboardTargets().contains(QStringLiteral("image/bmp")));
        const std::optional<QByteArray> copied = session.x().clipboard("image/bmp");
        QVERIFY(copied);
        QCOMPARE(zw::test::readBmp(*copied).image, saved.image);

        QVERIFY2(quitWithEscape(session), session.output().constData());
    }
};

QTEST_GUILESS_MAIN(TestE2eDiagram)
#include "tst_e2e_diagram.moc"
