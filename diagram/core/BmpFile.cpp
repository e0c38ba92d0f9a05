#include "diagram/core/BmpFile.h"

#include "common/AtomicFileWriter.h"
#include "common/Failure.h"

namespace zw {

void saveBmpFile(const QString &path, const bmp::PixelRows &pixels)
{
    AtomicFileWriter file(path);
    // Until commit() the old file is untouched; leaving by an exception discards the
    // temporary file.
    bmp::writeBmp(pixels, [&file](const char *data, std::size_t size) {
        if (!file.write(std::string_view(data, size)))
            throw Failure("Stream write error");
    });
    if (!file.commit())
        throw Failure("Stream write error");
}

} // namespace zw
