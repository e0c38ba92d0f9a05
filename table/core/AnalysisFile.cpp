#include "AnalysisFile.h"

#include "DocumentText.h"
#include "FactorTable.h"
#include "Failure.h"
#include "LargeMemory.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zw {

namespace {

std::string toUtf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

std::string quotedPath(const QString &path)
{
    return "\"" + toUtf8(path) + "\"";
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// --- Writing -----------------------------------------------------------------------------

bool needsEscape(char c)
{
    return c == '"' || c == '&' || c == '<' || c == '\0';
}

// The first byte in [p, end) that a text cannot carry as it is, or end.
const char *findEscaped(const char *p, const char *end)
{
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('&'))),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')), _mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        if (const auto mask = unsigned(_mm_movemask_epi8(hits)))
            return p + std::countr_zero(mask);
    }
#endif
    while (p < end && !needsEscape(*p))
        ++p;
    return p;
}

template<std::size_t N>
char *copyText(char *out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

char *copyNumber(char *out, long long number)
{
    return std::to_chars(out, out + 20, number).ptr;
}

// A number that counts up, kept as its decimal digits: a save writes the entry numbers and,
// within a column, the row numbers in ascending order, so each costs a copy rather than a
// conversion.
class DecimalCounter
{
public:
    // Digits a copy takes at once, whatever the number's length; enough for any count of
    // cells a table can hold.
    static constexpr std::size_t CopyWidth = 16;

    explicit DecimalCounter(long long start)
    {
        std::array<char, 24> digits;
        const char *end = std::to_chars(digits.data(), digits.data() + digits.size(), start).ptr;
        const auto length = std::size_t(end - digits.data());
        m_first = m_digits.data() + CopyWidth - length;
        std::memcpy(m_first, digits.data(), length);
    }

    void increment()
    {
        char *d = m_digits.data() + CopyWidth - 1;
        while (d >= m_first && *d == '9')
            *d-- = '0';
        if (d < m_first)
            *--m_first = '1';
        else
            ++*d;
    }

    // Writes the digits to out, which has room for CopyWidth bytes; returns their end.
    char *copyTo(char *out) const
    {
        std::memcpy(out, m_first, CopyWidth); // one fixed-size move; the bytes past the end are overwritten later
        return out + (m_digits.data() + CopyWidth - m_first);
    }

private:
    // The digits end at CopyWidth; the bytes after them are only there to be copied.
    std::array<char, 2 * CopyWidth> m_digits{};
    char *m_first;
};

// Copies text to out, which has room for 6 bytes per byte of text, escaping it as
// ChunkWriter::putEscaped does; returns the end. Most texts are short: those are copied
// byte by byte, which costs less than finding the next special byte and a call to copy.
char *copyEscaped(char *out, std::string_view text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    for (;;) {
        if (end - p >= 16) {
            const char *special = findEscaped(p, end);
            std::memcpy(out, p, std::size_t(special - p));
            out += special - p;
            p = special;
        } else {
            for (; p < end && !needsEscape(*p); ++p)
                *out++ = *p;
        }
        if (p == end)
            return out;
        switch (*p) {
        case '"': out = copyText(out, "&quot;"); break;
        case '&': out = copyText(out, "&amp;"); break;
        case '<': out = copyText(out, "&lt;"); break;
        default: break; // no XML document can carry the byte 0
        }
        ++p;
    }
}

// Builds the document in one buffer of AnalysisChunkSize bytes, handing it to the sink
// whenever it is full.
class ChunkWriter
{
public:
    explicit ChunkWriter(const std::function<void(std::string_view)> &sink)
        : m_sink(sink), m_buffer(std::make_unique_for_overwrite<char[]>(AnalysisChunkSize)), m_pos(m_buffer.get()),
          m_end(m_buffer.get() + AnalysisChunkSize)
    {
    }

    // Room for count bytes (at most AnalysisChunkSize) at the returned place; done() takes
    // the bytes written there.
    char *room(std::size_t count)
    {
        if (std::size_t(m_end - m_pos) < count)
            flush();
        return m_pos;
    }
    void done(char *end) { m_pos = end; }

    void put(const char *bytes, std::size_t count)
    {
        while (count > 0) {
            if (m_pos == m_end)
                flush();
            const std::size_t part = std::min(count, std::size_t(m_end - m_pos));
            std::memcpy(m_pos, bytes, part);
            m_pos += part;
            bytes += part;
            count -= part;
        }
    }
    template<std::size_t N>
    void put(const char (&text)[N])
    {
        put(text, N - 1);
    }

    // In texts only '"', '&' and '<' are escaped; the byte 0 is left out.
    void putEscaped(std::string_view text)
    {
        const char *p = text.data();
        const char *const end = p + text.size();
        for (;;) {
            const char *special = findEscaped(p, end);
            put(p, std::size_t(special - p));
            if (special == end)
                return;
            switch (*special) {
            case '"': put("&quot;"); break;
            case '&': put("&amp;"); break;
            case '<': put("&lt;"); break;
            default: break; // no XML document can carry the byte 0
            }
            p = special + 1;
        }
    }

    void flush()
    {
        if (m_pos == m_buffer.get())
            return;
        m_sink(std::string_view(m_buffer.get(), std::size_t(m_pos - m_buffer.get())));
        m_pos = m_buffer.get();
    }

private:
    const std::function<void(std::string_view)> &m_sink;
    std::unique_ptr<char[]> m_buffer;
    char *m_pos;
    char *m_end;
};

// --- Reading: the document's text --------------------------------------------------------

constexpr std::size_t NoOffset = std::string_view::npos;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "file://" and the absolute path, every byte of its UTF-8 form outside the letters,
// digits and !$&'()*+,-./:;=@_~ written as '%' and two hexadecimal digits.
std::string fileUrl(const QString &path)
{
    static constexpr std::string_view Kept = "!$&'()*+,-./:;=@_~";
    static constexpr std::string_view Hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : toUtf8(QFileInfo(path).absoluteFilePath())) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || Kept.find(c) != std::string_view::npos) {
            url += c;
        } else {
            url += '%';
            url += Hex[byte >> 4];
            url += Hex[byte & 15];
        }
    }
    return url;
}

