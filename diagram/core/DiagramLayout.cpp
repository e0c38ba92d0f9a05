/*
 * Turns factor rows into an ordered list of drawing steps in pixels. scanRows() gives each row a
 * class and leaves the summing to scanClasses(); build() takes the resulting scan for sums, limits
 * and failures, and reads again only the rows that reach the band to be painted. PositionRows
 * links the two ways of counting: the layout counts positions without empty rows, the cells are
 * addressed by table row. The scan must therefore belong to the rows as they are when build()
 * runs.
 */
#include "diagram/core/DiagramLayout.h"

#include "diagram/core/FactorReading.h"

#include <algorithm>

namespace zw {

QString conversionFailureMessage()
{
    return QStringLiteral(
        "Fehler! Der Wirkungsgrad muss mit einer Zahl zwischen 1 und 6 angegeben sein!");
}

QString zeroBalanceMessage()
{
    return QStringLiteral(
        "Bitte f\u00fcllen Sie die Daten zun\u00e4chst korrekt und vollst\u00e4ndig aus!");
}

namespace {

// 2^28 is an eighth of the range of int, which leaves a painter room to add offsets to a clamped
// coordinate.
constexpr std::int64_t CoordinateLimit = std::int64_t(1) << 28;

// Coordinates are computed in 64 bits and narrowed only here, so a very long table ends up at the
// limit instead of wrapping round.
QPoint point(std::int64_t x, std::int64_t y)
{
    return QPoint(int(std::clamp(x, -CoordinateLimit, CoordinateLimit)),
                  int(std::clamp(y, -CoordinateLimit, CoordinateLimit)));
}

constexpr TextStyle TitleStyle {12, true, true};
constexpr TextStyle HeadingStyle {10, true, false};
constexpr TextStyle PlainStyle {9, false, false};
constexpr TextStyle HintStyle {10, false, false};

// Pixel rows of a factor row below its top: the bar and arrow are 18 high, the description
// starts 2 rows down.
constexpr std::int64_t BarHeight = 18;
constexpr std::int64_t TextOffset = 2;

// floor(num / den) for den > 0.
std::int64_t floorDiv(std::int64_t num, std::int64_t den)
{
    // C++ division rounds towards zero: -5 / 20 is 0 with remainder -5, so one is taken off to get
    // -1. Rows above the band's origin depend on this.
    const std::int64_t q = num / den;
    return (num % den != 0 && num < 0) ? q - 1 : q;
}

} // namespace

// The number column isn't looked at, so a row that holds nothing but its number counts as empty.
bool isEmptyFactorRow(const FactorRows &rows, int row)
{
    return isBlankStrength(rows.cell(StrengthColumn, row)) &&
           isBlankStrength(rows.cell(DirectionColumn, row)) &&
           isBlankStrength(rows.cell(DescriptionColumn, row));
}

// Positions count the rows that aren't empty: when row 2 is empty, position 2 is table row 3. The
// cursor moves only forward and stays where the last call left it, so positions must be asked for
// in rising order. Past the last filled row the result is rowCount(), which is not a valid row.
int PositionRows::tableRow(int position)
{
    // Keeps a paint with a failure at the last row at 0.50x a frame (bench_diagram_paint,
    // median); 0.89x counting from the top.
    if (m_identity)
        return position;
    const int n = m_rows.rowCount();
    while (m_position < position && m_row < n) {
        ++m_row;
        if (m_row < n && !isEmptyFactorRow(m_rows, m_row))
            ++m_position;
    }
    return m_row;
}

std::string missingStrengthHint(const FactorRows &rows, int row)
{
    // The hint names the row by the number shown in the table and falls back to the row index when
    // that cell is empty.
    const std::string_view shown = rows.cell(NumberColumn, row);
    return "Zeile " + (shown.empty() ? std::to_string(row) : std::string(shown)) +
           ": Es fehlt der Wirkungsgrad.";
}

std::uint8_t classifyRow(const FactorRows &rows, int row)
{
    // Blankness is tested before the number is read, so that a strength left out and a strength
    // that is no number get different classes.
    const std::string_view strengthText = rows.cell(StrengthColumn, row);
    if (isBlankStrength(strengthText))
        return isEmptyFactorRow(rows, row) ? RowClass::Empty : RowClass::MissingStrength;
    const std::optional<int> strength = readStrength(strengthText);
    if (!strength)
        return RowClass::NoNumber;
    // Strength and side share one value: contra takes the even offsets, pro the odd ones. Strength
    // 1 contra is FirstStrength + 0, strength 3 pro is FirstStrength + 2 * 2 + 1 = FirstStrength +
    // 5.
    return std::uint8_t(RowClass::FirstStrength + 2 * (*strength - 1) +
                        (isProDirection(rows.cell(DirectionColumn, row)) ? 1 : 0));
}

TableScan scanRows(const FactorRows &rows)
{
    return scanClasses(rows.rowCount(), [&](int row) { return classifyRow(rows, row); });
}

void DiagramLayout::build(const FactorRows &rows, const TableScan &scan,
                          const DiagramPlacement &placement, const PaintBand &band)
{
    m_steps.clear();
    m_label.clear();
    const std::int64_t n = scan.rowCount;
    const std::int64_t M = placement.intMitteX;
    const std::int64_t O = placement.intObenY;

    auto text = [this](std::int64_t x, std::int64_t y, std::string_view s, TextStyle style) {
        m_steps.push_back({DrawStep::Kind::Text, point(x, y), {}, {}, s, style});
    };
    // A blank table gets at most the hint: no headings, lines or balance.
    if (scan.blank) {
        if (scan.missingStrengthRow != 0) {
            m_label = missingStrengthHint(rows, scan.missingStrengthRow);
            text(M - 60, O - 50, m_label, HintStyle);
        }
        return;
    }
    auto step = [this](DrawStep::Kind kind, QPoint a = {}, QPoint b = {}, QPoint c = {}) {
        m_steps.push_back({kind, a, b, c, {}, {}});
    };

    text(M - 60, O - 50, "Derodazuviduvov", TitleStyle);
    text(M - 30, O - 20, "Pro", HeadingStyle);
    text(M + 10, O - 20, "Contra", HeadingStyle);

    // The rows drawn: those before a conversion failure whose items reach the band. Row i
    // covers the pixel rows O + 20i up to (exclusive) O + 20i + reach.
    const std::int64_t reach = std::max<std::int64_t>(BarHeight, TextOffset + band.textHeight);
    const std::int64_t drawnEnd = scan.failedRow != 0 ? scan.failedRow : n;
    // The first row whose lower end lies below band.top. With O = 100, a top of 500 and a reach of
    // 18, 382 / 20 rounds down to 19, so row 20 is first; row 19 ends before pixel row 498.
    const std::int64_t first =
        std::max<std::int64_t>(1, floorDiv(std::int64_t(band.top) - reach - O, 20) + 1);
    // band.bottom is exclusive, hence the - 1: with O = 100 and a bottom of 600, 499 / 20 gives
    // row 24, which starts at 580, while row 25 would start at 600.
    const std::int64_t last =
        std::min<std::int64_t>(drawnEnd - 1, floorDiv(std::int64_t(band.bottom) - 1 - O, 20));
    PositionRows positions(rows, scan);
    for (std::int64_t i = first; i <= last; ++i) {
        const int row = positions.tableRow(int(i));
        const std::optional<int> strength = readStrength(rows.cell(StrengthColumn, row));
        if (!strength)
            continue; // cannot happen with a scan of these rows
        const std::int64_t s = *strength;
        const std::int64_t y = O + 20 * i;
        if (isProDirection(rows.cell(DirectionColumn, row))) {
            // Pro bars grow to the left, 50 pixels per strength. With M = 400 and strength 3 the
            // outer edge is at 240 and the arrow's tip at 220; the description starts at 242, just
            // inside the bar.
            const std::int64_t outer = M - 10 - 50 * s;
            step(DrawStep::Kind::BoxOutline, point(M - 10, y), point(outer, y + 18));
            step(DrawStep::Kind::ArrowHead, point(outer, y), point(outer, y + 17),
                 point(outer - 20, y + 9));
            text(M - 8 - 50 * s, y + TextOffset, rows.cell(DescriptionColumn, row), PlainStyle);
        } else {
            // One pixel less than the box's right corner: with M = 400 and strength 3 the box goes
            // to 560, the arrow's base stands at 559 and its tip at 579.
            const std::int64_t outer = M + 9 + 50 * s;
            step(DrawStep::Kind::BoxOutline, point(M + 10, y), point(M + 10 + 50 * s, y + 18));
            step(DrawStep::Kind::ArrowHead, point(outer, y), point(outer, y + 17),
                 point(outer + 20, y + 9));
            text(M + 12, y + TextOffset, rows.cell(DescriptionColumn, row), PlainStyle);
        }
    }
    if (scan.failedRow != 0)
        step(DrawStep::Kind::ConversionFailure);

    // Positions end at n - 1, so the foot lies 20 pixels below the top of the last row: with O =
    // 100 and n = 4, row 3 starts at 160 and the foot is at 180.
    const std::int64_t foot = O + 20 * n; // all rows that take part, however far they got
    step(DrawStep::Kind::Line, point(M - 320, foot + 5), point(M + 320, foot + 5));
    step(DrawStep::Kind::Line, point(M, O), point(M, foot + 25));

    const std::int64_t d = scan.contra - scan.pro;
    if (d == 0) {
        // Equal sums count as balanced only if there is a factor and all were read; otherwise the
        // zero says nothing about the table, and the other step is used.
        if (n > 1 && scan.failedRow == 0)
            m_steps.push_back({DrawStep::Kind::CentredText,
                               point(M, foot + 12),
                               {},
                               {},
                               "ausgeglichen",
                               PlainStyle});
        else
            step(DrawStep::Kind::ZeroBalance);
        return;
    }

    // Ten pixels per point of difference, to the right for contra and to the left for pro: with M
    // = 400 and d = -2 the bar ends at 380 and the arrow's tip is at 360.
    const std::int64_t end = M + 10 * d;
    step(DrawStep::Kind::BoxOutline, point(M, foot + 10), point(end, foot + 28));
    step(DrawStep::Kind::ArrowHead, point(end, foot + 10), point(end, foot + 27),
         point(d > 0 ? end + 20 : end - 20, foot + 19));

    const std::int64_t magnitude = d > 0 ? d : -d;
    // Kept in a member because text() receives only a view, and a local string would end with this
    // call.
    m_label = (d > 0 ? "contra (" : "pro (") + std::to_string(magnitude) + ")";
    // Either way the label starts two pixels right of the bar's left edge, which is M for contra
    // and M - 10 * magnitude for pro.
    text(d > 0 ? M + 2 : M + 2 - 10 * magnitude, foot + 12, m_label, PlainStyle);
}

} // namespace zw
