#pragma once

#include "table/core/AnalysisFileContents.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zw {

// The cell entries of an analysis file (<cellK column="C" row="R" text="..."/> in <cells>):
// collected as read, then placed by their numbers. Of entries of one number only the first
// counts; of entries for the same cell the one of the lowest number wins. An entry names
// no cell unless 1 <= K <= the cell count, 0 <= C < FactorTable::ColCount and 0 <= R.
class AnalysisCellEntries
{
public:
    // For a "cells" element with this raw "cellcount" value; one that is missing or no
    // number counts 0, so no entry names a cell.
    explicit AnalysisCellEntries(std::optional<std::string_view> cellCount = std::nullopt);

    void reserve(std::size_t count) { m_entries.reserve(count); }

    // Takes an element of "cells" with this name and these raw values if its name makes it
    // an entry. text: the offset of the raw "text" value, or AnalysisFileContents::NoText.
    void collect(std::string_view name, std::optional<std::string_view> column,
                 std::optional<std::string_view> row, std::uint32_t text);

    // Places the collected entries in ascending number; afterwards the accessors below
    // tell the outcome. Entries naming a row at or beyond MaxLoadedRowCount take no cell.
    void place();

    // The first such row, in the order of the numbers.
    std::optional<int> rowBeyondLimit() const { return m_rowBeyondLimit; }
    // The last row a cell lies in plus one; 0 without cells.
    int rowCount() const { return m_cells.empty() ? 0 : m_cells.back().row + 1; }
    // The cells, by row and then column.
    std::vector<AnalysisFileContents::Cell> takeCells() { return std::move(m_cells); }

private:
    struct Entry
    {
        int number;
        int column;
        int row;
        std::uint32_t text;
    };

    int m_cellCount = 0;
    std::vector<Entry> m_entries;
    std::vector<AnalysisFileContents::Cell> m_cells;
    std::optional<int> m_rowBeyondLimit;
    std::string m_scratch;
};

} // namespace zw
