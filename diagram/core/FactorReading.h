#pragma once

#include <optional>
#include <string_view>

namespace zw {

// How the diagram reads the strength and direction cells of a factor row.

// The blank test: true when nothing is left of the strength text once all leading and
// trailing bytes of codes 0 to 32 (blanks, tabs, line breaks, other control codes) are cut.
bool isBlankStrength(std::string_view strength);

// The strength of a row, clamped to 1..6, or nothing when the text is no whole number.
//
// Accepted: optional leading blanks and tabs; an optional sign "+" or "-"; an optional base
// prefix ("$", "x", "X", "0x", "0X" for base 16, "%" for base 2, "&" for base 8); then one
// or more digits of that base (hex digits in either case) and nothing after them, not even
// a blank. Numbers below 1 count as 1 and numbers above 6 as 6, whatever their size: a
// number too large for any integer type clamps like any other ("99999999999999999999" is 6,
// "-99999999999999999999" is 1); it is never wrapped and never a failure.
std::optional<int> readStrength(std::string_view strength);

// The direction: pro when the text with A..Z turned into a..z (nothing else changed, no
// trimming) is exactly "pro" or exactly "true"; anything else, the empty text included,
// is contra.
bool isProDirection(std::string_view direction);

} // namespace zw
