#pragma once

#include "diagram/core/DiagramPlacement.h"
#include "table/core/FactorTable.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace zw {

// What the layout reads of a table: its row count n (header row 0 included) and the texts of
// columns 1 to 3 of the factor rows 1 to n - 1, as UTF-8.
class FactorRows
{
public:
    virtual ~FactorRows() = default;
    virtual int rowCount() const = 0;
    virtual std::string_view cell(int col, int row) const = 0;
};

// The factor table read as FactorRows. It views the table and lives no longer than it.
class TableRows : public FactorRows
{
public:
    explicit TableRows(const FactorTable &table) : m_table(table) { }
    int rowCount() const override { return m_table.rowCount(); }
    std::string_view cell(int col, int row) const override { return m_table.cell(col, row); }

private:
    const FactorTable &m_table;
};

// The messages of a paint that meets a failure point.
QString conversionFailureMessage();
QString zeroBalanceMessage();

struct TextStyle
{
    int points = 9;
    bool bold = false;
    bool underline = false;
    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

// One step of the diagram's drawing, in paint-box pixels. The failure points are steps too,
// so the steps say in which order things are drawn and shown.
struct DrawStep
{
    enum class Kind : std::uint8_t {
        Text,              // a: top-left corner of the text's cell; text (UTF-8), style
        CentredText,       // as Text, but a.x is the middle column of the cell: the cell
                           // starts half its advance (rounded down) left of it
        BoxOutline,        // a, b: two opposite corners; covers min..max-1 in x and in y
        ArrowHead,         // a, b, c: the three vertices
        Line,              // a: start (drawn), b: end (not drawn)
        ConversionFailure, // a strength that is no number: nothing to draw
        ZeroBalance,       // the balance has no direction: nothing to draw
    };

