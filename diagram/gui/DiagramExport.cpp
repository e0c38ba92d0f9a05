#include "DiagramExport.h"

#include "BmpFile.h"
#include "DiagramBox.h"
#include "Failure.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRect>

#include <algorithm>
#include <cstring>
#include <memory>

namespace zw {

namespace {

PaintBoxGeometry geometryOf(const DiagramBox &box)
{
    // In the paint box's own pixels: the box fills its page, so it sits at (0, 0) of it.
    return {0, 0, box.width(), box.height()};
}

QColor backgroundOf(const DiagramBox &box)
{
    return box.palette().color(box.backgroundRole());
}

} // namespace

bmp::PixelRows ExportBitmap::rows() const
{
    if (pixels.isNull())
        return {width, height, nullptr, 0};
    return {width, height, pixels.constBits(), pixels.bytesPerLine()};
}

ExportBitmap captureShownPixels(const QImage &shown, const QColor &background, const CaptureRect &rect)
{
    ExportBitmap bitmap;
    bitmap.width = std::max(rect.width, 0);
    bitmap.height = std::max(rect.height, 0);
    if (rect.isEmpty())
        return bitmap;

    bitmap.pixels = QImage(bitmap.width, bitmap.height, QImage::Format_RGB32);
    if (bitmap.pixels.isNull())
        throw Failure("Out of memory");

    // The part of the rectangle that the shown image has, in the image's pixels.
    const std::int64_t left = std::max<std::int64_t>(rect.left, 0);
    const std::int64_t top = std::max<std::int64_t>(rect.top, 0);
    const std::int64_t right = std::min<std::int64_t>(rect.right(), shown.width());
    const std::int64_t bottom = std::min<std::int64_t>(rect.bottom(), shown.height());
    if (left >= right || top >= bottom) {
        bitmap.pixels.fill(background.rgb());
        return bitmap;
    }
    if (left != rect.left || top != rect.top || right != rect.right() || bottom != rect.bottom())
        bitmap.pixels.fill(background.rgb());

    // Rows are copied from an RGB32 image; another format is converted first (only the part).
    QImage source = shown;
    std::int64_t sourceX = left;
    std::int64_t sourceY = top;
    if (source.format() != QImage::Format_RGB32) {
        source = shown.copy(int(left), int(top), int(right - left), int(bottom - top))
                     .convertToFormat(QImage::Format_RGB32);
        if (source.isNull())
            throw Failure("Out of memory");
        sourceX = 0;
        sourceY = 0;
    }
    const std::size_t rowBytes = 4 * std::size_t(right - left);
    for (std::int64_t y = top; y < bottom; ++y) {
        std::memcpy(bitmap.pixels.scanLine(int(y - rect.top)) + 4 * (left - rect.left),
                    source.constScanLine(int(sourceY + (y - top))) + 4 * sourceX, rowBytes);
    }
    return bitmap;
}

ExportBitmap captureForCopy(const DiagramBox &box, std::int32_t rowCount)
{
    const CaptureRect rect = copyCaptureRect(geometryOf(box), box.placement().intObenY, rowCount);
    return captureShownPixels(box.shownImage(), backgroundOf(box), rect);
}

ExportBitmap captureForSave(const DiagramBox &box)
{
    return captureShownPixels(box.shownImage(), backgroundOf(box), saveCaptureRect(geometryOf(box)));
}

QByteArray bmpBytes(const ExportBitmap &bitmap)
{
    return bmp::encodeBmp(bitmap.rows());
}

void saveBitmap(const QString &path, const ExportBitmap &bitmap)
{
    saveBmpFile(path, bitmap.rows());
}

void copyToClipboard(const ExportBitmap &bitmap)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto data = std::make_unique<QMimeData>();
    data->setData(QLatin1String(ClipboardImageType), bmpBytes(bitmap));
    // One call empties the clipboard and puts the image on it; the clipboard owns the data.
    clipboard->setMimeData(data.release(), QClipboard::Clipboard);
}

} // namespace zw
