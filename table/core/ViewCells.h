#pragma once

#include "table/core/FactorTable.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zw {

class RowLayout;

// The cells a view of the table shows, numbered the way its accessible children are: the
// header row's four cells first (0 to 3), then four for each factor row in view, from the
// top down, number column first. Factor rows of height 0 show nothing and get no numbers.
//
// Only the rows in view are visited (O(log n) each), so the numbering costs the same at
// 100,000 rows as at 10.
class ViewCells
{
public:
    // The rows drawn in the layout's band [top, bottom) of pixel rows, bottom exclusive.
    ViewCells(const RowLayout &rows, std::int64_t top, std::int64_t bottom);

    int count() const { return int(m_rowsInView.size() + 1) * FactorTable::ColCount; }
    // The factor rows in view, top first.
    const std::vector<int> &rows() const { return m_rowsInView; }
    // The cell with that number; nothing outside 0 .. count() - 1.
    std::optional<CellPos> cellAt(int index) const;
    // The number of a cell; -1 when it is not in view (below the header row) or outside
    // the table.
    int indexOf(CellPos cell) const;

private:
    std::vector<int> m_rowsInView;
};

} // namespace zw