struct DeclaredEncoding
{
    std::string_view name;
    std::size_t offset; // of the name's first character
};

// The encoding named in an XML declaration at the very start of text, if one is there
// and its pseudo-attributes can be read; a malformed declaration is left to the parser.
std::optional<DeclaredEncoding> declaredEncoding(std::string_view text)
{
    if (text.size() < 6 || text.substr(0, 5) != "<?xml" || !isXmlSpace(text[5]))
        return std::nullopt;
    const std::size_t end = text.find("?>", 5);
    if (end == NoOffset)
        return std::nullopt;
    std::size_t i = 5;
    for (;;) {
        while (i < end && isXmlSpace(text[i]))
            ++i;
        const std::size_t nameStart = i;
        while (i < end && !isXmlSpace(text[i]) && text[i] != '=')
            ++i;
        const std::string_view name = text.substr(nameStart, i - nameStart);
        while (i < end && isXmlSpace(text[i]))
            ++i;
        if (name.empty() || i >= end || text[i] != '=')
            return std::nullopt;
        ++i;
        while (i < end && isXmlSpace(text[i]))
            ++i;
        if (i >= end || (text[i] != '"' && text[i] != '\''))
            return std::nullopt;
        const std::size_t valueStart = i + 1;
        const std::size_t valueEnd = text.find(text[i], valueStart);
        if (valueEnd == NoOffset || valueEnd > end)
            return std::nullopt;
        if (name == "encoding")
            return DeclaredEncoding{text.substr(valueStart, valueEnd - valueStart), valueStart};
        i = valueEnd + 1;
    }
}

bool isLatin1Name(std::string_view name)
{
    static constexpr std::array<std::string_view, 9> Names = {
        "ISO-8859-1", "ISO_8859-1", "ISO8859-1", "latin1", "l1", "iso-ir-100", "IBM819", "CP819", "csISOLatin1"};
    return std::any_of(Names.begin(), Names.end(),
                       [name](std::string_view n) { return equalsIgnoringAsciiCase(n, name); });
}

