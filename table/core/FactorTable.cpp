/*
 * Stores the table's rows and reports what changes in them. Text writes go through overlay, which
 * compares a row with the wanted texts, joins the result into a new string and returns a bit mask
 * of the columns that differ; clearAll empties the strings directly. The callers raise
 * m_textRevision when texts have changed, and only then notify, so a slot already sees the new
 * state. Reordering and replacing move whole Row objects instead of copying texts. The update
 * depth decides whether cell and height changes are sent one by one or covered by updateFinished.
 */
#include "table/core/FactorTable.h"

#include "common/Failure.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace zw {

FactorTable::FactorTable(QObject *parent) : QObject(parent)
{
    // The rows must exist before the header texts are set, because setCell ignores a row outside
    // the table.
    m_rows.resize(MinRowCount);
    setCell(NumberColumn, 0, "Nr.");
    setCell(DescriptionColumn, 0, "Bezeichnung");
    setCell(DirectionColumn, 0, "Ausrichtung (pro/contra)");
    setCell(StrengthColumn, 0, "Wirkungsgrad (1-6)");
}

void FactorTable::setCell(int col, int row, std::string_view utf8)
{
    // Also guards the array index below, which is not checked again.
    if (!contains(col, row))
        return;
    std::array<std::optional<std::string_view>, ColCount> texts;
    texts[std::size_t(col)] = utf8;
    setCells(row, texts);
}

void FactorTable::setCells(int row, const RowTexts &texts)
{
    if (row < 0 || row >= rowCount())
        return;
    Row &r = m_rows[std::size_t(row)];
    // The row is both source and target, which overlay allows. With new texts in columns 1 and 3
    // the mask is 2 + 8 = 10, and the loop below sends two notices.
    const unsigned changed = overlay(r, texts, r);
    if (changed != 0)
        ++m_textRevision;
    if (!isUpdating())
        for (int c = 0; c < ColCount; ++c)
            if (changed & (1U << c))
                emit cellChanged(c, row);
}

// One rebuilt row waiting to be applied; bit c of columns is set when the text of column c
// differs.
struct FactorTable::CellsUpdate::Changed
{
    int row;
    unsigned columns;
    Row built;
};

// Defined here, after Changed is complete: the vector of Changed cannot be destroyed while its
// element type is only declared.
FactorTable::CellsUpdate::CellsUpdate() = default;
FactorTable::CellsUpdate::~CellsUpdate() = default;
FactorTable::CellsUpdate::CellsUpdate(CellsUpdate &&) noexcept = default;
FactorTable::CellsUpdate &FactorTable::CellsUpdate::operator=(CellsUpdate &&) noexcept = default;

FactorTable::CellsUpdate
FactorTable::buildCellsOfRows(int first, int count,
                              const std::function<RowTexts(int row)> &textsOf) const
{
    first = std::max(first, 0);
    // Added as long long, since a large count would overflow int; the result is then cut to the
    // row count.
    const int end = int(std::min<long long>(static_cast<long long>(first) + std::max(count, 0),
                                            rowCount()));
    CellsUpdate update;
    for (int r = first; r < end; ++r) {
        Row built;
        // overlay copies the texts into built before the next call of textsOf, so its views may
        // end there. A row without a difference gets no entry.
        if (const unsigned columns = overlay(m_rows[std::size_t(r)], textsOf(r), built))
            update.m_changes.push_back({r, columns, std::move(built)});
    }
    return update;
}

