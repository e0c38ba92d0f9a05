#pragma once

#include "table/core/ColumnSort.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zw {

class FactorTable;

// The sort keys (lowerCaseUtf8) of each column, kept between header clicks, so that a click
// lower-cases only what changed since the last one. Its owner hands it the table's notices;
// a column's keys are made whole at the first click on it, then follow each written cell,
// each new order and each row appended or removed at the end. A bracket's close, or any
// change of text it was not told of (the table's text revision says so), drops them all.
// It views the table and lives no longer than it. Keeps a later header click in the window
// at 1.34x std::sort (zw_gui_probe, median; 2.03x and 2.27x in two runs making them anew).
class SortKeyCache
{
public:
    explicit SortKeyCache(const FactorTable &table) : m_table(table) { }

    // The table's notices.
    void cellChanged(int col, int row);
    void rowsPermuted(const std::vector<int> &order);
    void rowCountChanged();
    void clear();

    // Sets buffers.keys to the keys of column, rows 0 .. rowCount() - 1 (row 0's unused),
    // making them first when none are kept, and returns the bytes they point into (valid
    // until the next notice). Only reads the table, so it may run on the sort's worker while
    // nothing else touches the table or this cache.
    std::string_view fill(SortBuffers &buffers, int column);

private:
    struct Column
    {
        bool kept = false;
        std::string bytes;                  // the keys back to back, some no longer used
        std::vector<SortBuffers::Key> keys; // by row
        std::size_t unused = 0;             // bytes of keys replaced since made
    };
    bool inStep() const;
    void sync();

    const FactorTable &m_table;
    std::array<Column, 4> m_columns;
    std::uint64_t m_revision = 0; // the table's text revision the kept keys stand for
};

} // namespace zw
