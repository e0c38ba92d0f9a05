#include "diagram/gui/DiagramPainter.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zw {

namespace {

using Int = std::int64_t;

const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);

// floor(num / den) for den > 0.
Int floorDiv(Int num, Int den)
{
    const Int q = num / den;
    return (num % den != 0 && num < 0) ? q - 1 : q;
}

// num / den rounded half up, for den > 0.
Int roundHalfUp(Int num, Int den)
{
    return floorDiv(2 * num + den, 2 * den);
}

// Fills the pixel columns x0..x1 and rows y0..y1 (inclusive), clipped to bounds.
void fillPixels(QPainter &painter, const QRect &bounds, Int x0, Int x1, Int y0, Int y1,
                const QColor &colour)
{
    x0 = std::max<Int>(x0, bounds.left());
    x1 = std::min<Int>(x1, bounds.right());
    y0 = std::max<Int>(y0, bounds.top());
    y1 = std::min<Int>(y1, bounds.bottom());
    if (x0 > x1 || y0 > y1)
        return;
    painter.fillRect(QRect(int(x0), int(y0), int(x1 - x0 + 1), int(y1 - y0 + 1)), colour);
}

// Calls f(x, y) for every pixel of the line from p to q, both ends included (see the class
// comment for which pixels those are).
template<typename F>
void forEachLinePixel(QPoint p, QPoint q, F &&f)
{
    const Int dx = Int(q.x()) - p.x();
    const Int dy = Int(q.y()) - p.y();
    if (std::abs(dx) >= std::abs(dy)) {
        if (dx < 0)
            std::swap(p, q);
        const Int run = std::abs(dx);
        const Int rise = Int(q.y()) - p.y();
        for (Int t = 0; t <= run; ++t)
            f(p.x() + t, p.y() + (run == 0 ? 0 : roundHalfUp(t * rise, run)));
    } else {
        if (dy < 0)
            std::swap(p, q);
        const Int run = std::abs(dy);
        const Int rise = Int(q.x()) - p.x();
        for (Int t = 0; t <= run; ++t)
            f(p.x() + roundHalfUp(t * rise, run), p.y() + t);
    }
}

void boxOutline(QPainter &painter, const QRect &bounds, QPoint a, QPoint b)
{
    const Int left = std::min(a.x(), b.x());
    const Int right = Int(std::max(a.x(), b.x())) - 1;
    const Int top = std::min(a.y(), b.y());
    const Int bottom = Int(std::max(a.y(), b.y())) - 1;
    if (left > right || top > bottom)
        return;
    fillPixels(painter, bounds, left, right, top, top, Black);
    fillPixels(painter, bounds, left, right, bottom, bottom, Black);
    fillPixels(painter, bounds, left, left, top, bottom, Black);
    fillPixels(painter, bounds, right, right, top, bottom, Black);
}

void line(QPainter &painter, const QRect &bounds, QPoint from, QPoint to)
{
    if (from == to)
        return;
    if (from.x() == to.x() || from.y() == to.y()) {
        // Along an axis, the pixels up to the one before the end make one rectangle.
        const auto towards = [](Int a, Int b) { return a == b ? b : b > a ? b - 1 : b + 1; };
        const Int lastX = towards(from.x(), to.x());
        const Int lastY = towards(from.y(), to.y());
        fillPixels(painter, bounds, std::min<Int>(from.x(), lastX), std::max<Int>(from.x(), lastX),
                   std::min<Int>(from.y(), lastY), std::max<Int>(from.y(), lastY), Black);
        return;
    }
    forEachLinePixel(from, to, [&](Int x, Int y) {
        if (x != to.x() || y != to.y())
            fillPixels(painter, bounds, x, x, y, y, Black);
    });
}

