#include "table/core/CheckedXmlDocument.h"

#include "common/Failure.h"
#include "common/MessageText.h"
#include "common/Utf8.h"

#include <QByteArrayView>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

namespace zw {

namespace {

constexpr std::size_t NoOffset = std::string_view::npos;

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return QByteArrayView(a).compare(QByteArrayView(b), Qt::CaseInsensitive) == 0;
}

// --- The encoding ------------------------------------------------------------------------

struct DeclaredEncoding
{
    std::string_view name;
    std::size_t offset; // of the name's first character
};

// The encoding named in an XML declaration at the very start of text, if one is there
// and its pseudo-attributes can be read; a malformed declaration is left to the parser.
std::optional<DeclaredEncoding> declaredEncoding(std::string_view text)
{
    if (text.size() < 6 || text.substr(0, 5) != "<?xml" || !CheckedXmlDocument::isXmlSpace(text[5]))
        return std::nullopt;
    const std::size_t end = text.find("?>", 5);
    if (end == NoOffset)
        return std::nullopt;
    std::size_t i = 5;
    for (;;) {
        while (i < end && CheckedXmlDocument::isXmlSpace(text[i]))
            ++i;
        const std::size_t nameStart = i;
        while (i < end && !CheckedXmlDocument::isXmlSpace(text[i]) && text[i] != '=')
            ++i;
        const std::string_view name = text.substr(nameStart, i - nameStart);
        while (i < end && CheckedXmlDocument::isXmlSpace(text[i]))
            ++i;
        if (name.empty() || i >= end || text[i] != '=')
            return std::nullopt;
        ++i;
        while (i < end && CheckedXmlDocument::isXmlSpace(text[i]))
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

// --- The characters ----------------------------------------------------------------------

// The bytes the parser takes into names: letters, digits, "_:-." and every byte from 0x80.
bool isNameByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
           (b >= '0' && b <= '9') || b == '_' || b == ':' || b == '-' || b == '.';
}

// --- References --------------------------------------------------------------------------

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

// "file://" and the absolute path, every byte of its UTF-8 form outside the letters,
// digits and !$&'()*+,-./:;=@_~ written as '%' and two hexadecimal digits.
std::string fileUrl(const QString &path)
{
    return "file://" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "!$&'()*+,/:;=@")
                           .toStdString();
}

} // namespace

CheckedXmlDocument::CheckedXmlDocument(std::string bytes, const QString &path)
    : m_bytes(std::move(bytes)), m_path(path)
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
}

void CheckedXmlDocument::parse()
{
    checkCharacters();
    constexpr unsigned Options =
        pugi::parse_minimal | pugi::parse_fragment | pugi::parse_declaration | pugi::parse_cdata;
    // The string's closing 0 is the buffer's last byte.
    const pugi::xml_parse_result result = m_document.load_buffer_inplace(
        m_bytes.data() + m_begin, text().size() + 1, Options, pugi::encoding_utf8);
    if (result.status == pugi::status_out_of_memory)
        throw std::bad_alloc();
    if (!result)
        failAt(std::size_t(result.offset), result.description());
    checkDocumentLevel();
    checkTree();
}

std::string CheckedXmlDocument::takeBytes()
{
    m_document.reset();
    m_root = pugi::xml_node();
    return std::move(m_bytes);
}

