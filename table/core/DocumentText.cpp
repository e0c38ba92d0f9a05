#include "DocumentText.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zw {

void DocumentBytes::resize(std::size_t size)
{
    if (size > m_capacity || !m_block.data()) {
        const std::size_t capacity = std::max(size, m_capacity + m_capacity / 2);
        LargeBlock block(capacity + Padding);
        if (!block.data())
            throw std::bad_alloc();
        if (m_size > 0)
            std::memcpy(block.data(), m_block.data(), std::min(m_size, size));
        m_block = std::move(block);
        m_capacity = capacity;
    }
    m_size = size;
}

void DocumentBytes::append(const char *bytes, std::size_t count)
{
    const std::size_t at = m_size;
    resize(m_size + count);
    std::memcpy(m_block.data() + at, bytes, count);
}

namespace {

// The bytes the parser takes into names: letters, digits, "_:-." and every byte from 0x80.
bool isNameByte(unsigned char c)
{
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
           || c == ':' || c == '-' || c == '.';
}

// For the 16 bytes at p, p[-1] readable: bit i of nonAscii is set when p[i] is 0x80 or
// above, bit i of special when p[i] is an ASCII control character or '#' that needs a look:
// every one but a line break that follows '>' or another line break, which is how nearly
// every line of an analysis file ends.
struct BlockMasks
{
    unsigned nonAscii;
    unsigned special;
};

BlockMasks blockMasks(const unsigned char *p)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // A signed compare: bytes from 0x80 count as below ' ' too.
    const __m128i belowSpace = _mm_cmplt_epi8(bytes, _mm_set1_epi8(' '));
    const __m128i hashes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('#'));
    // Three blocks in four hold nothing but printable ASCII.
    if (_mm_movemask_epi8(_mm_or_si128(belowSpace, hashes)) == 0)
        return {0, 0};
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - 1));
    const auto nonAscii = unsigned(_mm_movemask_epi8(bytes));
    const auto control = unsigned(_mm_movemask_epi8(belowSpace)) & ~nonAscii;
    const auto hash = unsigned(_mm_movemask_epi8(hashes));
    const auto lineBreak = unsigned(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))));
    const auto plainBefore = unsigned(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('>')),
                     _mm_or_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('\n')),
                                  _mm_cmpeq_epi8(before, _mm_set1_epi8('\r'))))));
    return {nonAscii, (control & ~(lineBreak & plainBefore)) | hash};
#else
    BlockMasks masks{0, 0};
    for (unsigned i = 0; i < 16; ++i) {
        if (p[i] >= 0x80)
            masks.nonAscii |= 1U << i;
        else if (p[i] < ' ' || p[i] == '#')
            masks.special |= 1U << i;
    }
    return masks;
#endif
}

class Scanner
{
public:
    explicit Scanner(std::string_view text)
        : m_begin(reinterpret_cast<const unsigned char *>(text.data())), m_end(m_begin + text.size())
    {
    }

    TextScan run()
    {
        const unsigned char *p = m_begin;
        for (;;) {
            if (m_end - p >= 16 && p > m_begin) {
                const BlockMasks masks = blockMasks(p);
                if ((masks.nonAscii | masks.special) == 0) {
                    p += 16;
                    continue;
                }
                // The ASCII bytes before the first other one; then that one on its own.
                const int ascii = masks.nonAscii ? std::countr_zero(masks.nonAscii) : 16;
                for (unsigned bits = masks.special & ((1U << ascii) - 1); bits != 0; bits &= bits - 1)
                    if (!special(p + std::countr_zero(bits)))
                        return std::move(m_scan);
                p += ascii;
                if (ascii == 16)
                    continue;
            } else if (p == m_end) {
                return std::move(m_scan);
            } else if (*p < 0x80) {
                if ((*p < ' ' || *p == '#') && !special(p))
                    return std::move(m_scan);
                ++p;
                continue;
            }
            p = character(p);
            if (!p)
                return std::move(m_scan);
        }
    }

private:
    // An ASCII control character or '#' at p; false after a fault.
    bool special(const unsigned char *p)
    {
        switch (*p) {
        case '\0':
            return fault(p, "Character of code 0 is not allowed");
        case '\n':
        case '\r':
            if (p > m_begin && isNameByte(p[-1])) {
                const bool crOfCrLf = *p == '\r' && p + 1 < m_end && p[1] == '\n';
                m_scan.breaksAfterNames.push_back(std::uint32_t(p - m_begin) | (crOfCrLf ? TextScan::CrOfCrLf : 0));
            }
            break;
        case '#':
            if (p > m_begin && p[-1] == '&')
                m_scan.hasCharacterReference = true;
            break;
        default:
            break;
        }
        return true;
    }

