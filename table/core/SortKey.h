#pragma once

#include <string>
#include <string_view>

namespace zw {

// The texts the column sort compares, and how it compares them.
//
// A sort key is the full Unicode lower-case mapping of a cell's UTF-8 text (QChar::toLower),
// language-neutral: every character maps by its default lower case, "İ" (U+0130)
// becomes "i" followed by a combining dot above (U+0069 U+0307), and a capital sigma
// at the end of a word (after a cased letter, not followed by one, case-ignorable
// characters such as apostrophes and combining marks skipped) becomes the final "ς".
// No tailoring for Turkish, Lithuanian or any other language.
//
// Bytes that are not valid UTF-8 (stray continuation bytes, truncated, overlong or
// surrogate sequences, code points above U+10FFFF, the bytes F5..FF) are kept as they
// are, one byte at a time, and count as neither letters nor case-ignorable for the
// final sigma. So every byte string has exactly one key and compares consistently.

// Appends the sort key of utf8 to out.
void appendLowerCaseUtf8(std::string &out, std::string_view utf8);

inline std::string lowerCaseUtf8(std::string_view utf8)
{
    std::string key;
    appendLowerCaseUtf8(key, utf8);
    return key;
}

// The comparison of two cell texts in ascending direction: their sort keys compared as
// unsigned bytes, a key that is a prefix of the other the smaller. Returns -1, 0 or 1.
int compareSortTexts(std::string_view a, std::string_view b);

} // namespace zw
