#pragma once

#include <cstdint>

namespace zw {

// Where the paint box sits in its page and how large it is, in pixels.
struct PaintBoxGeometry
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A rectangle of pixels to export: its top-left corner and its size. The size is never
// negative; a rectangle with no width or no height holds no pixels.
struct CaptureRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    // The exclusive right and bottom edges; 64-bit so that they cannot overflow.
    std::int64_t right() const { return std::int64_t(left) + width; }
    std::int64_t bottom() const { return std::int64_t(top) + height; }

    friend bool operator==(const CaptureRect &, const CaptureRect &) = default;
};

// The extra pixel rows that Kopieren's band takes below intObenY + 20 × rowCount.
inline constexpr std::int32_t CopyBandMargin = 45;

// Bild > Kopieren: the band from the paint box's top down to intObenY + 20 × rowCount + 45
// (exclusive), as wide as the paint box; the whole paint box when that is lower than the
// band. The band is computed without overflow for any row count, so a table too long for
// 32-bit pixel rows simply takes the whole paint box. A negative band or a negative box
// size gives an empty rectangle.
CaptureRect copyCaptureRect(const PaintBoxGeometry &box, std::int32_t intObenY, std::int32_t rowCount);

// Bild > Speichern: the whole paint box (empty for a negative size).
CaptureRect saveCaptureRect(const PaintBoxGeometry &box);

} // namespace zw
