#pragma once

#include "table/core/FactorTable.h"

#include <string_view>

namespace zw {

// Writes a block of clipboard text into the table: the text is split into lines (at CR LF,
// LF or a lone CR; a line end at the very end starts no further line) and each line at
// tab characters. The pieces go into the cells from `at` rightwards and downwards; what
// falls right of column 3 or below the last row is dropped, and no row is ever appended.
// Reading stops at the first line below the table, so the work is bounded by the part of
// the text that lands. The rows are written all or nothing (FactorTable::setCellsOfRows), as
// ordinary cell writes (no repaint bracket, whose close would make the view re-read every
// row). A piece longer than FactorTable::MaxCellLength is cut to it, and textCut (when
// given) is set. Memory that runs out throws std::bad_alloc with the table unchanged.
// Returns the number of cells written to.
int pasteBlock(FactorTable &table, CellPos at, std::string_view text, bool *textCut = nullptr);

} // namespace zw
