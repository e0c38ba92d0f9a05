#pragma once

#include "diagram/core/DiagramLayout.h"

#include <cstdint>
#include <vector>

namespace zw {

class FactorTable;

// The classes (classifyRow) of every row of a factor table, kept between paints, so that a
// paint after the edit of one cell scans one byte per row instead of every row's texts.
//
// rowChanged() reclassifies one row after its cells changed. Whenever the table's text
// revision or row count shows a change that was not told (rows sorted, loaded, appended or
// removed, a bracket closed), scan() classifies every row again. It views the table and
// lives no longer than it.
class RowClasses
{
public:
    explicit RowClasses(const FactorTable &table) : m_table(table) { }

    // After a cell of the row changed.
    void rowChanged(int row);
    // The same as scanRows of the table as it is now.
    TableScan scan();

private:
    bool current() const;

    const FactorTable &m_table;
    std::vector<std::uint8_t> m_classes; // by table row; row 0 unused
    std::uint64_t m_revision = 0;
    bool m_valid = false;
};

} // namespace zw
