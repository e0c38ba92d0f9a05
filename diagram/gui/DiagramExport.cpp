#include "diagram/gui/DiagramExport.h"

#include "common/Failure.h"
#include "diagram/gui/DiagramBox.h"
#include "diagram/gui/DiagramMimeData.h"
#include "diagram/gui/DiagramPainter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <memory>

namespace zw {

bmp::PixelRows ExportBitmap::rows() const
{
    return {width, height, pixels.constBits(), pixels.bytesPerLine()};
}

ExportBitmap captureShownPixels(const QImage &shown, const QColor &background, const QRect &rect)
{
    ExportBitmap bitmap;
    bitmap.width = std::max(rect.width(), 0);
    bitmap.height = std::max(rect.height(), 0);
    if (rect.isEmpty())
        return bitmap;

    if (shown.format() == QImage::Format_RGB32 && rect.left() == 0 &&
        rect.width() == shown.width() && shown.rect().contains(rect)) {
        // Whole rows: a read-only view of them that holds a share of the shown image, which
        // a later paint leaves alone. Keeps Ctrl+C on a maximised box at 0.02 ms median
        // (bench_export); copying its 20 MB band took about a frame.
        auto kept = std::make_unique<QImage>(shown);
        bitmap.pixels = QImage(
            kept->constBits() + qsizetype(rect.top()) * kept->bytesPerLine(), bitmap.width,
            bitmap.height, kept->bytesPerLine(), QImage::Format_RGB32,
            [](void *image) { delete static_cast<QImage *>(image); }, kept.get());
        if (bitmap.pixels.isNull())
            throw Failure("Out of memory");
        kept.release(); // the view deletes it with its last copy
        return bitmap;
    }
    bitmap.pixels = QImage(bitmap.width, bitmap.height, QImage::Format_RGB32);
    if (bitmap.pixels.isNull())
        throw Failure("Out of memory");
    if (!shown.rect().contains(rect))
        bitmap.pixels.fill(background.rgb());
    // A plain source copy of the part of the rectangle that the shown image has.
    QPainter painter(&bitmap.pixels);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), shown, rect);
    return bitmap;
}

ExportBitmap captureForCopy(const DiagramBox &box, std::int32_t rowCount)
{
    const QRect rect = copyCaptureRect(box.rect(), box.placement().intObenY, rowCount);
    return captureShownPixels(box.shownImage(), DiagramBackground, rect);
}

ExportBitmap captureForSave(const DiagramBox &box)
{
    return captureShownPixels(box.shownImage(), DiagramBackground, saveCaptureRect(box.rect()));
}

void copyToClipboard(const ExportBitmap &bitmap)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // One call empties the clipboard and puts the image on it; the clipboard owns the data.
    clipboard->setMimeData(new DiagramMimeData(bitmap), QClipboard::Clipboard);
}

} // namespace zw
