/*
 * Turns the raw cell elements of an analysis file into a sorted list with one text per cell.
 * collect() only parses and stores, in whatever order the elements come; place() settles all
 * conflicts afterwards with two stable sorts, first by entry number, then by cell. The accessors
 * therefore mean something only after place().
 */
#include "table/core/AnalysisCellEntries.h"

#include "table/core/AnalysisFileValues.h"

#include <algorithm>

namespace zw {

AnalysisCellEntries::AnalysisCellEntries(std::optional<std::string_view> cellCount)
{
    if (cellCount)
        m_cellCount = integerValue(*cellCount, m_scratch).value_or(0);
}

void AnalysisCellEntries::collect(std::string_view name, std::optional<std::string_view> column,
                                  std::optional<std::string_view> row, std::uint32_t text)
{
    const std::optional<int> number = entryNumber(name, m_cellCount);
    if (!number)
        return;
    // A missing or unreadable index becomes -1, which place() drops.
    const auto value = [this](std::optional<std::string_view> raw) {
        return raw ? integerValue(*raw, m_scratch).value_or(-1) : -1;
    };
    m_entries.push_back({*number, value(column), value(row), text});
}

void AnalysisCellEntries::place()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry &a, const Entry &b) { return a.number < b.number; });
    m_cells.clear();
    m_cells.reserve(m_entries.size());
    m_rowBeyondLimit.reset();
    int lastNumber = 0;
    for (const Entry &entry : m_entries) {
        if (entry.number == lastNumber)
            continue; // a later entry of the same number
        // Noted before the entry is checked, so an unusable one still uses up its number: if the
        // first cell3 has no column, a second cell3 is skipped as well.
        lastNumber = entry.number;
        if (entry.column < 0 || entry.column >= FactorTable::ColCount || entry.row < 0)
            continue;
        if (entry.row >= MaxLoadedRowCount) {
            if (!m_rowBeyondLimit)
                m_rowBeyondLimit = entry.row;
            continue;
        }
        m_cells.push_back({entry.row, entry.column, entry.text});
    }
    m_entries = {};
    // Stable: of the entries for one cell, the one of the lowest number stays first.
    const auto byCell = [](const AnalysisFileContents::Cell &a,
                           const AnalysisFileContents::Cell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    // If entries 2 and 5 both name row 1, column 0, entry 2 stays in front and unique() below
    // keeps it. rowCount() also relies on this order, as it reads the last cell's row.
    std::stable_sort(m_cells.begin(), m_cells.end(), byCell);
    const auto sameCell = [](const AnalysisFileContents::Cell &a,
                             const AnalysisFileContents::Cell &b) {
        return a.row == b.row && a.column == b.column;
    };
    m_cells.erase(std::unique(m_cells.begin(), m_cells.end(), sameCell), m_cells.end());
}

} // namespace zw