    // The UTF-8 sequence that starts with the byte from 0x80 at p: the byte after it, or
    // null after a fault.
    const unsigned char *character(const unsigned char *p)
    {
        const unsigned char c = *p;
        int continuation = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            continuation = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            continuation = 2;
            if (c == 0xE0)
                low = 0xA0; // no overlong forms
            else if (c == 0xED)
                high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            continuation = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F; // nothing above U+10FFFF
        }
        bool valid = continuation > 0 && m_end - p > continuation && p[1] >= low && p[1] <= high;
        for (int i = 2; valid && i <= continuation; ++i)
            valid = (p[i] & 0xC0) == 0x80;
        if (!valid) {
            fault(p, "Invalid UTF-8 byte sequence");
            return nullptr;
        }
        return p + continuation + 1;
    }

    bool fault(const unsigned char *p, const char *reason)
    {
        m_scan.faultOffset = std::size_t(p - m_begin);
        m_scan.faultReason = reason;
        return false;
    }

    const unsigned char *m_begin;
    const unsigned char *m_end;
    TextScan m_scan;
};

} // namespace

TextScan scanDocumentText(std::string_view text)
{
    return Scanner(text).run();
}

std::pair<long long, long long> lineAndPosition(std::string_view text, std::size_t offset,
                                                const std::vector<std::uint32_t> &breaksAfterNames)
{
    const auto offsetOf = [](std::uint32_t note) { return std::size_t(note & ~TextScan::CrOfCrLf); };
    const auto isCrOfCrLf = [&](std::size_t i) {
        if (text[i] == '\r')
            return true;
        if (text[i] != '\0')
            return false;
        const auto note = std::lower_bound(breaksAfterNames.begin(), breaksAfterNames.end(), i,
                                           [&](std::uint32_t n, std::size_t at) { return offsetOf(n) < at; });
        return note != breaksAfterNames.end() && offsetOf(*note) == i && (*note & TextScan::CrOfCrLf);
    };

    offset = std::min(offset, text.size());
    if (offset > 0 && offset < text.size() && text[offset] == '\n' && isCrOfCrLf(offset - 1))
        --offset; // inside a CR LF: the break's start

    long long line = 1;
    std::size_t lineStart = 0;
    auto noted = breaksAfterNames.begin();
    for (std::size_t i = 0; i < offset; ++i) {
        bool lineBreak;
        switch (text[i]) {
        case '\n':
            lineBreak = true;
            break;
        case '\r':
            lineBreak = i + 1 == text.size() || text[i + 1] != '\n'; // a CR LF counts at its LF
            break;
        case '\0':
            while (noted != breaksAfterNames.end() && offsetOf(*noted) < i)
                ++noted;
            lineBreak = noted != breaksAfterNames.end() && offsetOf(*noted) == i && !(*noted & TextScan::CrOfCrLf);
            break;
        default:
            lineBreak = false;
            break;
        }
        if (lineBreak) {
            ++line;
            lineStart = i + 1;
        }
    }
    const std::string_view rest = text.substr(lineStart, offset - lineStart);
    const auto continuation =
        std::count_if(rest.begin(), rest.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
    return {line, 1 + static_cast<long long>(rest.size()) - continuation};
}

} // namespace zw
