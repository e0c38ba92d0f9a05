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
// a column's keys are made whole at the first click on it (or by makeKeys), then follow each
// written cell, each new order and each row appended or removed at the end. A bracket's
// close, or any change of text it was not told of (the table's text revision says so),
// drops them all. It views the table and lives no longer than it. Keeps a later header
// click in the window at 1.34x std::sort (zw_gui_probe, median; 2.03x and 2.27x in two runs
// making them anew).
class SortKeyCache
{
public:
    explicit SortKeyCache(const FactorTable &table) : m_table(table) { }

    // The table's notices.
    void cellChanged(int col, int row);
    void rowsPermuted(const std::vector<int> &order);
    void rowCountChanged();
    void clear();

    // Makes the keys of column unless they are kept. Only reads the table, as fill() does.
    void makeKeys(int column);
    // About the bytes the keys of every column of table take: their texts' bytes and a key
    // and a slot per row and column.
    static std::size_t bytesForAllKeys(const FactorTable &table);
    // Sets buffers.keys to the keys of column, rows 0 .. rowCount() - 1 (row 0's unused),
    // making them first when none are kept, and returns the bytes they point into (valid
    // until the next notice). Only reads the table, so it may run on the sort's worker while
    // nothing else touches the table or this cache.
    std::string_view fill(SortBuffers &buffers, int column);
    // Takes the keys other keeps, for a table that now holds, row by row, the texts other's
    // table held when they were made (as after FactorTable::replaceRows); other keeps none.
    void takeKeys(SortKeyCache &other);

private:
    struct Column
    {
        bool kept = false;
        std::string bytes;                  // the keys back to back, some no longer used
        std::vector<SortBuffers::Key> keys; // by slot
        std::size_t unused = 0;             // bytes of keys replaced since made
    };
    bool inStep() const;
    void sync();
    bool anyKept() const;
    // Sets byRow to column's keys by row, making them first when the column has none kept.
    void keysByRow(std::vector<SortBuffers::Key> &byRow, int column);

    const FactorTable &m_table;
    std::array<Column, 4> m_columns;
    // Where each row's keys lie in the kept columns' keys, row by row: a new order moves
    // these slots instead of the keys of every kept column. Keeps the cache's part of a new
    // order at 0.1 to 0.2 ms with four columns kept (zw_gui_probe, 100,000 rows); moving the
    // keys of one column took 0.4 to 4.2 ms.
    std::vector<int> m_slotOfRow;
    std::vector<int> m_movedSlots; // room for the next order's slots, kept to be used again
    int m_slotCount = 0;           // the slots the kept keys have, some no longer used
    std::uint64_t m_revision = 0;  // the table's text revision the kept keys stand for
};

} // namespace zw
