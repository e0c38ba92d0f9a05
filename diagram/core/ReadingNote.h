#pragma once

#include <QString>

#include <string_view>

namespace zw {

// What the diagram makes of a factor row's direction or strength text where that differs
// from what the text reads as, in one short sentence for the grid's mark and tooltip; empty
// where the text counts as it reads, and for every other column.
//
// A direction counts as it reads when, with A..Z lowered, it is exactly "pro", "true",
// "contra", "false" or empty; any other text counts as contra ("Zählt als contra.").
// A strength counts as it reads when it is blank (the diagram names a missing strength
// itself) or, after leading blanks and tabs, decimal digits of a value from 1 to 6. A text
// that is no whole number ends the diagram there; any other number (a clamp, a sign, a
// base prefix) counts as its clamped value ("Zählt als 6.").
QString readingNote(int col, std::string_view text);

} // namespace zw
