#include "diagram/gui/DiagramBox.h"

#include "common/CatchPoint.h"
#include "diagram/gui/DiagramBoxAccessible.h"
#include "diagram/gui/DiagramPainter.h"
#include "table/core/FactorTable.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>

namespace zw {

DiagramBox::DiagramBox(const FactorTable &table, QWidget *parent)
    : QWidget(parent), m_factorRows(table), m_rowClasses(table)
{
    setObjectName(QStringLiteral("pbxDiagramm"));
    // Every paint covers the whole box with its image.
    setAttribute(Qt::WA_OpaquePaintEvent);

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
    QWidget::showEvent(event);
    noteNews();
}

void DiagramBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    noteNews();
}

void DiagramBox::paintEvent(QPaintEvent *event)
{
    guarded([&] {
        const QRect area = event->rect();
        pbxDiagrammPaint(area);
        QPainter painter(this);
        const QImage &shown = screenImage();
        const qreal ratio = shown.devicePixelRatio();
        painter.drawImage(area, shown,
                          QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    });
}

const QImage &DiagramBox::shownImage() const
{
    if (m_exportImageDue) {
        m_exportImageDue = false;
        if (m_image.size() != size() || !m_image.isDetached())
            m_image = QImage(size(), QImage::Format_RGB32);
        if (!m_image.isNull())
            render(m_image, rect());
    }
    return m_image;
}

// Pixels that no step touches show the diagram's fixed background, not the page's colour: a
// dark desktop scheme would hide the black lines.
void DiagramBox::render(QImage &image, const QRect &area) const
{
    QPainter painter(&image);
    painter.setClipRect(area);
    painter.fillRect(area, DiagramBackground);
    DiagramPainter(font(), logicalDpiY(), m_textColour).paint(painter, m_layout.steps());
}

void DiagramBox::pbxDiagrammPaint(const QRect &exposed)
{
    // The screen's image: the export's own on a screen of ratio 1, one of the screen's
    // resolution otherwise. An image still shared with a capture is left to it: a new one
    // costs no copy.
    const qreal ratio = devicePixelRatio();
    QImage &target = ratio == 1 ? m_image : m_screenImage;
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    bool whole = m_news != m_newsDrawn || exposed.contains(rect());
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
        render(target, exposed);
        return;
    }
    PaintBand band;
    band.top = 0;
    band.bottom = height();
    band.textHeight = DiagramPainter(font(), logicalDpiY(), m_textColour).textHeight(TextStyle {});
    const TableScan scan = m_rowClasses.scan();
    m_layout.build(m_factorRows, scan, m_placement, band);
    m_newsDrawn = m_news;
    render(target, rect());
    // On a finer screen the export's image of one pixel per logical pixel is drawn from the
    // same steps only when an export asks for it: maximised at scale 2 4.8 ms, 6.2 ms drawing
    // both (bench_diagram_paint).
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
