/*
 * Turns the raw strength and direction texts of a factor row into a blank flag, a number from 1 to
 * 6 and a pro flag. The functions share no state and work byte by byte. A blank strength is no
 * number to readStrength either, so a caller that must tell missing from malformed asks
 * isBlankStrength first.
 */
#include "FactorReading.h"

#include <algorithm>
#include <cstdint>

namespace zw {

namespace {

// Knows nothing of the base: "f" gives 15 even in a decimal text, so the caller must refuse digits
// at or above its base.
int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalsAsciiLower(std::string_view text, std::string_view lower)
{
    // Only text is folded, so lower must already be lowercase. The size test has to come first, as
    // std::equal reads lower for the length of text.
    return text.size() == lower.size()
        && std::equal(text.begin(), text.end(), lower.begin(),
                      [](char a, char b) { return asciiLower(a) == b; });
}

} // namespace

bool isBlankStrength(std::string_view strength)
{
    // Trimming both ends leaves nothing exactly when every byte is one of codes 0 to 32.
    return std::all_of(strength.begin(), strength.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

std::optional<int> readStrength(std::string_view text)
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
            // A 0 without x is left in place as a digit: "0" keeps its only digit, and "010" is
            // decimal ten, not octal.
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
        const int digit = digitValue(text[i]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        // Once at 7 it stays there, in any base, but the loop runs on so that a late bad byte is
        // still refused: "99" ends as 6, "99z" as nothing.
        magnitude = std::min(magnitude * std::uint32_t(base) + std::uint32_t(digit), Saturated);
    }

    // The sign counts only after the digits have passed: "-4" gives 1, "-z" is no number.
    if (negative)
        return 1; // zero or below
    return std::clamp(int(magnitude), 1, 6);
}

bool isProDirection(std::string_view direction)
{
    return equalsAsciiLower(direction, "pro") || equalsAsciiLower(direction, "true");
}

} // namespace zw
