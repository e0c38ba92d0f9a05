/*
 * Stores each kept column's keys by slot and reaches them through one row-to-slot map that all
 * kept columns share, so a reorder rewrites only the map. The notice handlers patch keys or map
 * and end by recording the table's text revision. keysByRow, behind both fill and makeKeys,
 * compares that revision first and drops everything on a mismatch. A notice that never arrives
 * therefore costs a rebuild, not a wrong order.
 */
#include "table/core/SortKeyCache.h"

#include "table/core/FactorTable.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace zw {

bool SortKeyCache::inStep() const
{
    return m_revision == m_table.textRevision();
}

void SortKeyCache::sync()
{
    m_revision = m_table.textRevision();
}

bool SortKeyCache::anyKept() const
{
    return std::any_of(m_columns.begin(), m_columns.end(),
                       [](const Column &column) { return column.kept; });
}

void SortKeyCache::cellChanged(int col, int row)
{
    if (col < 0 || col >= int(m_columns.size()))
        return;
    Column &column = m_columns[std::size_t(col)];
    // Replaced key bytes stay in the buffer and are only counted, since other keys point into the
    // same bytes. With 100 bytes stored and 48 unused, replacing a 6-byte key by a 4-byte one
    // gives 54 unused of 104, over half, so the column is dropped.
    if (column.kept && std::size_t(row) < m_slotOfRow.size()) {
        SortBuffers::Key &key = column.keys[std::size_t(m_slotOfRow[std::size_t(row)])];
        column.unused += key.size;
        key = appendSortKey(column.bytes, m_table.cell(col, row));
        // More replaced than used: made anew at the next click on the column.
        if (column.unused > column.bytes.size() / 2)
            column = Column();
    }
    sync();
}

void SortKeyCache::rowsPermuted(const std::vector<int> &order)
{
    if (anyKept()) {
        // order[r] is the old row now at r: slots {0, 1, 2} under order {0, 2, 1} become {0, 2,
        // 1}.
        if (order.size() == m_slotOfRow.size()) {
            m_movedSlots.resize(order.size());
            for (std::size_t r = 0; r < order.size(); ++r)
                m_movedSlots[r] = m_slotOfRow[std::size_t(order[r])];
            std::swap(m_slotOfRow, m_movedSlots);
        } else {
            clear();
        }
    }
    sync();
}

// Rows are appended or removed only at the end, and appended rows are empty: they get new
// slots, whose key is the empty one; the slots of removed rows stay unused.
void SortKeyCache::rowCountChanged()
{
    if (anyKept()) {
        const auto rows = std::size_t(m_table.rowCount());
        m_slotOfRow.resize(std::min(rows, m_slotOfRow.size()));
        while (m_slotOfRow.size() < rows)
            m_slotOfRow.push_back(m_slotCount++);
        // Rows appended and removed again and again: more slots unused than used.
        if (std::size_t(m_slotCount) > 2 * rows + 1000) {
            clear();
            return;
        }
        for (Column &column : m_columns)
            if (column.kept)
                column.keys.resize(std::size_t(m_slotCount));
    }
    sync();
}

void SortKeyCache::clear()
{
    m_columns = {};
    m_slotOfRow.clear();
    m_movedSlots.clear();
    m_slotCount = 0;
    sync();
}

void SortKeyCache::keysByRow(std::vector<SortBuffers::Key> &byRow, int column)
{
    if (!inStep())
        clear();
    const auto rows = std::size_t(m_table.rowCount());
    // With no column kept, the handlers leave the map alone, so it may be out of date and restarts
    // with slot r for row r.
    if (!anyKept() || m_slotOfRow.size() != rows) {
        clear();
        m_slotOfRow.resize(rows);
        std::iota(m_slotOfRow.begin(), m_slotOfRow.end(), 0);
        m_slotCount = int(rows);
    }
    Column &kept = m_columns[std::size_t(column)];
    if (kept.kept) {
        byRow.resize(rows);
        for (std::size_t r = 0; r < rows; ++r)
            byRow[r] = kept.keys[std::size_t(m_slotOfRow[r])];
        return;
    }
    fillSortKeys(m_table, column, kept.bytes, byRow);
    kept.keys.resize(std::size_t(m_slotCount));
    // Stored through the map, because rows may have been reordered since the slots were numbered
    // for another column.
    for (std::size_t r = 0; r < rows; ++r)
        kept.keys[std::size_t(m_slotOfRow[r])] = byRow[r];
    // Set last, so an exception while making the keys leaves the column marked as not kept.
    kept.kept = true;
}

void SortKeyCache::makeKeys(int column)
{
    std::vector<SortBuffers::Key> byRow;
    keysByRow(byRow, column);
}

std::size_t SortKeyCache::bytesForAllKeys(const FactorTable &table)
{
    std::size_t bytes = 0;
    for (int row = 1; row < table.rowCount(); ++row)
        for (int column = 0; column < FactorTable::ColCount; ++column)
            bytes += table.cell(column, row).size() + sizeof(SortBuffers::Key) + sizeof(int);
    return bytes;
}

std::string_view SortKeyCache::fill(SortBuffers &buffers, int column)
{
    keysByRow(buffers.keys, column);
    return m_columns[std::size_t(column)].bytes;
}

void SortKeyCache::takeKeys(SortKeyCache &other)
{
    m_columns = std::exchange(other.m_columns, {});
    m_slotOfRow = std::exchange(other.m_slotOfRow, {});
    m_movedSlots = std::exchange(other.m_movedSlots, {});
    m_slotCount = std::exchange(other.m_slotCount, 0);
    // The map must have one slot per row of this table; on any other count the taken keys are
    // dropped.
    if (m_slotOfRow.size() != std::size_t(m_table.rowCount()))
        clear();
    sync();
    other.sync();
}

} // namespace zw
