// The export of the real main window against the diagram's own painter: Bild > Speichern
// writes, and Bild > Kopieren and Ctrl+C from the table put on the clipboard, exactly the
// pixels that DiagramPainter draws for the same rows, placement and size.
#include "BmpReader.h"
#include "ScriptedDialogs.h"
#include "app/FailureHandling.h"
#include "app/unitZugwaage.h"
#include "diagram/core/DiagramLayout.h"
#include "diagram/gui/DiagramBox.h"
#include "diagram/gui/DiagramPainter.h"
#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace zw;

namespace {

constexpr QRgb Black = 0xff000000u;

// Factor rows as "description|direction|strength", from row 1 on.
void fill(FactorTable &table, const QStringList &rows)
{
    table.ensureRowCount(int(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = rows[r].split(QLatin1Char('|'));
        for (int c = 0; c < 3; ++c)
            table.setCellText(c + 1, r + 1, cells.value(c));
    }
}

// What the diagram's painter draws for these rows on a paint box of this size, font and
// resolution: the page's background, then the steps of the layout, the centre line on half
// the width and the factor area 80 pixels down.
QImage paintedDiagram(const QStringList &rows, const DiagramBox &box, const QColor &textColour)
{
    FactorTable table;
    fill(table, rows);
    DiagramPlacement placement;
    placement.intMitteX = box.width() / 2;
    placement.intObenY = 80;
    const TableRows tableRows(table);
    DiagramLayout layout;
    layout.build(tableRows, scanRows(tableRows), placement);

    QImage image(box.size(), QImage::Format_RGB32);
    const QWidget *page = box.parentWidget();
    QPainter painter(&image);
    painter.fillRect(image.rect(), page->palette().brush(page->backgroundRole()));
    DiagramPainter(box.font(), box.logicalDpiY(), textColour).paint(painter, layout.steps());
    return image;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The image on the clipboard, which must hold exactly one item: a BMP under "image/bmp"
// and the same pixels as PNG under "image/png".
test::DecodedBmp clipboardImage()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const QStringList formats {QStringLiteral("image/bmp"), QStringLiteral("image/png")};
    if (!data || data->formats() != formats || data->hasText()) {
        test::DecodedBmp wrong;
        wrong.error =
            QStringLiteral("clipboard holds %1")
                .arg(data ? data->formats().join(QStringLiteral(", ")) : QStringLiteral("nothing"));
        return wrong;
    }
    test::DecodedBmp decoded = test::readBmp(data->data(QStringLiteral("image/bmp")));
    const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    if (decoded.error.isEmpty() && png.convertToFormat(QImage::Format_RGB32) != decoded.image)
        decoded.error = QStringLiteral("the PNG's pixels differ from the BMP's");
    return decoded;
}

// Eats Esc on its way from the grid to the window's menu, so that the cell editor can be
// closed without ending the program.
class KeepOpenOnEsc : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    }
};

// The main window shown offscreen, with scripted dialogs and the failure dialog installed.
struct Shell
{
    test::ScopedScriptedDialogs dialogs;
    FailureHandling failureHandling;
    TfrmZugwaage window;
    DiagramBox *box;
    FactorGrid *grid;

    Shell()
        : box(window.findChild<DiagramBox *>(QStringLiteral("pbxDiagramm"))),
          grid(window.findChild<FactorGrid *>(QStringLiteral("sgdDaten")))
    {
        failureHandling.setInitialised(true);
        failureHandling.exitNow = [] { QFAIL("the program would have ended"); };
        window.showCentred();
    }

    void run(const char *command)
    {
        window.findChild<QAction *>(QLatin1String(command))->trigger();
    }
    QString pageInFront() const
    {
        return window.findChild<QTabWidget *>(QStringLiteral("pgcRegisterkarten"))
            ->currentWidget()
            ->objectName();
    }
};

// Facts about the worked example's first two rows (pro 3, contra 5) that hold in any correct
// drawing, so that two images compared with each other are known to show the diagram.
void verifyShowsTheExampleBars(const QImage &image, int m)
{
    const int o = 80;
    for (int y = o; y <= o + 20 * 5 + 24 && y < image.height(); ++y)
        QCOMPARE(image.pixel(m, y), Black); // the centre line of five rows
    // Row 1, pro 3: the bar's top edge runs over columns M - 160 to M - 11.
    for (int x = m - 160; x <= m - 11; ++x)
        QCOMPARE(image.pixel(x, o + 20), Black);
    // Row 2, contra 5: columns M + 10 to M + 259.
    for (int x = m + 10; x <= m + 259; ++x)
        QCOMPARE(image.pixel(x, o + 40), Black);
}

} // namespace

class TestWindowExport : public QObject
{
    Q_OBJECT

private slots:
    void exportHasThePaintersPixels_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QColor>("textColour"); // invalid: left at black
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("widenBy"); // pixels the window is widened by before the paint

