#pragma once

#include "common/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zw {

// How the diagram reads the strength and direction cells of a factor row. Defined inline:
// the diagram reads every row of a long table, and calls would cost more than the reading.

namespace detail {

inline int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline bool equalsAsciiLower(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(),
                      [](char a, char b) { return utf8::lowerAscii(a) == b; });
}

} // namespace detail

// The blank test: true when nothing is left of the strength text once all leading and
// trailing bytes of codes 0 to 32 (blanks, tabs, line breaks, other control codes) are cut,
// that is when every byte is one of them.
inline bool isBlankStrength(std::string_view strength)
{
    return std::all_of(strength.begin(), strength.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// The strength of a row, clamped to 1..6, or nothing when the text is no whole number.
//
// Accepted: optional leading blanks and tabs; an optional sign "+" or "-"; an optional base
// prefix ("$", "x", "X", "0x", "0X" for base 16, "%" for base 2, "&" for base 8); then one
// or more digits of that base (hex digits in either case) and nothing after them, not even
// a blank. Numbers below 1 count as 1 and numbers above 6 as 6, whatever their size: a
// number too large for any integer type clamps like any other ("99999999999999999999" is 6,
// "-99999999999999999999" is 1); it is never wrapped and never a failure.
inline std::optional<int> readStrength(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    int base = 10;
    if (i < n) {
        switch (text[i]) {
        case '$':
        case 'x':
        case 'X':
            base = 16;
            ++i;
            break;
        case '%':
            base = 2;
            ++i;
            break;
        case '&':
            base = 8;
            ++i;
            break;
        case '0':
            if (i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
                base = 16;
                i += 2;
            }
            break;
        default:
            break;
        }
    }
    if (i == n)
        return std::nullopt; // no digits

    // Only whether the magnitude exceeds 6 matters, so it saturates at 7: no overflow,
    // however many digits follow.
    constexpr std::uint32_t Saturated = 7;
    std::uint32_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = detail::digitValue(text[i]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        magnitude = std::min(magnitude * std::uint32_t(base) + std::uint32_t(digit), Saturated);
    }

    if (negative)
        return 1; // zero or below
    return std::clamp(int(magnitude), 1, 6);
}

// The direction: pro when the text with A..Z turned into a..z (nothing else changed, no
// trimming) is exactly "pro" or exactly "true"; anything else, the empty text included,
// is contra.
inline bool isProDirection(std::string_view direction)
{
    return detail::equalsAsciiLower(direction, "pro") ||
           detail::equalsAsciiLower(direction, "true");
}

} // namespace zw
