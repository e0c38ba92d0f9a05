#include "diagram/core/BmpEncoding.h"

#include "common/Failure.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace zw::bmp {

namespace {

// Pieces handed to the sink hold whole rows and about this many bytes.
constexpr std::size_t PieceSize = 256 * 1024;

// One image row (0xXXRRGGBB values) as one file row: blue, green, red per pixel, then
// zero bytes up to the stride.
void encodeRow(const unsigned char *source, std::int32_t width, unsigned char *target,
               std::size_t stride)
{
    unsigned char *out = target;
    std::int32_t x = 0;
    // Four pixels make twelve bytes, three little-endian words: B0 G0 R0 B1 | G1 R1 B2 G2
    // | R2 B3 G3 R3. The low 24 bits of a pixel value are its B, G, R in that byte order.
    for (; x + 4 <= width; x += 4, source += 16, out += 12) {
        const std::uint32_t p0 = qFromUnaligned<std::uint32_t>(source);
        const std::uint32_t p1 = qFromUnaligned<std::uint32_t>(source + 4);
        const std::uint32_t p2 = qFromUnaligned<std::uint32_t>(source + 8);
        const std::uint32_t p3 = qFromUnaligned<std::uint32_t>(source + 12);
        qToLittleEndian<std::uint32_t>((p0 & 0xffffffu) | (p1 << 24), out);
        qToLittleEndian<std::uint32_t>(((p1 >> 8) & 0xffffu) | (p2 << 16), out + 4);
        qToLittleEndian<std::uint32_t>(((p2 >> 16) & 0xffu) | (p3 << 8), out + 8);
    }
    for (; x < width; ++x, source += 4, out += 3) {
        const std::uint32_t p = qFromUnaligned<std::uint32_t>(source);
        out[0] = static_cast<unsigned char>(p);
        out[1] = static_cast<unsigned char>(p >> 8);
        out[2] = static_cast<unsigned char>(p >> 16);
    }
    std::memset(out, 0, stride - std::size_t(out - target));
}

// File rows [first, first + count) into target; file row 0 is the image's bottom row.
void encodeRows(const PixelRows &pixels, std::int32_t first, std::int32_t count,
                unsigned char *target)
{
    const std::size_t stride = std::size_t(rowStride(pixels.width));
    for (std::int32_t row = first; row < first + count; ++row, target += stride) {
        const std::int32_t imageRow = pixels.height - 1 - row;
        encodeRow(pixels.top + std::ptrdiff_t(imageRow) * pixels.bytesPerLine, pixels.width, target,
                  stride);
    }
}

} // namespace

std::array<unsigned char, HeaderSize> header(std::int32_t width, std::int32_t height)
{
    const std::uint64_t size = fileSize(width, height);
    if (width < 0 || height < 0 || size > std::numeric_limits<std::uint32_t>::max())
        throw Failure("Bitmap too large");

    std::array<unsigned char, HeaderSize> h {};
    unsigned char *p = h.data();
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<std::uint32_t>(std::uint32_t(size), p + 2);
    // 6..9: reserved, zero
    qToLittleEndian<std::uint32_t>(std::uint32_t(HeaderSize), p + 10);
    qToLittleEndian<std::uint32_t>(40, p + 14);
    qToLittleEndian<std::uint32_t>(std::uint32_t(width), p + 18);
    qToLittleEndian<std::uint32_t>(std::uint32_t(height), p + 22); // positive: rows bottom-up
    qToLittleEndian<std::uint16_t>(1, p + 26);                     // planes
    qToLittleEndian<std::uint16_t>(24, p + 28);                    // bits per pixel
    // 30..33: compression, none
    qToLittleEndian<std::uint32_t>(std::uint32_t(size - HeaderSize), p + 34);
    qToLittleEndian<std::uint32_t>(std::uint32_t(PixelsPerMetre), p + 38);
    qToLittleEndian<std::uint32_t>(std::uint32_t(PixelsPerMetre), p + 42);
    // 46..53: colours used and important colours, zero
    return h;
}

void writeBmp(const PixelRows &pixels, const ByteSink &sink)
{
    const std::array<unsigned char, HeaderSize> head = header(pixels.width, pixels.height);
    sink(reinterpret_cast<const char *>(head.data()), head.size());
    if (pixels.width == 0 || pixels.height == 0)
        return;

    const std::size_t stride = std::size_t(rowStride(pixels.width));
    const std::int32_t rowsPerPiece =
        std::int32_t(std::clamp<std::size_t>(PieceSize / stride, 1, std::size_t(pixels.height)));
    std::vector<unsigned char> piece(stride * std::size_t(rowsPerPiece));
    for (std::int32_t first = 0; first < pixels.height; first += rowsPerPiece) {
        const std::int32_t count = std::min(rowsPerPiece, pixels.height - first);
        encodeRows(pixels, first, count, piece.data());
        sink(reinterpret_cast<const char *>(piece.data()), stride * std::size_t(count));
    }
}

QByteArray encodeBmp(const PixelRows &pixels)
{
    const std::array<unsigned char, HeaderSize> head = header(pixels.width, pixels.height);
    QByteArray file(qsizetype(fileSize(pixels.width, pixels.height)), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(file.data());
    std::memcpy(out, head.data(), head.size());
    if (pixels.width > 0 && pixels.height > 0)
        encodeRows(pixels, 0, pixels.height, out + HeaderSize);
    return file;
}

} // namespace zw::bmp
