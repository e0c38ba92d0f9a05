#include "table/core/SortKey.h"

#include "common/Utf8.h"

#include <QChar>

#include <algorithm>
#include <cstdint>
#include <iterator>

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
    // Word-break classes MidLetter, MidNumLet and Single_Quote are case-ignorable too.
    static constexpr char32_t MidLetters[] = {0x27,   0x2E,   0x3A,   0xB7,   0x387,  0x55F,
                                              0x5F4,  0x2018, 0x2019, 0x2024, 0x2027, 0xFE13,
                                              0xFE52, 0xFE55, 0xFF07, 0xFF0E, 0xFF1A};
    if (std::find(std::begin(MidLetters), std::end(MidLetters), c) != std::end(MidLetters))
        return CaseClass::Ignorable;
    // Other_Lowercase and Other_Uppercase outside the letter and mark categories.
    if (c == 0xAA || c == 0xBA)
        return CaseClass::Cased;
    if ((c >= 0x2160 && c <= 0x217F) || (c >= 0x24B6 && c <= 0x24E9) ||
        (c >= 0x1F130 && c <= 0x1F149) || (c >= 0x1F150 && c <= 0x1F169) ||
        (c >= 0x1F170 && c <= 0x1F189))
        return CaseClass::Cased;
    return CaseClass::Other;
}

// The character that text starts with and its length in bytes; length 0 when text does
// not start with a valid UTF-8 sequence.
struct Character
{
    char32_t code = 0;
    std::size_t length = 0;
};

Character decode(std::string_view text)
{
    const std::size_t length = utf8::sequenceLength(text);
    if (length == 0)
        return {};
    static constexpr unsigned char LeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = static_cast<unsigned char>(text[0]) & LeadBits[length];
    for (std::size_t i = 1; i < length; ++i)
        code = code << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    return {code, length};
}

// Whether the last character of text that is not case-ignorable is cased; casedBefore when
// text has none. A byte that starts no valid sequence counts as not cased.
bool endsCased(std::string_view text, bool casedBefore)
{
    for (std::size_t i = 0; i < text.size();) {
        const Character c = decode(text.substr(i));
        if (c.length == 0) {
            casedBefore = false;
            ++i;
            continue;
        }
        if (const CaseClass cls = classify(c.code); cls != CaseClass::Ignorable)
            casedBefore = cls == CaseClass::Cased;
        i += c.length;
    }
    return casedBefore;
}

// True when the first character of text that is not case-ignorable is cased.
bool casedLetterFollows(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const Character c = decode(text.substr(i));
        if (c.length == 0)
            return false;
        const CaseClass cls = classify(c.code);
        if (cls != CaseClass::Ignorable)
            return cls == CaseClass::Cased;
        i += c.length;
    }
    return false;
}

} // namespace

void appendLowerCaseUtf8(std::string &out, std::string_view utf8)
{
    // Whether the last character before classifiedTo that is not case-ignorable is cased:
    // what comes before a character is classified only when a capital sigma asks.
    bool casedBefore = false;
    std::size_t classifiedTo = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8::lowerAscii(utf8[i++]);
            continue;
        }
        const Character c = decode(utf8.substr(i));
        if (c.length == 0) {
            out += utf8[i++];
            continue;
        }
        if (c.code == CapitalDottedI) {
            out += "i\xCC\x87";
        } else if (c.code == CapitalSigma) {
            casedBefore = endsCased(utf8.substr(classifiedTo, i - classifiedTo), casedBefore);
            classifiedTo = i + c.length;
            out += casedBefore && !casedLetterFollows(utf8.substr(classifiedTo)) ? "\xCF\x82"
                                                                                 : "\xCF\x83";
            casedBefore = true;
        } else {
            char lowered[utf8::MaxSequenceLength];
            out.append(lowered, utf8::encode(QChar::toLower(c.code), lowered));
        }
        i += c.length;
    }
}

int compareSortTexts(std::string_view a, std::string_view b)
{
    const int c = lowerCaseUtf8(a).compare(lowerCaseUtf8(b));
    return (c > 0) - (c < 0);
}

} // namespace zw
