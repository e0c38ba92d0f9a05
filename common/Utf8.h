#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zw::utf8 {

// The byte with an ASCII capital lowered; every other byte as it is.
constexpr char lowerAscii(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? char(byte + ('a' - 'A')) : byte;
}

// Whether byte continues a UTF-8 sequence rather than starting a character.
constexpr bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// How many UTF-16 code units (QString characters) the UTF-8 byte adds: none for a
// continuation byte, two for the lead byte of a character beyond U+FFFF (0xF0 or above),
// one for any other.
constexpr std::size_t utf16Units(char byte)
{
    return isContinuation(byte) ? 0 : static_cast<unsigned char>(byte) >= 0xF0 ? 2 : 1;
}

// How many UTF-16 code units the UTF-8 text makes.
constexpr std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (const char byte : text)
        units += utf16Units(byte);
    return units;
}

// The longest start of text, ending at a character's end, that makes at most maxUnits
// UTF-16 code units.
constexpr std::string_view firstUtf16Units(std::string_view text, std::size_t maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        units += utf16Units(text[i]);
        if (units > maxUnits)
            return text.substr(0, i);
    }
    return text;
}

// The most bytes one character takes.
constexpr std::size_t MaxSequenceLength = 4;

// Writes the UTF-8 form of code, which is at most U+10FFFF, to to and returns its length.
constexpr std::size_t encode(char32_t code, char *to)
{
    if (code < 0x80) {
        to[0] = char(code);
        return 1;
    }
    if (code < 0x800) {
        to[0] = char(0xC0 | (code >> 6));
        to[1] = char(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        to[0] = char(0xE0 | (code >> 12));
        to[1] = char(0x80 | ((code >> 6) & 0x3F));
        to[2] = char(0x80 | (code & 0x3F));
        return 3;
    }
    to[0] = char(0xF0 | (code >> 18));
    to[1] = char(0x80 | ((code >> 12) & 0x3F));
    to[2] = char(0x80 | ((code >> 6) & 0x3F));
    to[3] = char(0x80 | (code & 0x3F));
    return 4;
}

// Appends the UTF-8 form of code, which is at most U+10FFFF.
inline void append(std::string &out, char32_t code)
{
    char bytes[MaxSequenceLength];
    out.append(bytes, encode(code, bytes));
}

// The length of the valid UTF-8 sequence that text starts with, 0 when it starts with none:
// no overlong form, no surrogate, nothing above U+10FFFF, no sequence cut off by the end.
inline std::size_t sequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        if (first == 0xE0)
            low = 0xA0;
        else if (first == 0xED)
            high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0)
            low = 0x90;
        else if (first == 0xF4)
            high = 0x8F;
    }
    if (length == 0 || text.size() < length)
        return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < low || second > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(text[i]))
            return 0;
    return length;
}

} // namespace zw::utf8
