/*
 * Checks the BMP encoder at three levels: the 54 header bytes against literal dumps, the pixels
 * through the separate reader, and the streamed output against the encoded whole. SourceRows
 * builds input whose unused bytes hold noise, so a copy that strays into them shows up in the
 * result. The size limit is tested with null pixel data, which means a refusal has to come before
 * any pixel is read.
 */
#include "BmpReader.h"
#include "common/Failure.h"
#include "diagram/core/BmpEncoding.h"

#include <QTest>

#include <cstring>

#include <vector>

using namespace zw;

namespace {

// Source rows as the encoder reads them: 0xXXRRGGBB values whose top byte is noise, in
// rows padded with noise bytes to show that only width pixels of each row are read.
struct SourceRows
{
    static constexpr int Gap = 12;
    int width;
    int height;
    std::vector<unsigned char> bytes;

    // Every byte starts as 0xEE, and setPixel() then overwrites the pixels alone, so the Gap bytes
    // at the end of each row stay 0xEE and would show in the output if they were read as pixels.
    SourceRows(int w, int h) : width(w), height(h), bytes(std::size_t((4 * w + Gap) * h), 0xEE)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                setPixel(x, y, 0x5A000000u | rgb(x, y));
    }
    // A colour that differs in every channel between neighbouring pixels and rows.
    static std::uint32_t rgb(int x, int y)
    {
        return std::uint32_t((x * 7 + y * 3) & 0xff) << 16 |
               std::uint32_t((x * 13 + 5 * y + 1) & 0xff) << 8 |
               std::uint32_t((x + y * 11 + 2) & 0xff);
    }
    void setPixel(int x, int y, std::uint32_t value)
    {
        // memcpy puts a 32-bit value into the byte buffer without assuming alignment; on a
        // little-endian machine the bytes lie as blue, green, red, noise.
        std::memcpy(&bytes[std::size_t(y * (4 * width + Gap) + 4 * x)], &value, 4);
    }
    // The result points into bytes, so this object must outlive it. The last value is the distance
    // between rows in bytes, Gap included: 40 for a width of 7.
    bmp::PixelRows rows() const { return {width, height, bytes.data(), 4 * width + Gap}; }
};

