#pragma once

#include "diagram/core/BmpEncoding.h"
#include "diagram/core/CaptureRect.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>

namespace zw {

class DiagramBox;

// The export bitmap of one command: the captured pixels and their size. pixels is an
// RGB32 image of width × height, null when either is 0 (a paint box shrunk to nothing).
struct ExportBitmap
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    QImage pixels;

    bmp::PixelRows rows() const;
};

// The diagram of the paint box (DiagramBox::fit(): the view, or larger where the diagram
// needs it, so the whole diagram, balance included), drawn afresh for the table as it is
// now, cut to the rectangle of Bild > Kopieren (the band down to a little below the balance
// for a table of rowCount rows) or of Bild > Speichern (the whole box). For a diagram wholly
// in view these are the pixels shown. They never show the diagram's messages; an export
// past DiagramBox's size limits is refused with a Failure before anything is allocated.
ExportBitmap captureForCopy(const DiagramBox &box, std::int32_t rowCount);
ExportBitmap captureForSave(const DiagramBox &box);

// Replaces the clipboard's content with the bitmap alone, offered as "image/bmp" and as
// "image/png" for the programs that paste only that (browsers, many chat and office
// programs); as BMP alone for a bitmap without pixels, which PNG cannot hold; nothing else
// (no text). The bytes of a format are made when a program asks for it (DiagramMimeData),
// so the call itself encodes nothing. Without a clipboard to take (no GUI application) it
// returns silently and changes nothing.
void copyToClipboard(const ExportBitmap &bitmap);

} // namespace zw