void FactorTable::applyCellsOfRows(CellsUpdate &&update)
{
    std::vector<CellsUpdate::Changed> &changes = update.m_changes;
    std::erase_if(changes, [this](const CellsUpdate::Changed &c) { return c.row >= rowCount(); });
    if (changes.empty())
        return;
    // Replaces the whole row, height and unchanged columns included, with its state at building
    // time plus the new texts.
    for (CellsUpdate::Changed &change : changes)
        m_rows[std::size_t(change.row)] = std::move(change.built);
    ++m_textRevision;
    // Many rows: one bracket, whose close has the views read every row once. A paste of
    // 999,999 lines: 26 ms on the GUI thread, 178 ms sending each cell to the grid alone
    // (bench_table, medians).
    if (changes.size() > ManyChangedRows) {
        // Opened and closed at once: updateFinished goes out here, or at the close of an enclosing
        // bracket.
        UpdateBracket bracket(*this);
        return;
    }
    if (!isUpdating())
        for (const CellsUpdate::Changed &change : changes)
            for (int c = 0; c < ColCount; ++c)
                if (change.columns & (1U << c))
                    emit cellChanged(c, change.row);
}

void FactorTable::overlayRows(int count, const std::function<RowTexts(int row)> &textsOf)
{
    const std::size_t oldCount = m_rows.size();
    const std::size_t laid = std::size_t(std::max(count, 0));
    // Everything that can fail comes first, into a store apart; the old rows are moved
    // over only once every new row is built.
    std::vector<Row> rows(std::max(oldCount, laid));
    std::vector<char> built(laid, 0);
    bool anyBuilt = false;
    for (std::size_t r = 0; r < laid; ++r) {
        const RowTexts texts = textsOf(int(r));
        // A row beyond the old table has no predecessor, so its fresh empty row in the new store
        // serves as both source and target.
        const Row &old = r < oldCount ? m_rows[r] : rows[r];
        built[r] = overlay(old, texts, rows[r]) != 0;
        anyBuilt |= built[r] != 0;
    }
    // The moves below must not throw, or the old rows would be left half moved.
    static_assert(std::is_nothrow_move_assignable_v<Row>);
    // Fetches the rows that were not rebuilt. With 5 old rows, 3 laid and only row 1 changed, rows
    // 0, 2, 3 and 4 are moved over.
    for (std::size_t r = 0; r < oldCount; ++r)
        if (r >= laid || !built[r])
            rows[r] = std::move(m_rows[r]);
    m_rows.swap(rows);
    if (anyBuilt)
        ++m_textRevision;

    UpdateBracket bracket(*this);
    if (m_rows.size() > oldCount)
        emit rowsAppended(int(oldCount), rowCount() - 1);
}

void FactorTable::replaceRows(FactorTable &source)
{
    const int oldCount = rowCount();
    m_rows.swap(source.m_rows);
    for (Row &row : m_rows)
        row.height = DefaultHeight;
    ++m_textRevision;
    // Both tables now hold other texts, so both counts go up; source itself sends no signal.
    ++source.m_textRevision;

    UpdateBracket bracket(*this);
    if (rowCount() < oldCount)
        emit rowsRemoved(rowCount(), oldCount - 1);
    else if (rowCount() > oldCount)
        emit rowsAppended(oldCount, rowCount() - 1);
}

unsigned FactorTable::overlay(const Row &row, const RowTexts &texts, Row &into)
{
    std::array<std::string_view, ColCount> result;
    std::size_t size = 0;
    unsigned changed = 0;
    for (int c = 0; c < ColCount; ++c) {
        const std::string_view old = row.text(c);
        result[std::size_t(c)] = texts[std::size_t(c)].value_or(old);
        if (result[std::size_t(c)] != old)
            changed |= 1U << c;
        size += result[std::size_t(c)].size();
    }
    // into stays untouched here; overlayRows relies on the returned 0 to move the old row over
    // instead.
    if (changed == 0)
        return 0;
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw Failure("Cell text too long");

    std::string joined;
    joined.reserve(size);
    // Texts "", "Preis", "pro" and "4" join to "Preispro4" with ends 0, 5 and 8; the last text
    // runs from 8 to the string's end.
    std::array<std::uint32_t, 3> ends {};
    for (int c = 0; c < ColCount; ++c) {
        joined += result[std::size_t(c)];
        if (c < ColCount - 1)
            ends[std::size_t(c)] = std::uint32_t(joined.size());
    }
    into.texts = std::move(joined);
    into.ends = ends;
    into.height = row.height;
    return changed;
}

