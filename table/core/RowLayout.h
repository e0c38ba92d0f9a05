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
// It follows the table by itself: a height change, an exchange, an appended or removed row
// updates it in O(log n); the close of a repaint bracket (inside which the table sends no
// height or exchange notices) rebuilds it in O(n). Position and hit queries are O(log n).
//
// Built as a Fenwick tree over two values per row, the sum of the explicit heights and the
// number of rows at the default height, so that a change of the default height is O(1).
class RowLayout : public QObject
{
    Q_OBJECT

public:
    RowLayout(const FactorTable &table, int defaultHeight, QObject *parent = nullptr);

    int rowCount() const { return int(m_sums.size()) - 1; }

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
    struct Point
    {
        std::int64_t sum = 0;
        std::int32_t count = 0;
    };

    Point prefix(int rows) const;
    std::int64_t heightOf(Point p) const { return p.sum + std::int64_t(p.count) * m_defaultHeight; }
    Point pointOf(int storedHeight) const;
    void add(int row, Point delta);
    void setRow(int row, int storedHeight);

    void onRowHeightChanged(int row);
    void onRowsAppended(int first, int last);
    void onRowsRemoved(int first, int last);

    const FactorTable &m_table;
    int m_defaultHeight;
    // 1-based Fenwick arrays; element 0 is unused.
    std::vector<std::int64_t> m_sums;
    std::vector<std::int32_t> m_counts;
};

} // namespace zw
