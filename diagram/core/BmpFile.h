#pragma once

#include "BmpEncoding.h"

#include <QString>

namespace zw {

// Writes the pixels as a BMP file at path. An existing file is replaced without a
// question, atomically: the new content goes to a temporary file beside it, which takes
// the file's place only once it is complete, so a failure leaves an earlier file exactly
// as it was and leaves no partial file behind.
//
// Throws Failure "Unable to create file "<path>"" when the file cannot be created (a
// missing or read-only folder, a read-only file, a folder of that name), and
// "Stream write error" when writing stops short (a full disk, a file-size limit) or the
// finished file cannot take the old one's place.
void saveBmpFile(const QString &path, const bmp::PixelRows &pixels);

} // namespace zw
