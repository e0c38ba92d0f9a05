#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zw {

// The memory a sort works in: the lower-cased texts of the sort column, the new row order
// and the waiting ranges.
class SortBuffers
{
public:
    struct Key
    {
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    struct Range
    {
        int left;
        int right;
        int depth; // the nesting of the recursive form of the procedure at which it runs
    };

    std::string keyBytes;
    std::vector<Key> keys;  // row by row, exchanged along with the rows; entry 0 unused
    std::vector<int> order; // row r of the result is row order[r] before the sort
    std::vector<Range> pending;
};

} // namespace zw
