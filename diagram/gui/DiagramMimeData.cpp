#include "diagram/gui/DiagramMimeData.h"

#include "common/CatchPoint.h"
#include "common/Failure.h"

#include <QBuffer>

#include <new>
#include <utility>

namespace zw {

namespace {

const QString BmpFormat = QStringLiteral("image/bmp");
const QString PngFormat = QStringLiteral("image/png");

QByteArray encodePng(const QImage &pixels)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!pixels.save(&buffer, "PNG"))
        throw Failure("Not enough memory to copy the diagram");
    return png;
}

} // namespace

DiagramMimeData::DiagramMimeData(ExportBitmap bitmap) : m_bitmap(std::move(bitmap)) { }

QStringList DiagramMimeData::formats() const
{
    // PNG cannot hold a picture without pixels.
    if (m_bitmap.pixels.isNull())
        return {BmpFormat};
    return {BmpFormat, PngFormat};
}

bool DiagramMimeData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant DiagramMimeData::retrieveData(const QString &mimeType, QMetaType) const
{
    // Qt calls this from its own event handling (another program's request), so it runs
    // inside the catch point; a failure leaves the asking program without data.
    QByteArray bytes;
    guarded([&] {
        try {
            if (mimeType == BmpFormat)
                bytes = bmp::encodeBmp(m_bitmap.rows());
            else if (mimeType == PngFormat && !m_bitmap.pixels.isNull())
                bytes = encodePng(m_bitmap.pixels);
        } catch (const std::bad_alloc &) {
            throw Failure("Not enough memory to copy the diagram");
        }
    });
    if (bytes.isEmpty())
        return {};
    return bytes;
}

} // namespace zw
