#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

namespace zw::test {

// A reading of a 24-bit uncompressed BMP file, written apart from the program's encoder so
// that tests can check what the program writes: every header field as stored, and the
// pixels decoded into an RGB32 image (top row first).
struct DecodedBmp
{
    QByteArray signature;
    std::uint32_t fileSize = 0;
    std::uint32_t reserved = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t infoSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t xPixelsPerMetre = 0;
    std::int32_t yPixelsPerMetre = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t importantColours = 0;

    std::uint32_t rowStride = 0; // bytes per stored row
    bool paddingIsZero = true;   // every byte after a row's pixels is zero
    QImage image;                // null when width or height is 0

    // Empty when the file reads as a bottom-up 24-bit BMP whose pixel data fills it
    // exactly; otherwise what is wrong with it.
    QString error;
};

DecodedBmp readBmp(const QByteArray &file);

} // namespace zw::test
