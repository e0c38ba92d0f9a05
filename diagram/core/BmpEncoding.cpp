#include "diagram/core/BmpEncoding.h"

#include "common/Failure.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace zw::bmp {

namespace {

// Pieces handed to the sink hold whole rows and about this many bytes.
constexpr std::size_t PieceSize = 256 * 1024;

void putLittleEndian16(unsigned char *at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void putLittleEndian32(unsigned char *at, std::uint32_t value)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &value, 4);
    } else {
        at[0] = static_cast<unsigned char>(value);
        at[1] = static_cast<unsigned char>(value >> 8);
        at[2] = static_cast<unsigned char>(value >> 16);
        at[3] = static_cast<unsigned char>(value >> 24);
    }
}

std::uint32_t pixelAt(const unsigned char *at)
{
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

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
        const std::uint32_t p0 = pixelAt(source);
        const std::uint32_t p1 = pixelAt(source + 4);
        const std::uint32_t p2 = pixelAt(source + 8);
        const std::uint32_t p3 = pixelAt(source + 12);
        putLittleEndian32(out, (p0 & 0xffffffu) | (p1 << 24));
        putLittleEndian32(out + 4, ((p1 >> 8) & 0xffffu) | (p2 << 16));
        putLittleEndian32(out + 8, ((p2 >> 16) & 0xffu) | (p3 << 8));
    }
    for (; x < width; ++x, source += 4, out += 3) {
        const std::uint32_t p = pixelAt(source);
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
    putLittleEndian32(p + 2, std::uint32_t(size));
    // 6..9: reserved, zero
    putLittleEndian32(p + 10, std::uint32_t(HeaderSize));
    putLittleEndian32(p + 14, 40);
    putLittleEndian32(p + 18, std::uint32_t(width));
    putLittleEndian32(p + 22, std::uint32_t(height)); // positive: rows bottom-up
    putLittleEndian16(p + 26, 1);                     // planes
    putLittleEndian16(p + 28, 24);                    // bits per pixel
    // 30..33: compression, none
    putLittleEndian32(p + 34, std::uint32_t(size - HeaderSize));
    putLittleEndian32(p + 38, std::uint32_t(PixelsPerMetre));
    putLittleEndian32(p + 42, std::uint32_t(PixelsPerMetre));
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
