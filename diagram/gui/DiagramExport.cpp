#include "diagram/gui/DiagramExport.h"

#include "common/Failure.h"
#include "diagram/core/BmpFile.h"
#include "diagram/gui/DiagramBox.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRect>

#include <algorithm>
#include <cstring>
#include <memory>

namespace zw {

namespace {

QRect geometryOf(const DiagramBox &box)
{
    // In the paint box's own pixels: the box fills its page, so it sits at (0, 0) of it.
    return QRect(0, 0, box.width(), box.height());
}

QColor backgroundOf(const DiagramBox &box)
{
    return box.palette().color(box.backgroundRole());
}

// The part of an RGB32 image as an image of its own that shares the pixels instead of
// copying them: it holds a shallow copy of the whole image, so the pixels stay as they
// are now even when the owner of the image paints into it later (which then detaches).
QImage sharedPart(const QImage &image, const QRect &part)
{
    if (part == image.rect())
        return image;
    auto owner = std::make_unique<QImage>(image);
    const uchar *first = owner->constScanLine(part.top()) + 4 * std::ptrdiff_t(part.left());
    QImage view(
        first, part.width(), part.height(), owner->bytesPerLine(), QImage::Format_RGB32,
        [](void *info) { delete static_cast<QImage *>(info); }, owner.get());
    if (view.isNull())
        throw Failure("Out of memory");
    owner.release(); // the view's last copy deletes it
    return view;
}

} // namespace

bmp::PixelRows ExportBitmap::rows() const
{
    if (pixels.isNull())
        return {width, height, nullptr, 0};
    return {width, height, pixels.constBits(), pixels.bytesPerLine()};
}

ExportBitmap captureShownPixels(const QImage &shown, const QColor &background, const QRect &rect)
{
    ExportBitmap bitmap;
    bitmap.width = std::max(rect.width(), 0);
    bitmap.height = std::max(rect.height(), 0);
    if (rect.isEmpty())
        return bitmap;

    // The part of the rectangle that the shown image has, in the image's pixels.
    const QRect part = rect.intersected(shown.rect());
    const bool fullyCovered = part == rect;

    if (fullyCovered && shown.format() == QImage::Format_RGB32) {
        bitmap.pixels = sharedPart(shown, rect);
        return bitmap;
    }

    bitmap.pixels = QImage(bitmap.width, bitmap.height, QImage::Format_RGB32);
    if (bitmap.pixels.isNull())
        throw Failure("Out of memory");
    if (!fullyCovered)
        bitmap.pixels.fill(background.rgb());
    if (part.isEmpty())
        return bitmap;

    // Rows are copied from an RGB32 image; another format is converted first (only the part).
    QImage source = shown;
    QPoint sourceOrigin = part.topLeft();
    if (source.format() != QImage::Format_RGB32) {
        source = shown.copy(part).convertToFormat(QImage::Format_RGB32);
        if (source.isNull())
            throw Failure("Out of memory");
        sourceOrigin = QPoint(0, 0);
    }
    const std::size_t rowBytes = 4 * std::size_t(part.width());
    for (int y = 0; y < part.height(); ++y) {
        std::memcpy(bitmap.pixels.scanLine(part.top() - rect.top() + y) +
                        4 * std::ptrdiff_t(part.left() - rect.left()),
                    source.constScanLine(sourceOrigin.y() + y) +
                        4 * std::ptrdiff_t(sourceOrigin.x()),
                    rowBytes);
    }
    return bitmap;
}

ExportBitmap captureForCopy(const DiagramBox &box, std::int32_t rowCount)
{
    const QRect rect = copyCaptureRect(geometryOf(box), box.placement().intObenY, rowCount);
    return captureShownPixels(box.shownImage(), backgroundOf(box), rect);
}

ExportBitmap captureForSave(const DiagramBox &box)
{
    return captureShownPixels(box.shownImage(), backgroundOf(box),
                              saveCaptureRect(geometryOf(box)));
}

QByteArray bmpBytes(const ExportBitmap &bitmap)
{
    return bmp::encodeBmp(bitmap.rows());
}

void saveBitmap(const QString &path, const ExportBitmap &bitmap)
{
    saveBmpFile(path, bitmap.rows());
}

QByteArray pngBytes(const ExportBitmap &bitmap)
{
    QByteArray bytes;
    if (bitmap.pixels.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.pixels.save(&buffer, "PNG"))
        throw Failure("Out of memory");
    return bytes;
}

void copyToClipboard(const ExportBitmap &bitmap)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto data = std::make_unique<QMimeData>();
    data->setData(QLatin1String(ClipboardBmpType), bmpBytes(bitmap));
    const QByteArray png = pngBytes(bitmap);
    if (!png.isEmpty())
        data->setData(QLatin1String(ClipboardPngType), png);
    // One call empties the clipboard and puts the image on it; the clipboard owns the data.
    clipboard->setMimeData(data.release(), QClipboard::Clipboard);
}

} // namespace zw
