#include "diagram/core/CaptureRect.h"

#include <algorithm>

namespace zw {

namespace {
std::int32_t nonNegative(std::int32_t value)
{
    return std::max<std::int32_t>(value, 0);
}
} // namespace

QRect copyCaptureRect(const QRect &box, std::int32_t intObenY, std::int32_t rowCount)
{
    const std::int64_t band = std::int64_t(intObenY) + 20 * std::int64_t(rowCount) + CopyBandMargin;
    const std::int64_t height = std::clamp<std::int64_t>(band, 0, nonNegative(box.height()));
    return QRect(box.left(), box.top(), nonNegative(box.width()), int(height));
}

QRect saveCaptureRect(const QRect &box)
{
    return QRect(box.left(), box.top(), nonNegative(box.width()), nonNegative(box.height()));
}

} // namespace zw