    Kind kind = Kind::Line;
    QPoint a, b, c;
    std::string_view text;
    TextStyle style;
};

// The pixel rows a paint covers, so that factor rows drawn nowhere in them get no steps.
// textHeight is the height of a 9-point text cell in pixels: a row's description may reach
// below its bar by that much.
struct PaintBand
{
    int top = std::numeric_limits<int>::min();
    int bottom = std::numeric_limits<int>::max(); // exclusive
    int textHeight = 0;
};

// What the whole table gives a paint. Factor rows whose three texts are all blank (bytes of
// codes 0 to 32 only) take no part: the diagram is that of the other rows alone, which
// stand at the positions 1, 2, ... in table order. The blank test fails, and nothing but
// the hint below is drawn, when a factor row has a description or a direction but no
// strength, and when there are factor rows but every one of them is empty. When blank is
// set, nothing else but rowCount and missingStrengthRow is given (the other fields are 0),
// so two scans of the same rows compare equal.
struct TableScan
{
    int rowCount = 0;        // n: the rows that take part, header row included; the table's
                             // row count when blank is set
    bool blank = false;      // nothing is drawn
    int failedRow = 0;       // the position of the first row whose strength is no number; 0
                             // when none
    std::int64_t pro = 0;    // P: the strengths of the pro rows before failedRow
    std::int64_t contra = 0; // C: the same for the contra rows
    int missingStrengthRow = 0; // the table row of the first factor row with a description or
                                // a direction but no strength; 0 when none
    int leftOut = 0;            // factor rows left out; 0 means position i is table row i
    friend bool operator==(const TableScan &, const TableScan &) = default;
};

// Whether factor row i of rows takes no part in the diagram: its three texts are all blank.
bool isEmptyFactorRow(const FactorRows &rows, int row);

// The table rows at the positions of a scan, asked for in ascending order; with nothing left
// out each position is its own row, else the rows are counted from the top.
class PositionRows
{
public:
    PositionRows(const FactorRows &rows, const TableScan &scan)
        : m_rows(rows), m_identity(scan.leftOut == 0)
    { }
    int tableRow(int position);

private:
    const FactorRows &m_rows;
    bool m_identity;
    int m_position = 0;
    int m_row = 0;
};

// The line a blank diagram shows for a row without a strength, naming the row as the number
// column shows it: "Zeile 3: Es fehlt der Wirkungsgrad."
std::string missingStrengthHint(const FactorRows &rows, int row);

// What the scan reads of one factor row, in one byte: Empty (no part in the diagram),
// MissingStrength (a description or a direction but no strength), NoNumber (a strength that
// is no number), or FirstStrength + 2 * (strength - 1) + (1 when pro).
namespace RowClass {
constexpr std::uint8_t Empty = 0;
constexpr std::uint8_t MissingStrength = 1;
constexpr std::uint8_t NoNumber = 2;
constexpr std::uint8_t FirstStrength = 3;
} // namespace RowClass
std::uint8_t classifyRow(const FactorRows &rows, int row);

// The scan of a table of rowCount rows (header row included) from its factor rows' classes,
// asked for in order from row 1; classOf(row) gives classifyRow's answer.
template<typename ClassOf>
TableScan scanClasses(int rowCount, ClassOf &&classOf);

// One pass over every factor row's strength and direction texts.
TableScan scanRows(const FactorRows &rows);

template<typename ClassOf>
TableScan scanClasses(int rowCount, ClassOf &&classOf)
{
    TableScan result;
    const int n = rowCount;
    int position = 0;
    for (int i = 1; i < n; ++i) {
        const std::uint8_t cls = classOf(i);
        if (cls == RowClass::Empty)
            continue;
        if (cls == RowClass::MissingStrength)
            return TableScan {n, true, 0, 0, 0, i, 0};
        ++position;
        if (result.failedRow != 0)
            continue; // the blank test still sees the rows after a conversion failure
        if (cls == RowClass::NoNumber) {
            result.failedRow = position;
        } else {
            const int strength = (cls - RowClass::FirstStrength) / 2 + 1;
            ((cls - RowClass::FirstStrength) % 2 ? result.pro : result.contra) += strength;
        }
    }
    if (n > 1 && position == 0)
        return TableScan {n, true, 0, 0, 0, 0, 0}; // every factor row is empty
    result.rowCount = position + 1;
    result.leftOut = n - result.rowCount;
    return result;
}

// The diagram of a factor table as ordered drawing steps.
//
// The scan of the table gives the blank test, where a conversion failure falls and the sums;
// build() then reads only the factor rows that reach the band, so the steps of a paint, and
// the work of building them, are bounded by the paint box's height however long the table
// is. When the blank test fails there are no steps at all, or for a row without a strength
// one text where the title would stand (missingStrengthHint). Otherwise: the title
// and headings, the rows up to a conversion failure (marked after them), the axis and centre
// line, then the balance box, arrow head and label; or, when the sums are equal, the label
// "ausgeglichen" centred on the centre line where the balance's label would stand (a tie of
// a complete table: at least one row and no conversion failure) or the zero-balance mark
// (no factor rows, or a conversion failure).
//
// Coordinates are computed without overflow and limited to +-2^28, far outside any paint box,
// so the steps of a table of any length stay valid QPoints.
//
// The texts of the steps view the rows' cells and the layout's own storage: they are valid
// until the table changes or the layout is built again. The layout is neither copied nor
// moved, so those views stay put; rows that die with the call are refused.
class DiagramLayout
{
public:
    DiagramLayout() = default;
    DiagramLayout(const DiagramLayout &) = delete;
    DiagramLayout &operator=(const DiagramLayout &) = delete;

    // The scan must be of the rows as they are now.
    void build(const FactorRows &rows, const TableScan &scan, const DiagramPlacement &placement,
               const PaintBand &band = PaintBand());
    void build(const FactorRows &&, const TableScan &, const DiagramPlacement &,
               const PaintBand & = PaintBand()) = delete;

    const std::vector<DrawStep> &steps() const { return m_steps; }

private:
    std::vector<DrawStep> m_steps;
    std::string m_label;
};

} // namespace zw
