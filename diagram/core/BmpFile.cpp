#include "BmpFile.h"

#include "Failure.h"

#include <QDir>
#include <QSaveFile>

namespace zw {

void saveBmpFile(const QString &path, const bmp::PixelRows &pixels)
{
    QSaveFile file(path);
    // Unbuffered: every piece goes straight to the file, so a short write shows at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString message = QStringLiteral("Unable to create file \"%1\"").arg(QDir::toNativeSeparators(path));
        throw Failure(message.toUtf8().toStdString());
    }
    // Until commit() the old file is untouched; leaving by an exception discards the
    // temporary file.
    bmp::writeBmp(pixels, [&file](const char *data, std::size_t size) {
        if (file.write(data, qint64(size)) != qint64(size))
            throw Failure("Stream write error");
    });
    if (!file.commit())
        throw Failure("Stream write error");
}

} // namespace zw
