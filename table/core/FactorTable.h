#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zw {

// The columns of the factor table.
enum Column : int {
    NumberColumn = 0,      // "Nr.": normally empty, the view draws the row number
    DescriptionColumn = 1, // "Bezeichnung"
    DirectionColumn = 2,   // "Ausrichtung (pro/contra)"
    StrengthColumn = 3,    // "Wirkungsgrad (1-6)"
};

struct CellPos
{
    int col = DescriptionColumn;
    int row = 1;
    friend bool operator==(CellPos, CellPos) = default;
};

// The program's only store of data: a grid of UTF-8 texts, 4 columns by rowCount() rows.
// Row 0 is the header row, column 0 the number column; every further row is one factor.
// Each row also has a height. The table holds data only: the current cell belongs to the
// view (TableCursor).
//
// Reads and writes outside the table's shape are ignored (reads give the empty text);
// callers are expected to stay inside it.
//
// Change notifications: cellChanged and rowHeightChanged are sent only outside the repaint
// bracket; inside it, nothing is sent for them and closing the outermost bracket sends
// updateFinished() once. Changes of the row count and of the row order are always sent at
// once.
class FactorTable : public QObject
{
    Q_OBJECT

public:
    static constexpr int ColCount = 4;
    static constexpr int MinRowCount = 5;
    // The most rows a table may have, header row included: Down on the last row appends no
    // row beyond it and a load refuses a file naming a row beyond it, so every table the
    // program saves loads again.
    static constexpr int MaxRowCount = 1'000'000;
    // The longest cell text, in UTF-16 code units (QString characters): what the editor, a
    // line edit, still lays out and scrolls without a noticeable delay (its own default
    // maximum). A paste is cut to it, a load refuses a longer text, so no saved file holds
    // one.
    static constexpr int MaxCellLength = 32'767;
    // A row height that follows the view's default row height ("Fj" + 7 pixels).
    static constexpr int DefaultHeight = -1;

    // Five rows: the header texts and four empty factor rows.
    explicit FactorTable(QObject *parent = nullptr);

    int rowCount() const { return int(m_rows.size()); }
    int colCount() const { return ColCount; }
    bool contains(int col, int row) const
    {
        return col >= 0 && col < ColCount && row >= 0 && row < rowCount();
    }

    // The text of a cell as UTF-8 bytes; valid until the row changes. Inline: the diagram
    // and the sort read every row after a bracket closes.
    std::string_view cell(int col, int row) const
    {
        if (!contains(col, row))
            return {};
        return m_rows[std::size_t(row)].text(col);
    }
    // How many rows ahead a pass over every row asks for the texts it will read.
    static constexpr int PrefetchRowsAhead = 16;
    // Asks the processor to fetch the text of a cell that a pass over the rows reads soon: a
    // sort leaves the rows' texts scattered in memory. Only a hint; outside the table nothing.
    void prefetchCell(int col, int row) const
    {
        if (contains(col, row))
            __builtin_prefetch(m_rows[std::size_t(row)].text(col).data());
    }
    QString cellText(int col, int row) const
    {
        const std::string_view text = cell(col, row);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    // Sets the text of a cell. Writing the text a cell already holds changes nothing.
    // Throws Failure when a row's four texts together would exceed 4 GiB.
    void setCell(int col, int row, std::string_view utf8);
    // New texts for some cells of a row, by column; an empty optional keeps the cell's text.
    using RowTexts = std::array<std::optional<std::string_view>, ColCount>;

    // Sets the cells of a row that texts gives a text for, in one write; the others keep
    // theirs. Otherwise as setCell on each of them: a cellChanged for every changed cell
    // outside the bracket, Failure when the row's texts would exceed 4 GiB (nothing changes).
    void setCells(int row, const RowTexts &texts);
    // setCells on rows first .. first + count - 1 (those the table has), all or nothing, in
    // two halves. Building reads the table only, so it may run on a worker thread while
    // nothing writes the table: textsOf(r) gives row r's texts (its views need to last only
    // until the next call), and the changed rows are built aside. When memory runs out, a
    // row's texts would exceed 4 GiB or textsOf throws, building throws and the table holds
    // what it held. Applying lays the built rows in (rows the table no longer has are passed
    // over), allocating nothing but the notices' own: a cellChanged for every changed cell
    // outside the bracket, as setCells sends them, or for more than ManyChangedRows rows
    // one bracket.
    class CellsUpdate
    {
        friend class FactorTable;
        struct Changed;
        std::vector<Changed> m_changes;

    public:
        CellsUpdate();
        ~CellsUpdate();
        CellsUpdate(CellsUpdate &&) noexcept;
        CellsUpdate &operator=(CellsUpdate &&) noexcept;
    };
    CellsUpdate buildCellsOfRows(int first, int count,
                                 const std::function<RowTexts(int row)> &textsOf) const;
    void applyCellsOfRows(CellsUpdate &&update);
    static constexpr std::size_t ManyChangedRows = 1000;
    // Lays texts over rows 0 .. rowCount - 1 in one step, all or nothing: textsOf(r) gives
    // the new texts of row r as setCells takes them (its views need to last only until the
    // next call), the table grows to rowCount rows when it has fewer, and every other cell
    // and every height stays as it was. Runs as one repaint bracket: rowsAppended for the
    // new rows, then updateFinished at the close of the outermost bracket. When memory runs
    // out (std::bad_alloc), a row's texts would exceed 4 GiB (Failure) or textsOf throws,
    // the table holds what it held and nothing is sent.
    // Memory: the new rows are built aside before they replace the old ones, so the old
    // texts of the rows that change are held until the end.
    void overlayRows(int rowCount, const std::function<RowTexts(int row)> &textsOf);
    // Takes source's rows in place of its own in one step: afterwards this table holds
    // exactly source's texts and row count, every row of the default height, and source
    // holds this table's old rows. Sends rowsRemoved or rowsAppended for the difference in
    // row count, then updateFinished at the close of the outermost bracket. Nothing here
    // allocates, so it cannot fail part-way.
    void replaceRows(FactorTable &source);
    void setCellText(int col, int row, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        setCell(col, row, std::string_view(utf8.constData(), std::size_t(utf8.size())));
    }
    // True when any of columns 1 to 3 of the row holds text.
    bool rowHasFactorText(int row) const;

    // A count that goes up with every change of what the cells hold: a changed text, rows
    // of different texts put in a new order, a removed row with text, rows replaced. Row
    // heights, and empty rows appended or removed, leave it as it is. Two equal counts of
    // one table mean that no text has changed in between.
    std::uint64_t textRevision() const { return m_textRevision; }

    // The stored height of a row in pixels, or DefaultHeight.
    int rowHeight(int row) const;
    // Sets a row's height; negative heights count as 0, except DefaultHeight itself.
    void setRowHeight(int row, int height);

    // The repaint bracket; brackets nest, the outermost close sends updateFinished().
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateDepth > 0; }

