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

// Copies the rectangle out of the shown image, pixel for pixel, as a plain source copy.
// Pixels of the rectangle that the shown image does not have take the background colour:
// all of them while the image is null (nothing painted yet), the new area after the box
// has grown without a paint since. Whole rows of an RGB32 image are not copied: the
// bitmap views them and holds a share of the image, which later writes to the image
// (a paint into it detaches) leave as they were.
ExportBitmap captureShownPixels(const QImage &shown, const QColor &background, const QRect &rect);

// The pixels that the paint box shows now (its last paint; DiagramBackground where it
// has not painted), cut to the rectangle of Bild > Kopieren (the band down to a little below
// the balance for a table of rowCount rows) or of Bild > Speichern (the whole box). They
// read what is there: they never paint and never show the diagram's messages.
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