QByteArray fromHex(const char *spacedHex)
{
    return QByteArray::fromHex(QByteArray(spacedHex).replace(' ', ""));
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and fetches the columns by name.
class TestBmpEncoding : public QObject
{
    Q_OBJECT

private slots:
    void headerHoldsTheFixedFieldsAndTheSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("expected");
        // "BM", file size, reserved, offset 54, info size 40, width, height, planes 1,
        // 24 bits, compression 0, image size, 100 pixels per metre twice, colours 0 and 0.
        QTest::newRow("697 x 225: rows of 2092")
            << 697 << 225
            << fromHex("42 4d e2 2e 07 00 00 00 00 00 36 00 00 00 28 00 00 00 b9 02 00 00 e1 00 00 "
                       "00 01 00 18 00"
                       "00 00 00 00 ac 2e 07 00 64 00 00 00 64 00 00 00 00 00 00 00 00 00 00 00");
        QTest::newRow("696 x 225: rows of 2088")
            << 696 << 225
            << fromHex("42 4d 5e 2b 07 00 00 00 00 00 36 00 00 00 28 00 00 00 b8 02 00 00 e1 00 00 "
                       "00 01 00 18 00"
                       "00 00 00 00 28 2b 07 00 64 00 00 00 64 00 00 00 00 00 00 00 00 00 00 00");
        QTest::newRow("697 x 1")
            << 697 << 1
            << fromHex("42 4d 62 08 00 00 00 00 00 00 36 00 00 00 28 00 00 00 b9 02 00 00 01 00 00 "
                       "00 01 00 18 00"
                       "00 00 00 00 2c 08 00 00 64 00 00 00 64 00 00 00 00 00 00 00 00 00 00 00");
        QTest::newRow("696 x 1")
            << 696 << 1
            << fromHex("42 4d 5e 08 00 00 00 00 00 00 36 00 00 00 28 00 00 00 b8 02 00 00 01 00 00 "
                       "00 01 00 18 00"
                       "00 00 00 00 28 08 00 00 64 00 00 00 64 00 00 00 00 00 00 00 00 00 00 00");
        QTest::newRow("no height: header only")
            << 697 << 0
            << fromHex("42 4d 36 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 b9 02 00 00 00 00 00 "
                       "00 01 00 18 00"
                       "00 00 00 00 00 00 00 00 64 00 00 00 64 00 00 00 00 00 00 00 00 00 00 00");
    }
    void headerHoldsTheFixedFieldsAndTheSizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, expected);

        const auto head = bmp::header(width, height);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(head.data()), int(head.size())),
                 expected);

        // The same bytes must also open the complete file, and fileSize() must agree with the
        // length really produced, including the case without rows.
        const SourceRows source(width, height);
        const QByteArray file = bmp::encodeBmp(source.rows());
        QCOMPARE(file.left(54), expected);
        QCOMPARE(quint64(file.size()), bmp::fileSize(width, height));
    }

    void smallImageIsStoredBottomUpAsBgrWithZeroPadding()
    {
        // Top row 0x112233 0x445566, bottom row 0x778899 0xAABBCC; rows of 6 bytes + 2 zeros.
        const std::uint32_t pixels[] = {0xFF112233u, 0x00445566u, 0x80778899u, 0xFFAABBCCu};
        const bmp::PixelRows rows {2, 2, reinterpret_cast<const unsigned char *>(pixels), 8};
        QCOMPARE(
            bmp::encodeBmp(rows).toHex(' '),
            QByteArray("42 4d 46 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 02 00 00 00 02 00 "
                       "00 00 01 00 18 00 00 00 00 00 10 00 00 00 64 00 00 00 64 00 00 00 00 00 "
                       "00 00 00 00 00 00 99 88 77 cc bb aa 00 00 33 22 11 66 55 44 00 00"));
    }

    void everyPixelAndPaddingByteIsWhereTheFormatPutsIt_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Widths of every remainder modulo 4, and the two widths of the worked sizes.
        for (const int width : {1, 2, 3, 4, 5, 6, 7, 696, 697})
            for (const int height : {1, 3})
                QTest::addRow("%d x %d", width, height) << width << height;
        QTest::newRow("696 x 225") << 696 << 225;
        QTest::newRow("697 x 225") << 697 << 225;
    }
    void everyPixelAndPaddingByteIsWhereTheFormatPutsIt()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const SourceRows source(width, height);

        const QByteArray file = bmp::encodeBmp(source.rows());
        const test::DecodedBmp decoded = test::readBmp(file);
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
        QCOMPARE(decoded.rowStride, quint32((3 * width + 3) / 4 * 4));
        QVERIFY(decoded.paddingIsZero);
        // An RGB32 image reports an alpha of 0xff, while rgb() leaves the top byte 0, hence the
        // mask.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                QCOMPARE(decoded.image.pixel(x, y) & 0xffffffu, SourceRows::rgb(x, y));
    }

    void streamedPiecesAreWholeRowsThatMakeTheSameFile_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Measured against the limit of 262144 bytes checked below: rows of 2092 bytes fit 125
        // times, rows of 12000 bytes 21 times, and a row of 300000 bytes not even once.
        QTest::newRow("many rows per piece") << 697 << 300;
        QTest::newRow("a few rows per piece") << 4000 << 100;
        QTest::newRow("rows larger than a piece") << 100000 << 3;
        QTest::newRow("header only") << 5 << 0;
    }
    void streamedPiecesAreWholeRowsThatMakeTheSameFile()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const SourceRows source(width, height);
        const quint64 stride = bmp::rowStride(width);

        QByteArray streamed;
        std::vector<std::size_t> pieces;
        // The sink copies each piece at once and notes its size, so both the joined content and
        // the way it was cut can be checked afterwards.
        bmp::writeBmp(source.rows(), [&](const char *data, std::size_t size) {
            streamed.append(data, qsizetype(size));
            pieces.push_back(size);
        });
        QCOMPARE(streamed, bmp::encodeBmp(source.rows()));
        // The header comes first and as a piece of its own, so the loop below starts at 1 and sees
        // pixel rows only.
        QCOMPARE(pieces.front(), bmp::HeaderSize);
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            QCOMPARE(pieces[i] % stride, 0u);
            // A piece may exceed 256 KiB only when a single row does, and then it holds no more
            // than that one row.
            QVERIFY(pieces[i] <= std::max<quint64>(stride, 256 * 1024));
        }
    }

    void refusesASizeThatTheFormatCannotHold()
    {
        // 3 × 2^30 bytes per row twice is more than the 32-bit file size can count.
        const int width = 1 << 30;
        // The size would be 6442450944 bytes, while 32 bits count up to 4294967295. The
        // calculation has to be wider than int as well, since 3 × 2^30 already exceeds it.
        QVERIFY_THROWS_EXCEPTION(Failure, bmp::header(width, 2));
        QVERIFY_THROWS_EXCEPTION(Failure, bmp::encodeBmp({width, 2, nullptr, 0}));
        bool sinkCalled = false;
        QVERIFY_THROWS_EXCEPTION(
            Failure, bmp::writeBmp({width, 2, nullptr, 0},
                                   [&](const char *, std::size_t) { sinkCalled = true; }));
        // Not even the header may be handed over before the refusal, or a caller would be left
        // with the start of a file.
        QVERIFY(!sinkCalled);
        // The largest square whose file size fits, and the next one.
        QCOMPARE(bmp::header(37837, 37837)[0], 'B');
        // 37837 pixels make rows of 113512 bytes and a file of 4294953598 bytes, just below the
        // limit; 37838 make rows of 113516 bytes, and the pixel data alone passes it.
        QVERIFY_THROWS_EXCEPTION(Failure, bmp::header(37838, 37838));
    }
};

QTEST_GUILESS_MAIN(TestBmpEncoding)
#include "tst_bmpencoding.moc"
