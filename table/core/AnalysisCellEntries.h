#pragma once

#include "table/core/AnalysisFileReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zw {

// The cell entries of an analysis file (<cellK column="C" row="R" text="..."/> in <cells>),
// laid into rows. Of entries for the same cell the one of the lowest number K wins; an
// entry names no cell unless 1 <= K <= the cell count, 0 <= C < FactorTable::ColCount and
// 0 <= R.
class AnalysisCellEntries
{
public:
    // A cell entry as read.
    struct Entry
    {
        int number;
        int column = -1;
        int row = -1;
        std::uint32_t text = AnalysisFileContents::NoText; // offset of the raw "text" value
    };

    // For a "cells" element with this raw "cellcount" value; one that is missing or no
    // number counts 0, so no entry names a cell.
    explicit AnalysisCellEntries(std::optional<std::string_view> cellCount = std::nullopt);

    // The entry an element of "cells" with this name and these raw values stands for, if
    // its name makes it one. text: the offset of the raw "text" value, or NoText.
    std::optional<Entry> entryOf(std::string_view name, std::optional<std::string_view> column,
                                 std::optional<std::string_view> row, std::uint32_t text);

    // Saved files number their entries in document order: then each goes to its cell as it
    // is read. Returns false, placing nothing, for an entry whose number does not ascend.
    bool placeInOrder(const Entry &entry);

    // Places the entries anew, in ascending number and of one number the first given.
    void placeByNumbers(std::vector<Entry> entries);

    // The first row at or beyond MaxLoadedRowCount an entry named; such entries take no cell.
    std::optional<int> rowBeyondLimit() const { return m_rowBeyondLimit; }

    // By row, up to the last row named: the offset of the "text" value each cell takes.
    std::vector<AnalysisFileContents::RowCells> takeRows() { return std::move(m_rows); }

private:
    void place(const Entry &entry);

    int m_cellCount = 0;
    int m_lastNumber = 0;
    std::vector<AnalysisFileContents::RowCells> m_rows;
    std::optional<int> m_rowBeyondLimit;
    std::string m_scratch;
};

} // namespace zw