bool FactorTable::rowHasFactorText(int row) const
{
    if (row < 0 || row >= rowCount())
        return false;
    const Row &r = m_rows[row];
    // ends[0] is where column 0 stops, so any byte beyond it belongs to columns 1 to 3.
    return r.texts.size() > r.ends[0];
}

int FactorTable::rowHeight(int row) const
{
    if (row < 0 || row >= rowCount())
        return DefaultHeight;
    return m_rows[row].height;
}

void FactorTable::setRowHeight(int row, int height)
{
    if (row < 0 || row >= rowCount())
        return;
    if (height != DefaultHeight)
        height = std::max(height, 0);
    if (m_rows[row].height == height)
        return;
    m_rows[row].height = height;
    if (!isUpdating())
        emit rowHeightChanged(row);
}

void FactorTable::beginUpdate()
{
    ++m_updateDepth;
}

void FactorTable::endUpdate()
{
    // A close without an open bracket is ignored, which keeps the depth from going negative.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        emit updateFinished();
}

void FactorTable::permuteRows(const std::vector<int> &order)
{
    const std::size_t n = m_rows.size();
    if (order.size() != n)
        return;
    std::vector<char> seen(n, 0);
    // n entries, all in range and none repeated, must name every row once; the cycles below depend
    // on that to end.
    for (const int row : order) {
        if (row < 0 || std::size_t(row) >= n || seen[std::size_t(row)])
            return;
        seen[std::size_t(row)] = 1;
    }
    // Rows of equal texts that trade places change no text.
    bool textsMoved = false;
    for (std::size_t r = 0; r < n && !textsMoved; ++r) {
        const Row &from = m_rows[std::size_t(order[r])];
        textsMoved = from.texts != m_rows[r].texts || from.ends != m_rows[r].ends;
    }
    // In place, cycle by cycle: each row moves once, and no second row vector is made. First
    // click on 999,999 rows 1.45x its n log n allowance (bench_sort, budget 1.5); 2.20x not.
    std::vector<char> &waiting = seen; // every position is still to be filled
    // For order {2, 0, 1}, row 0 is set aside, row 2 moves to 0, row 1 to 2, and the row set aside
    // lands in 1.
    for (std::size_t start = 0; start < n; ++start) {
        if (!waiting[start])
            continue;
        Row first = std::move(m_rows[start]);
        std::size_t at = start;
        for (;;) {
            waiting[at] = 0;
            const auto from = std::size_t(order[at]);
            if (from == start) {
                m_rows[at] = std::move(first);
                break;
            }
            m_rows[at] = std::move(m_rows[from]);
            at = from;
        }
    }
    if (textsMoved)
        ++m_textRevision;
    emit rowsPermuted(order);
}

void FactorTable::appendRows(int count)
{
    if (count <= 0)
        return;
    const int first = rowCount();
    const int last = first + count - 1;
    m_rows.resize(m_rows.size() + std::size_t(count));
    emit rowsAppended(first, last);
}

void FactorTable::appendRow()
{
    appendRows(1);
}

void FactorTable::ensureRowCount(int count)
{
    if (count > rowCount()) {
        m_rows.reserve(std::size_t(count));
        appendRows(count - rowCount());
    }
}

void FactorTable::removeLastRow()
{
    if (rowCount() <= MinRowCount)
        return;
    const int last = rowCount() - 1;
    if (!m_rows.back().texts.empty())
        ++m_textRevision;
    m_rows.pop_back();
    emit rowsRemoved(last, last);
}

void FactorTable::clearAll()
{
    UpdateBracket bracket(*this);
    for (Row &r : m_rows) {
        if (!r.texts.empty())
            ++m_textRevision;
        // The ends must return to 0 with the text, or text() would start beyond the empty string.
        r.ends = {};
        // Swapping with a temporary releases the string's memory, which clear() would normally
        // keep.
        std::string().swap(r.texts);
    }
}

} // namespace zw
