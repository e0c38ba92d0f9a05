#include "DiagramLayout.h"

#include "FactorReading.h"
#include "FactorTable.h"

#include <algorithm>

namespace zw {

QString conversionFailureMessage()
{
    return QStringLiteral("Fehler! Der Wirkungsgrad muss mit einer Zahl zwischen 1 und 6 angegeben sein!");
}

QString zeroBalanceMessage()
{
    return QStringLiteral(
        "Bitte f\u00fcllen Sie die Daten zun\u00e4chst korrekt und vollst\u00e4ndig aus!");
}

namespace {

constexpr std::int64_t CoordinateLimit = std::int64_t(1) << 28;

QPoint point(std::int64_t x, std::int64_t y)
{
    return QPoint(int(std::clamp(x, -CoordinateLimit, CoordinateLimit)),
                  int(std::clamp(y, -CoordinateLimit, CoordinateLimit)));
}

constexpr TextStyle TitleStyle{12, true, true};
constexpr TextStyle HeadingStyle{10, true, false};
constexpr TextStyle PlainStyle{9, false, false};

// Pixel rows of a factor row below its top: the bar and arrow are 18 high, the description
// starts 2 rows down.
constexpr std::int64_t BarHeight = 18;
constexpr std::int64_t TextOffset = 2;

class TableRows : public FactorRows
{
public:
    explicit TableRows(const FactorTable &table) : m_table(table) { }
    int rowCount() const override { return m_table.rowCount(); }
    std::string_view cell(int col, int row) const override { return m_table.cell(col, row); }

private:
    const FactorTable &m_table;
};

} // namespace

void DiagramLayout::build(const FactorTable &table, const DiagramPlacement &placement,
                          const PaintBand &band)
{
    const TableRows rows(table); // views the table, so the steps stay valid after the call
    build(rows, placement, band);
}

void DiagramLayout::build(const FactorRows &rows, const DiagramPlacement &placement,
                          const PaintBand &band)
{
    m_steps.clear();
    m_label.clear();
    m_balance = 0;

    const std::int64_t n = rows.rowCount();
    for (int i = 1; i < n; ++i) {
        if (isBlankStrength(rows.cell(StrengthColumn, i)))
            return;
    }

    const std::int64_t M = placement.intMitteX;
    const std::int64_t O = placement.intObenY;

    auto text = [this](std::int64_t x, std::int64_t y, std::string_view s, TextStyle style) {
        DrawStep step;
        step.kind = DrawStep::Kind::Text;
        step.a = point(x, y);
        step.text = s;
        step.style = style;
        m_steps.push_back(step);
    };
    auto shape = [this](DrawStep::Kind kind, QPoint a, QPoint b, QPoint c = QPoint()) {
        DrawStep step;
        step.kind = kind;
        step.a = a;
        step.b = b;
        step.c = c;
        m_steps.push_back(step);
    };
    auto mark = [this](DrawStep::Kind kind) {
        DrawStep step;
        step.kind = kind;
        m_steps.push_back(step);
    };

    text(M - 60, O - 50, "Derodazuviduvov", TitleStyle);
    text(M - 30, O - 20, "Pro", HeadingStyle);
    text(M + 10, O - 20, "Contra", HeadingStyle);

    // Factor rows whose items reach the band: row i covers the pixel rows from O + 20i
    // up to (exclusive) O + 20i + reach.
    const std::int64_t reach = std::max<std::int64_t>(BarHeight, TextOffset + band.textHeight);
    auto reachesBand = [&](std::int64_t top) { return top < band.bottom && top + reach > band.top; };

    std::int64_t P = 0;
    std::int64_t C = 0;
    for (int i = 1; i < n; ++i) {
        const std::optional<int> strength = readStrength(rows.cell(StrengthColumn, i));
        if (!strength) {
            mark(DrawStep::Kind::ConversionFailure);
            break;
        }
        const std::int64_t s = *strength;
        const std::int64_t y = O + 20 * std::int64_t(i);
        const bool pro = isProDirection(rows.cell(DirectionColumn, i));
        (pro ? P : C) += s;
        if (!reachesBand(y))
            continue;
        if (pro) {
            const std::int64_t outer = M - 10 - 50 * s;
            shape(DrawStep::Kind::BoxOutline, point(M - 10, y), point(outer, y + 18));
            shape(DrawStep::Kind::ArrowHead, point(outer, y), point(outer, y + 17),
                  point(outer - 20, y + 9));
            text(M - 8 - 50 * s, y + TextOffset, rows.cell(DescriptionColumn, i), PlainStyle);
        } else {
            const std::int64_t outer = M + 9 + 50 * s;
            shape(DrawStep::Kind::BoxOutline, point(M + 10, y), point(M + 10 + 50 * s, y + 18));
            shape(DrawStep::Kind::ArrowHead, point(outer, y), point(outer, y + 17),
                  point(outer + 20, y + 9));
            text(M + 12, y + TextOffset, rows.cell(DescriptionColumn, i), PlainStyle);
        }
    }

    const std::int64_t foot = O + 20 * n; // the full row count, however far the rows got
    shape(DrawStep::Kind::Line, point(M - 320, foot + 5), point(M + 320, foot + 5));
    shape(DrawStep::Kind::Line, point(M, O), point(M, foot + 25));

    const std::int64_t d = C - P;
    m_balance = d;
    if (d == 0) {
        mark(DrawStep::Kind::ZeroBalance);
        return;
    }

    const std::int64_t end = M + 10 * d;
    shape(DrawStep::Kind::BoxOutline, point(M, foot + 10), point(end, foot + 28));
    shape(DrawStep::Kind::ArrowHead, point(end, foot + 10), point(end, foot + 27),
          point(d > 0 ? end + 20 : end - 20, foot + 19));

    const std::int64_t magnitude = d > 0 ? d : -d;
    m_label = (d > 0 ? "contra (" : "pro (") + std::to_string(magnitude) + ")";
    text(d > 0 ? M + 2 : M + 2 - 10 * magnitude, foot + 12, m_label, PlainStyle);
}

} // namespace zw
