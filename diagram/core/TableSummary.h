#pragma once

#include "DiagramLayout.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <vector>

namespace zw {

class FactorTable;

// What a paint needs of every factor row, kept up to date as the table changes, so that the
// paint after an edit reads no row's texts beyond the rows it draws.
//
// Each factor row is summed up in one byte: whether its strength is blank, whether it is no
// number, its direction and its clamped strength. Beside the bytes it keeps the number of
// blank rows, the number of rows whose strength is no number, and the strength sums of the
// pro rows and of the contra rows among the others; the last three also for every block of
// 256 rows.
//
// It follows the table by itself: a write to a direction or strength cell re-reads that row
// and an exchange re-reads both rows, at the cost of those rows' own texts; appended rows are
// read and removed rows dropped in O(1) each; writes to the other columns change nothing. The close of a repaint
// bracket, inside which the table sends no cell or exchange notices, reads every row again in
// O(n). A notice that does not fit the rows it holds (a handler before this one changed the
// row count again) also reads every row again.
//
// scan() gives what scanTable() gives for the table as it is at the call:
//  - while a repaint bracket is open, by a pass over every row of the table, since the table
//    sends no notices inside it;
//  - otherwise from the counts in O(1), unless some strength is no number and none is blank:
//    then the sums stop at the first such row, found by a loop over the blocks up to it and
//    over the bytes of its block (O(n / 256 + 256), some microseconds at a million rows).
// Outside a bracket the result is kept until the table changes.
//
// Like every follower of the table's notices, it is up to date once its own handlers have
// run: a handler connected before it that asks for scan() sees the rows of before the change.
class TableSummary : public QObject
{
    Q_OBJECT

public:
    explicit TableSummary(const FactorTable &table, QObject *parent = nullptr);

    TableScan scan() const;

    // Reads every row of the table again.
    void rebuild();

private:
    static constexpr std::size_t BlockRows = 256;
    static std::size_t blockCount(std::size_t rows) { return (rows + BlockRows - 1) / BlockRows; }

    // The counts of one block of rows; its sums stay below BlockRows * 6.
    struct Block
    {
        std::uint16_t failedRows = 0;
        std::uint16_t pro = 0;
        std::uint16_t contra = 0;
    };

    void countRow(int row, std::uint8_t bits, int sign);
    void refreshRow(int row);
    void changed() { m_kept.reset(); }
    TableScan fromCounts() const;

    void onCellChanged(int col, int row);
    void onRowsExchanged(int a, int b);
    void onRowsAppended(int first, int last);
    void onRowsRemoved(int first, int last);

    const FactorTable &m_table;
    // One byte per row, the header row's byte included (always 0).
    std::vector<std::uint8_t> m_rows;
    std::vector<Block> m_blocks; // rows 0 to 255, 256 to 511, ...
    std::int64_t m_blankRows = 0;
    std::int64_t m_failedRows = 0;
    std::int64_t m_pro = 0;    // the strengths of the pro rows that are numbers
    std::int64_t m_contra = 0; // the same for the contra rows
    mutable std::optional<TableScan> m_kept;
};

} // namespace zw
