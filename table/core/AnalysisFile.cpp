#include "AnalysisFile.h"

#include "FactorTable.h"
#include "Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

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

void appendNumber(std::string &out, long long number)
{
    std::array<char, 24> digits;
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    out.append(digits.data(), result.ptr);
}

void appendEscaped(std::string &out, std::string_view text)
{
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view replacement;
        switch (text[i]) {
        case '"': replacement = "&quot;"; break;
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '\0': break; // no XML document can carry it
        default: continue;
        }
        out.append(text.data() + run, i - run);
        out.append(replacement);
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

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

std::string latin1ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + std::size_t(std::count_if(text.begin(), text.end(), [](char c) {
                                  return static_cast<unsigned char>(c) >= 0x80;
                              })));
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += char(0xC0 | (byte >> 6));
            out += char(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

struct TextFault
{
    std::size_t offset = NoOffset;
    const char *reason = nullptr;
};

// Line starts are kept as 32-bit offsets (documents of 2 GiB and more are refused); the
// top bit marks a start after CR LF.
constexpr std::uint32_t AfterCrLf = 0x80000000U;

// One pass over the document: the first byte that does not start a valid UTF-8 character
// or is 0, and where every line after the first begins (after LF, CR LF or a lone CR).
TextFault scanText(std::string_view text, std::vector<std::uint32_t> &lineStarts)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(text.data());
    const auto *const end = begin + text.size();
    const auto *p = begin;
    while (p < end) {
        // Eight plain printable ASCII bytes at a time.
        if (end - p >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, p, 8);
            constexpr std::uint64_t Highs = 0x8080808080808080ULL;
            const bool hasControl = ((eight - 0x2020202020202020ULL) & ~eight & Highs) != 0;
            if ((eight & Highs) == 0 && !hasControl) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c == 0)
                return {std::size_t(p - begin), "Character of code 0 is not allowed"};
            if (c == '\n' || c == '\r') {
                std::uint32_t crLf = 0;
                if (c == '\r' && p + 1 < end && p[1] == '\n') {
                    ++p;
                    crLf = AfterCrLf;
                }
                lineStarts.push_back(std::uint32_t(p + 1 - begin) | crLf);
            }
            ++p;
            continue;
        }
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
        bool valid = continuation > 0 && end - p > continuation && p[1] >= low && p[1] <= high;
        for (int i = 2; valid && i <= continuation; ++i)
            valid = (p[i] & 0xC0) == 0x80;
        if (!valid)
            return {std::size_t(p - begin), "Invalid UTF-8 byte sequence"};
        p += continuation + 1;
    }
    return {};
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

