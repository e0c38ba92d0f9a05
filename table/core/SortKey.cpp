#include "table/core/SortKey.h"

#include <QChar>

#include <algorithm>
#include <cstring>

namespace zw {

namespace {

// What a character means for the final-sigma rule.
enum class CaseClass : unsigned char {
    Other,
    Cased,     // has case: upper, lower or title case letters and a few symbols
    Ignorable, // skipped when looking for a cased neighbour
};

constexpr char32_t CapitalDottedI = 0x130;
constexpr char32_t CapitalSigma = 0x3A3;

CaseClass classify(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return CaseClass::Ignorable;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
        return CaseClass::Cased;
    default:
        break;
    }
    switch (c) {
    // Word-break classes MidLetter, MidNumLet and Single_Quote are case-ignorable too.
    case 0x27:
    case 0x2E:
    case 0x3A:
    case 0xB7:
    case 0x387:
    case 0x55F:
    case 0x5F4:
    case 0x2018:
    case 0x2019:
    case 0x2024:
    case 0x2027:
    case 0xFE13:
    case 0xFE52:
    case 0xFE55:
    case 0xFF07:
    case 0xFF0E:
    case 0xFF1A:
        return CaseClass::Ignorable;
    // Other_Lowercase and Other_Uppercase outside the letter and mark categories.
    case 0xAA:
    case 0xBA:
        return CaseClass::Cased;
    default:
        break;
    }
    if ((c >= 0x2160 && c <= 0x217F) || (c >= 0x24B6 && c <= 0x24E9) ||
        (c >= 0x1F130 && c <= 0x1F149) || (c >= 0x1F150 && c <= 0x1F169) ||
        (c >= 0x1F170 && c <= 0x1F189))
        return CaseClass::Cased;
    return CaseClass::Other;
}

char lowerAscii(char b)
{
    return b >= 'A' && b <= 'Z' ? char(b + ('a' - 'A')) : b;
}

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Decodes the well-formed UTF-8 sequence at s[0] (n bytes available) into c and returns
// its length, or returns 0 when s[0] does not start one.
std::size_t decode(const unsigned char *s, std::size_t n, char32_t &c)
{
    const unsigned char b0 = s[0];
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    if (b0 < 0xC2)
        return 0;
    if (b0 < 0xE0) {
        if (n < 2 || !isContinuation(s[1]))
            return 0;
        c = char32_t(b0 & 0x1F) << 6 | (s[1] & 0x3F);
        return 2;
    }
    if (b0 < 0xF0) {
        if (n < 3 || !isContinuation(s[2]))
            return 0;
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (s[1] < lo || s[1] > hi)
            return 0;
        c = char32_t(b0 & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
        return 3;
    }
    if (b0 < 0xF5) {
        if (n < 4 || !isContinuation(s[2]) || !isContinuation(s[3]))
            return 0;
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (s[1] < lo || s[1] > hi)
            return 0;
        c = char32_t(b0 & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6 |
            (s[3] & 0x3F);
        return 4;
    }
    return 0;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        const char bytes[] = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        const char bytes[] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)),
                              char(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[] = {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)),
                              char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    }
}

// True when the first character from s[i] on that is not case-ignorable is cased.
bool casedLetterFollows(const unsigned char *s, std::size_t n, std::size_t i)
{
    while (i < n) {
        char32_t c = 0;
        const std::size_t len = decode(s + i, n - i, c);
        if (len == 0)
            return false;
        const CaseClass cls = classify(c);
        if (cls != CaseClass::Ignorable)
            return cls == CaseClass::Cased;
        i += len;
    }
    return false;
}

} // namespace

void appendLowerCaseUtf8(std::string &out, std::string_view utf8)
{
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.data());
    const std::size_t n = utf8.size();
    // Whether the last character before i that is not case-ignorable is cased.
    bool casedBefore = false;
    std::size_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            // A run of ASCII: copy it, lower it in place.
            std::size_t end = i + 1;
            while (end < n && s[end] < 0x80)
                ++end;
            const std::size_t at = out.size();
            out.append(utf8.data() + i, end - i);
            for (std::size_t k = at; k < out.size(); ++k)
                out[k] = lowerAscii(out[k]);
            if (end < n) {
                for (std::size_t k = end; k > i; --k) {
                    const CaseClass cls = classify(s[k - 1]);
                    if (cls != CaseClass::Ignorable) {
                        casedBefore = cls == CaseClass::Cased;
                        break;
                    }
                }
            }
            i = end;
            continue;
        }

        char32_t c = 0;
        const std::size_t len = decode(s + i, n - i, c);
        if (len == 0) {
            out.push_back(char(s[i]));
            casedBefore = false;
            ++i;
            continue;
        }
        if (c == CapitalDottedI)
            out.append("i\xCC\x87");
        else if (c == CapitalSigma)
            out.append(casedBefore && !casedLetterFollows(s, n, i + len) ? "\xCF\x82" : "\xCF\x83");
        else
            appendUtf8(out, QChar::toLower(c));
        const CaseClass cls = classify(c);
        if (cls != CaseClass::Ignorable)
            casedBefore = cls == CaseClass::Cased;
        i += len;
    }
}

int compareBytes(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    if (common != 0) {
        const int r = std::memcmp(a.data(), b.data(), common);
        if (r != 0)
            return r < 0 ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareSortTexts(std::string_view a, std::string_view b)
{
    return compareBytes(lowerCaseUtf8(a), lowerCaseUtf8(b));
}

} // namespace zw
