/*
 * Measures the whole paint box with fit(), cuts it to the copy or save rectangle, has the box draw
 * that into a bitmap, and hands a bitmap to the clipboard.
 */
#include "diagram/gui/DiagramExport.h"

#include "diagram/gui/DiagramBox.h"
#include "diagram/gui/DiagramMimeData.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRect>

#include <algorithm>

namespace zw {

bmp::PixelRows ExportBitmap::rows() const
{
    // The pointer reaches into pixels without a copy, so the rows hold only while this bitmap's
    // image lives unchanged.
    return {width, height, pixels.constBits(), pixels.bytesPerLine()};
}

namespace {

ExportBitmap capture(const DiagramBox &box, const QRect &rect)
{
    ExportBitmap bitmap;
    // A rectangle of width -3 gives 0 here, and exportImage() returns a null image for it.
    bitmap.width = std::max(rect.width(), 0);
    bitmap.height = std::max(rect.height(), 0);
    bitmap.pixels = box.exportImage(rect);
    return bitmap;
}

} // namespace

ExportBitmap captureForCopy(const DiagramBox &box, std::int32_t rowCount)
{
    const QRect canvas(QPoint(0, 0), box.fit().canvas);
    return capture(box, copyCaptureRect(canvas, box.placement().intObenY, rowCount));
}

ExportBitmap captureForSave(const DiagramBox &box)
{
    return capture(box, saveCaptureRect(QRect(QPoint(0, 0), box.fit().canvas)));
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
