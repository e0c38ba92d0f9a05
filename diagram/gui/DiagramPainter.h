#pragma once

#include "diagram/core/DiagramLayout.h"

#include <QColor>
#include <QFont>
#include <QRect>

#include <string_view>
#include <vector>

class QPainter;

namespace zw {

// What shows wherever no step draws, under the diagram and around it in its export: the
// window colour of Qt's default light palette, whatever colour scheme the desktop has. With
// the steps' own fixed colours below, the diagram looks the same in every scheme.
inline const QColor DiagramBackground(0xef, 0xef, 0xef);

// Replays the diagram's drawing steps on a QPainter, pixel for pixel:
//  - box outline: the ring of outermost pixels of the covered area, 1 pixel, black;
//  - arrow head: the three edges black, vertices included, everything between them white;
//  - line: 1 pixel black, the start pixel drawn and the end pixel not;
//  - text: a white cell as wide as the text's advance and as high as the font's full line
//    height, then the glyphs in the text colour, without antialiasing; a centred text's
//    cell starts half its advance, rounded down, left of its point (short texts only).
// Nothing is antialiased. The painter paints on an image, in the image's logical pixels, moved
// by at most a translation of the painter's own; it clips to the image and to the painter's
// clip. On an image of
// device pixel ratio 1 every rule above holds for the image's pixels. On an image of a
// whole-number ratio r every logical pixel of these rules covers r × r device pixels, and
// texts are drawn at the device's resolution (the same text cells, finer glyphs).
//
// Lines and edges are rasterised here rather than by QPainter, whose aliased rules for
// end pixels and polygon edges are not the ones above. A line's pixels: along its major
// axis one pixel per step, the minor coordinate rounded half up, always walked from the
// end with the smaller major coordinate, so a line covers the same pixels both ways round.
class DiagramPainter
{
public:
    // baseFont gives the face and defaults (the paint box's font); dpi converts points to
    // pixels: a text of p points is round(p * dpi / 72) pixels high.
    DiagramPainter(const QFont &baseFont, qreal dpi, const QColor &textColour);

    QFont font(const TextStyle &style) const;
    // The height of a text cell in this style: the font's full line height.
    int textHeight(const TextStyle &style) const;

    // Draws the steps in order; the failure marks draw nothing.
    void paint(QPainter &painter, const std::vector<DrawStep> &steps) const;

private:
    void text(QPainter &painter, const QRect &bounds, QPoint at, std::string_view utf8,
              const TextStyle &style) const;

    QFont m_baseFont;
    qreal m_dpi;
    QColor m_textColour;
};

} // namespace zw
