/*
 * Computes the pixel rectangles for copying and saving, both held to the paint box's size.
 */
#include "diagram/core/CaptureRect.h"

#include <algorithm>

namespace zw {

QRect copyCaptureRect(const QRect &box, std::int32_t intObenY, std::int32_t rowCount)
{
    // With intObenY 100 and 3 rows the band is 100 + 60 + 45 = 205 pixels high.
    const std::int64_t band = std::int64_t(intObenY) + 20 * std::int64_t(rowCount) + CopyBandMargin;
    const std::int64_t height = std::clamp<std::int64_t>(band, 0, std::max(box.height(), 0));
    return QRect(box.left(), box.top(), std::max(box.width(), 0), int(height));
}

QRect saveCaptureRect(const QRect &box)
{
    return QRect(box.left(), box.top(), std::max(box.width(), 0), std::max(box.height(), 0));
}

} // namespace zw