void appendUtf8(std::string &out, std::uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The text a raw attribute value stands for: the five predefined entities and the
// character references replaced. Other entity references (nothing expands a document
// type's entities) and a lone '&' stay as they are. scratch holds the result when one
// is needed; references were checked before.
std::string_view decodedValue(std::string_view raw, std::string &scratch)
{
    std::size_t amp = raw.find('&');
    if (amp == NoOffset)
        return raw;
    static constexpr std::array<std::pair<std::string_view, char>, 5> Entities = {{
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    scratch.assign(raw.substr(0, amp));
    while (amp < raw.size()) {
        const std::string_view rest = raw.substr(amp);
        const auto entity = std::find_if(Entities.begin(), Entities.end(),
                                         [rest](const auto &e) { return rest.substr(0, e.first.size()) == e.first; });
        std::size_t length = 1;
        if (entity != Entities.end()) {
            scratch += entity->second;
            length = entity->first.size();
        } else if (const auto reference = characterReference(raw, amp); reference && isCharacterCode(reference->code)) {
            appendUtf8(scratch, reference->code);
            length = reference->length;
        } else {
            scratch += '&';
        }
        const std::size_t next = std::min(raw.find('&', amp + length), raw.size());
        scratch.append(raw.substr(amp + length, next - amp - length));
        amp = next;
    }
    return scratch;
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

// Whether a name (0-terminated) is exactly the given one; short and inlined, as it runs
// for every attribute of every entry.
template<std::size_t N>
bool isName(const char *name, const char (&expected)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (name[i] != expected[i])
            return false;
    return true;
}

// The entry number k of an element named "cell" + k (decimal, no leading zero), if it
// is one of 1 to count.
std::optional<int> entryNumber(const char *name, int count)
{
    if (name[0] != 'c' || name[1] != 'e' || name[2] != 'l' || name[3] != 'l' || name[4] < '1' || name[4] > '9')
        return std::nullopt;
    long long number = 0;
    for (const char *p = name + 4; *p; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        number = number * 10 + (*p - '0');
        if (number > count)
            return std::nullopt;
    }
    return int(number);
}

// --- Reading: the document ---------------------------------------------------------------

class AnalysisReader
{
public:
    AnalysisReader(std::string bytes, const QString &path) : m_text(std::move(bytes)), m_path(path) { }

    void load(FactorTable &table)
    {
        prepareText();
        parse();
        checkDocumentLevel();
        walkElements(table.colCount());
        apply(table);
    }

private:
    // A cell entry as read: its cell and the raw value of its "text" (null when it has none).
    struct Entry
    {
        const char *text = nullptr;
        int column = -1;
        int row = -1;
    };

    std::string_view text() const { return std::string_view(m_text).substr(m_begin, m_size); }
    const char *base() const { return m_text.data() + m_begin; }
    std::size_t offsetOf(const char *p) const { return std::size_t(p - base()); }

    // Line and position of an offset in the document, both counted from 1; the position
    // counts characters, and an offset inside a line break stands for the break's start.
    std::pair<long long, long long> lineAndPositionOf(std::size_t offset)
    {
        offset = std::min(offset, m_size);
        if (!m_scanned) {
            // A fault found before the scan (the declared encoding): scan what precedes it.
            m_lineStarts.clear();
            scanText(text().substr(0, offset), m_lineStarts);
        }
        const auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset,
                                           [](std::size_t o, std::uint32_t start) { return o < (start & ~AfterCrLf); });
        const std::size_t lineStart = next == m_lineStarts.begin() ? 0 : (*(next - 1) & ~AfterCrLf);
        if (next != m_lineStarts.end()) {
            const std::size_t breakStart = (*next & ~AfterCrLf) - ((*next & AfterCrLf) ? 2 : 1);
            offset = std::min(offset, breakStart);
        }
        // The parser's terminators replace single ASCII characters, so counting the bytes
        // that begin a character stays right.
        const std::string_view line = text().substr(lineStart, offset - lineStart);
        const auto continuation = std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        });
        return {1 + (next - m_lineStarts.begin()), 1 + static_cast<long long>(line.size()) - continuation};
    }

    [[noreturn]] void failAt(std::size_t offset, std::string_view reason)
    {
        const auto [line, position] = lineAndPositionOf(offset);
        std::string message = "In '" + fileUrl(m_path) + "' (line " + std::to_string(line) + " pos "
                              + std::to_string(position) + "): ";
        message += reason;
        throw Failure(std::move(message));
    }

    void checkSize() const
    {
        if (m_size >= AfterCrLf)
            throw Failure("The file " + quotedPath(m_path) + " is too large to load");
    }

    // Leaves m_text as UTF-8 from m_begin on, followed by a byte 0 for the parser, and
    // takes the line starts: the parser writes its terminators over delimiters, line
    // breaks among them, so lines can no longer be counted afterwards.
    void prepareText()
    {
        if (std::string_view(m_text).substr(0, 3) == "\xEF\xBB\xBF")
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
        const TextFault fault = scanText(text(), m_lineStarts);
        m_scanned = true;
        if (fault.reason)
            failAt(fault.offset, fault.reason);
        m_text.push_back('\0');
    }

    void parse()
    {
        // No escapes (references are read below, where faults can be placed), no end-of-line
        // or whitespace conversion, so attribute values keep CR LF, tabs and control
        // characters. Fragment mode keeps text outside the root, so it can be refused.
        constexpr unsigned Options =
            pugi::parse_minimal | pugi::parse_fragment | pugi::parse_declaration | pugi::parse_cdata;
        const pugi::xml_parse_result result =
            m_document.load_buffer_inplace(m_text.data() + m_begin, m_size + 1, Options, pugi::encoding_utf8);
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

    // One walk over every element: no attribute may appear twice, and every character
    // reference in a value or a text must stand for a character (not code 0, no surrogate,
    // at most U+10FFFF). On the way the cell entries are gathered, should the document
    // turn out to be an analysis file. The walk is iterative, so deep nesting cannot
    // exhaust the stack.
    void walkElements(int columns)
    {
        // Most documents hold no character reference at all; then no value needs a look.
        m_referencesToCheck = text().find("&#") != NoOffset;
        m_cells = m_root.child("grid").child("content").child("cells");
        m_cellCount = integerAttribute(m_cells, "cellcount").value_or(0);
        m_columns = columns;
        // Every entry takes more than 8 bytes of text, whatever count the file claims.
        m_entries.reserve(std::size_t(std::clamp<long long>(m_cellCount, 0, static_cast<long long>(m_size / 8))));

        pugi::xml_node node = m_root;
        pugi::xml_node parent = m_root.parent();
        for (;;) {
            const pugi::xml_node_type type = node.type();
            if (type == pugi::node_element)
                visitElement(node, parent == m_cells);
            else if (type == pugi::node_pcdata && m_referencesToCheck)
                checkReferences(node.value());
            if (const pugi::xml_node child = node.first_child()) {
                parent = node;
                node = child;
                continue;
            }
            for (;;) {
                if (node == m_root)
                    return;
                if (const pugi::xml_node next = node.next_sibling()) {
                    node = next;
                    break;
                }
                node = parent;
                parent = node.parent();
            }
        }
    }

    void visitElement(pugi::xml_node element, bool inCells)
    {
        constexpr int FewAttributes = 16;
        std::array<const char *, FewAttributes> names;
        int count = 0;
        const std::optional<int> number = inCells ? entryNumber(element.name(), m_cellCount) : std::nullopt;
        Entry entry;
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            const char *name = a.name();
            const char *value = a.value();
            if (m_referencesToCheck)
                checkReferences(value);
            if (count < FewAttributes) {
                for (int i = 0; i < count; ++i)
                    if (names[i][0] == name[0] && std::strcmp(names[i], name) == 0)
                        failAt(offsetOf(name), "Duplicate attribute '" + std::string(name) + "'");
                names[count] = name;
            }
            ++count;
            if (number)
                readEntryAttribute(entry, name, value);
        }
        if (count > FewAttributes)
            checkManyAttributes(element);
        if (number)
            gather(*number, entry, element);
    }

    // Many attributes: the names are sorted once instead of comparing every pair; the
    // repeat that comes first in the document is reported.
    void checkManyAttributes(pugi::xml_node element)
    {
        std::vector<const char *> names;
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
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

    void checkReferences(const char *value)
    {
        const std::string_view raw(value);
        for (std::size_t at = raw.find("&#"); at != NoOffset; at = raw.find("&#", at + 1)) {
            const auto reference = characterReference(raw, at);
            if (reference && !isCharacterCode(reference->code))
                failAt(offsetOf(value + at), "Invalid character reference");
        }
    }

    void readEntryAttribute(Entry &entry, const char *name, const char *value)
    {
        if (isName(name, "text"))
            entry.text = value;
        else if (isName(name, "column"))
            entry.column = integerValue(value).value_or(-1);
        else if (isName(name, "row"))
            entry.row = integerValue(value).value_or(-1);
    }

    // The integer a raw attribute value stands for; plain digits are read in place.
    std::optional<int> integerValue(const char *raw)
    {
        std::size_t length = 0;
        while (raw[length] != '\0' && raw[length] != '&')
            ++length;
        if (raw[length] == '&')
            return readInteger(decodedValue(raw, m_scratch));
        return readInteger(std::string_view(raw, length));
    }

    Entry readEntry(pugi::xml_node element)
    {
        Entry entry;
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
            readEntryAttribute(entry, a.name(), a.value());
        return entry;
    }

    bool inTable(const Entry &entry) const
    {
        return entry.column >= 0 && entry.column < m_columns && entry.row >= 0;
    }

    // Keeps the entry cell<number>. Saved files number their entries in document order;
    // then each is kept at once, and those without a cell of the table are dropped. Once a
    // number does not ascend, every entry is kept with its number, to be sorted at the end.
    void gather(int number, const Entry &entry, pugi::xml_node element)
    {
        if (number <= m_lastNumber && m_numbered.empty()) {
            for (pugi::xml_node earlier = m_cells.first_child(); earlier != element; earlier = earlier.next_sibling()) {
                const auto n = earlier.type() == pugi::node_element ? entryNumber(earlier.name(), m_cellCount)
                                                                     : std::nullopt;
                if (n)
                    m_numbered.emplace_back(*n, readEntry(earlier));
            }
        }
        m_lastNumber = number;
        if (!m_numbered.empty())
            m_numbered.emplace_back(number, entry);
        else if (inTable(entry))
            m_entries.push_back(entry);
    }

    // The entries cell1 to cellN in ascending number, each the first element of its name,
    // those without a cell of the table left out.
    std::vector<Entry> takeEntries()
    {
        if (!m_numbered.empty()) {
            // Stable, so that of two elements of the same name the first stays first.
            std::stable_sort(m_numbered.begin(), m_numbered.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            m_entries.clear();
            for (std::size_t i = 0; i < m_numbered.size(); ++i)
                if ((i == 0 || m_numbered[i].first != m_numbered[i - 1].first) && inTable(m_numbered[i].second))
                    m_entries.push_back(m_numbered[i].second);
            m_numbered.clear();
        }
        return std::move(m_entries);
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

    void apply(FactorTable &table)
    {
        if (std::strcmp(m_root.name(), "CONFIG") != 0)
            throw Failure("EDOMHierarchyRequest in Document.InsertBefore");
        const pugi::xml_node grid = m_root.child("grid");
        if (integerAttribute(grid, "version").value_or(-1) == -1)
            throw Failure("Not a valid grid file");
        if (!flagAttribute(grid.child("saveoptions"), "content").value_or(false))
            return;

        const std::vector<Entry> entries = takeEntries();
        // The entries point into the text; the tree and the line starts are done with, and
        // are given back before the table grows.
        m_document.reset();
        std::vector<std::uint32_t>().swap(m_lineStarts);
        int lastRow = -1;
        for (const Entry &entry : entries) {
            if (entry.row >= MaxLoadedRowCount)
                throw Failure("A cell entry names row " + std::to_string(entry.row) + "; a table holds at most "
                              + std::to_string(MaxLoadedRowCount) + " rows");
            lastRow = std::max(lastRow, entry.row);
        }
        checkRowCapacity(table);

        FactorTable::UpdateBracket bracket(table);
        if (lastRow < 0)
            return;
        table.ensureRowCount(lastRow + 1);
        // From the highest number down, so the lowest-numbered entry of a cell wins.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            table.setCell(entry->column, entry->row,
                          entry->text ? decodedValue(entry->text, m_scratch) : std::string_view());
        // A pending appended row now holds loaded texts or is no longer the last row:
        // it stays, as after typing into it.
        table.setAppendedRowPending(false);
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

    std::string m_text;
    std::size_t m_begin = 0; // after a byte-order mark
    std::size_t m_size = 0;  // of the document, without the closing byte 0
    QString m_path;
    std::vector<std::uint32_t> m_lineStarts;
    bool m_scanned = false;
    pugi::xml_document m_document;
    pugi::xml_node m_root;
    bool m_referencesToCheck = true;
    pugi::xml_node m_cells;
    int m_cellCount = 0;
    int m_columns = 0;
    std::vector<Entry> m_entries;
    std::vector<std::pair<int, Entry>> m_numbered;
    int m_lastNumber = 0;
    std::string m_scratch;
};

} // namespace

std::string analysisFileBytes(const FactorTable &table)
{
    const int rows = table.rowCount();
    const int columns = table.colCount();
    long long count = 0;
    std::size_t textBytes = 0;
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const std::size_t size = table.cell(c, r).size();
            count += size > 0;
            textBytes += size;
        }
    }

    std::string out;
    out.reserve(256 + textBytes + std::size_t(count) * 64);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<CONFIG>\r\n"
           "  <grid version=\"3\">\r\n"
           "    <saveoptions create=\"False\" position=\"False\" content=\"True\"/>\r\n";
    if (count > 0) {
        out += "    <content>\r\n"
               "      <cells cellcount=\"";
        appendNumber(out, count);
        out += "\">\r\n";
        long long k = 0;
        for (int c = 0; c < columns; ++c) {
            for (int r = 0; r < rows; ++r) {
                const std::string_view text = table.cell(c, r);
                if (text.empty())
                    continue;
                out += "        <cell";
                appendNumber(out, ++k);
                out += " column=\"";
                appendNumber(out, c);
                out += "\" row=\"";
                appendNumber(out, r);
                out += "\" text=\"";
                appendEscaped(out, text);
                out += "\"/>\r\n";
            }
        }
        out += "      </cells>\r\n"
               "    </content>\r\n";
    }
    out += "  </grid>\r\n"
           "</CONFIG>\r\n";
    return out;
}

void SaveAnalysisFile(const FactorTable &table, const QString &path)
{
    const std::string bytes = analysisFileBytes(table);
    const std::string createFailure = "Unable to create file " + quotedPath(path);
    // Only regular files are replaced: renaming over a device or a pipe would destroy it.
    const QFileInfo info(path);
    if (path.isEmpty() || (info.exists() && !info.isFile()))
        throw Failure(createFailure);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(createFailure);
    const auto writeFailure = [&path](const QString &reason) {
        return Failure("Unable to write file " + quotedPath(path) + ": " + toUtf8(reason));
    };
    // A short write reports no error; the next write names the reason (disk full, file
    // size limit). The reason is taken at once: commit() would forget it.
    for (std::size_t written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.data() + written, qint64(bytes.size() - written));
        if (n <= 0)
            throw writeFailure(file.errorString());
        written += std::size_t(n);
    }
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
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(openFailure);

    std::string bytes;
    bytes.reserve(std::size_t(file.size()) + 1); // room for the parser's closing byte 0
    bytes.resize(std::size_t(file.size()));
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

    loadAnalysisBytes(table, std::move(bytes), path);
}

void loadAnalysisBytes(FactorTable &table, std::string bytes, const QString &path)
{
    AnalysisReader(std::move(bytes), path).load(table);
}

} // namespace zw
