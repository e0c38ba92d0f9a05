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
// table by itself: a height change re-sums the rows below it; rows appended or removed, a
// new order, the close of a repaint bracket (inside which the table sends no height
// notices) or a new default height re-sum every row.
class RowLayout : public QObject
{
    Q_OBJECT

public:
    RowLayout(const FactorTable &table, int defaultHeight, QObject *parent = nullptr);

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

    const FactorTable &m_table;
    int m_defaultHeight;
    // m_tops[r] is the top of row r; the last entry is the total height.
    std::vector<std::int64_t> m_tops {0};
};

} // namespace zw
