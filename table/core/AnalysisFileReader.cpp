#include "table/core/AnalysisFileReader.h"

#include "common/Failure.h"
#include "common/MessageText.h"
#include "common/Utf8.h"
#include "table/core/FactorTable.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zw {

namespace {

constexpr std::size_t NoOffset = std::string_view::npos;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return QByteArrayView(a).compare(QByteArrayView(b), Qt::CaseInsensitive) == 0;
}

std::string tooLarge(const QString &path)
{
    return "The file " + quotedPath(path) + " is too large to load";
}

// --- The file ----------------------------------------------------------------------------

// A file descriptor that is closed when it goes.
class FileHandle
{
public:
    // AT_FDCWD, which is negative, stands for the working folder and is never closed.
    explicit FileHandle(int fd = -1) : m_fd(fd) { }
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(FileHandle &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    FileHandle &operator=(FileHandle &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Opens path for reading one folder at a time, so a path longer than the system takes
// in one call (PATH_MAX) is opened like any other; error is errno of the step that failed.
// Never blocks on a pipe.
FileHandle openForReading(const QByteArray &path, int &error)
{
    const QList<QByteArray> parts = path.split('/');
    FileHandle folder(path.startsWith('/') ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                           : AT_FDCWD);
    for (qsizetype i = 0; i + 1 < parts.size() && folder.fd() != -1; ++i)
        if (!parts[i].isEmpty())
            folder = FileHandle(
                ::openat(folder.fd(), parts[i].constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd() == -1) {
        error = errno;
        return FileHandle();
    }
    const QByteArray name = parts.last().isEmpty() ? QByteArrayLiteral(".") : parts.last();
    FileHandle file(
        ::openat(folder.fd(), name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    error = errno;
    return file;
}

// --- The text ----------------------------------------------------------------------------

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
            return DeclaredEncoding {text.substr(valueStart, valueEnd - valueStart), valueStart};
        i = valueEnd + 1;
    }
}

bool isLatin1Name(std::string_view name)
{
    static constexpr std::array<std::string_view, 9> Names = {
        "ISO-8859-1", "ISO_8859-1", "ISO8859-1", "latin1",     "l1",
        "iso-ir-100", "IBM819",     "CP819",     "csISOLatin1"};
    return std::any_of(Names.begin(), Names.end(),
                       [name](std::string_view n) { return equalsIgnoringCase(n, name); });
}

// The bytes the parser takes into names: letters, digits, "_:-." and every byte from 0x80.
bool isNameByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
           (b >= '0' && b <= '9') || b == '_' || b == ':' || b == '-' || b == '.';
}

// "file://" and the absolute path, every byte of its UTF-8 form outside the letters,
// digits and !$&'()*+,-./:;=@_~ written as '%' and two hexadecimal digits.
std::string fileUrl(const QString &path)
{
    return "file://" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "!$&'()*+,/:;=@")
                           .toStdString();
}

// --- Values ------------------------------------------------------------------------------

struct CharacterReference
{
    char32_t code;      // above 0x10FFFF when the digits run beyond it
    std::size_t length; // from '&' to ';'
};

bool isCharacterCode(char32_t code)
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
    const char *const digits = text.data() + i;
    const char *const end = text.data() + text.size();
    std::uint32_t code = 0;
    const auto [stop, error] = std::from_chars(digits, end, code, hex ? 16 : 10);
    if (stop == digits || stop == end || *stop != ';')
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        code = 0x110000;
    return CharacterReference {std::min<char32_t>(code, 0x110000),
                               std::size_t(stop + 1 - text.data()) - at};
}

// The text a raw attribute value stands for: the five predefined entities and the
// character references replaced. Other entity references (nothing expands a document
// type's entities) and a lone '&' stay as they are; references were checked before.
std::string_view decodedValue(std::string_view raw, std::string &scratch)
{
    std::size_t amp = raw.find('&');
    if (amp == NoOffset)
        return raw;
    static constexpr std::array<std::pair<std::string_view, char>, 5> Entities = {
        {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    scratch.assign(raw.substr(0, amp));
    while (amp < raw.size()) {
        const std::string_view rest = raw.substr(amp);
        const auto entity = std::find_if(Entities.begin(), Entities.end(), [rest](const auto &e) {
            return rest.substr(0, e.first.size()) == e.first;
        });
        std::size_t length = 1;
        if (entity != Entities.end()) {
            scratch += entity->second;
            length = entity->first.size();
        } else if (const auto reference = characterReference(raw, amp);
                   reference && isCharacterCode(reference->code)) {
            utf8::append(scratch, reference->code);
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

// Decimal digits with an optional '-', at most ten of them, within the range of int.
std::optional<int> readInteger(std::string_view text)
{
    const std::size_t digits = text.size() - (text.starts_with('-') ? 1 : 0);
    const char *const end = text.data() + text.size();
    int value = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (digits == 0 || digits > 10 || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<bool> readFlag(std::string_view text)
{
    if (equalsIgnoringCase(text, "true"))
        return true;
    if (equalsIgnoringCase(text, "false"))
        return false;
    return std::nullopt;
}

// The entry number k of an element named "cell" + k (decimal, no sign, no leading zero),
// if it is one of 1 to count.
std::optional<int> entryNumber(std::string_view name, int count)
{
    if (name.substr(0, 4) != "cell" || name.size() == 4 || name[4] == '0' || name[4] == '-')
        return std::nullopt;
    const std::optional<int> number = readInteger(name.substr(4));
    if (!number || *number > count)
        return std::nullopt;
    return number;
}

// Whether the 0-terminated name is expected, compared where a call would cost more than
// the comparison.
bool isName(const char *name, std::string_view expected)
{
    for (const char c : expected)
        if (*name++ != c)
            return false;
    return *name == '\0';
}

// --- The reader --------------------------------------------------------------------------

class AnalysisFileReader
{
public:
    AnalysisFileReader(std::string bytes, const QString &path)
        : m_bytes(std::move(bytes)), m_path(path)
    { }

    // True when cells were laid over the table.
    bool read(FactorTable &table)
    {
        prepareText();
        checkCharacters();
        parse();
        checkDocumentLevel();
        walk(table.colCount());
        return apply(table);
    }

private:
    // A cell entry as read: the lowest number wins its cell.
    struct Entry
    {
        int number;
        int column = -1;
        int row = -1;
        std::uint32_t text = NoText; // offset of the raw "text" value
    };
    static constexpr std::uint32_t NoText = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::uint32_t NotNamed = NoText - 1;

    // A line break that the parser may overwrite with the 0 that ends the name before it.
    struct BreakAfterName
    {
        std::uint32_t offset;
        char byte;
    };

    std::string_view text() const { return std::string_view(m_bytes).substr(m_begin); }
    char *base() { return m_bytes.data() + m_begin; }
    std::size_t offsetOf(const char *p) const { return std::size_t(p - m_bytes.data()) - m_begin; }

    // Fails with the line and position of the byte at offset, both counted from 1; the
    // position counts characters, and an offset on the LF of a CR LF stands for the break.
    [[noreturn]] void failAt(std::size_t offset, std::string_view reason)
    {
        for (const BreakAfterName &b : m_breaksAfterNames)
            base()[b.offset] = b.byte;
        const std::string_view t = text();
        offset = std::min(offset, t.size());
        if (offset > 0 && offset < t.size() && t[offset] == '\n' && t[offset - 1] == '\r')
            --offset;
        long long line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < offset; ++i) {
            if (t[i] == '\n' || (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n'))) {
                ++line;
                lineStart = i + 1;
            }
        }
        const std::string_view rest = t.substr(lineStart, offset - lineStart);
        const auto position = 1 + std::count_if(rest.begin(), rest.end(),
                                                [](char c) { return !utf8::isContinuation(c); });
        throw Failure("In '" + messageExcerpt(fileUrl(m_path)) + "' (line " + std::to_string(line) +
                      " pos " + std::to_string(position) + "): " + std::string(reason));
    }

    // Leaves the text as UTF-8 from m_begin on: a byte-order mark skipped, a Latin-1
    // declaration converted, any other encoding but UTF-8 refused.
    void prepareText()
    {
        if (std::string_view(m_bytes).substr(0, 3) == "\xEF\xBB\xBF")
            m_begin = 3;
        if (const auto declared = declaredEncoding(text())) {
            if (isLatin1Name(declared->name)) {
                m_bytes = QString::fromLatin1(text()).toStdString();
                m_begin = 0;
            } else if (!equalsIgnoringCase(declared->name, "UTF-8")) {
                failAt(declared->offset,
                       "Encoding '" + messageExcerpt(declared->name) + "' is not supported");
            }
        }
        if (text().size() > MaxAnalysisFileSize)
            throw Failure(tooLarge(m_path));
    }

    // Every character valid UTF-8 and none of code 0. Notes the line breaks right after a
    // name character: only those can the parser overwrite, and a fault found after the
    // parse puts them back to count lines.
    void checkCharacters()
    {
        const std::string_view t = text();
        for (std::size_t i = 0; i < t.size();) {
            if (t.size() - i >= 8 && isPlainAscii(t.data() + i)) {
                i += 8;
                continue;
            }
            const auto byte = static_cast<unsigned char>(t[i]);
            if (byte >= 0x0E && byte < 0x80) {
                ++i;
                continue;
            }
            if (byte == 0)
                failAt(i, "Character of code 0 is not allowed");
            if ((byte == '\n' || byte == '\r') && i > 0 && isNameByte(t[i - 1]))
                m_breaksAfterNames.push_back({std::uint32_t(i), char(byte)});
            if (byte < 0x80) {
                ++i;
                continue;
            }
            const std::size_t length = utf8::sequenceLength(t.substr(i, 4));
            if (length == 0)
                failAt(i, "Invalid UTF-8 byte sequence");
            i += length;
        }
        m_referencesToCheck = t.find("&#") != NoOffset;
    }

    // Whether the eight bytes at p are all printable ASCII from 0x0E on, as nearly every
    // byte of a file is: one test of eight bytes in a word, from the top bits of the bytes
    // and of the bytes less 0x0E.
    static bool isPlainAscii(const char *p)
    {
        constexpr std::uint64_t Ones = 0x0101010101010101;
        constexpr std::uint64_t TopBits = 0x8080808080808080;
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return ((word | (word - 0x0E * Ones)) & TopBits) == 0;
    }

    void parse()
    {
        // In place, with no escapes (references are read below, where faults can be
        // placed) and no end-of-line or whitespace conversion, so attribute values keep
        // CR LF, tabs and control characters. Fragment mode keeps text outside the root,
        // so it can be refused. The string's closing 0 ends the text for the parser, which
        // otherwise would overwrite the last byte.
        constexpr unsigned Options = pugi::parse_minimal | pugi::parse_fragment |
                                     pugi::parse_declaration | pugi::parse_cdata;
        const pugi::xml_parse_result result =
            m_document.load_buffer_inplace(base(), text().size() + 1, Options, pugi::encoding_utf8);
        if (result.status == pugi::status_out_of_memory)
            throw std::bad_alloc();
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
                if (!first || offsetOf(node.name()) != 2)
                    failAt(offsetOf(node.name()) - 2,
                           "XML declaration allowed only at the start of the document");
                break;
            case pugi::node_pcdata: {
                const char *p = node.value();
                while (isXmlSpace(*p))
                    ++p;
                failAt(offsetOf(p), "Illegal at document level");
            }
            case pugi::node_cdata:
                failAt(offsetOf(node.value()) - std::strlen("<![CDATA["),
                       "Illegal at document level");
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
            failAt(text().size(), "Root element is missing");
    }

    // Every node from the root on, in document order and without recursion, so deep
    // nesting cannot exhaust the stack: no attribute may appear twice, and every
    // character reference in a value or a text must stand for a character (not code 0,
    // no surrogate, at most U+10FFFF). The cell entries are collected on the way.
    void walk(int columns)
    {
        m_columns = columns;
        m_cells = m_root.child("grid").child("content").child("cells");
        m_cellCount = integerAttribute(m_cells, "cellcount").value_or(0);
        // A saved file fills its rows' cells, so the count names about as many rows as it
        // has entries per row; whatever it claims, no more than a row per 64 bytes of text
        // is reserved.
        m_rows.reserve(
            std::size_t(std::clamp<long long>(m_cellCount / std::max(columns, 1) + 1, 0,
                                              static_cast<long long>(text().size() / 64))));
        visit(m_root);
        // pugixml walks the tree in a loop, not by recursion.
        struct Walker : pugi::xml_tree_walker
        {
            AnalysisFileReader &reader;
            explicit Walker(AnalysisFileReader &r) : reader(r) { }
            bool for_each(pugi::xml_node &node) override
            {
                reader.visit(node);
                return true;
            }
        } walker(*this);
        m_root.traverse(walker);
    }

    void visit(pugi::xml_node node)
    {
        switch (node.type()) {
        case pugi::node_pcdata:
            checkReferences(node.value());
            break;
        case pugi::node_element:
            visitElement(node, node.parent() == m_cells);
            break;
        default:
            break;
        }
    }

    // In the order of the attributes: the references in each value, and a name that
    // repeats an earlier one. An entry's cell is read on the way.
    void visitElement(pugi::xml_node element, bool inCells)
    {
        const std::optional<int> number =
            inCells ? entryNumber(element.name(), m_cellCount) : std::nullopt;
        Entry entry {number.value_or(0)};
        m_names.clear();
        if (!m_manyNames.empty())
            m_manyNames.clear();
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            const char *name = a.name();
            const char *value = a.value();
            checkReferences(value);
            if (isRepeated(name))
                failAt(offsetOf(name), "Duplicate attribute '" + messageExcerpt(name) + "'");
            if (number)
                readEntryAttribute(entry, name, value);
        }
        if (number)
            collect(entry);
    }

    // Whether an earlier attribute of the element has this name; notes it for the next.
    // The first few names are compared one by one, the rest looked up in a set, so an
    // element of very many attributes costs no more than one of a few.
    bool isRepeated(const char *name)
    {
        constexpr std::size_t FewNames = 16;
        if (m_names.size() < FewNames) {
            for (const char *earlier : m_names)
                if (earlier[0] == name[0] && std::strcmp(earlier, name) == 0)
                    return true;
            m_names.push_back(name);
            if (m_names.size() == FewNames)
                m_manyNames.insert(m_names.begin(), m_names.end());
            return false;
        }
        return !m_manyNames.insert(name).second;
    }

    void checkReferences(const char *value)
    {
        if (!m_referencesToCheck)
            return;
        const std::string_view raw(value);
        for (std::size_t at = raw.find("&#"); at != NoOffset; at = raw.find("&#", at + 1)) {
            const auto reference = characterReference(raw, at);
            if (reference && !isCharacterCode(reference->code))
                failAt(offsetOf(value + at), "Invalid character reference");
        }
    }

    void readEntryAttribute(Entry &entry, const char *name, const char *value)
    {
        if (isName(name, "column"))
            entry.column = integerValue(value).value_or(-1);
        else if (isName(name, "row"))
            entry.row = integerValue(value).value_or(-1);
        else if (isName(name, "text"))
            entry.text = std::uint32_t(offsetOf(value));
    }

    std::optional<int> integerAttribute(pugi::xml_node node, const char *name)
    {
        const pugi::xml_attribute attribute = node.attribute(name);
        return attribute ? integerValue(attribute.value()) : std::nullopt;
    }

    // The integer a raw attribute value stands for; one without references, as saved
    // files hold them, is read where it is.
    std::optional<int> integerValue(const char *raw)
    {
        const char *end = raw;
        while (*end != '\0' && *end != '&')
            ++end;
        if (*end == '&')
            return readInteger(decodedValue(raw, m_scratch));
        return readInteger(std::string_view(raw, std::size_t(end - raw)));
    }

    std::optional<bool> flagAttribute(pugi::xml_node node, const char *name)
    {
        const pugi::xml_attribute attribute = node.attribute(name);
        return attribute ? readFlag(decodedValue(attribute.value(), m_scratch)) : std::nullopt;
    }

    bool apply(FactorTable &table)
    {
        if (std::strcmp(m_root.name(), "CONFIG") != 0)
            throw Failure("EDOMHierarchyRequest in Document.InsertBefore");
        const pugi::xml_node grid = m_root.child("grid");
        if (integerAttribute(grid, "version").value_or(-1) == -1)
            throw Failure("Not a valid grid file");
        if (!flagAttribute(grid.child("saveoptions"), "content").value_or(false))
            return false;
        if (m_entriesUnordered)
            placeInOrderOfNumbers();
        if (m_rowBeyondLimit)
            throw Failure("A cell entry names row " + std::to_string(*m_rowBeyondLimit) +
                          "; a table holds at most " + std::to_string(MaxLoadedRowCount) + " rows");
        // The cells point into the text; the tree is done with and goes before the table
        // grows.
        m_document.reset();
        if (m_lastRow < 0)
            return false;
        checkRowCapacity(table);

        table.overlayRows(m_lastRow + 1, [this](int row) {
            FactorTable::RowTexts texts;
            for (std::size_t c = 0; c < texts.size(); ++c)
                if (const std::uint32_t cell = m_rows[std::size_t(row)][c]; cell != NotNamed)
                    texts[c] = cell == NoText ? std::string_view()
                                              : decodedValue(base() + cell, m_texts[c]);
            return texts;
        });
        return true;
    }

    // Takes the entry cell<number>. Saved files number their entries in document order;
    // then each goes to its cell at once. Once a number does not ascend, the entries are
    // placed at the end, in the order of their numbers.
    void collect(const Entry &entry)
    {
        if (m_entriesUnordered)
            return;
        if (entry.number <= m_lastNumber) {
            m_entriesUnordered = true;
            return;
        }
        m_lastNumber = entry.number;
        place(entry);
    }

    // Reads every entry again, in ascending number and of one number the first in the
    // document, and places them anew.
    void placeInOrderOfNumbers()
    {
        std::vector<Entry> entries;
        for (const pugi::xml_node element : m_cells.children()) {
            if (element.type() != pugi::node_element)
                continue;
            if (const auto number = entryNumber(element.name(), m_cellCount)) {
                Entry entry {*number};
                for (const pugi::xml_attribute a : element.attributes())
                    readEntryAttribute(entry, a.name(), a.value());
                entries.push_back(entry);
            }
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &a, const Entry &b) { return a.number < b.number; });
        m_rows.clear();
        m_lastRow = -1;
        m_rowBeyondLimit.reset();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (i == 0 || entries[i].number != entries[i - 1].number)
                place(entries[i]);
    }

    // Puts an entry, in ascending order of numbers, into its cell unless an earlier one
    // holds it. Entries without a cell of the table are passed over; the first row at or
    // beyond MaxLoadedRowCount is noted, to refuse the file once it is known to be an
    // analysis file.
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
        if (row >= m_rows.size())
            m_rows.resize(row + 1, {NotNamed, NotNamed, NotNamed, NotNamed});
        std::uint32_t &cell = m_rows[row][std::size_t(entry.column)];
        if (cell == NotNamed)
            cell = entry.text;
        m_lastRow = std::max(m_lastRow, entry.row);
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
        if (text().size() + longestRow > std::numeric_limits<std::uint32_t>::max())
            throw Failure(tooLarge(m_path));
    }

    std::string m_bytes;
    std::size_t m_begin = 0; // after a byte-order mark
    QString m_path;
    std::vector<BreakAfterName> m_breaksAfterNames;
    pugi::xml_document m_document;
    pugi::xml_node m_root;
    pugi::xml_node m_cells;
    int m_cellCount = 0;
    int m_columns = 0;
    int m_lastNumber = 0;
    bool m_entriesUnordered = false;
    // By row, up to the last row named: the offset of the "text" value each cell
    // takes, NoText for an entry without "text", NotNamed when no entry names the cell.
    std::vector<std::array<std::uint32_t, FactorTable::ColCount>> m_rows;
    int m_lastRow = -1;
    std::optional<int> m_rowBeyondLimit;
    bool m_referencesToCheck = true; // whether "&#" occurs anywhere
    std::vector<const char *> m_names;
    std::unordered_set<std::string_view> m_manyNames;
    std::string m_scratch;
    std::array<std::string, FactorTable::ColCount> m_texts;
};

} // namespace

std::string readAnalysisFileBytes(const QString &path, std::size_t limit)
{
    const std::string openFailure = "Unable to open file " + quotedPath(path);
    if (path.isEmpty())
        throw Failure("Grid file doesn't exist");
    int error = 0;
    const FileHandle file = openForReading(QFile::encodeName(path), error);
    if (file.fd() < 0)
        throw Failure(error == ENOENT || error == ENOTDIR ? "Grid file doesn't exist"
                                                          : openFailure);
    struct stat info
    { };
    if (fstat(file.fd(), &info) != 0)
        throw Failure(openFailure);
    if (S_ISDIR(info.st_mode))
        throw Failure("Grid file doesn't exist");
    // Pipes and devices are not read: they may block or never end.
    if (!S_ISREG(info.st_mode))
        throw Failure(openFailure);
    if (std::uint64_t(info.st_size) > limit)
        throw Failure(tooLarge(path));

    // A file is read no further than one byte past the size it claims, so one that grows
    // while it is read is refused at once. Only a file that claims no size at all (the
    // kernel's files under /proc) is read on, up to one byte over the limit.
    const auto claimed = std::size_t(info.st_size);
    const std::size_t readable = claimed > 0 ? claimed : limit;
    std::string bytes(claimed + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > readable)
                throw Failure(tooLarge(path));
            bytes.resize(std::min(std::max(2 * bytes.size(), std::size_t(65536)), limit + 1));
        }
        const ssize_t n = ::read(file.fd(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Failure(openFailure);
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

bool LoadAnalysisFile(FactorTable &table, const QString &path)
{
    try {
        return AnalysisFileReader(readAnalysisFileBytes(path), path).read(table);
    } catch (const std::bad_alloc &) {
        throw Failure("Not enough memory to read " + quotedPath(path));
    }
}

bool loadAnalysisBytes(FactorTable &table, std::string_view bytes, const QString &path)
{
    try {
        return AnalysisFileReader(std::string(bytes), path).read(table);
    } catch (const std::bad_alloc &) {
        throw Failure("Not enough memory to read " + quotedPath(path));
    }
}

} // namespace zw
