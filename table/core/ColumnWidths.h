#pragma once

#include <array>

namespace zw {

// The widths of the table's four columns. Column 0 (the number column) is always
// NumberColumnWidth wide; columns 1 to 3 follow the fill rule, so whatever sets a
// width, the next fill() gives the same widths again.
struct ColumnWidths
{
    static constexpr int NumberColumnWidth = 34;
    // The view's client width in the window at its start size.
    static constexpr int FormClientWidth = 692;

    std::array<int, 4> widths {NumberColumnWidth, 0, 0, 0};

    // The fill rule: the client width minus the number column is shared by columns 1
    // to 3 in thirds (remainder dropped), column 3 also gets the remainder; a negative
    // rest gives them all 0.
    static ColumnWidths fill(int clientWidth);

    int width(int col) const { return col >= 0 && col < 4 ? widths[col] : 0; }
    // The x of a column's left edge; left(4) is the right edge of column 3.
    int left(int col) const;
    // The column that holds x, or -1 when x lies left of column 0 or right of column 3.
    // Columns of width 0 hold no x.
    int columnAt(int x) const;

    friend bool operator==(const ColumnWidths &, const ColumnWidths &) = default;
};

} // namespace zw
