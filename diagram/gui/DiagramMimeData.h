#pragma once

#include "diagram/gui/DiagramExport.h"

#include <QMimeData>

namespace zw {

// What Bild > Kopieren puts on the clipboard: the captured pixels, offered as "image/bmp"
// and, when there are pixels, as "image/png". Nothing is encoded when the clipboard takes
// it; each format's bytes are made when a program asks for that format (Qt calls
// retrieveData for a paste in this program and for every request of another program), so
// the command returns at once and a paste costs one encode of the format it asks for.
class DiagramMimeData : public QMimeData
{
    Q_OBJECT

public:
    explicit DiagramMimeData(ExportBitmap bitmap);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    ExportBitmap m_bitmap;
};

} // namespace zw
