#pragma once

#include <QObject>

#include <cstdint>
#include <vector>

namespace zw {

class FactorTable;

// The vertical positions of the table's rows, all rows from the header row on, for rows of
// varying heights. A row whose stored height is FactorTable::DefaultHeight is as high as
// defaultHeight(), which the view sets from its font.
//
// It keeps the top of every row, so a position is O(1) and a hit O(log n), and follows the
// table, by itself or through its owner (Notices): a height change re-sums the rows below
// it; rows appended or removed (which the table does only at its end) sum only the rows
// from there; a new order, the close of a repaint bracket (inside which the table sends no
// height notices) or a new default height re-sum every row.
class RowLayout : public QObject
{
    Q_OBJECT

public:
    // Who hands the table's notices to the layout: the table itself, in the order of
    // connection, or the layout's owner, which calls the handlers below before its own
    // work, so that it reads the layout already changed.
    enum class Notices { FromTable, FromOwner };

    RowLayout(const FactorTable &table, int defaultHeight, Notices notices = Notices::FromTable,
              QObject *parent = nullptr);

    // The table's notices.
    void onRowHeightChanged(int row) { resumFrom(row); }
    void onRowsAppended(int first) { followRowCount(first); }
    void onRowsRemoved(int first) { followRowCount(first); }
    // A new order, or the close of a repaint bracket.
    void onRowsRewritten() { rebuild(); }

    int rowCount() const { return int(m_tops.size()) - 1; }

    int defaultHeight() const { return m_defaultHeight; }
    // Negative values count as 0.
    void setDefaultHeight(int height);

    // The height of a row in pixels; 0 outside the table.
    int height(int row) const;
    // The y of a row's top edge, row 0 at y 0; top(rowCount()) is the total height.
    // Rows are clamped to 0 .. rowCount().
    std::int64_t top(int row) const;
    std::int64_t bottom(int row) const { return top(row) + height(row); }
    std::int64_t totalHeight() const { return top(rowCount()); }

    // The row whose band [top, bottom) holds y, or -1 when y lies above row 0 or below
    // the last row. Rows of height 0 hold no y.
    int rowAt(std::int64_t y) const;

    // The first row from `row` downwards (or upwards) that is higher than 0, searching
    // only rows 0 .. rowCount() - 1 and never past `row`'s side; -1 when there is none.
    int visibleRowFrom(int row, int direction) const;

    // Reads every height from the table again.
    void rebuild();

private:
    int heightOf(int storedHeight) const;
    // Sums the rows from `row` on again.
    void resumFrom(int row);
    // Takes the table's row count after rows from `first` on were appended or removed.
    void followRowCount(int first);

    const FactorTable &m_table;
    int m_defaultHeight;
    // m_tops[r] is the top of row r; the last entry is the total height.
    std::vector<std::int64_t> m_tops {0};
};

} // namespace zw
