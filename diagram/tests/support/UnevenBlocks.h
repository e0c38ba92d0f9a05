#pragma once

#include <QImage>

namespace zw::test {

// The number of 2 x 2 blocks, from the top-left pixel on, whose pixels are not all alike: 0
// for any image enlarged twice from another.
inline int unevenBlocks(const QImage &image)
{
    int blocks = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            blocks += image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p ||
                      image.pixel(x + 1, y + 1) != p;
        }
    return blocks;
}

} // namespace zw::test
