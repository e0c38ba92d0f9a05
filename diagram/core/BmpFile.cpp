#include "diagram/core/BmpFile.h"

#include "common/AtomicFileWriter.h"
#include "common/Failure.h"

namespace zw {

bool saveBmpFile(const QString &path, const bmp::PixelRows &pixels, const std::atomic_bool *cancel)
{
    AtomicFileWriter file(path);
    // Until commit() the old file is untouched; leaving by an exception discards the
    // temporary file.
    bmp::writeBmp(pixels, [&file](const char *data, std::size_t size) {
        if (!file.write(std::string_view(data, size)))
            throw Failure("Stream write error");
    });
    if (cancel && cancel->load(std::memory_order_relaxed))
        return false;
    if (!file.commit())
        throw Failure("Stream write error");
    return true;
}

} // namespace zw
