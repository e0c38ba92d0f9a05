#pragma once

#include "LargeMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace zw {

// The bytes of a document being loaded, in one LargeBlock that is not cleared when it is
// made (it is filled at once) and always has Padding bytes more after the text: room for
// the 0 the parser needs after it, and for reads of a few bytes (or 16 at once) that start
// within the text and may run past its end. Throws std::bad_alloc when no memory is left.
class DocumentBytes
{
public:
    static constexpr std::size_t Padding = 16;

    DocumentBytes() = default;
    explicit DocumentBytes(std::size_t size) { resize(size); }

    char *data() { return m_block.data(); }
    const char *data() const { return m_block.data(); }
    std::size_t size() const { return m_size; }
    std::string_view view() const { return std::string_view(m_block.data(), m_size); }

    // Keeps the first min(size, size()) bytes; new bytes are undefined.
    void resize(std::size_t size);
    void append(const char *bytes, std::size_t count);
    // Sets the padding to 0: the first byte after the text ends it for the parser.
    void terminate() { std::memset(m_block.data() + m_size, 0, Padding); }

private:
    LargeBlock m_block;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0; // without the padding
};

// What one pass over a document's text finds before it is parsed.
struct TextScan
{
    // The first byte that does not start a valid UTF-8 character or is 0; faultReason is
    // null when there is none.
    std::size_t faultOffset = 0;
    const char *faultReason = nullptr;
    // Whether "&#" occurs anywhere: only then can a character reference need a check.
    bool hasCharacterReference = false;
    // The line breaks that directly follow a name character, ascending, with
    // CrOfCrLf set on the CR of a CR LF. Only these can the parser overwrite with its
    // terminators (it ends a name in place, over the byte that follows it); every other
    // line break stays in the text and is counted where a fault needs it.
    std::vector<std::uint32_t> breaksAfterNames;

    static constexpr std::uint32_t CrOfCrLf = 0x80000000U;
};

// Scans text (shorter than 2 GiB) in blocks of 16 bytes; plain printable ASCII, which is
// nearly all of an analysis file, costs a few instructions per block.
TextScan scanDocumentText(std::string_view text);

// Line and position of the byte at offset, both counted from 1, in a text that was scanned
// into breaksAfterNames and may since have been parsed in place: a 0 byte at one of those
// offsets stands for the line break it replaced. The position counts characters (bytes
// that do not continue a UTF-8 sequence); an offset on the LF of a CR LF stands for the
// break's start. Takes time in proportion to offset: it runs only for a fault.
std::pair<long long, long long> lineAndPosition(std::string_view text, std::size_t offset,
                                                const std::vector<std::uint32_t> &breaksAfterNames);

} // namespace zw
