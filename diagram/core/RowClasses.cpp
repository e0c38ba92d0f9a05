#include "diagram/core/RowClasses.h"

#include "table/core/FactorTable.h"

namespace zw {

bool RowClasses::current() const
{
    return m_valid && m_revision == m_table.textRevision() &&
           m_classes.size() == std::size_t(m_table.rowCount());
}

void RowClasses::rowChanged(int row)
{
    // One change since the classes were made (a row's cells change in one step, told once
    // per changed cell) is caught up here; anything else waits for scan().
    const std::uint64_t revision = m_table.textRevision();
    const bool oneStep = revision == m_revision || revision == m_revision + 1;
    if (!m_valid || !oneStep || m_classes.size() != std::size_t(m_table.rowCount()) || row <= 0 ||
        std::size_t(row) >= m_classes.size()) {
        m_valid = false;
        return;
    }
    m_classes[std::size_t(row)] = classifyRow(TableRows(m_table), row);
    m_revision = revision;
}

TableScan RowClasses::scan()
{
    if (!current()) {
        const TableRows rows(m_table);
        m_valid = false;
        m_classes.assign(std::size_t(rows.rowCount()), RowClass::Empty);
        for (int i = 1; i < rows.rowCount(); ++i) {
            // After a sort the rows' texts lie scattered in memory: each is asked for some
            // rows ahead. F5 after a sort, 1,000,000 rows: 47 ms (bench_diagram_paint, scale
            // 2, budget 50 ms); 109 ms without.
            m_table.prefetchCell(StrengthColumn, i + FactorTable::PrefetchRowsAhead);
            m_classes[std::size_t(i)] = classifyRow(rows, i);
        }
        m_revision = m_table.textRevision();
        m_valid = true;
    }
    const std::uint8_t *classes = m_classes.data();
    return scanClasses(int(m_classes.size()), [classes](int row) { return classes[row]; });
}

} // namespace zw
