#include "table/core/SavedShapeScanner.h"

#include "table/core/CheckedXmlDocument.h"

#include <cstring>

namespace zw {

namespace {

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

SavedShapeScanner::SavedShapeScanner(char *text, std::size_t size) : m_text(text), m_size(size) { }

bool SavedShapeScanner::readHead(Head &head)
{
    if (take("<?xml version=\"1.0\" encoding=\"")) {
        const void *quote = std::memchr(m_text + m_at, '"', m_size - m_at);
        if (!quote)
            return false;
        m_at = std::size_t(static_cast<const char *>(quote) - m_text) + 1;
        if (!take("?>"))
            return false;
    }
    skipSpace();
    if (!take("<CONFIG>"))
        return false;
    skipSpace();
    if (!take("<grid") || !takeAttribute("version", head.version))
        return false;
    skipSpace();
    if (!take(">"))
        return false;
    skipSpace();
    std::string_view create, position;
    if (!take("<saveoptions") || !takeAttribute("create", create) ||
        !takeAttribute("position", position) || !takeAttribute("content", head.content))
        return false;
    skipSpace();
    if (!take("/>"))
        return false;
    skipSpace();
    head.cellCount = {};
    if (take("<content>")) {
        skipSpace();
        if (!take("<cells") || !takeAttribute("cellcount", head.cellCount))
            return false;
        skipSpace();
        if (!take(">"))
            return false;
        m_inCells = true;
    }
    return true;
}

SavedShapeScanner::Step SavedShapeScanner::next(Entry &entry)
{
    skipSpace();
    if (m_inCells) {
        const std::size_t nameStart = m_at + 1;
        if (take("<cell")) {
            while (m_at < m_size && isDigit(m_text[m_at]))
                ++m_at;
            entry.name = std::string_view(m_text + nameStart, m_at - nameStart);
            std::string_view text;
            if (!takeAttribute("column", entry.column) || !takeAttribute("row", entry.row) ||
                !takeAttribute("text", text))
                return Step::OtherShape;
            m_text[m_at - 1] = 0;
            m_wroteZeros = true;
            entry.text = text.data();
            skipSpace();
            return take("/>") ? Step::Entry : Step::OtherShape;
        }
        if (!take("</cells>"))
            return Step::OtherShape;
        skipSpace();
        if (!take("</content>"))
            return Step::OtherShape;
        skipSpace();
        m_inCells = false;
    }
    if (!take("</grid>"))
        return Step::OtherShape;
    skipSpace();
    if (!take("</CONFIG>"))
        return Step::OtherShape;
    skipSpace();
    return m_at == m_size ? Step::End : Step::OtherShape;
}

void SavedShapeScanner::restore()
{
    if (!m_wroteZeros)
        return;
    for (char *p = m_text;
         (p = static_cast<char *>(std::memchr(p, 0, m_size - std::size_t(p - m_text))));)
        *p++ = '"';
    m_wroteZeros = false;
}

bool SavedShapeScanner::take(std::string_view literal)
{
    if (std::string_view(m_text + m_at, m_size - m_at).starts_with(literal)) {
        m_at += literal.size();
        return true;
    }
    return false;
}

bool SavedShapeScanner::takeSpace()
{
    const std::size_t start = m_at;
    skipSpace();
    return m_at > start;
}

void SavedShapeScanner::skipSpace()
{
    while (m_at < m_size && isXmlSpace(m_text[m_at]))
        ++m_at;
}

// Whitespace, name="value"; the value must not hold a reference to no character.
bool SavedShapeScanner::takeAttribute(std::string_view name, std::string_view &value)
{
    if (!takeSpace() || !take(name) || !take("=\""))
        return false;
    const void *quote = std::memchr(m_text + m_at, '"', m_size - m_at);
    if (!quote)
        return false;
    const auto end = std::size_t(static_cast<const char *>(quote) - m_text);
    value = std::string_view(m_text + m_at, end - m_at);
    m_at = end + 1;
    return value.find('&') == std::string_view::npos ||
           CheckedXmlDocument::referencesAreCharacters(value);
}

} // namespace zw
