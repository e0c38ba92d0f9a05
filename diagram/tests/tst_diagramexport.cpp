/*
 * Follows a diagram from the paint box to the clipboard and into image bytes. captureForCopy and
 * captureForSave take an ExportBitmap from the box, bmp::encodeBmp turns its rows into BMP bytes,
 * and copyToClipboard offers BMP and PNG that are encoded when a paste asks for them. The tests
 * check that a capture is independent of later paints, that the bytes decode to the same pixels,
 * and that running out of memory during a paste costs that paste alone.
 */
#include "BmpReader.h"
#include "FileTestSupport.h"
#include "common/CatchPoint.h"
#include "diagram/gui/DiagramBox.h"
#include "diagram/gui/DiagramExport.h"
#include "table/core/FactorTable.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace zw;
using zw::test::SanitizerShadowMemory;

namespace {

// Pixels that neither PNG nor anything else can pack: 4 bytes of any encoding for each.
QImage noiseImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The unsigned arithmetic wraps at 32 bits, which is well defined. The fixed start
            // value makes every run produce the same noise.
            state = state * 1664525u + 1013904223u;
            // The shift keeps the upper 24 bits as red, green and blue, since the low bits of such
            // a generator repeat after short cycles. The top byte is 0xFF because Format_RGB32
            // expects it.
            line[x] = 0xFF000000u | (state >> 8);
        }
    }
    return image;
}

// The address space in use now, which is the quantity that RLIMIT_AS limits. The kernel gives
// VmSize in kB, hence the factor 1024; -1 means that the value could not be read.
long long virtualBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// An image whose every pixel differs from its neighbours.
QImage patternImage(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    // Red steps by 5 per column and green by 7 per row, so a picture shifted by one pixel or
    // turned upside down does not compare equal.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 5) & 0xff, (y * 7) & 0xff, (x + y) & 0xff));
    return image.convertToFormat(format);
}

// An export bitmap of the part of an image.
ExportBitmap bitmapOf(const QImage &image, const QRect &rect)
{
    // An empty rectangle keeps its size but gets a null image, so 697 × 0 still has the width 697
    // for the BMP header.
    return ExportBitmap {rect.width(), rect.height(), rect.isEmpty() ? QImage() : image.copy(rect)};
}

} // namespace

class TestDiagramExport : public QObject
{
    Q_OBJECT

private slots:
    void aCopyOfThePaintBoxKeepsItsPixelsThroughTheNextPaint()
    {
        FactorTable table;
        table.setCell(DescriptionColumn, 1, "Kosten");
        table.setCell(DirectionColumn, 1, "pro");
        table.setCell(StrengthColumn, 1, "3");
        DiagramBox box(table);
        box.resize(700, 400);
        box.placement().intMitteX = 350;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.repaint();
        // copy() makes a deep copy, so this reference picture cannot change with the repaint
        // below.
        const QImage shown = box.shownImage().copy();
        const ExportBitmap band = captureForCopy(box, table.rowCount());
        const ExportBitmap whole = captureForSave(box);

        table.setCell(StrengthColumn, 1, "6");
        box.repaint();
        // Without a visible change the comparisons below would pass even if the captures shared
        // their pixels with the box.
        QVERIFY(box.shownImage() != shown);

        QCOMPARE(band.pixels, shown.copy(0, 0, 700, band.height));
        QCOMPARE(whole.pixels, shown);
        QCOMPARE(bmp::encodeBmp(band.rows()),
                 bmp::encodeBmp(
                     ExportBitmap {700, band.height, shown.copy(0, 0, 700, band.height)}.rows()));
    }

    void beforeTheFirstPaintTheBoxBackgroundIsExported()
    {
        FactorTable table;
        DiagramBox box(table);
        box.resize(697, 300);
        // The box has not been shown, so there is no picture to take and the captures must fill
        // their pixels themselves.
        QVERIFY(box.shownImage().isNull());
        const QRgb background = box.palette().color(box.backgroundRole()).rgb();

        const ExportBitmap band = captureForCopy(box, table.rowCount());
        // 225 is the band for 5 rows at intObenY 80: 20 × 5 + 125. The box is 300 high and does
        // not cut it.
        QCOMPARE(QSize(band.width, band.height), QSize(697, 225));
        const ExportBitmap whole = captureForSave(box);
        QCOMPARE(QSize(whole.width, whole.height), QSize(697, 300));
        for (const ExportBitmap *bitmap : {&band, &whole}) {
            QImage expected(bitmap->width, bitmap->height, QImage::Format_RGB32);
            expected.fill(background);
            QCOMPARE(bitmap->pixels, expected);
        }
    }

