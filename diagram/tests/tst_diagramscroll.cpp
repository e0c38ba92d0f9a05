// The paint box is as large as its view, and larger where the diagram needs it: the view
// scrolls over it, and the export holds all of it.
#include "BmpReader.h"
#include "common/Failure.h"
#include "diagram/gui/DiagramBox.h"
#include "diagram/gui/DiagramExport.h"
#include "diagram/gui/DiagramPainter.h"
#include "table/core/FactorTable.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace zw;

namespace {

// count factor rows: row i is pro when pro(i), else contra; of strength (i % 6) + 1 when
// varied, else 1.
void fill(FactorTable &table, int count, bool (*pro)(int), bool varied)
{
    std::string description, strength;
    table.overlayRows(count + 1, [&](int i) {
        FactorTable::RowTexts texts;
        if (i == 0)
            return texts;
        description = "Faktor " + std::to_string(i);
        strength = std::to_string(varied ? i % 6 + 1 : 1);
        texts[DescriptionColumn] = description;
        texts[DirectionColumn] = pro(i) ? "pro" : "contra";
        texts[StrengthColumn] = strength;
        return texts;
    });
}

bool allPro(int)
{
    return true;
}
bool alternate(int i)
{
    return i % 2 == 0;
}

// A box of that size with its centre where the window's resize puts it (or at centre),
// shown and painted.
std::unique_ptr<DiagramBox> shownBox(const FactorTable &table, QSize size, int centre = -1)
{
    auto box = std::make_unique<DiagramBox>(table);
    box->resize(size);
    box->placement().intMitteX = centre >= 0 ? centre : size.width() / 2;
    box->show();
    if (!QTest::qWaitForWindowExposed(box.get()))
        return nullptr;
    box->repaint();
    QCoreApplication::processEvents(); // the scroll bars settle, and the view with them
    box->repaint();
    return box;
}

// The number of pixels of that colour on a pixel row of the image.
int countOnRow(const QImage &image, int y, QRgb colour)
{
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

class TestDiagramScroll : public QObject
{
    Q_OBJECT

private slots:
    void shouldFitThePaintBoxToTheDiagram_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<qint64>("pro");
        QTest::addColumn<qint64>("contra");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<int>("centre");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("canvasCentre");
        // The foot of the balance: O + 20n + max(28, 12 + 12) with 12-pixel labels.
        QTest::newRow("fits: as today")
            << 5 << 3ll << 5ll << false << QSize(696, 430) << 348 << QSize(696, 430) << 348;
        QTest::newRow("41 rows: as high as the balance's foot")
            << 41 << 40ll << 20ll << false << QSize(681, 430) << 348 << QSize(681, 80 + 820 + 28)
            << 348;
        QTest::newRow("a label higher than the balance box")
            << 41 << 40ll << 20ll << false << QSize(681, 430) << 348
            << QSize(681, 80 + 820 + 12 + 30) << 348;
        QTest::newRow("the factors' arrow tips need 2 x 330 + 2 columns")
            << 5 << 1ll << 2ll << false << QSize(400, 430) << 200 << QSize(662, 430) << 331;
        QTest::newRow("just fits on the left: M - 330 = 0")
            << 5 << 1ll << 2ll << false << QSize(700, 430) << 330 << QSize(700, 430) << 330;
        QTest::newRow("one column short on the left")
            << 5 << 1ll << 2ll << false << QSize(700, 430) << 329 << QSize(700, 430) << 350;
        QTest::newRow("a long balance: w = 10 x 45 + 20")
            << 5 << 50ll << 5ll << false << QSize(696, 430) << 348 << QSize(942, 430) << 471;
        QTest::newRow("a huge balance is limited")
            << 5 << 0ll << (qint64(1) << 40) << false << QSize(696, 430) << 348
            << QSize(1 << 28, 430) << (1 << 27);
        QTest::newRow("blank: the view alone")
            << 2000 << 0ll << 0ll << true << QSize(300, 200) << 150 << QSize(300, 200) << 150;
    }
    void shouldFitThePaintBoxToTheDiagram()
    {
        QFETCH(int, rowCount);
        QFETCH(qint64, pro);
        QFETCH(qint64, contra);
        QFETCH(bool, blank);
        QFETCH(QSize, view);
        QFETCH(int, centre);
        QFETCH(QSize, canvas);
        QFETCH(int, canvasCentre);
        TableScan scan;
        scan.rowCount = rowCount;
        scan.pro = pro;
        scan.contra = contra;
        scan.blank = blank;
        const int textHeight = QString(QTest::currentDataTag()).contains("label higher") ? 30 : 12;
        const DiagramFit fit = fitDiagram(scan, DiagramPlacement {centre, 80}, view, textHeight);
        QCOMPARE(fit.canvas, canvas);
        QCOMPARE(fit.centre, canvasCentre);
    }

    // 40 factors, pro far heavier, at the window's start size: the view scrolls both ways,
    // and Speichern, Kopieren and the clipboard hold every bar and the balance, the same
    // pixels as a box large enough for the whole diagram shows.
    void shouldExportTheWholeDiagramOfAScrollingBox()
    {
        FactorTable table;
        fill(table, 40, allPro, true);
        const auto small = shownBox(table, QSize(696, 430));
        QVERIFY(small);
        QVERIFY(small->verticalScrollBar()->isVisible());
        QVERIFY(small->verticalScrollBar()->maximum() > 0);
        QVERIFY(small->horizontalScrollBar()->isVisible());
        // A box wider than its view shows its centre line first: the view is centred on it.
        const QScrollBar *across = small->horizontalScrollBar();
        QCOMPARE(across->value(), across->maximum() / 2);
        const DiagramFit fit = small->fit();
        const int d = 140; // P = 20 x 3.5 x 2 = 140, C = 0
        QCOMPARE(fit.canvas.width(), 2 * (10 * d + 20) + 2);
        QVERIFY(fit.canvas.height() >= 80 + 20 * 41 + 28);

        const auto large = shownBox(table, fit.canvas + QSize(0, 60));
        QVERIFY(large);
        QVERIFY(!large->verticalScrollBar()->isVisible());
        QVERIFY(!large->horizontalScrollBar()->isVisible());
        const QImage whole = large->shownImage().copy(QRect(QPoint(0, 0), fit.canvas));

        const ExportBitmap saved = captureForSave(*small);
        QCOMPARE(saved.pixels, whole);
        const ExportBitmap band = captureForCopy(*small, table.rowCount());
        QCOMPARE(band.pixels, whole); // the band reaches past the paint box's foot
        copyToClipboard(band);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(test::readBmp(data->data(QStringLiteral("image/bmp"))).image, whole);

        // The balance is in it: its box's top edge, 10 × 140 pixels left of the centre.
        const int foot = 80 + 20 * 41;
        QVERIFY(countOnRow(whole, foot + 10, qRgb(0, 0, 0)) >= 10 * d);
        QVERIFY(countOnRow(whole, foot + 12, qRgb(255, 255, 255)) > 20); // its label's cell
    }

    // The view shows the part of the paint box that the scroll bars point at, whether moved
    // by keys or the wheel.
    void shouldScrollWithKeysAndTheWheel()
    {
        FactorTable table;
        fill(table, 40, alternate, false); // a tie
        const auto small = shownBox(table, QSize(696, 430));
        QVERIFY(small);
        QCOMPARE(small->fit().centre, 348); // the view is narrower by the bar: M stays
        const auto large = shownBox(table, small->fit().canvas, 348);
        QVERIFY(large);
        QVERIFY(!large->verticalScrollBar()->isVisible());
        const QImage whole = large->shownImage();
        QScrollBar *bar = small->verticalScrollBar();
        QVERIFY(!small->horizontalScrollBar()->isVisible());
        const QSize view = small->viewport()->size();

        const auto shows = [&](int top) {
            QCoreApplication::processEvents();
            small->repaint();
            return small->shownImage() == whole.copy(QRect(QPoint(0, top), view));
        };
        small->setFocus();
        QTest::keyClick(small.get(), Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(shows(bar->maximum()));
        QTest::keyClick(small.get(), Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        QVERIFY(shows(0));
        QTest::keyClick(small.get(), Qt::Key_PageDown);
        QCOMPARE(bar->value(), bar->pageStep());
        QVERIFY(shows(bar->pageStep()));
        QTest::keyClick(small.get(), Qt::Key_Up);
        QCOMPARE(bar->value(), bar->pageStep() - 20);
        QVERIFY(shows(bar->pageStep() - 20));

        const QPoint at(100, 100);
        QWheelEvent wheel(at, small->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(small->viewport(), &wheel);
        QVERIFY(bar->value() > bar->pageStep() - 20);
        QVERIFY(shows(bar->value()));
    }

    // Past the size limit an export is a message, and nothing is allocated for it.
    void shouldRefuseAnExportPastTheSizeLimit()
    {
        FactorTable table;
        fill(table, 1700, alternate, false); // 80 + 20 x 1701 + 28 = 34,128 pixel rows
        DiagramBox box(table);
        box.resize(696, 430);
        box.placement().intMitteX = 348;
        const QSize canvas = box.fit().canvas;
        QCOMPARE(canvas.height(), 80 + 20 * 1701 + 28);
        for (const bool save : {true, false}) {
            try {
                save ? captureForSave(box) : captureForCopy(box, table.rowCount());
                QFAIL("no failure");
            } catch (const Failure &failure) {
                QCOMPARE(failure.message(), exportTooLargeMessage(canvas));
                QCOMPARE(QString::fromStdString(failure.message()),
                         QStringLiteral("The diagram is too large to export: 696 x 34128 pixels "
                                        "(at most 32767 pixels wide or high and 50000000 pixels "
                                        "in all)"));
            }
        }
        // Just below the limit it exports.
        FactorTable shorter;
        fill(shorter, 1630, alternate, false);
        DiagramBox fitting(shorter);
        fitting.resize(696, 430);
        fitting.placement().intMitteX = 348;
        const ExportBitmap saved = captureForSave(fitting);
        QCOMPARE(saved.height, 80 + 20 * 1631 + 28);
        QCOMPARE(saved.pixels.size(), QSize(saved.width, saved.height));
    }
};

QTEST_MAIN(TestDiagramScroll)
#include "tst_diagramscroll.moc"
