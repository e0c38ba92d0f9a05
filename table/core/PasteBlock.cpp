#include "table/core/PasteBlock.h"

#include "common/Utf8.h"

namespace zw {

int pasteBlock(FactorTable &table, CellPos at, std::string_view text, bool *textCut)
{
    if (text.empty() || !table.contains(at.col, at.row))
        return 0;
    int written = 0;
    int row = at.row;
    std::size_t pos = 0;
    while (pos < text.size() && row < table.rowCount()) {
        std::size_t lineEnd = text.find_first_of("\r\n", pos);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string_view line = text.substr(pos, lineEnd - pos);

        int col = at.col;
        std::size_t piece = 0;
        while (col < FactorTable::ColCount) {
            const std::size_t tab = line.find('\t', piece);
            const std::size_t pieceEnd = tab == std::string_view::npos ? line.size() : tab;
            const std::string_view whole = line.substr(piece, pieceEnd - piece);
            const std::string_view kept =
                utf8::firstUtf16Units(whole, std::size_t(FactorTable::MaxCellLength));
            if (kept.size() < whole.size() && textCut)
                *textCut = true;
            table.setCell(col, row, kept);
            ++written;
            ++col;
            if (tab == std::string_view::npos)
                break;
            piece = tab + 1;
        }

        if (lineEnd == text.size())
            break;
        pos = lineEnd + (text.compare(lineEnd, 2, "\r\n") == 0 ? 2 : 1);
        ++row;
    }
    return written;
}

} // namespace zw
