/*
 * Turns clipboard text into new cell texts and lays them into the table in two steps.
 * preparePasteBlock runs through the text twice, first to count the lines that land, then to cut
 * each one at its tabs while the table builds the rows; pasteBlock applies the result. The table
 * changes only in the second step, so a cancel while building leaves it as it was.
 */
#include "table/core/PasteBlock.h"

#include "common/Failure.h"
#include "common/Utf8.h"

#include <utility>

namespace zw {

namespace {

// The lines of a text one after the other, split at CR LF, LF or a lone CR; a line end at
// the very end starts no further line.
class LineReader
{
public:
    explicit LineReader(std::string_view text) : m_text(text) { }

    bool atEnd() const { return m_pos > m_text.size(); }

    std::string_view next()
    {
        std::size_t end = m_text.find_first_of("\r\n", m_pos);
        if (end == std::string_view::npos)
            end = m_text.size();
        const std::string_view line = m_text.substr(m_pos, end - m_pos);
        if (end == m_text.size())
            m_pos = m_text.size() + 1;
        else
            m_pos = end + (m_text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        // For "a\r\nb\n", reading "b" leaves m_pos at 5, the text's size; moving it to 6 makes
        // atEnd() true, so no empty line follows.
        if (m_pos == m_text.size())
            m_pos = m_text.size() + 1;
        return line;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

PastedBlock preparePasteBlock(const FactorTable &table, CellPos at, std::string_view text,
                              const std::atomic_bool *cancel)
{
    PastedBlock block;
    if (text.empty() || !table.contains(at.col, at.row))
        return block;
    // The lines that land: no more than the rows from `at` down.
    int lines = 0;
    for (LineReader reader(text); !reader.atEnd() && at.row + lines < table.rowCount(); ++lines)
        reader.next();

    LineReader reader(text);
    block.update = table.buildCellsOfRows(at.row, lines, [&](int) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            throw Failure("The paste was cancelled");
        // Relies on one call per row, from the top down: the reader moves on by itself and the row
        // number is ignored.
        const std::string_view line = reader.next();
        FactorTable::RowTexts texts;
        std::size_t piece = 0;
        for (int col = at.col; col < FactorTable::ColCount; ++col) {
            const std::size_t tab = line.find('\t', piece);
            const std::size_t pieceEnd = tab == std::string_view::npos ? line.size() : tab;
            const std::string_view whole = line.substr(piece, pieceEnd - piece);
            texts[std::size_t(col)] =
                utf8::firstUtf16Units(whole, std::size_t(FactorTable::MaxCellLength));
            block.textCut = block.textCut || texts[std::size_t(col)]->size() < whole.size();
            ++block.written;
            if (tab == std::string_view::npos)
                break;
            // After a trailing tab, piece equals line.size(), so the next column, if there is one,
            // gets an empty text.
            piece = tab + 1;
        }
        return texts;
    });
    return block;
}

int pasteBlock(FactorTable &table, CellPos at, std::string_view text, bool *textCut)
{
    PastedBlock block = preparePasteBlock(table, at, text);
    table.applyCellsOfRows(std::move(block.update));
    // Never set to false here, so the caller must initialise it.
    if (textCut && block.textCut)
        *textCut = true;
    return block.written;
}

} // namespace zw
