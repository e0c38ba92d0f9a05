#pragma once

#include "diagram/core/DiagramDescription.h"
#include "diagram/core/DiagramLayout.h"
#include "diagram/core/DiagramPlacement.h"
#include "diagram/core/RowClasses.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>

namespace zw {

class FactorTable;

// The paint box pbxDiagramm: draws the diagram of the factor table at every paint.
//
// A paint lays out the table, renders the diagram into an image of the box's size at the
// screen's resolution that starts from DiagramBackground (whatever the palette), and shows
// that image; shownImage() is the same drawing at one pixel per logical pixel, for the
// export. A paint with news (below) passes once over every row's strength and direction
// for the blank test and the sums and lays out only the rows it can show; one without
// draws only the exposed part again.
//
// Messages are never shown inside the paint: they are queued and shown right after it, in
// order, by emitting messageRequested() for each: the conversion failure, then the zero
// balance followed by dataPageRequested().
//
// Which paints show messages: a paint shows its messages when something happened since the
// messages were last shown that can give a new outcome: the box was shown or resized, the
// table changed, or the text colour was set. Paints without such news (the repaint that the
// closing of a message box causes, paints while a message is open) draw but stay silent.
// Paints that come faster than their messages can be shown are merged: the last of them
// decides what is shown, once.
class DiagramBox : public QWidget
{
    Q_OBJECT

public:
    explicit DiagramBox(const FactorTable &table, QWidget *parent = nullptr);

    DiagramPlacement &placement() { return m_placement; }
    const DiagramPlacement &placement() const { return m_placement; }

    QColor textColour() const { return m_textColour; }
    // Takes effect at the next paint; the caller asks for it.
    void setTextColour(const QColor &colour);

    // The pixels that the last paint showed, as large as the box was then, one pixel per
    // logical pixel whatever the screen's device pixel ratio; null before the first paint.
    // On a screen of ratio 1 the screen's image itself; on a finer one drawn from the last
    // paint's steps when first asked for after it.
    const QImage &shownImage() const;
    // What the last paint put on the screen: shownImage() on a screen of device pixel ratio
    // 1; on a finer screen the same drawing made at the screen's resolution (its lines on
    // whole device pixels, its texts finer), of that ratio.
    const QImage &screenImage() const { return m_screenImage.isNull() ? m_image : m_screenImage; }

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

private:
    struct Messages
    {
        bool conversionFailure = false;
        bool zeroBalance = false;
        bool any() const { return conversionFailure || zeroBalance; }
    };

    // The paint handler: renders the diagram into the screen's image, the whole of it when
    // anything changed since the last paint, else only the exposed part, and queues its
    // messages.
    void pbxDiagrammPaint(const QRect &exposed);
    // Draws the last paint's steps into that part of the image, on DiagramBackground.
    void render(QImage &image, const QRect &area) const;
    void showQueuedMessages();
    void noteNews() { ++m_news; }

    const TableRows m_factorRows;
    // The pass reads each row's strength and direction from these classes, kept between
    // paints. Keeps the paint after an edit at 1,000,000 rows at 0.42x its 50 ms (median; 2.04x
    // reading every row's texts), the pass itself 18 ms against 141 ms (bench_diagram_paint).
    RowClasses m_rowClasses;
    DiagramPlacement m_placement;
    QColor m_textColour = Qt::black;
    mutable QImage m_image;              // one pixel per logical pixel
    mutable bool m_exportImageDue = false; // m_image is behind the last paint
    QImage m_screenImage;                  // null on a screen of ratio 1
    DiagramLayout m_layout;
    std::uint64_t m_newsDrawn = 0;         // m_news at the last whole paint

    std::uint64_t m_news = 1;      // counts the events that can change a paint's outcome
    std::uint64_t m_newsShown = 0; // m_news when messages were last shown
    Messages m_queued;
    bool m_deliveryQueued = false;
    bool m_showingMessages = false;
};

} // namespace zw
