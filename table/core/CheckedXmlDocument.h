#pragma once

#include <QString>

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zw {

// An XML document parsed in place by pugixml, with the checks the parser does not make in
// that mode, each placed at the line and position of the fault: the encoding, the
// characters, what stands outside the root, attributes repeated in an element and
// character references that stand for no character. Every fault throws Failure
// "In '<file URL>' (line L pos P): <reason>"; line and position count from 1, the position
// in characters.
//
// pugixml's parse options: parse_minimal | parse_fragment | parse_declaration | parse_cdata,
// in place, as UTF-8. So no escapes are expanded (decodedValue reads them, where their
// faults can be placed) and no line ends or whitespace are converted: values keep CR LF,
// tabs and control characters. Fragment mode keeps text outside the root so that it can be
// refused.
//
// Node positions come from xml_node::offset_debug(). What this file relies on beyond the
// documented API, each pinned by tst_checkedxmldocument:
//  - the parser writes the 0 that ends a name or a value over the byte after it, and of
//    line breaks only one that follows a name character directly; failAt() puts those
//    back before it counts lines;
//  - the names and values of attributes are those 0-terminated strings inside the buffer,
//    so their offsets are their positions in the text (offsetOf());
//  - handed the text's closing 0 as the buffer's last byte, the parser keeps every byte
//    before it (without it, it would overwrite the last one).
class CheckedXmlDocument
{
public:
    // Takes the bytes as UTF-8 from here on: a byte-order mark skipped, a document that
    // declares Latin-1 converted, any other declared encoding but UTF-8 refused. path
    // names the file in messages.
    CheckedXmlDocument(std::string bytes, const QString &path);

    // The text after the preparation above.
    std::string_view text() const { return std::string_view(m_bytes).substr(m_begin); }

    // Parses the text and makes every check; throws std::bad_alloc when memory runs out.
    // The tree is walked in a loop, so deep nesting cannot exhaust the stack.
    void parse();

    pugi::xml_node root() const { return m_root; }

    // The offset in bytes() of a name or value the tree holds.
    std::uint32_t offsetOf(const char *p) const { return std::uint32_t(p - m_bytes.data()); }

    // Frees the tree and hands over the bytes, in which the offsets stay valid.
    std::string takeBytes();

    // The text a raw value stands for: the five predefined entities and the character
    // references replaced. Other entity references (nothing expands a document type's
    // entities) and a lone '&' stay as they are. Uses scratch only when the value holds a
    // reference.
    static std::string_view decodedValue(std::string_view raw, std::string &scratch);

    // Whether every character reference in a raw value stands for a character; parse()
    // refuses a value for which this is false.
    static bool referencesAreCharacters(std::string_view raw);

    // XML's whitespace: space, tab, CR and LF.
    static bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

private:
    // The offset of p from the start of text().
    std::size_t textOffsetOf(const char *p) const { return offsetOf(p) - m_begin; }
    std::size_t nodeOffset(pugi::xml_node node) const { return std::size_t(node.offset_debug()); }
    [[noreturn]] void failAt(std::size_t textOffset, std::string_view reason);
    void checkCharacters();
    void checkDocumentLevel();
    void checkTree();
    void checkElement(pugi::xml_node element);
    void checkReferences(const char *value);

    // A line break that the parser may overwrite with the 0 that ends the name before it.
    struct BreakAfterName
    {
        std::uint32_t offset;
        char byte;
    };

    std::string m_bytes;
    std::size_t m_begin = 0; // after a byte-order mark
    QString m_path;
    std::vector<BreakAfterName> m_breaksAfterNames;
    pugi::xml_document m_document;
    pugi::xml_node m_root;
    bool m_referencesToCheck = true;              // whether "&#" occurs anywhere
    std::unordered_set<std::string_view> m_names; // of the element's attributes so far
};

} // namespace zw