DocumentBytes latin1ToUtf8(std::string_view text)
{
    const auto high = std::size_t(
        std::count_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    DocumentBytes out(text.size() + high);
    char *o = out.data();
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            *o++ = c;
        } else {
            *o++ = char(0xC0 | (byte >> 6));
            *o++ = char(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

// --- Reading: references in values ------------------------------------------------------

struct CharacterReference
{
    std::uint32_t code; // above 0x10FFFF when the digits run beyond it
    std::size_t length; // from '&' to ';'
};

bool isCharacterCode(std::uint32_t code)
{
    return code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// The character reference ("&#10;", "&#xA;") at text[at] == '&', or nothing when the
// text there is not one; an '&' that starts none is an ordinary character.
std::optional<CharacterReference> characterReference(std::string_view text, std::size_t at)
{
    std::size_t i = at + 1;
    if (i >= text.size() || text[i] != '#')
        return std::nullopt;
    ++i;
    const bool hex = i < text.size() && text[i] == 'x';
    if (hex)
        ++i;
    const std::size_t digits = i;
    std::uint32_t code = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        code = std::min<std::uint32_t>(code * (hex ? 16 : 10) + std::uint32_t(digit), 0x110000);
    }
    if (i == digits || i >= text.size() || text[i] != ';')
        return std::nullopt;
    return CharacterReference{code, i + 1 - at};
}

char *writeUtf8(char *out, std::uint32_t code)
{
    if (code < 0x80) {
        *out++ = char(code);
    } else if (code < 0x800) {
        *out++ = char(0xC0 | (code >> 6));
        *out++ = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = char(0xE0 | (code >> 12));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    } else {
        *out++ = char(0xF0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3F));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    }
    return out;
}

// Writes the text a raw attribute value stands for to out and returns its length: the five
// predefined entities and the character references replaced. Other entity references
// (nothing expands a document type's entities) and a lone '&' stay as they are; references
// were checked before. out may be raw.data() itself: every replacement is shorter than
// what it replaces.
std::size_t decodeInto(std::string_view raw, char *out)
{
    std::size_t amp = raw.find('&');
    if (amp == NoOffset)
        amp = raw.size();
    char *o = out;
    const auto copy = [&o](const char *from, std::size_t count) {
        if (o != from)
            std::memmove(o, from, count);
        o += count;
    };
    copy(raw.data(), amp);
    static constexpr std::array<std::pair<std::string_view, char>, 5> Entities = {{
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    while (amp < raw.size()) {
        const std::string_view rest = raw.substr(amp);
        const auto entity = std::find_if(Entities.begin(), Entities.end(),
                                         [rest](const auto &e) { return rest.substr(0, e.first.size()) == e.first; });
        std::size_t length = 1;
        if (entity != Entities.end()) {
            *o++ = entity->second;
            length = entity->first.size();
        } else if (const auto reference = characterReference(raw, amp); reference && isCharacterCode(reference->code)) {
            o = writeUtf8(o, reference->code);
            length = reference->length;
        } else {
            *o++ = '&';
        }
        const std::size_t next = std::min(raw.find('&', amp + length), raw.size());
        copy(raw.data() + amp + length, next - amp - length);
        amp = next;
    }
    return std::size_t(o - out);
}

// The text a raw attribute value stands for; scratch holds it when it differs from raw.
std::string_view decodedValue(std::string_view raw, std::string &scratch)
{
    if (raw.find('&') == NoOffset)
        return raw;
    scratch.resize(raw.size());
    return std::string_view(scratch.data(), decodeInto(raw, scratch.data()));
}

// --- Reading: values ---------------------------------------------------------------------

// Decimal digits with an optional '-', within the range of int.
std::optional<int> readInteger(std::string_view text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    value = negative ? -value : value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

std::optional<bool> readFlag(std::string_view text)
{
    if (equalsIgnoringAsciiCase(text, "true"))
        return true;
    if (equalsIgnoringAsciiCase(text, "false"))
        return false;
    return std::nullopt;
}

// The decimal digits from p on: their value (wrapping past 20 digits, which no caller
// takes) and the byte after them.
std::pair<std::uint64_t, const char *> readDigits(const char *p)
{
    std::uint64_t value = 0;
    for (unsigned digit; (digit = unsigned(static_cast<unsigned char>(*p)) - '0') < 10; ++p)
        value = value * 10 + digit;
    return {value, p};
}

// The entry number k of an element named "cell" + k (decimal, no leading zero), if it
// is one of 1 to count. The name's first four bytes are compared at once, even past the end
// of a shorter name: the text's padding keeps that inside the buffer.
std::optional<int> entryNumber(const char *name, int count)
{
    if (std::memcmp(name, "cell", 4) != 0 || name[4] == '0')
        return std::nullopt;
    const auto [number, end] = readDigits(name + 4);
    if (*end != '\0' || end == name + 4 || end - name > 14 || count <= 0 || number > std::uint64_t(count))
        return std::nullopt;
    return int(number);
}

// The integer a raw attribute value (0-terminated) stands for, as readInteger reads its
// decoded text; plain digits, all that saved files hold, are read in place in one pass.
std::optional<int> integerValue(const char *raw, std::string &scratch)
{
    const bool negative = raw[0] == '-';
    const char *const digits = raw + negative;
    const auto [value, end] = readDigits(digits);
    if (*end == '\0') {
        if (end == digits || end - digits > 10)
            return std::nullopt;
        const long long signedValue = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
        if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(signedValue);
    }
    if (std::strchr(end, '&'))
        return readInteger(decodedValue(raw, scratch));
    return std::nullopt; // a byte that no reference turns into a digit
}

// The first 0 or '&' from p on, in the document's text: its padding keeps the reads of 16
// bytes at once that may pass the closing 0 inside the buffer.
const char *findEndOrAmpersand(const char *p)
{
#if defined(__SSE2__)
    for (;; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hits =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')));
        if (const auto mask = unsigned(_mm_movemask_epi8(hits)))
            return p + std::countr_zero(mask);
    }
#else
    while (*p != '\0' && *p != '&')
        ++p;
    return p;
#endif
}

// --- Reading: the document ---------------------------------------------------------------

// Whether a node or attribute handle refers to something. A handle is one pointer, null
// when empty; reading it here spares a call into the library for every node and attribute.
template<typename Handle>
bool present(Handle handle)
{
    static_assert(sizeof(Handle) == sizeof(std::uintptr_t) && std::is_trivially_copyable_v<Handle>);
    return std::bit_cast<std::uintptr_t>(handle) != 0;
}

template<typename Handle>
bool same(Handle a, Handle b)
{
    return std::bit_cast<std::uintptr_t>(a) == std::bit_cast<std::uintptr_t>(b);
}

// The attributes a cell entry is read from, as bits.
enum EntryAttribute : unsigned { OtherAttribute = 0, ColumnAttribute = 1, RowAttribute = 2, TextAttribute = 4 };

// The first eight bytes of a name with its closing 0, as one number, and the mask that
// keeps just those bytes of a name read eight bytes at once.
template<std::size_t N>
constexpr std::uint64_t nameWord(const char (&name)[N])
{
    static_assert(N <= 8);
    std::array<char, 8> bytes{};
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = name[i];
    return std::bit_cast<std::uint64_t>(bytes);
}
template<std::size_t N>
constexpr std::uint64_t nameMask(const char (&)[N])
{
    std::array<unsigned char, 8> bytes{};
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = 0xFF;
    return std::bit_cast<std::uint64_t>(bytes);
}

// Reads the name eight bytes at once; the text's padding keeps that inside the buffer.
EntryAttribute entryAttributeOf(const char *name)
{
    std::uint64_t word;
    std::memcpy(&word, name, sizeof word);
    if ((word & nameMask("text")) == nameWord("text"))
        return TextAttribute;
    if ((word & nameMask("row")) == nameWord("row"))
        return RowAttribute;
    if ((word & nameMask("column")) == nameWord("column"))
        return ColumnAttribute;
    return OtherAttribute;
}

// The documents whose tree is worth an arena of its own.
constexpr std::size_t TreeArenaFrom = std::size_t(1) << 20;

class AnalysisReader
{
public:
    AnalysisReader(DocumentBytes bytes, const QString &path) : m_text(std::move(bytes)), m_path(path) { }

    void load(FactorTable &table)
    {
        prepareText();
        parse();
        checkDocumentLevel();
        walk(table.colCount());
        apply(table);
    }

private:
    // What a cell's slot holds: nothing named it, an entry without "text" named it, or the
    // offset of the raw "text" value that it takes (never 0 or 1: a value follows its name).
    static constexpr std::uint32_t NotNamed = 0;
    static constexpr std::uint32_t NamedWithoutText = 1;
    using RowSlots = std::array<std::uint32_t, FactorTable::ColCount>;

    // A cell entry as read.
    struct Entry
    {
        std::uint32_t text = NotNamed; // offset of the raw "text" value, NotNamed when it has none
        int column = -1;
        int row = -1;
    };

    std::string_view text() const { return std::string_view(m_text.data() + m_begin, m_size); }
    char *base() { return m_text.data() + m_begin; }
    const char *base() const { return m_text.data() + m_begin; }
    std::size_t offsetOf(const char *p) const { return std::size_t(p - base()); }

    [[noreturn]] void failAt(std::size_t offset, std::string_view reason) const
    {
        const auto [line, position] = lineAndPosition(text(), offset, m_scan.breaksAfterNames);
        std::string message = "In '" + fileUrl(m_path) + "' (line " + std::to_string(line) + " pos "
                              + std::to_string(position) + "): ";
        message += reason;
        throw Failure(std::move(message));
    }

    void checkSize() const
    {
        // Offsets into the text are kept in 31 bits.
        if (m_size >= (std::size_t(1) << 31))
            throw Failure("The file " + quotedPath(m_path) + " is too large to load");
    }

    // Leaves the text as UTF-8 from m_begin on, checked and followed by a byte 0 for the
    // parser.
    void prepareText()
    {
        if (m_text.view().substr(0, 3) == "\xEF\xBB\xBF")
            m_begin = 3;
        m_size = m_text.size() - m_begin;
        checkSize();
        if (const auto declared = declaredEncoding(text())) {
            if (isLatin1Name(declared->name)) {
                m_text = latin1ToUtf8(text());
                m_begin = 0;
                m_size = m_text.size();
                checkSize();
            } else if (!equalsIgnoringAsciiCase(declared->name, "UTF-8")) {
                failAt(declared->offset, "Encoding '" + std::string(declared->name) + "' is not supported");
            }
        }
        m_scan = scanDocumentText(text());
        if (m_scan.faultReason)
            failAt(m_scan.faultOffset, m_scan.faultReason);
        m_text.terminate();
    }

    void parse()
    {
        // No escapes (references are read below, where faults can be placed), no end-of-line
        // or whitespace conversion, so attribute values keep CR LF, tabs and control
        // characters. Fragment mode keeps text outside the root, so it can be refused.
        constexpr unsigned Options =
            pugi::parse_minimal | pugi::parse_fragment | pugi::parse_declaration | pugi::parse_cdata;
        // The tree of a large document (about three times its text for a saved file) lives
        // in an arena of large blocks, given back as one when the tree is done with.
        if (m_size >= TreeArenaFrom)
            m_arena.emplace(3 * m_size);
        const pugi::xml_parse_result result =
            m_document.load_buffer_inplace(base(), m_size + 1, Options, pugi::encoding_utf8);
        if (result.status == pugi::status_out_of_memory)
            throw Failure("Not enough memory to read " + quotedPath(m_path));
        if (!result)
            failAt(std::size_t(result.offset), result.description());
    }

    void checkDocumentLevel()
    {
        bool first = true;
        for (const pugi::xml_node node : m_document.children()) {
            switch (node.type()) {
            case pugi::node_declaration:
                // "<?xml" is allowed only as the document's first characters.
                if (!first || node.name() != base() + 2)
                    failAt(offsetOf(node.name()) - 2, "XML declaration allowed only at the start of the document");
                break;
            case pugi::node_pcdata: {
                const char *p = node.value();
                while (isXmlSpace(*p))
                    ++p;
                failAt(offsetOf(p), "Illegal at document level");
            }
            case pugi::node_cdata:
                failAt(offsetOf(node.value()) - std::strlen("<![CDATA["), "Illegal at document level");
            case pugi::node_element:
                if (m_root)
                    failAt(offsetOf(node.name()) - 1, "Only one root element is allowed");
                m_root = node;
                break;
            default:
                break;
            }
            first = false;
        }
        if (!m_root)
            failAt(m_size, "Root element is missing");
    }

    // One walk over every node below the root, each visited once: no attribute may appear
    // twice, and every character reference in a value or a text must stand for a character
    // (not code 0, no surrogate, at most U+10FFFF). On the way the cell entries are put into
    // their cells' slots, should the document turn out to be an analysis file. The walk is
    // iterative, so deep nesting cannot exhaust the stack.
    void walk(int columns)
    {
        m_referencesToCheck = m_scan.hasCharacterReference;
        m_cells = m_root.child("grid").child("content").child("cells");
        m_cellCount = integerAttribute(m_cells, "cellcount").value_or(0);
        m_columns = columns;
        // A saved file fills its rows' cells, so the count names about as many rows as it
        // has entries per row; whatever it claims, no more than a row per 64 bytes of text
        // is reserved.
        m_slots.reserve(std::size_t(std::clamp<long long>(m_cellCount / std::max(columns, 1) + 1, 0,
                                                          static_cast<long long>(m_size / 64))));
        visitNode(m_root);
        walkBelow(m_root);
        if (m_numberedInDocumentOrder)
            placeNumbered();
    }

    // The nodes below top, in document order; the children of "cells" go to walkEntries.
    void walkBelow(pugi::xml_node top)
    {
        pugi::xml_node node = top.first_child();
        pugi::xml_node parent = top;
        while (present(node)) {
            pugi::xml_node child;
            if (same(node, m_cells)) {
                visitElement(node, node.name(), false);
                walkEntries();
            } else {
                visitNode(node);
                child = node.first_child();
            }
            if (present(child)) {
                parent = node;
                node = child;
                continue;
            }
            for (;;) {
                if (const pugi::xml_node next = node.next_sibling(); present(next)) {
                    node = next;
                    break;
                }
                if (same(parent, top))
                    return;
                node = parent;
                parent = node.parent();
            }
        }
    }

    // The children of "cells": nearly every node of an analysis file, so this loop asks the
    // library for as little as it can.
    void walkEntries()
    {
        for (pugi::xml_node node = m_cells.first_child(); present(node); node = node.next_sibling()) {
            const char *name = node.name();
            if (name[0] == '\0') {
                visitNode(node);
                continue;
            }
            visitElement(node, name, true);
            if (present(node.first_child()))
                walkBelow(node);
        }
    }

    // Inside the root an element always has a name, text and CDATA never have one.
    void visitNode(pugi::xml_node node)
    {
        const char *name = node.name();
        if (name[0] != '\0')
            visitElement(node, name, false);
        else if (m_referencesToCheck && node.type() == pugi::node_pcdata)
            checkReferences(node.value());
    }

    void visitElement(pugi::xml_node element, const char *elementName, bool inCells)
    {
        const std::optional<int> number = inCells ? entryNumber(elementName, m_cellCount) : std::nullopt;
        if (number) {
            if (const std::optional<Entry> entry = readPlainEntry(element)) {
                gather(*number, *entry, element);
                return;
            }
        }
        checkAttributes(element);
        if (number)
            gather(*number, readEntry(element), element);
    }

    // An entry whose attributes are each one of "column", "row" and "text", no name twice:
    // read in one pass that makes every check such an element needs. Nothing for any
    // other, which checkAttributes then goes through from its first attribute again, so
    // faults are still reported in the order of the document.
    std::optional<Entry> readPlainEntry(pugi::xml_node element)
    {
        Entry entry;
        unsigned seen = 0;
        for (pugi::xml_attribute a = element.first_attribute(); present(a); a = a.next_attribute()) {
            const EntryAttribute kind = entryAttributeOf(a.name());
            if (kind == OtherAttribute || (seen & kind))
                return std::nullopt;
            seen |= kind;
            const char *value = a.value();
            if (m_referencesToCheck)
                checkReferences(value);
            readEntryAttribute(entry, kind, value);
        }
        return entry;
    }

    void checkAttributes(pugi::xml_node element)
    {
        constexpr int FewAttributes = 16;
        std::array<const char *, FewAttributes> names;
        int count = 0;
        for (pugi::xml_attribute a = element.first_attribute(); present(a); a = a.next_attribute()) {
            const char *name = a.name();
            if (m_referencesToCheck)
                checkReferences(a.value());
            if (count < FewAttributes) {
                for (int i = 0; i < count; ++i)
                    if (names[std::size_t(i)][0] == name[0] && std::strcmp(names[std::size_t(i)], name) == 0)
                        failAt(offsetOf(name), "Duplicate attribute '" + std::string(name) + "'");
                names[std::size_t(count)] = name;
            }
            ++count;
        }
        if (count > FewAttributes)
            checkManyAttributes(element);
    }

    // Many attributes: the names are sorted once instead of comparing every pair; the
    // repeat that comes first in the document is reported.
    void checkManyAttributes(pugi::xml_node element)
    {
        std::vector<const char *> names;
        for (pugi::xml_attribute a = element.first_attribute(); present(a); a = a.next_attribute())
            names.push_back(a.name());
        std::sort(names.begin(), names.end(), [](const char *a, const char *b) {
            const int order = std::strcmp(a, b);
            return order != 0 ? order < 0 : a < b;
        });
        const char *firstRepeat = nullptr;
        for (std::size_t i = 1; i < names.size(); ++i)
            if (std::strcmp(names[i], names[i - 1]) == 0 && (!firstRepeat || names[i] < firstRepeat))
                firstRepeat = names[i];
        if (firstRepeat)
            failAt(offsetOf(firstRepeat), "Duplicate attribute '" + std::string(firstRepeat) + "'");
    }

    void checkReferences(const char *value) const
    {
        const std::string_view raw(value);
        for (std::size_t at = raw.find("&#"); at != NoOffset; at = raw.find("&#", at + 1)) {
            const auto reference = characterReference(raw, at);
            if (reference && !isCharacterCode(reference->code))
                failAt(offsetOf(value + at), "Invalid character reference");
        }
    }

    void readEntryAttribute(Entry &entry, EntryAttribute kind, const char *value)
    {
        switch (kind) {
        case TextAttribute: entry.text = std::uint32_t(offsetOf(value)); break;
        case ColumnAttribute: entry.column = indexValue(value); break;
        case RowAttribute: entry.row = indexValue(value); break;
        case OtherAttribute: break;
        }
    }

    // A column or row: the value's integer, -1 when it has none. Up to nine plain digits,
    // which every saved file holds, need no further checks.
    int indexValue(const char *raw)
    {
        int value = 0;
        const char *p = raw;
        for (unsigned digit; p < raw + 9 && (digit = unsigned(static_cast<unsigned char>(*p)) - '0') < 10; ++p)
            value = value * 10 + int(digit);
        if (*p == '\0' && p != raw)
            return value;
        return integerValue(raw, m_scratch).value_or(-1);
    }

    Entry readEntry(pugi::xml_node element)
    {
        Entry entry;
        for (pugi::xml_attribute a = element.first_attribute(); present(a); a = a.next_attribute())
            if (const EntryAttribute kind = entryAttributeOf(a.name()); kind != OtherAttribute)
                readEntryAttribute(entry, kind, a.value());
        return entry;
    }

    // Takes the entry cell<number>. Saved files number their entries in document order; then
    // each goes to its cell's slot at once, where the first (lowest-numbered) one stays.
    // Once a number does not ascend, every entry is kept with its number, to be placed in
    // the order of the numbers at the end of the walk.
    void gather(int number, const Entry &entry, pugi::xml_node element)
    {
        if (!m_numberedInDocumentOrder) {
            if (number > m_lastNumber) {
                m_lastNumber = number;
                place(entry);
                return;
            }
            m_numberedInDocumentOrder.emplace();
            m_slots.clear();
            m_lastRow = -1;
            m_rowBeyondLimit.reset();
            for (pugi::xml_node earlier = m_cells.first_child(); !same(earlier, element);
                 earlier = earlier.next_sibling()) {
                const char *name = earlier.name();
                if (const auto n = name[0] != '\0' ? entryNumber(name, m_cellCount) : std::nullopt)
                    m_numberedInDocumentOrder->emplace_back(*n, readEntry(earlier));
            }
        }
        m_numberedInDocumentOrder->emplace_back(number, entry);
    }

    // The entries cell1 to cellN in ascending number, each the first element of its name.
    void placeNumbered()
    {
        auto &numbered = *m_numberedInDocumentOrder;
        // Stable, so that of two elements of the same name the first stays first.
        std::stable_sort(numbered.begin(), numbered.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (std::size_t i = 0; i < numbered.size(); ++i)
            if (i == 0 || numbered[i].first != numbered[i - 1].first)
                place(numbered[i].second);
        m_numberedInDocumentOrder.reset();
    }

    // Puts an entry, in ascending order of numbers, into its cell's slot unless an earlier
    // one holds it. Entries without a cell of the table are passed over; a row at or beyond
    // MaxLoadedRowCount is noted, to refuse the file once it is known to be an analysis file.
    void place(const Entry &entry)
    {
        if (entry.column < 0 || entry.column >= m_columns || entry.row < 0)
            return;
        if (entry.row >= MaxLoadedRowCount) {
            if (!m_rowBeyondLimit)
                m_rowBeyondLimit = entry.row;
            return;
        }
        const auto row = std::size_t(entry.row);
        if (row >= m_slots.size())
            m_slots.resize(std::max(row + 1, std::min(m_slots.capacity(), std::size_t(MaxLoadedRowCount))));
        std::uint32_t &slot = m_slots[row][std::size_t(entry.column)];
        if (slot == NotNamed)
            slot = entry.text != NotNamed ? entry.text : NamedWithoutText;
        m_lastRow = std::max(m_lastRow, entry.row);
    }

    // The decoded value of an attribute, or nothing when the element has none of that name.
    std::optional<std::string_view> attributeValue(pugi::xml_node node, const char *name)
    {
        const pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute)
            return std::nullopt;
        return decodedValue(attribute.value(), m_scratch);
    }

    std::optional<int> integerAttribute(pugi::xml_node node, const char *name)
    {
        const auto value = attributeValue(node, name);
        return value ? readInteger(*value) : std::nullopt;
    }

    std::optional<bool> flagAttribute(pugi::xml_node node, const char *name)
    {
        const auto value = attributeValue(node, name);
        return value ? readFlag(*value) : std::nullopt;
    }

    // The text of a slot, decoded in place: each is read once, and decoding never lengthens.
    std::string_view slotText(std::uint32_t slot)
    {
        if (slot == NamedWithoutText)
            return {};
        char *raw = base() + slot;
        const char *stop = findEndOrAmpersand(raw);
        if (*stop == '\0')
            return std::string_view(raw, std::size_t(stop - raw));
        const std::string_view value(raw, std::size_t(stop - raw) + std::strlen(stop));
        return std::string_view(raw, decodeInto(value, raw));
    }

    void apply(FactorTable &table)
    {
        if (std::strcmp(m_root.name(), "CONFIG") != 0)
            throw Failure("EDOMHierarchyRequest in Document.InsertBefore");
        const pugi::xml_node grid = m_root.child("grid");
        if (integerAttribute(grid, "version").value_or(-1) == -1)
            throw Failure("Not a valid grid file");
        if (!flagAttribute(grid.child("saveoptions"), "content").value_or(false))
            return;
        if (m_rowBeyondLimit)
            throw Failure("A cell entry names row " + std::to_string(*m_rowBeyondLimit) + "; a table holds at most "
                          + std::to_string(MaxLoadedRowCount) + " rows");
        // The slots point into the text; the tree is done with, and is given back before
        // the table grows.
        m_document.reset();
        m_arena.reset();
        checkRowCapacity(table);

        FactorTable::UpdateBracket bracket(table);
        if (m_lastRow < 0)
            return;
        table.ensureRowCount(m_lastRow + 1);
        for (int r = 0; r <= m_lastRow; ++r) {
            const RowSlots &row = m_slots[std::size_t(r)];
            if ((row[0] | row[1] | row[2] | row[3]) == NotNamed)
                continue;
            std::array<std::optional<std::string_view>, FactorTable::ColCount> texts;
            for (std::size_t c = 0; c < row.size(); ++c)
                if (row[c] != NotNamed)
                    texts[c] = slotText(row[c]);
            table.setCells(r, texts);
        }
    }

    // The table keeps a row's four texts within 4 GiB. The loaded texts together are no
    // longer than the document, so a row can only exceed it when it already holds more
    // than 4 GiB less the document's size.
    void checkRowCapacity(const FactorTable &table) const
    {
        std::size_t longestRow = 0;
        for (int r = 0; r < table.rowCount(); ++r) {
            std::size_t bytes = 0;
            for (int c = 0; c < table.colCount(); ++c)
                bytes += table.cell(c, r).size();
            longestRow = std::max(longestRow, bytes);
        }
        if (m_size + longestRow > std::numeric_limits<std::uint32_t>::max())
            throw Failure("The file " + quotedPath(m_path) + " is too large to load");
    }

    DocumentBytes m_text;
    std::size_t m_begin = 0; // after a byte-order mark
    std::size_t m_size = 0;  // of the document, without the closing byte 0
    QString m_path;
    TextScan m_scan;
    std::optional<TreeArena> m_arena; // declared before the document, which must go first
    pugi::xml_document m_document;
    pugi::xml_node m_root;
    bool m_referencesToCheck = true;
    pugi::xml_node m_cells;
    int m_cellCount = 0;
    int m_columns = 0;
    int m_lastNumber = 0;
    std::vector<RowSlots> m_slots; // by row, up to the highest row named
    int m_lastRow = -1;
    std::optional<int> m_rowBeyondLimit;
    std::optional<std::vector<std::pair<int, Entry>>> m_numberedInDocumentOrder;
    std::string m_scratch;
};

} // namespace

void writeAnalysisBytes(const FactorTable &table, const std::function<void(std::string_view)> &sink)
{
    const int rows = table.rowCount();
    const int columns = table.colCount();
    long long count = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            count += !table.cell(c, r).empty();

    ChunkWriter out(sink);
    out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<CONFIG>\r\n"
            "  <grid version=\"3\">\r\n"
            "    <saveoptions create=\"False\" position=\"False\" content=\"True\"/>\r\n");
    if (count > 0) {
        out.put("    <content>\r\n"
                "      <cells cellcount=\"");
        out.done(copyNumber(out.room(20), count));
        out.put("\">\r\n");
        // Room for the head of an entry: indent, name and the two numbers, with what the
        // counters copy past their digits.
        constexpr std::size_t HeadRoom = 64 + 3 * DecimalCounter::CopyWidth;
        DecimalCounter number(1);
        for (int c = 0; c < columns; ++c) {
            const DecimalCounter column(c);
            DecimalCounter row(0);
            for (int r = 0; r < rows; ++r, row.increment()) {
                const std::string_view text = table.cell(c, r);
                if (text.empty())
                    continue;
                // Short texts are escaped straight into the buffer; a long one in pieces.
                const bool inOnePiece = text.size() <= (AnalysisChunkSize - HeadRoom) / 8;
                char *p = out.room(HeadRoom + (inOnePiece ? 6 * text.size() : 0));
                p = copyText(p, "        <cell");
                p = number.copyTo(p);
                p = copyText(p, " column=\"");
                p = column.copyTo(p);
                p = copyText(p, "\" row=\"");
                p = row.copyTo(p);
                p = copyText(p, "\" text=\"");
                if (inOnePiece) {
                    p = copyEscaped(p, text);
                } else {
                    out.done(p);
                    out.putEscaped(text);
                    p = out.room(8);
                }
                out.done(copyText(p, "\"/>\r\n"));
                number.increment();
            }
        }
        out.put("      </cells>\r\n"
                "    </content>\r\n");
    }
    out.put("  </grid>\r\n"
            "</CONFIG>\r\n");
    out.flush();
}

std::string analysisFileBytes(const FactorTable &table)
{
    std::string bytes;
    writeAnalysisBytes(table, [&bytes](std::string_view piece) { bytes += piece; });
    return bytes;
}

void SaveAnalysisFile(const FactorTable &table, const QString &path)
{
    const std::string createFailure = "Unable to create file " + quotedPath(path);
    // Only regular files are replaced: renaming over a device or a pipe would destroy it.
    const QFileInfo info(path);
    if (path.isEmpty() || (info.exists() && !info.isFile()))
        throw Failure(createFailure);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Failure(createFailure);
    const auto writeFailure = [&path](const QString &reason) {
        return Failure("Unable to write file " + quotedPath(path) + ": " + toUtf8(reason));
    };
    // A short write reports no error; the next write names the reason (disk full, file
    // size limit). The reason is taken at once: commit() would forget it.
    writeAnalysisBytes(table, [&](std::string_view piece) {
        for (std::size_t written = 0; written < piece.size();) {
            const qint64 n = file.write(piece.data() + written, qint64(piece.size() - written));
            if (n <= 0)
                throw writeFailure(file.errorString());
            written += std::size_t(n);
        }
    });
    if (!file.commit())
        throw writeFailure(file.errorString());
}

void LoadAnalysisFile(FactorTable &table, const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        throw Failure("Grid file doesn't exist");
    const std::string openFailure = "Unable to open file " + quotedPath(path);
    // Devices and pipes are not read: they may block or never end.
    if (!info.isFile())
        throw Failure(openFailure);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Failure(openFailure);

    DocumentBytes bytes(std::size_t(file.size()));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const qint64 n = file.read(bytes.data() + got, qint64(bytes.size() - got));
        if (n < 0)
            throw Failure(openFailure);
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    // A file that grew since its size was taken is read to its end.
    std::array<char, 65536> chunk;
    qint64 n;
    while ((n = file.read(chunk.data(), qint64(chunk.size()))) > 0)
        bytes.append(chunk.data(), std::size_t(n));
    if (n < 0)
        throw Failure(openFailure);
    file.close();

    AnalysisReader(std::move(bytes), path).load(table);
}

void loadAnalysisBytes(FactorTable &table, std::string_view bytes, const QString &path)
{
    DocumentBytes copy(bytes.size());
    if (!bytes.empty())
        std::memcpy(copy.data(), bytes.data(), bytes.size());
    AnalysisReader(std::move(copy), path).load(table);
}

} // namespace zw
