/*
 * Decodes a BMP held in memory into its header fields and an RGB32 image. readBmp() first copies
 * the fields as stored, then checks them, then derives the row stride and compares the expected
 * end of the pixel data with the file size, and only then touches pixels. Each failed check
 * returns early with the error set and the fields read so far kept.
 */
#include "BmpReader.h"

namespace zw::test {

namespace {
std::uint32_t u32(const QByteArray &b, int at)
{
    // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended into the higher
    // bytes.
    auto byte = [&](int i) { return std::uint32_t(std::uint8_t(b.at(at + i))); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}
std::uint16_t u16(const QByteArray &b, int at)
{
    return std::uint16_t(std::uint8_t(b.at(at)) | std::uint8_t(b.at(at + 1)) << 8);
}
} // namespace

DecodedBmp readBmp(const QByteArray &file)
{
    DecodedBmp d;
    // 14 + 40 header bytes; the last field below occupies bytes 50 to 53, so every read stays in
    // range.
    if (file.size() < 54) {
        d.error = QStringLiteral("shorter than the two headers");
        return d;
    }
    d.signature = file.left(2);
    d.fileSize = u32(file, 2);
    d.reserved = u32(file, 6);
    d.dataOffset = u32(file, 10);
    d.infoSize = u32(file, 14);
    d.width = std::int32_t(u32(file, 18));
    d.height = std::int32_t(u32(file, 22));
    d.planes = u16(file, 26);
    d.bitsPerPixel = u16(file, 28);
    d.compression = u32(file, 30);
    d.imageSize = u32(file, 34);
    d.xPixelsPerMetre = std::int32_t(u32(file, 38));
    d.yPixelsPerMetre = std::int32_t(u32(file, 42));
    d.coloursUsed = u32(file, 46);
    d.importantColours = u32(file, 50);

    if (d.signature != "BM")
        d.error = QStringLiteral("no BM signature");
    else if (d.bitsPerPixel != 24 || d.compression != 0)
        d.error = QStringLiteral("not 24-bit uncompressed");
    else if (d.width < 0 || d.height < 0)
        d.error = QStringLiteral("negative width or top-down rows");
    if (!d.error.isEmpty())
        return d;

    // Rows are rounded up to 4 bytes: 697 pixels are 16728 bits, which gives 523 words or 2092
    // bytes.
    d.rowStride = std::uint32_t((std::uint64_t(d.width) * 24 + 31) / 32 * 4);
    const std::uint64_t end =
        std::uint64_t(d.dataOffset) + std::uint64_t(d.rowStride) * std::uint64_t(d.height);
    // The sum is taken in 64 bits so that huge sizes cannot wrap round, and the loops below index
    // the raw data relying on this match.
    if (end != std::uint64_t(file.size())) {
        d.error = QStringLiteral("pixel data ends at %1, the file at %2").arg(end).arg(file.size());
        return d;
    }
    if (d.width == 0 || d.height == 0)
        return d;

    d.image = QImage(d.width, d.height, QImage::Format_RGB32);
    const auto *data = reinterpret_cast<const std::uint8_t *>(file.constData());
    for (int y = 0; y < d.height; ++y) {
        // The first stored row is the image's bottom row.
        const std::uint8_t *row = data + d.dataOffset + std::size_t(d.height - 1 - y) * d.rowStride;
        for (int x = 0; x < d.width; ++x)
            d.image.setPixel(x, y, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
        for (std::uint32_t i = std::uint32_t(3 * d.width); i < d.rowStride; ++i)
            d.paddingIsZero = d.paddingIsZero && row[i] == 0;
    }
    return d;
}

} // namespace zw::test
