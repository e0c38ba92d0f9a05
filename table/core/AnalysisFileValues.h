#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zw {

// How the analysis file writes its numbers and flags in attribute values and element
// names, read back from raw values (references not yet expanded).

// Decimal digits with an optional '-', at most ten of them, within the range of int; the
// raw value's references expanded first. scratch holds the expansion when there is one.
std::optional<int> integerValue(std::string_view raw, std::string &scratch);

// "True" or "False" in any case, the raw value's references expanded first.
std::optional<bool> flagValue(std::string_view raw, std::string &scratch);

// The number k of an element named "cell" + k (decimal, no sign, no leading 0), if
// 1 <= k <= count.
std::optional<int> entryNumber(std::string_view name, int count);

} // namespace zw
