/*
 * Halves the paint box width, rounding toward zero: 681 gives 340.
 */
#include "diagram/core/DiagramPlacement.h"

namespace zw {

std::int32_t centreForWidth(int paintBoxWidth)
{
    return paintBoxWidth / 2;
}

} // namespace zw
