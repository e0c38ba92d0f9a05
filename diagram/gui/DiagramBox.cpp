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
        pbxDiagrammPaint();
        QPainter painter(this);
        const QRect area = event->rect();
        const QImage &shown = screenImage();
        const qreal ratio = shown.devicePixelRatio();
        painter.drawImage(area, shown,
                          QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    });
}

void DiagramBox::pbxDiagrammPaint()
{
    // An image still shared with a capture is left to it: a new one costs no copy.
    if (m_image.size() != size() || !m_image.isDetached())
        m_image = QImage(size(), QImage::Format_RGB32);
    if (m_image.isNull())
        return;

    // Pixels that no step touches show the diagram's fixed background, not the page's
    // colour: a dark desktop scheme would hide the black lines.
    const DiagramPainter diagramPainter(font(), logicalDpiY(), m_textColour);
    const auto render = [&](QImage &image) {
        QPainter painter(&image);
        painter.fillRect(QRect(QPoint(0, 0), size()), DiagramBackground);
        diagramPainter.paint(painter, m_layout.steps());
    };

    PaintBand band;
    band.top = 0;
    band.bottom = m_image.height();
    band.textHeight = diagramPainter.textHeight(TextStyle {});
    const TableScan scan = m_rowClasses.scan();
    m_layout.build(m_factorRows, scan, m_placement, band);
    render(m_image);

    // A finer screen gets the same steps drawn at its resolution; the export keeps reading
    // the drawing of one pixel per logical pixel.
    const qreal ratio = devicePixelRatio();
    if (ratio == 1) {
        m_screenImage = QImage();
    } else {
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (m_screenImage.size() != pixels || m_screenImage.devicePixelRatio() != ratio) {
            m_screenImage = QImage(pixels, QImage::Format_RGB32);
            m_screenImage.setDevicePixelRatio(ratio);
        }
        if (!m_screenImage.isNull())
            render(m_screenImage);
    }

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
