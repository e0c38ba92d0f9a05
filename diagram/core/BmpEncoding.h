#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// The diagram's image as a 24-bit uncompressed BMP file: the 14-byte file header and the
// 40-byte information header (little-endian numbers), 100 pixels per metre both ways, no
// colour table, then the rows bottom-up, each pixel as blue, green, red, each row padded
// with zero bytes to a multiple of 4.
namespace zw::bmp {

inline constexpr std::size_t HeaderSize = 54;
inline constexpr std::int32_t PixelsPerMetre = 100;

// The pixels to encode, as raw rows: width × height pixels, the top row first. Each pixel
// is four bytes holding one native-endian 32-bit value 0xXXRRGGBB (the layout of Qt's
// RGB32 images); the top byte is ignored. Row y starts at top + y × bytesPerLine.
struct PixelRows
{
    std::int32_t width = 0;             // not negative
    std::int32_t height = 0;            // not negative
    const unsigned char *top = nullptr; // may be null when there are no pixels
    std::ptrdiff_t bytesPerLine = 0;
};

// Bytes per row in the file: 3 × width rounded up to a multiple of 4.
constexpr std::uint64_t rowStride(std::int32_t width)
{
    return (3 * std::uint64_t(width) + 3) & ~std::uint64_t(3);
}

// Bytes of the whole file: the header and height rows.
constexpr std::uint64_t fileSize(std::int32_t width, std::int32_t height)
{
    return HeaderSize + rowStride(width) * std::uint64_t(height);
}

// The 54 header bytes for an image of this size. Throws Failure when the file would not
// fit the format's 32-bit size field.
std::array<unsigned char, HeaderSize> header(std::int32_t width, std::int32_t height);

// Receives the bytes of a file in order, one piece at a time. It may throw to stop.
using ByteSink = std::function<void(const char *data, std::size_t size)>;

// Encodes the pixels and hands the whole file to the sink in order, in pieces of whole
// rows of a few hundred kilobytes (one row when a row is larger), so no copy of the whole
// image is held. Throws what header() or the sink throws.
void writeBmp(const PixelRows &pixels, const ByteSink &sink);

// The whole file in memory. Throws what header() throws.
QByteArray encodeBmp(const PixelRows &pixels);

} // namespace zw::bmp
