/*
 * Divides a width among a fixed first column and three others, and maps between columns and x
 * positions by adding up widths.
 */
#include "table/core/ColumnWidths.h"

namespace zw {

ColumnWidths ColumnWidths::fill(int clientWidth)
{
    ColumnWidths result;
    const long long rest = static_cast<long long>(clientWidth) - NumberColumnWidth;
    if (rest < 0)
        return result;
    const int third = int(rest / 3);
    // The last column takes the remainder so the sum equals clientWidth: a rest of 11 gives 3, 3
    // and 5.
    result.widths = {NumberColumnWidth, third, third, third + int(rest % 3)};
    return result;
}

int ColumnWidths::left(int col) const
{
    int x = 0;
    for (int c = 0; c < col && c < 4; ++c)
        x += widths[c];
    return x;
}

int ColumnWidths::columnAt(int x) const
{
    if (x < 0)
        return -1;
    int right = 0;
    for (int c = 0; c < 4; ++c) {
        right += widths[c];
        if (x < right)
            return c;
    }
    return -1;
}

} // namespace zw
