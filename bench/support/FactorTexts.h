#pragma once

// Texts as real factor tables hold them, for the benchmarks: descriptions that share their
// leading words ("Schulung der …", "Kosten für …") and differ only further in, with German
// letters and now and then a character the file must escape; directions "pro" and
// "contra"; strengths 1 to 6. The same seed gives the same texts.

#include <string>
#include <vector>

namespace zw {
class FactorTable;
}

namespace zw::bench {

// `count` factor descriptions, 20 to 70 bytes long.
std::vector<std::string> factorDescriptions(int count, unsigned seed);

// Random short texts of letters, digits and blanks, 1 to 16 pieces long: keys that an
// 8-byte prefix tells apart almost always.
std::vector<std::string> randomTexts(int count, unsigned seed);

// A table of `count` factor rows (row 0 is the header row) with these descriptions, numbers
// in the first column, directions and strengths.
void fillFactorTable(FactorTable &table, const std::vector<std::string> &descriptions);

} // namespace zw::bench
