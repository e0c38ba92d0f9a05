#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "table/core/SortBuffers.h"
#include "table/core/TaskRunner.h"

#include <QString>

namespace zw {

class FactorTable;

enum class SortDirection { Ascending, Descending };

// What one run of the sort did; read by tests and the benchmark.
struct SortStats
{
    std::uint64_t comparisons = 0;
    std::uint64_t exchanges = 0;
    // How deeply the procedure written as a recursion on the left part would nest
    // (1 for the whole range); the sort itself keeps its call depth constant.
    int nestingDepth = 0;
    // The most ranges that waited on the sort's own stack at one time.
    int maxPendingRanges = 0;
    // The cancel flag was seen set between two partitions; the order is incomplete.
    bool cancelled = false;
};

// Called after each exchange of two rows, with their row numbers.
using ExchangeObserver = std::function<void(int a, int b)>;

// The sort keys (lowerCaseUtf8) of column's rows 1 .. rowCount() - 1 into bytes (emptied
// first), back to back, and where each lies there into keys, by row (entry 0 unused).
void fillSortKeys(const FactorTable &table, int column, std::string &bytes,
                  std::vector<SortBuffers::Key> &keys);

// Sorts the factor rows 1 .. rowCount() - 1 of the table by the texts of column with a
// quicksort whose every comparison and exchange is
// fixed, so rows with equal texts end in a defined place:
//
//   L = 1, R = rowCount() - 1
//   repeat
//       I = L, J = R, P = (L + R) div 2      -- P is a row number, not a copied text
//       repeat
//           while compare(P, I) > 0: I += 1
//           while compare(P, J) < 0: J -= 1
//           if I <= J:
//               if I != J: exchange rows I and J   -- equal texts are exchanged too
//               if P == I: P = J  else if P == J: P = I   -- the pivot follows its row
//               I += 1, J -= 1
//       until I > J
//       if L < J: sort L .. J the same way
//       L = I
//   until I >= R
//
// compare(a, b) is compareSortTexts() of the two rows' current texts in column,
// negated for Descending. The nested sort of L .. J runs to its end before the loop
// goes on with I .. R; the sort keeps those waiting ranges on a stack of its own, so
// no order of rows can make it nest calls. Each text is lower-cased once per sort.
//
// The exchanges run on a list of row numbers; the table takes the result in one
// permuteRows (one rowsPermuted notice; none when no row was exchanged).
// Does nothing when the table has no factor rows or column is not 0 to 3. A failure
// (lack of memory, or observer throwing) leaves the table as it was.
SortStats sortFactorRows(FactorTable &table, int column, SortDirection direction,
                         SortBuffers &buffers, const ExchangeObserver &observer = {});

// The same sort without touching the table: afterwards buffers.order holds the new order
// (when stats.exchanges > 0), for the caller to give the table in one permuteRows. It only
// reads the table, so it may run on another thread while nothing writes to the table.
// Before each partition it looks at cancel (when given): once set, it stops with
// stats.cancelled.
SortStats sortOrder(const FactorTable &table, int column, SortDirection direction,
                    SortBuffers &buffers, const std::atomic_bool *cancel = nullptr,
                    const ExchangeObserver &observer = {});

SortStats sortFactorRows(FactorTable &table, int column, SortDirection direction,
                         const ExchangeObserver &observer = {});

// The sort state of the table for the run: the column sorted last and its direction.
// Connect the grid's header click to headerClicked(). Nothing else changes the state:
// editing, loading, clearing and automatic rows leave it alone.
class ColumnSorter
{
public:
    static constexpr int NoColumn = -1;

    // A click on the header cell of column: the same column as before flips the
    // direction, another column starts ascending; then the rows are sorted.
    // A column outside 0 to 3 is ignored. With a runner a large sort runs through it; the
    // table takes the new order and the state its new column and direction only when the
    // sort ran to its end, so a cancel (or a failure) leaves both as they were.
    // Each click makes the keys of its column anew.
    void headerClicked(FactorTable &table, int column, const TaskRunner &runner = {});

    // NoColumn until the first click.
    int sortColumn() const { return m_column; }
    SortDirection direction() const { return m_direction; }

private:
    int m_column = NoColumn;
    SortDirection m_direction = SortDirection::Ascending;
};

} // namespace zw
