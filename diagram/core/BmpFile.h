#pragma once

#include "diagram/core/BmpEncoding.h"

#include <QString>

#include <atomic>

namespace zw {

// Writes the pixels as a BMP file at path through the AtomicFileWriter: an existing
// regular file is replaced without a question, and a failure leaves it exactly as it was.
//
// Throws Failure "Unable to create file "<path>"" when the file cannot be created (a
// missing or read-only folder, a read-only file, a folder, pipe, device or socket of that
// name, a name longer than the file system takes), and
// "Stream write error" when writing stops short (a full disk, a file-size limit) or the
// finished file cannot take the old one's place.
// When cancel is given and set before the file is put in place, the earlier file stays as
// it was and the result is false; otherwise true.
bool saveBmpFile(const QString &path, const bmp::PixelRows &pixels,
                 const std::atomic_bool *cancel = nullptr);

} // namespace zw
