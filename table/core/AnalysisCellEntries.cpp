#include "table/core/AnalysisCellEntries.h"

#include "table/core/AnalysisFileValues.h"

#include <algorithm>

namespace zw {

AnalysisCellEntries::AnalysisCellEntries(std::optional<std::string_view> cellCount)
{
    if (cellCount)
        m_cellCount = integerValue(*cellCount, m_scratch).value_or(0);
}

std::optional<AnalysisCellEntries::Entry>
AnalysisCellEntries::entryOf(std::string_view name, std::optional<std::string_view> column,
                             std::optional<std::string_view> row, std::uint32_t text)
{
    const std::optional<int> number = entryNumber(name, m_cellCount);
    if (!number)
        return std::nullopt;
    Entry entry {*number};
    if (column)
        entry.column = integerValue(*column, m_scratch).value_or(-1);
    if (row)
        entry.row = integerValue(*row, m_scratch).value_or(-1);
    entry.text = text;
    return entry;
}

bool AnalysisCellEntries::placeInOrder(const Entry &entry)
{
    if (entry.number <= m_lastNumber)
        return false;
    m_lastNumber = entry.number;
    place(entry);
    return true;
}

void AnalysisCellEntries::placeByNumbers(std::vector<Entry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.number < b.number; });
    m_rows.clear();
    m_rowBeyondLimit.reset();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (i == 0 || entries[i].number != entries[i - 1].number)
            place(entries[i]);
    m_lastNumber = entries.empty() ? 0 : entries.back().number;
}

// In ascending order of numbers: the entry takes its cell unless an earlier one holds it.
void AnalysisCellEntries::place(const Entry &entry)
{
    using Contents = AnalysisFileContents;
    if (entry.column < 0 || entry.column >= FactorTable::ColCount || entry.row < 0)
        return;
    if (entry.row >= MaxLoadedRowCount) {
        if (!m_rowBeyondLimit)
            m_rowBeyondLimit = entry.row;
        return;
    }
    const auto row = std::size_t(entry.row);
    if (row >= m_rows.size())
        m_rows.resize(row + 1, {Contents::NotNamed, Contents::NotNamed, Contents::NotNamed,
                                Contents::NotNamed});
    std::uint32_t &cell = m_rows[row][std::size_t(entry.column)];
    if (cell == Contents::NotNamed)
        cell = entry.text;
}

} // namespace zw
