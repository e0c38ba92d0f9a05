#include "diagram/gui/DiagramBox.h"

#include "common/CatchPoint.h"
#include "common/Failure.h"
#include "diagram/gui/DiagramBoxAccessible.h"
#include "diagram/gui/DiagramPainter.h"
#include "table/core/FactorTable.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>

#include <algorithm>
#include <string>

namespace zw {

DiagramFit fitDiagram(const TableScan &scan, const DiagramPlacement &placement, QSize view,
                      int textHeight)
{
    DiagramFit fit {view, placement.intMitteX};
    if (scan.blank)
        return fit; // at most the hint, where the title would stand
    constexpr std::int64_t Largest = std::int64_t(1) << 28;
    const std::int64_t d = scan.contra - scan.pro;
    const std::int64_t w = std::max<std::int64_t>(330, 10 * (d < 0 ? -d : d) + 20);
    const std::int64_t foot = std::int64_t(placement.intObenY) + 20 * std::int64_t(scan.rowCount);
    const std::int64_t bottom = foot + std::max(28, 12 + textHeight);
    fit.canvas.setHeight(int(std::clamp<std::int64_t>(bottom, view.height(), Largest)));
    const std::int64_t M = placement.intMitteX;
    if (M - w < 0 || M + w > std::int64_t(view.width()) - 1) {
        fit.canvas.setWidth(int(std::clamp<std::int64_t>(2 * w + 2, view.width(), Largest)));
        fit.centre = fit.canvas.width() / 2;
    }
    return fit;
}

std::string exportTooLargeMessage(QSize size)
{
    return "The diagram is too large to export: " + std::to_string(size.width()) + " x " +
           std::to_string(size.height()) + " pixels (at most " +
           std::to_string(DiagramBox::ExportSideLimit) + " pixels wide or high and " +
           std::to_string(DiagramBox::ExportPixelLimit) + " pixels in all)";
}

DiagramBox::DiagramBox(const FactorTable &table, QWidget *parent)
    : QAbstractScrollArea(parent), m_factorRows(table), m_rowClasses(table)
{
    setObjectName(QStringLiteral("pbxDiagramm"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Every paint covers the whole view with its image.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);

    const auto changed = [this] { noteNews(); };
    connect(&table, &FactorTable::cellChanged, this, [this](int, int row) {
        m_rowClasses.rowChanged(row);
        noteNews();
    });
    connect(&table, &FactorTable::rowsPermuted, this, changed);
    connect(&table, &FactorTable::rowsAppended, this, changed);
    connect(&table, &FactorTable::rowsRemoved, this, changed);
    connect(&table, &FactorTable::updateFinished, this, changed);

    // Screen readers read the diagram in words; nothing of it is built until one asks.
    QAccessible::installFactory(&DiagramBoxAccessible::create);
}

DiagramDescription DiagramBox::description() const
{
    return description(scanRows(m_factorRows));
}

DiagramDescription DiagramBox::description(const TableScan &scan) const
{
    return describeDiagram(m_factorRows, scan);
}

void DiagramBox::setTextColour(const QColor &colour)
{
    m_textColour = colour;
    noteNews();
}

void DiagramBox::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    noteNews();
}

void DiagramBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    noteNews();
}

