#pragma once

#include "table/core/FactorTable.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace zw {

// The rows a load may grow the table to: the most a table may have. A file that names a row
// at or beyond this is refused rather than allocating a table of that size.
inline constexpr int MaxLoadedRowCount = FactorTable::MaxRowCount;

// An analysis file read and checked (readAnalysisFile), ready to be laid over a table
// (applyAnalysisFile). Move-only in practice: it holds the file's text, which the cells
// point into.
struct AnalysisFileContents
{
    // An entry without "text": it empties its cell.
    static constexpr std::uint32_t NoText = 0xFFFFFFFF;

    // A cell the file gives a text, and the offset of its raw "text" value in bytes (still
    // escaped, 0-terminated), or NoText.
    struct Cell
    {
        int row;
        int column;
        std::uint32_t text;
    };

    QString path;      // names the file in messages
    std::string bytes; // the file's text, with its values still raw
    // The rows the table needs for the cells: the last row named plus one; 0 when the file
    // takes no cells (no content flag, or no entry names a cell).
    int rowCount = 0;
    // By row, then column; a cell at most once.
    std::vector<Cell> cells;
};

} // namespace zw