        // Rows 1 and 2 are the worked example; rows 3 and 4 keep its balance of contra 2.
        const QStringList example = {"Kosten|pro|3", "Schnellere Abläufe|contra|5",
                                     "Schulung|pro|1", "Umzug|contra|1"};
        QTest::newRow("worked example") << example << QColor() << QStringList() << 0;
        QTest::newRow("red texts") << example << QColor(Qt::red) << QStringList() << 0;
        // A paint box 697 pixels wide: the centre moves to 348 and every BMP row gets padding.
        QTest::newRow("odd width after a resize") << example << QColor() << QStringList() << 1;
        // The export takes what a paint left that stopped at its message.
        QTest::newRow("strength that is no number in row 3")
            << QStringList {"Kosten|pro|3", "Schnellere Abläufe|contra|5", "Schulung|pro|abc",
                            "Umzug|contra|1"}
            << QColor() << QStringList {conversionFailureMessage()} << 0;
        // A grown table, a pro balance and a long description over the centre line.
        QTest::newRow("six factor rows, pro outweighs")
            << QStringList {"Kosten|pro|3",
                            "Schnellere Abläufe|contra|5",
                            "Eine sehr lange Beschreibung|PRO|6",
                            "Umzug|x|2",
                            "Schulung|true|4",
                            "Nacharbeit|contra|1"}
            << QColor() << QStringList() << 0;
    }
    void exportHasThePaintersPixels()
    {
        QFETCH(QStringList, rows);
        QFETCH(QColor, textColour);
        QFETCH(QStringList, messages);
        QFETCH(int, widenBy);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(&shell.window));
        if (widenBy != 0) {
            const int width = shell.box->width();
            shell.window.resize(shell.window.width() + widenBy, shell.window.height());
            QTRY_COMPARE(shell.box->width(), width + widenBy);
        }
        fill(shell.window.table(), rows);
        if (textColour.isValid()) {
            shell.dialogs->colourAnswers.push_back(textColour);
            shell.run("smnSchriftfarbe");
        }
        shell.run("smnZeichnen");

        const QImage expected =
            paintedDiagram(rows, *shell.box, textColour.isValid() ? textColour : Qt::black);
        verifyShowsTheExampleBars(expected, shell.box->width() / 2);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(shell.box->shownImage(), expected);
        QTRY_COMPARE(shell.dialogs->messages(), messages);
        QCOMPARE(shell.pageInFront(), QStringLiteral("tbsDiagramm"));

        // Bild > Speichern: the whole paint box.
        const QString path = dir.filePath(QStringLiteral("Diagramm.bmp"));
        shell.dialogs->fileAnswers.push_back(path);
        shell.run("smnSave");
        const test::DecodedBmp saved = test::readBmp(readAll(path));
        QVERIFY2(saved.error.isEmpty(), qPrintable(saved.error));
        QCOMPARE(QSize(saved.width, saved.height), shell.box->size());
        QVERIFY(saved.paddingIsZero);
        QCOMPARE(saved.image, expected);

        // Bild > Kopieren: the band down to 17 rows below the balance box, the top of the
        // saved image.
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
        shell.run("smnKopieren");
        const test::DecodedBmp copied = clipboardImage();
        QVERIFY2(copied.error.isEmpty(), qPrintable(copied.error));
        const int rowCount = shell.window.table().rowCount();
        QCOMPARE(rowCount, int(rows.size()) + 1);
        QCOMPARE(copied.width, shell.box->width());
        QCOMPARE(copied.height, 20 * rowCount + 125);
        QCOMPARE(copied.image, saved.image.copy(0, 0, copied.width, copied.height));

        QCOMPARE(shell.dialogs->failures(), QStringList());
        QCOMPARE(shell.dialogs->messages(), messages); // exporting shows nothing
    }

    void ctrlCFromTheTableLeavesOnlyTheDiagramsBand_data()
    {
        QTest::addColumn<bool>("editorOpen");
        QTest::newRow("cell editor open on a cell with text") << true;
        QTest::newRow("cell editor closed") << false;
    }
    void ctrlCFromTheTableLeavesOnlyTheDiagramsBand()
    {
        QFETCH(bool, editorOpen);
        const QStringList rows = {"Kosten|pro|3", "Schnellere Abläufe|contra|5", "Schulung|pro|1",
                                  "Umzug|contra|1"};
        Shell shell;
        KeepOpenOnEsc keepOpen;
        shell.window.installEventFilter(&keepOpen);
        QVERIFY(QTest::qWaitForWindowActive(&shell.window));
        fill(shell.window.table(), rows);
        // The diagram is painted once, then the user goes back to the table.
        shell.run("smnZeichnen");
        const QImage expected = paintedDiagram(rows, *shell.box, Qt::black);
        QTRY_COMPARE(shell.box->shownImage(), expected);
        shell.run("smnKonfigurieren");
        QTRY_COMPARE(shell.pageInFront(), QStringLiteral("tbsDaten"));
        shell.grid->setFocus();
        QTRY_VERIFY(shell.grid->isEditorOpen());
        QCOMPARE(shell.grid->cursor().currentCell(), (CellPos {1, 1}));

        QWidget *focus = QApplication::focusWidget();
        if (editorOpen) {
            QCOMPARE(focus, static_cast<QWidget *>(shell.grid->editor()));
            shell.grid->editor()->selectAll();
            QCOMPARE(shell.grid->editor()->selectedText(), QStringLiteral("Kosten"));
        } else {
            QTest::keyClick(focus, Qt::Key_Escape);
            QVERIFY(!shell.grid->isEditorOpen());
            focus = QApplication::focusWidget();
            QCOMPARE(focus, static_cast<QWidget *>(shell.grid));
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));

        QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);

        const test::DecodedBmp copied = clipboardImage();
        QVERIFY2(copied.error.isEmpty(), qPrintable(copied.error));
        QCOMPARE(copied.height, 20 * 5 + 125);
        QCOMPARE(copied.image, expected.copy(0, 0, expected.width(), copied.height));
        // The key changed nothing else: the cell, the editor and the page stay as they were.
        QCOMPARE(shell.window.table().cellText(1, 1), QStringLiteral("Kosten"));
        QCOMPARE(shell.grid->isEditorOpen(), editorOpen);
        QCOMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(shell.pageInFront(), QStringLiteral("tbsDaten"));
        QVERIFY(shell.window.isVisible());
        QCOMPARE(shell.dialogs->failures(), QStringList());
    }
};

QTEST_MAIN(TestWindowExport)
#include "tst_windowexport.moc"
