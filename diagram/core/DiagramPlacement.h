#pragma once

#include <cstdint>

namespace zw {

// The two integers that place the diagram on its paint box.
struct DiagramPlacement
{
    std::int32_t intMitteX = 340; // x of the centre line; half the paint box's width after a resize
    std::int32_t intObenY = 80;   // y of the top of the factor area; never changes
};

} // namespace zw
