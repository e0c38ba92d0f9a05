#pragma once

#include "diagram/core/DiagramDescription.h"
#include "diagram/core/DiagramLayout.h"
#include "diagram/core/DiagramPlacement.h"
#include "diagram/core/RowClasses.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <string>

namespace zw {

class FactorTable;

// Where the diagram of a scan stands on its paint box, and how large the paint box is.
//
// The paint box is as large as the view, and larger only where the diagram needs it: high
// enough for the rows from intObenY - 50 to the foot of the balance and its label, wide
// enough for the columns M - w to M + w, w = max(330, 10 × |d| + 20) (the factors' arrow
// tips, and the balance with its arrow head however long). The centre M is the placement's
// intMitteX while those columns fit in the view's width, else half the paint box's width.
struct DiagramFit
{
    QSize canvas;
    std::int32_t centre = 0;
};
DiagramFit fitDiagram(const TableScan &scan, const DiagramPlacement &placement, QSize view,
                      int textHeight);

// The failure message of an export larger than DiagramBox's limits.
std::string exportTooLargeMessage(QSize size);

// The paint box pbxDiagramm: draws the diagram of the factor table at every paint, and
// scrolls it where it is larger than its page (wheel, scroll bars, and the arrow keys, Page
// Up and Down, Home and End while it has the focus).
//
// A paint lays out the table, renders the part of the diagram in view into an image of the
// view's size at the screen's resolution that starts from DiagramBackground (whatever the
// palette), and shows that image; shownImage() is the same drawing at one pixel per logical
// pixel. Only the rows in view get steps, so a paint costs the same at any table length. A
// paint with news (below) passes once over every row's strength and direction for the blank
// test and the sums; one without draws only the exposed part again.
//
// Messages are never shown inside the paint: they are queued and shown right after it, in
// order, by emitting messageRequested() for each: the conversion failure, then the zero
// balance followed by dataPageRequested().
//
// Which paints show messages: a paint shows its messages when something happened since the
// messages were last shown that can give a new outcome: the box was shown or resized, the
// table changed, or the text colour was set. Paints without such news (the repaint that the
// closing of a message box causes, paints while a message is open, scrolling) draw but stay
// silent. Paints that come faster than their messages can be shown are merged: the last of
// them decides what is shown, once.
class DiagramBox : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit DiagramBox(const FactorTable &table, QWidget *parent = nullptr);

    DiagramPlacement &placement() { return m_placement; }
    const DiagramPlacement &placement() const { return m_placement; }

    // Paint the view, or a part of it, at once: the box's own paint draws only its frame
    // around the view. They hide QWidget's, so that a repaint of the paint box does what it
    // says.
    void repaint() { viewport()->repaint(); }
    void repaint(const QRect &area) { viewport()->repaint(area); }

    QColor textColour() const { return m_textColour; }
    // Takes effect at the next paint; the caller asks for it.
    void setTextColour(const QColor &colour);

    // The pixels that the last paint showed in the view, as large as the view was then, one
    // pixel per logical pixel whatever the screen's device pixel ratio; null before the first
    // paint. On a screen of ratio 1 the screen's image itself; on a finer one drawn from the
    // last paint's steps when first asked for after it.
    const QImage &shownImage() const;
    // What the last paint put on the screen: shownImage() on a screen of device pixel ratio
    // 1; on a finer screen the same drawing made at the screen's resolution (its lines on
    // whole device pixels, its texts finer), of that ratio.
    const QImage &screenImage() const { return m_screenImage.isNull() ? m_image : m_screenImage; }

    // The whole paint box for the table as it is now and the view's present size, and the
    // centre that the diagram stands on in it.
    DiagramFit fit() const;
    // The paint box's point shown at the view's top-left corner.
    QPoint viewOrigin() const;

    // The largest export: a rectangle higher or wider than ExportSideLimit pixels, or of
    // more than ExportPixelLimit pixels, is refused with a Failure (exportTooLargeMessage),
    // so that a huge table allocates nothing.
    static constexpr int ExportSideLimit = 32767;
    static constexpr std::int64_t ExportPixelLimit = 50'000'000;
    // The diagram of the table as it is now, in the present text colour, drawn into the
    // rectangle of the paint box (fit()), one pixel per logical pixel: for a diagram that is
    // wholly in view, the view's pixels. Draws the rows in the rectangle only.
    QImage exportImage(const QRect &rect) const;

    // What the diagram of the table as it is now shows, in words: its text equivalent for
    // screen readers. Reads the texts of the first factor rows only, and passes over every
    // row's strength.
    DiagramDescription description() const;
    // The same from a scan of the table as it is now (scanRows), so that a paint that has
    // scanned it already does not scan it again.
    DiagramDescription description(const TableScan &scan) const;

signals:
    // A message for the message box; the receiver returns once it has been closed.
    void messageRequested(const QString &text);
    // The page "Daten" is to come to the front (after the zero-balance message).
    void dataPageRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Messages
    {
        bool conversionFailure = false;
        bool zeroBalance = false;
        bool any() const { return conversionFailure || zeroBalance; }
    };

    // The paint handler: renders the diagram into the screen's image, the whole view when
    // anything changed since the last paint, else only the exposed part, and queues its
    // messages.
    void pbxDiagrammPaint(const QRect &exposed);
    // Sets the scroll bars' ranges for a paint box of that size.
    void setCanvas(QSize canvas);
    // Draws the steps into that part of the image (image coordinates), whose top-left pixel
    // shows the paint box's point origin, on DiagramBackground.
    void render(QImage &image, const QRect &area, QPoint origin,
                const std::vector<DrawStep> &steps) const;
    int textHeight() const;
    QSize viewSize() const;
    void showQueuedMessages();
    void noteNews() { ++m_news; }

    const TableRows m_factorRows;
    // The pass reads each row's strength and direction from these classes, kept between
    // paints. Keeps the paint after an edit at 1,000,000 rows at 0.42x its 50 ms (median; 2.04x
    // reading every row's texts), the pass itself 18 ms against 141 ms (bench_diagram_paint).
    mutable RowClasses m_rowClasses;
    DiagramPlacement m_placement;
    QColor m_textColour = Qt::black;
    mutable QImage m_image;              // one pixel per logical pixel
    mutable bool m_exportImageDue = false; // m_image is behind the last paint
    QImage m_screenImage;                  // null on a screen of ratio 1
    DiagramLayout m_layout;
    QPoint m_origin;                       // the paint box's point at the image's top-left
    std::uint64_t m_newsDrawn = 0;         // m_news at the last whole paint

    std::uint64_t m_news = 1;      // counts the events that can change a paint's outcome
    std::uint64_t m_newsShown = 0; // m_news when messages were last shown
    Messages m_queued;
    bool m_deliveryQueued = false;
    bool m_showingMessages = false;
};

} // namespace zw