std::string_view CheckedXmlDocument::decodedValue(std::string_view value, std::string &scratch)
{
    std::size_t amp = value.find('&');
    if (amp == NoOffset)
        return value;
    static constexpr std::array<std::pair<std::string_view, char>, 5> Entities = {
        {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    scratch.assign(value.substr(0, amp));
    while (amp < value.size()) {
        const std::string_view rest = value.substr(amp);
        const auto entity = std::find_if(Entities.begin(), Entities.end(), [rest](const auto &e) {
            return rest.substr(0, e.first.size()) == e.first;
        });
        std::size_t length = 1;
        if (entity != Entities.end()) {
            scratch += entity->second;
            length = entity->first.size();
        } else if (const auto reference = characterReference(value, amp);
                   reference && isCharacterCode(reference->code)) {
            utf8::append(scratch, reference->code);
            length = reference->length;
        } else {
            scratch += '&';
        }
        const std::size_t next = std::min(value.find('&', amp + length), value.size());
        scratch.append(value.substr(amp + length, next - amp - length));
        amp = next;
    }
    return scratch;
}

// An offset on the LF of a CR LF stands for the break.
void CheckedXmlDocument::failAt(std::size_t offset, std::string_view reason)
{
    for (const BreakAfterName &b : m_breaksAfterNames)
        m_bytes[m_begin + b.offset] = b.byte;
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
    throw Failure("In '" + messagePath(fileUrl(m_path)) + "' (line " + std::to_string(line) +
                  " pos " + std::to_string(position) + "): " + std::string(reason));
}

// Every character valid UTF-8 and none of code 0. Notes the line breaks right after a
// name character: only those can the parser overwrite.
void CheckedXmlDocument::checkCharacters()
{
    const std::string_view t = text();
    for (std::size_t i = 0; i < t.size();) {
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

// The XML syntax places the "<?" of a declaration, the '<' of an element and the
// "<![CDATA[" of a section right before what offset_debug() points at.
void CheckedXmlDocument::checkDocumentLevel()
{
    bool first = true;
    for (const pugi::xml_node node : m_document.children()) {
        switch (node.type()) {
        case pugi::node_declaration:
            // "<?xml" is allowed only as the document's first characters.
            if (!first || nodeOffset(node) != 2)
                failAt(nodeOffset(node) - 2,
                       "XML declaration allowed only at the start of the document");
            break;
        case pugi::node_pcdata: {
            std::size_t at = nodeOffset(node);
            while (isXmlSpace(text()[at]))
                ++at;
            failAt(at, "Illegal at document level");
        }
        case pugi::node_cdata:
            failAt(nodeOffset(node) - std::strlen("<![CDATA["), "Illegal at document level");
        case pugi::node_element:
            if (m_root)
                failAt(nodeOffset(node) - 1, "Only one root element is allowed");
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

// Every node from the root on, in document order: no attribute may appear twice, and
// every character reference in a value or a text must stand for a character (not code 0,
// no surrogate, at most U+10FFFF).
void CheckedXmlDocument::checkTree()
{
    const auto check = [&](pugi::xml_node node) {
        if (node.type() == pugi::node_pcdata) {
            checkReferences(node.value());
        } else if (node.type() == pugi::node_element) {
            checkElement(node);
        }
    };
    check(m_root);
    // pugixml walks the tree in a loop, not by recursion.
    struct Walker : pugi::xml_tree_walker
    {
        decltype(check) &visit;
        explicit Walker(decltype(check) &v) : visit(v) { }
        bool for_each(pugi::xml_node &node) override
        {
            visit(node);
            return true;
        }
    } walker(check);
    m_root.traverse(walker);
}

// In the order of the attributes: the references in each value, and a name that repeats
// an earlier one.
void CheckedXmlDocument::checkElement(pugi::xml_node element)
{
    // Clearing costs the set's bucket count: after an element of many attributes, the
    // next starts with a fresh set.
    if (m_names.bucket_count() > 64)
        m_names = {};
    else
        m_names.clear();
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const char *name = a.name();
        const char *value = a.value();
        checkReferences(value);
        // A set, so that an element of very many attributes costs no more per attribute.
        if (!m_names.insert(name).second)
            failAt(textOffsetOf(name), "Duplicate attribute '" + messageExcerpt(name) + "'");
    }
}

namespace {

// The offset of the first character reference in raw that stands for no character.
std::size_t firstNonCharacterReference(std::string_view raw)
{
    for (std::size_t at = raw.find("&#"); at != NoOffset; at = raw.find("&#", at + 1)) {
        const auto reference = characterReference(raw, at);
        if (reference && !isCharacterCode(reference->code))
            return at;
    }
    return NoOffset;
}

} // namespace

bool CheckedXmlDocument::referencesAreCharacters(std::string_view raw)
{
    return firstNonCharacterReference(raw) == NoOffset;
}

void CheckedXmlDocument::checkReferences(const char *value)
{
    if (!m_referencesToCheck)
        return;
    if (const std::size_t at = firstNonCharacterReference(value); at != NoOffset)
        failAt(textOffsetOf(value + at), "Invalid character reference");
}

} // namespace zw
