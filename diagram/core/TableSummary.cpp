#include "TableSummary.h"

#include "CatchPoint.h"
#include "FactorReading.h"
#include "FactorTable.h"

#include <algorithm>

namespace zw {

namespace {

// The bits of a row's byte.
enum : std::uint8_t {
    StrengthBits = 0x07, // the clamped strength 1 to 6; 0 when it is no number
    ProBit = 0x08,
    FailedBit = 0x10, // the strength is no number
    BlankBit = 0x20,  // the strength fails the blank test
};

std::uint8_t summarize(std::string_view direction, std::string_view strength)
{
    std::uint8_t bits = isProDirection(direction) ? ProBit : 0;
    if (isBlankStrength(strength))
        bits |= BlankBit;
    if (const std::optional<int> s = readStrength(strength))
        bits |= std::uint8_t(*s);
    else
        bits |= FailedBit;
    return bits;
}

} // namespace

TableSummary::TableSummary(const FactorTable &table, QObject *parent) : QObject(parent), m_table(table)
{
    // The handlers allocate, so they run inside the catch point: nothing may throw into the
    // signal's delivery. A summary that missed a change re-reads every row at the next one
    // that does not fit.
    connect(&table, &FactorTable::cellChanged, this,
            [this](int col, int row) { guarded([&] { onCellChanged(col, row); }); });
    connect(&table, &FactorTable::rowsPermuted, this, [this] { guarded([&] { rebuild(); }); });
    connect(&table, &FactorTable::rowsAppended, this,
            [this](int first, int last) { guarded([&] { onRowsAppended(first, last); }); });
    connect(&table, &FactorTable::rowsRemoved, this,
            [this](int first, int last) { guarded([&] { onRowsRemoved(first, last); }); });
    connect(&table, &FactorTable::updateFinished, this, [this] { guarded([&] { rebuild(); }); });
    rebuild();
}

void TableSummary::rebuild()
{
    changed();
    const int n = m_table.rowCount();
    m_rows.assign(std::size_t(n), 0);
    m_blocks.assign(blockCount(m_rows.size()), Block());
    m_blankRows = 0;
    m_failedRows = 0;
    m_pro = 0;
    m_contra = 0;
    for (int row = 1; row < n; ++row) {
        const std::uint8_t bits = summarize(m_table.cell(DirectionColumn, row), m_table.cell(StrengthColumn, row));
        m_rows[std::size_t(row)] = bits;
        countRow(row, bits, 1);
    }
}

void TableSummary::countRow(int row, std::uint8_t bits, int sign)
{
    Block &block = m_blocks[std::size_t(row) / BlockRows];
    if (bits & BlankBit)
        m_blankRows += sign;
    if (bits & FailedBit) {
        m_failedRows += sign;
        block.failedRows = std::uint16_t(block.failedRows + sign);
        return;
    }
    const int strength = sign * (bits & StrengthBits);
    if (bits & ProBit) {
        m_pro += strength;
        block.pro = std::uint16_t(block.pro + strength);
    } else {
        m_contra += strength;
        block.contra = std::uint16_t(block.contra + strength);
    }
}

void TableSummary::refreshRow(int row)
{
    if (row == 0)
        return; // the header row counts for nothing
    if (row < 0 || std::size_t(row) >= m_rows.size() || row >= m_table.rowCount()) {
        rebuild();
        return;
    }
    const std::uint8_t bits = summarize(m_table.cell(DirectionColumn, row), m_table.cell(StrengthColumn, row));
    std::uint8_t &kept = m_rows[std::size_t(row)];
    if (bits == kept)
        return;
    changed();
    countRow(row, kept, -1);
    kept = bits;
    countRow(row, bits, 1);
}

void TableSummary::onCellChanged(int col, int row)
{
    if (col == DirectionColumn || col == StrengthColumn)
        refreshRow(row);
}

void TableSummary::onRowsExchanged(int a, int b)
{
    // Both rows are read as they are now rather than swapped: a handler that ran before this
    // one may have written to them already, and told this one so.
    refreshRow(a);
    refreshRow(b);
}

void TableSummary::onRowsAppended(int first, int last)
{
    if (std::size_t(first) != m_rows.size() || first > last || last >= m_table.rowCount()) {
        rebuild();
        return;
    }
    changed();
    for (int row = first; row <= last; ++row) {
        const std::uint8_t bits = summarize(m_table.cell(DirectionColumn, row), m_table.cell(StrengthColumn, row));
        m_rows.push_back(bits);
        if (m_blocks.size() < blockCount(m_rows.size()))
            m_blocks.emplace_back();
        countRow(row, bits, 1);
    }
}

void TableSummary::onRowsRemoved(int first, int last)
{
    if (first < 1 || first > last || std::size_t(last) + 1 != m_rows.size() || first != m_table.rowCount()) {
        rebuild();
        return;
    }
    changed();
    for (int row = first; row <= last; ++row)
        countRow(row, m_rows[std::size_t(row)], -1);
    m_rows.resize(std::size_t(first));
    m_blocks.resize(blockCount(m_rows.size()));
}

TableScan TableSummary::scan() const
{
    if (m_table.isUpdating())
        return scanTable(m_table);
    if (!m_kept)
        m_kept = fromCounts();
    return *m_kept;
}

TableScan TableSummary::fromCounts() const
{
    const int n = int(m_rows.size());
    if (m_blankRows > 0)
        return TableScan{n, true, 0, 0, 0};
    if (m_failedRows == 0)
        return TableScan{n, false, 0, m_pro, m_contra};

    // The sums of the rows before the first failing one: whole blocks up to the block that
    // holds it, then the rows of that block.
    TableScan result{n, false, 0, 0, 0};
    std::size_t block = 0;
    for (; block < m_blocks.size() && m_blocks[block].failedRows == 0; ++block) {
        result.pro += m_blocks[block].pro;
        result.contra += m_blocks[block].contra;
    }
    const int end = int(std::min(std::size_t(n), (block + 1) * BlockRows));
    for (int row = int(block * BlockRows); row < end; ++row) {
        const std::uint8_t bits = m_rows[std::size_t(row)];
        if (bits & FailedBit) {
            result.failedRow = row;
            return result;
        }
        const int strength = bits & StrengthBits;
        (bits & ProBit ? result.pro : result.contra) += strength;
    }
    return result; // not reached: some row fails
}

} // namespace zw
