#pragma once

#include "table/core/FactorTable.h"

#include <atomic>
#include <string_view>

namespace zw {

// Writes a block of clipboard text into the table: the text is split into lines (at CR LF,
// LF or a lone CR; a line end at the very end starts no further line) and each line at
// tab characters. The pieces go into the cells from `at` rightwards and downwards; what
// falls right of column 3 or below the last row is dropped, and no row is ever appended.
// Reading stops at the first line below the table, so the work is bounded by the part of
// the text that lands. The rows are written all or nothing (FactorTable::buildCellsOfRows, applyCellsOfRows).
// A piece longer than FactorTable::MaxCellLength is cut to it.
struct PastedBlock
{
    FactorTable::CellsUpdate update;
    int written = 0;      // cells written to, changed or not
    bool textCut = false; // a piece was cut
};

// Builds the block; only reads the table, so it may run on a worker thread while nothing
// writes the table. Looks at cancel (when given) every row and throws Failure once it is
// set. Memory that runs out throws std::bad_alloc.
PastedBlock preparePasteBlock(const FactorTable &table, CellPos at, std::string_view text,
                              const std::atomic_bool *cancel = nullptr);

// preparePasteBlock, then the rows laid into the table. Returns the number of cells written
// to; sets textCut (when given) when a piece was cut.
int pasteBlock(FactorTable &table, CellPos at, std::string_view text, bool *textCut = nullptr);

} // namespace zw