    // Puts the rows in a new order in one step: row r takes the texts and height that row
    // order[r] had. order must hold each row number 0 .. rowCount() - 1 exactly once
    // (otherwise nothing changes). Sends rowsPermuted(order) once, also inside the bracket;
    // throws std::bad_alloc before any change when memory runs out.
    void permuteRows(const std::vector<int> &order);

    // Appends one empty row of the default height at the end.
    void appendRow();
    // Removes the last row; does nothing when the table has only MinRowCount rows.
    void removeLastRow();
    // Appends empty rows until the table has at least rowCount rows; never removes one.
    void ensureRowCount(int rowCount);

    // Empties every cell, header row and number column included, inside one bracket.
    // Row count and heights stay as they are.
    void clearAll();

    // RAII form of the repaint bracket.
    class UpdateBracket
    {
    public:
        explicit UpdateBracket(FactorTable &table) : m_table(table) { m_table.beginUpdate(); }
        ~UpdateBracket() { m_table.endUpdate(); }
        UpdateBracket(const UpdateBracket &) = delete;
        UpdateBracket &operator=(const UpdateBracket &) = delete;

    private:
        FactorTable &m_table;
    };

signals:
    void cellChanged(int col, int row);
    void rowHeightChanged(int row);
    // After permuteRows: row r now holds what row order[r] held.
    void rowsPermuted(const std::vector<int> &order);
    void rowsAppended(int first, int last);
    void rowsRemoved(int first, int last);
    void updateFinished();

private:
    // One row: the four texts back to back, the ends of the first three, and the height.
    struct Row
    {
        std::string texts;
        std::array<std::uint32_t, 3> ends {};
        std::int32_t height = DefaultHeight;

        std::string_view text(int col) const
        {
            const std::uint32_t begin = col == 0 ? 0 : ends[std::size_t(col - 1)];
            const std::size_t end = col == ColCount - 1 ? texts.size() : ends[std::size_t(col)];
            return std::string_view(texts).substr(begin, end - begin);
        }
    };

    // The columns (bit c for column c) to which texts gives a text other than row's. When
    // there are any, sets into to row with texts laid over it; the new texts are built
    // apart, so texts may point into row and into may be row. Throws Failure, leaving into
    // as it was, when the four texts would exceed 4 GiB.
    static unsigned overlay(const Row &row, const RowTexts &texts, Row &into);
    void appendRows(int count);

    std::vector<Row> m_rows;
    int m_updateDepth = 0;
    std::uint64_t m_textRevision = 0;
};

} // namespace zw
