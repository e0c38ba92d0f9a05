#pragma once

#include <QRect>

#include <cstdint>

namespace zw {

// The extra pixel rows that Kopieren's band takes below intObenY + 20 × rowCount.
inline constexpr std::int32_t CopyBandMargin = 45;

// The rectangles of pixels to export, from where the paint box sits in its page and how
// large it is. Sizes are never negative; a rectangle with no width or no height holds no
// pixels.

// Bild > Kopieren: the band from the paint box's top down to intObenY + 20 × rowCount + 45
// (exclusive), as wide as the paint box; the whole paint box when that is lower than the
// band. The band is computed without overflow for any row count, so a table too long for
// 32-bit pixel rows simply takes the whole paint box. A negative band or a negative box
// size gives an empty rectangle.
QRect copyCaptureRect(const QRect &box, std::int32_t intObenY, std::int32_t rowCount);

// Bild > Speichern: the whole paint box (empty for a negative size).
QRect saveCaptureRect(const QRect &box);

} // namespace zw
