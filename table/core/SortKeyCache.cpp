#include "table/core/SortKeyCache.h"

#include "table/core/FactorTable.h"

namespace zw {

bool SortKeyCache::inStep() const
{
    return m_revision == m_table.textRevision();
}

void SortKeyCache::sync()
{
    m_revision = m_table.textRevision();
}

void SortKeyCache::cellChanged(int col, int row)
{
    if (col < 0 || col >= int(m_columns.size()))
        return;
    Column &column = m_columns[std::size_t(col)];
    if (column.kept && std::size_t(row) < column.keys.size()) {
        SortBuffers::Key &key = column.keys[std::size_t(row)];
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
    for (Column &column : m_columns) {
        if (!column.kept)
            continue;
        if (column.keys.size() != order.size()) {
            column = Column();
            continue;
        }
        std::vector<SortBuffers::Key> keys(order.size());
        for (std::size_t r = 0; r < order.size(); ++r)
            keys[r] = column.keys[std::size_t(order[r])];
        column.keys = std::move(keys);
    }
    sync();
}

// Rows are appended or removed only at the end, and appended rows are empty: their key is
// the empty one.
void SortKeyCache::rowCountChanged()
{
    for (Column &column : m_columns)
        if (column.kept)
            column.keys.resize(std::size_t(m_table.rowCount()));
    sync();
}

void SortKeyCache::clear()
{
    m_columns = {};
    sync();
}

std::string_view SortKeyCache::fill(SortBuffers &buffers, int column)
{
    if (!inStep())
        clear();
    Column &kept = m_columns[std::size_t(column)];
    const auto rows = std::size_t(m_table.rowCount());
    if (!kept.kept || kept.keys.size() != rows) {
        kept = Column();
        fillSortKeys(m_table, column, kept.bytes, kept.keys);
        kept.kept = true;
    }
    buffers.keys = kept.keys;
    return kept.bytes;
}

} // namespace zw
