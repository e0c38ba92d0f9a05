/*
 * Walks once through a saved file's text, matching it piece by piece against one fixed layout.
 * readHead() must come first and succeed; next() then yields one entry per call until it reports
 * the end or another shape. Both share the position m_at, which only moves forward, and m_inCells,
 * which tells whether entries may still come. The values handed out point into the text itself, so
 * the buffer must outlive them, and restore() has to wait until the entries' texts are no longer
 * needed as 0-terminated strings.
 */
#include "table/core/SavedShapeScanner.h"

#include "table/core/CheckedXmlDocument.h"

#include <cstring>

namespace zw {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An encoding's name as XML writes it: a letter, then letters, digits, '.', '_' or '-'.
// Anything else in the declaration (a "?>" that ends it early, say) is the parser's to judge.
bool isEncodingName(std::string_view name)
{
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty() || !isLetter(name.front()))
        return false;
    for (const char c : name)
        if (!isLetter(c) && !isDigit(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

} // namespace

SavedShapeScanner::SavedShapeScanner(char *text, std::size_t size) : m_text(text), m_size(size) { }

bool SavedShapeScanner::readHead(Head &head)
{
    std::string_view encoding;
    // take() moves nothing on a mismatch, so a text without this declaration goes straight on to
    // the CONFIG tag. The encoding's name is checked for its form but not handed out.
    if (take("<?xml version=\"1.0\" encoding=\"") &&
        (!takeQuoted(encoding) || !isEncodingName(encoding) || !take("?>")))
        return false;
    if (!takeAfterSpace("<CONFIG>") || !takeAfterSpace("<grid") ||
        !takeAttribute("version", head.version) || !takeAfterSpace(">"))
        return false;
    std::string_view create, position;
    if (!takeAfterSpace("<saveoptions") || !takeAttribute("create", create) ||
        !takeAttribute("position", position) || !takeAttribute("content", head.content) ||
        !takeAfterSpace("/>"))
        return false;
    head.cellCount.reset();
    // Without this tag m_inCells stays false, and next() goes directly to the closing tags.
    if (takeAfterSpace("<content>")) {
        std::string_view cellCount;
        if (!takeAfterSpace("<cells") || !takeAttribute("cellcount", cellCount) ||
            !takeAfterSpace(">"))
            return false;
        head.cellCount = cellCount;
        m_inCells = true;
    }
    return true;
}

SavedShapeScanner::Step SavedShapeScanner::next(Entry &entry)
{
    if (m_inCells) {
        if (takeAfterSpace("<cell")) {
            // Four back from m_at is the "c" of "cell", so the name of an element "cell12"
            // includes its digits.
            const std::size_t nameStart = m_at - 4;
            while (m_at < m_size && isDigit(m_text[m_at]))
                ++m_at;
            entry.name = std::string_view(m_text + nameStart, m_at - nameStart);
            std::string_view text;
            if (!takeAttribute("column", entry.column) || !takeAttribute("row", entry.row) ||
                !takeAttribute("text", text))
                return Step::OtherShape;
            // takeQuoted() left m_at just behind the closing quote. The flag is set before the end
            // of the tag is checked, so restore() also repairs a scan that stops there.
            m_text[m_at - 1] = 0;
            m_wroteZeros = true;
            entry.text = text.data();
            return takeAfterSpace("/>") ? Step::Entry : Step::OtherShape;
        }
        // No whitespace to skip here: the failed takeAfterSpace() above has already done so.
        if (!take("</cells>") || !takeAfterSpace("</content>"))
            return Step::OtherShape;
        m_inCells = false;
    }
    if (!takeAfterSpace("</grid>") || !takeAfterSpace("</CONFIG>"))
        return Step::OtherShape;
    skipSpace();
    return m_at == m_size ? Step::End : Step::OtherShape;
}

void SavedShapeScanner::restore()
{
    if (!m_wroteZeros)
        return;
    // Takes every 0 for a replaced quote, which holds only because the text had none before the
    // scan.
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

bool SavedShapeScanner::takeAfterSpace(std::string_view literal)
{
    skipSpace();
    return take(literal);
}

bool SavedShapeScanner::takeSpace()
{
    const std::size_t start = m_at;
    skipSpace();
    return m_at > start;
}

void SavedShapeScanner::skipSpace()
{
    while (m_at < m_size && CheckedXmlDocument::isXmlSpace(m_text[m_at]))
        ++m_at;
}

// Every byte up to the closing double quote, which is taken too.
bool SavedShapeScanner::takeQuoted(std::string_view &value)
{
    const void *quote = std::memchr(m_text + m_at, '"', m_size - m_at);
    if (!quote)
        return false;
    const auto end = std::size_t(static_cast<const char *>(quote) - m_text);
    value = std::string_view(m_text + m_at, end - m_at);
    m_at = end + 1;
    return true;
}

// Whitespace, name="value"; the value must not hold a reference to no character.
bool SavedShapeScanner::takeAttribute(std::string_view name, std::string_view &value)
{
    // The demand for whitespace first also ends the tag's name: "<grids" fails here after "<grid"
    // has matched. A failure can leave m_at partway through the attribute, so callers give up
    // instead of trying something else.
    return takeSpace() && take(name) && take("=\"") && takeQuoted(value) &&
           CheckedXmlDocument::referencesAreCharacters(value);
}

} // namespace zw