void DiagramBox::keyPressEvent(QKeyEvent *event)
{
    guarded([&] {
        switch (event->key()) {
        case Qt::Key_Home:
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
            break;
        case Qt::Key_End:
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
            break;
        default:
            // Arrows and Page Up and Down move the scroll bars; the rest goes on.
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        event->accept();
    });
}

void DiagramBox::scrollContentsBy(int, int)
{
    viewport()->update(); // the rows in view change: a whole paint, without news
}

void DiagramBox::paintEvent(QPaintEvent *event)
{
    guarded([&] {
        const QRect area = event->rect();
        pbxDiagrammPaint(area);
        QPainter painter(viewport());
        const QImage &shown = screenImage();
        const qreal ratio = shown.devicePixelRatio();
        painter.drawImage(area, shown,
                          QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    });
}

DiagramFit DiagramBox::fit() const
{
    return fitDiagram(m_rowClasses.scan(), m_placement, viewSize(), textHeight());
}

QSize DiagramBox::viewSize() const
{
    // A hidden box places its view only when shown: until then, the whole box without bars.
    return isVisible() ? viewport()->size() : maximumViewportSize();
}

QPoint DiagramBox::viewOrigin() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

int DiagramBox::textHeight() const
{
    return DiagramPainter(font(), logicalDpiY(), m_textColour).textHeight(TextStyle {});
}

const QImage &DiagramBox::shownImage() const
{
    if (m_exportImageDue) {
        m_exportImageDue = false;
        const QSize view = viewport()->size();
        if (m_image.size() != view || !m_image.isDetached())
            m_image = QImage(view, QImage::Format_RGB32);
        if (!m_image.isNull())
            render(m_image, m_image.rect(), m_origin, m_layout.steps());
    }
    return m_image;
}

QImage DiagramBox::exportImage(const QRect &rect) const
{
    if (rect.isEmpty())
        return QImage();
    if (rect.width() > ExportSideLimit || rect.height() > ExportSideLimit ||
        std::int64_t(rect.width()) * rect.height() > ExportPixelLimit)
        throw Failure(exportTooLargeMessage(rect.size()));
    QImage image(rect.size(), QImage::Format_RGB32);
    if (image.isNull())
        throw Failure("Out of memory");

    const TableScan scan = m_rowClasses.scan();
    const int height = textHeight();
    const DiagramFit fit = fitDiagram(scan, m_placement, viewSize(), height);
    PaintBand band;
    band.top = rect.top();
    band.bottom = rect.top() + rect.height();
    band.textHeight = height;
    DiagramLayout layout;
    layout.build(m_factorRows, scan, DiagramPlacement {fit.centre, m_placement.intObenY}, band);
    render(image, image.rect(), rect.topLeft(), layout.steps());
    return image;
}

// Pixels that no step touches show the diagram's fixed background, not the page's colour: a
// dark desktop scheme would hide the black lines.
void DiagramBox::render(QImage &image, const QRect &area, QPoint origin,
                        const std::vector<DrawStep> &steps) const
{
    QPainter painter(&image);
    painter.setClipRect(area);
    painter.fillRect(area, DiagramBackground);
    painter.translate(-origin);
    DiagramPainter(font(), logicalDpiY(), m_textColour).paint(painter, steps);
}

void DiagramBox::setCanvas(QSize canvas)
{
    const QSize view = viewport()->size();
    QScrollBar *bars[2] = {horizontalScrollBar(), verticalScrollBar()};
    const int extents[2][2] = {{canvas.width(), view.width()}, {canvas.height(), view.height()}};
    for (int i = 0; i < 2; ++i) {
        const int oldMaximum = bars[i]->maximum();
        const int oldValue = bars[i]->value();
        bars[i]->setRange(0, std::max(0, extents[i][0] - extents[i][1]));
        bars[i]->setPageStep(std::max(1, extents[i][1]));
        bars[i]->setSingleStep(20); // one factor row
        // The centre line lies in the middle of the paint box: as the box widens or narrows,
        // the view moves by half as much, so the centre line stays where it was, and a box
        // wider than its view shows the centre line first, not an empty left margin.
        if (i == 0 && bars[i]->maximum() != oldMaximum)
            bars[i]->setValue(oldValue + (bars[i]->maximum() - oldMaximum) / 2);
    }
}

void DiagramBox::pbxDiagrammPaint(const QRect &exposed)
{
    // The screen's image: the export's own on a screen of ratio 1, one of the screen's
    // resolution otherwise. An image still shared with a capture is left to it: a new one
    // costs no copy.
    const qreal ratio = devicePixelRatio();
    const QRect view = viewport()->rect();
    QImage &target = ratio == 1 ? m_image : m_screenImage;
    const QSize pixels = (QSizeF(view.size()) * ratio).toSize();
    bool whole = m_news != m_newsDrawn || exposed.contains(view) || viewOrigin() != m_origin;
    if (target.size() != pixels || target.devicePixelRatio() != ratio || !target.isDetached()) {
        target = QImage(pixels, QImage::Format_RGB32);
        target.setDevicePixelRatio(ratio);
        whole = true;
    }
    if (ratio == 1)
        m_screenImage = QImage();
    if (target.isNull())
        return;

    // Nothing new since the last whole paint: only the exposed part is drawn again, from
    // the same steps: a dialog's area maximised 0.36 ms, the whole 5.9 (bench_diagram_paint).
    if (!whole) {
        render(target, exposed, m_origin, m_layout.steps());
        return;
    }
    const int height = textHeight();
    const TableScan scan = m_rowClasses.scan();
    const DiagramFit fit = fitDiagram(scan, m_placement, view.size(), height);
    setCanvas(fit.canvas);
    m_origin = viewOrigin();
    PaintBand band;
    band.top = m_origin.y();
    band.bottom = m_origin.y() + view.height();
    band.textHeight = height;
    m_layout.build(m_factorRows, scan, DiagramPlacement {fit.centre, m_placement.intObenY}, band);
    m_newsDrawn = m_news;
    render(target, view, m_origin, m_layout.steps());
    // On a finer screen the image of one pixel per logical pixel is drawn from the same steps
    // only when asked for: maximised at scale 2 4.8 ms, 6.2 ms drawing both
    // (bench_diagram_paint).
    m_exportImageDue = ratio != 1;
    DiagramBoxAccessible::painted(*this, scan);

    if (m_showingMessages || m_news == m_newsShown)
        return; // nothing new since the messages were shown
    m_queued = Messages();
    for (const DrawStep &step : m_layout.steps()) {
        m_queued.conversionFailure |= step.kind == DrawStep::Kind::ConversionFailure;
        m_queued.zeroBalance |= step.kind == DrawStep::Kind::ZeroBalance;
    }
    if (m_queued.any() && !m_deliveryQueued) {
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &DiagramBox::showQueuedMessages, Qt::QueuedConnection);
    }
}

void DiagramBox::showQueuedMessages()
{
    guarded([&] {
        m_deliveryQueued = false;
        const Messages messages = std::exchange(m_queued, Messages());
        if (!messages.any())
            return;

        QPointer<DiagramBox> self(this);
        m_showingMessages = true;
        const auto done = qScopeGuard([&] {
            if (!self)
                return;
            m_showingMessages = false;
            m_newsShown = m_news; // what happened while a message was open is answered too
        });
        if (messages.conversionFailure)
            emit messageRequested(conversionFailureMessage());
        if (messages.zeroBalance && self) {
            emit messageRequested(zeroBalanceMessage());
            if (self)
                emit dataPageRequested();
        }
    });
}

} // namespace zw