// The edges' pixels, then everything between the leftmost and rightmost edge pixel of each
// row. The work grows with the triangle's size; the diagram's are 21 by 18 pixels.
void arrowHead(QPainter &painter, const QRect &bounds, QPoint a, QPoint b, QPoint c)
{
    const Int left = std::min({a.x(), b.x(), c.x()});
    const Int right = std::max({a.x(), b.x(), c.x()});
    const Int top = std::min({a.y(), b.y(), c.y()});
    const Int bottom = std::max({a.y(), b.y(), c.y()});
    if (right < bounds.left() || left > bounds.right() || bottom < bounds.top() ||
        top > bounds.bottom())
        return;

    struct Span
    {
        Int from = std::numeric_limits<Int>::max();
        Int to = std::numeric_limits<Int>::min();
    };
    std::vector<Span> rows(std::size_t(bottom - top + 1));
    const QPoint edges[3][2] = {{a, b}, {b, c}, {c, a}};
    for (const auto &edge : edges) {
        forEachLinePixel(edge[0], edge[1], [&](Int x, Int y) {
            Span &span = rows[std::size_t(y - top)];
            span.from = std::min(span.from, x);
            span.to = std::max(span.to, x);
        });
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        fillPixels(painter, bounds, rows[i].from, rows[i].to, top + Int(i), top + Int(i), White);
    for (const auto &edge : edges)
        forEachLinePixel(edge[0], edge[1],
                         [&](Int x, Int y) { fillPixels(painter, bounds, x, x, y, y, Black); });
}

// Texts longer than this (in bytes) are drawn only as far as they can reach into the
// bounds, so a huge cell costs no more than a short one. Right-to-left text is drawn whole
// up to the second limit, because cutting it could change its visual order.
constexpr std::size_t LongText = 1024;
constexpr std::size_t HugeText = std::size_t(1) << 20;

bool hasRightToLeft(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirAN:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The part of the text to draw: the whole text, or for a long one a prefix whose advance
// reaches at least `needed` pixels.
QString drawnText(std::string_view utf8, const QFontMetrics &metrics, Int needed)
{
    for (std::size_t take = LongText; take < utf8.size(); take *= 2) {
        std::size_t cut = take;
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut; // never split a character
        const QString prefix = QString::fromUtf8(QByteArrayView(utf8.substr(0, cut)));
        if (hasRightToLeft(prefix) && utf8.size() <= HugeText)
            break;
        if (metrics.horizontalAdvance(prefix) >= needed)
            return prefix;
    }
    return QString::fromUtf8(QByteArrayView(utf8));
}

} // namespace

DiagramPainter::DiagramPainter(const QFont &baseFont, qreal dpi, const QColor &textColour)
    : m_baseFont(baseFont), m_dpi(dpi), m_textColour(textColour)
{ }

QFont DiagramPainter::font(const TextStyle &style) const
{
    QFont f = m_baseFont;
    f.setPixelSize(std::max(1, int(std::lround(style.points * m_dpi / 72.0))));
    f.setBold(style.bold);
    f.setUnderline(style.underline);
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoAntialias));
    // Light hinting, the desktop's usual choice, set for good: with a scaled screen Qt would
    // drop hinting, and the exported drawing would change with the screen's scale.
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

int DiagramPainter::textHeight(const TextStyle &style) const
{
    return QFontMetrics(font(style)).height();
}

void DiagramPainter::text(QPainter &painter, const QRect &bounds, QPoint at, std::string_view utf8,
                          const TextStyle &style) const
{
    if (utf8.empty())
        return;
    const QFont f = font(style);
    const QFontMetrics metrics(f);
    const int height = metrics.height();
    if (Int(at.y()) + height <= bounds.top() || at.y() > bounds.bottom() || at.x() > bounds.right())
        return;

    // Reach past the right edge by a few glyphs, so the cut never shows.
    const Int needed = Int(bounds.right()) + 1 - at.x() + 4 * Int(f.pixelSize());
    const QString drawn = drawnText(utf8, metrics, needed);
    const int advance = metrics.horizontalAdvance(drawn);
    if (Int(at.x()) + advance <= bounds.left())
        return;

    fillPixels(painter, bounds, at.x(), Int(at.x()) + advance - 1, at.y(), Int(at.y()) + height - 1,
               White);
    painter.setFont(f);
    painter.setPen(m_textColour);
    painter.drawText(QPoint(at.x(), at.y() + metrics.ascent()), drawn);
}

void DiagramPainter::paint(QPainter &painter, const std::vector<DrawStep> &steps) const
{
    // The device's size in logical pixels: an image of device pixel ratio r has r times as
    // many pixels.
    const QPaintDevice *device = painter.device();
    QRect bounds;
    if (device) {
        const qreal ratio = device->devicePixelRatio();
        bounds = painter.worldTransform().inverted().mapRect(
            QRect(0, 0, int(std::ceil(device->width() / ratio)),
                  int(std::ceil(device->height() / ratio))));
    }
    if (painter.hasClipping())
        bounds &= painter.clipBoundingRect().toAlignedRect();
    if (bounds.isEmpty())
        return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (const DrawStep &step : steps) {
        switch (step.kind) {
        case DrawStep::Kind::Text:
            text(painter, bounds, step.a, step.text, step.style);
            break;
        case DrawStep::Kind::CentredText: {
            const QString shown = QString::fromUtf8(QByteArrayView(step.text));
            const int advance = QFontMetrics(font(step.style)).horizontalAdvance(shown);
            text(painter, bounds, step.a - QPoint(advance / 2, 0), step.text, step.style);
            break;
        }
        case DrawStep::Kind::BoxOutline:
            boxOutline(painter, bounds, step.a, step.b);
            break;
        case DrawStep::Kind::ArrowHead:
            arrowHead(painter, bounds, step.a, step.b, step.c);
            break;
        case DrawStep::Kind::Line:
            line(painter, bounds, step.a, step.b);
            break;
        case DrawStep::Kind::ConversionFailure:
        case DrawStep::Kind::ZeroBalance:
            break;
        }
    }
    painter.restore();
}

} // namespace zw