    void bmpBytesReadBackAsTheSamePixelsInQtsReader()
    {
        // The odd width matters: in a 24-bit BMP a row of 697 pixels takes 2091 bytes and needs
        // one pad byte to reach a multiple of 4.
        const ExportBitmap bitmap = bitmapOf(patternImage(697, 40), {0, 0, 697, 40});
        const QByteArray bytes = bmp::encodeBmp(bitmap.rows());

        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "BMP");
        const QImage read = reader.read();
        QVERIFY2(!read.isNull(), qPrintable(reader.errorString()));
        // The reader picks its own pixel format, and QImage compares equal only after both sides
        // have the same one.
        QCOMPARE(read.convertToFormat(QImage::Format_RGB32), bitmap.pixels);
        QCOMPARE(read.dotsPerMeterX(), 100);
        QCOMPARE(read.dotsPerMeterY(), 100);
        QCOMPARE(test::readBmp(bytes).image, bitmap.pixels);
    }

    void copyLeavesTheImageAloneOnTheClipboard_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::newRow("a band") << QRect {0, 0, 697, 225};
        QTest::newRow("a box with no height") << QRect {0, 0, 697, 0};
    }
    void copyLeavesTheImageAloneOnTheClipboard()
    {
        QFETCH(QRect, rect);
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Text is put there first, so the checks below can show that the copy replaces it instead
        // of adding to it.
        clipboard->setText(QStringLiteral("Text einer Zelle"));
        const ExportBitmap bitmap = bitmapOf(patternImage(697, 300), rect);

        copyToClipboard(bitmap);

        const QMimeData *data = clipboard->mimeData();
        QVERIFY(data);
        // The same pixels as BMP and as PNG; a bitmap without pixels only as BMP.
        const bool hasPixels = !rect.isEmpty();
        const QStringList formats =
            hasPixels ? QStringList {QStringLiteral("image/bmp"), QStringLiteral("image/png")}
                      : QStringList {QStringLiteral("image/bmp")};
        // The order counts as well, because a program that pastes may take the first format it
        // understands.
        QCOMPARE(data->formats(), formats);
        QCOMPARE(data->data(QStringLiteral("image/bmp")), bmp::encodeBmp(bitmap.rows()));
        QVERIFY(!data->hasText());
        QCOMPARE(clipboard->text(), QString());
        const test::DecodedBmp decoded = test::readBmp(data->data(QStringLiteral("image/bmp")));
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
        // With no pixels to compare, the size in the header is the only thing left to check for
        // the box with no height.
        QCOMPARE(QSize(decoded.width, decoded.height), QSize(rect.width(), rect.height()));
        if (hasPixels) {
            const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
            QVERIFY(!png.isNull());
            QCOMPARE(png.convertToFormat(QImage::Format_RGB32), decoded.image);
        } else {
            QVERIFY(data->data(QStringLiteral("image/png")).isEmpty());
        }
        QVERIFY(data->data(QStringLiteral("text/plain")).isEmpty());
    }

    // The bytes are made when a paste asks for them, so that is where memory can run out:
    // the failure is a message, the paste gets nothing, and the copy stays on the clipboard
    // for a paste once there is memory again.
    void aPasteWithoutMemoryForItsBytesIsAMessageAndTheCopyStays_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("BMP") << QStringLiteral("image/bmp");
        QTest::newRow("PNG") << QStringLiteral("image/png");
    }
    void aPasteWithoutMemoryForItsBytesIsAMessageAndTheCopyStays()
    {
        // Sanitizers reserve huge stretches of address space for their shadow memory, so a limit
        // close to the current use would not work.
        if (SanitizerShadowMemory)
            QSKIP("no address space limit under a sanitizer");
        QFETCH(QString, format);
        // The picture is made and copied before the limit applies, so only the encoding can run
        // short.
        const ExportBitmap bitmap = bitmapOf(noiseImage(3000, 2000), QRect(0, 0, 3000, 2000));
        copyToClipboard(bitmap);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);

        std::vector<std::string> reported;
        // The handler refers to the local list, so it is taken out again below before that list
        // goes away.
        setFailureHandler([&](const std::string &message) { reported.push_back(message); });
        QByteArray pasted;
        {
            // Room for a little, not for the 18 MB that either encoding of the noise takes.
            test::ResourceLimit memory(RLIMIT_AS, rlim_t(virtualBytes()) + (4 << 20));
            QVERIFY(memory.active());
            pasted = data->data(format);
        }
        setFailureHandler({});
        QCOMPARE(pasted, QByteArray());
        QCOMPARE(reported, std::vector<std::string> {"Not enough memory to copy the diagram"});

        // The same object is still on the clipboard, so the failed paste has not replaced or
        // cleared the copy.
        QCOMPARE(QGuiApplication::clipboard()->mimeData(), data);
        QCOMPARE(data->formats(),
                 (QStringList {QStringLiteral("image/bmp"), QStringLiteral("image/png")}));
        // The limit ended with its block, so the same request now succeeds and gives every pixel
        // back.
        const QImage again =
            format == QLatin1String("image/bmp")
                ? test::readBmp(data->data(format)).image
                : QImage::fromData(data->data(format), "PNG").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(again, bitmap.pixels);
    }
};

QTEST_MAIN(TestDiagramExport)
#include "tst_diagramexport.moc"
