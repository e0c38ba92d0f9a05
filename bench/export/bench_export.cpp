// Times the export of a 4,000 × 3,000 diagram against floors measured in the same run:
//   encode and write to a file                    against one memcpy plus one write of the
//                                                 file's bytes (the target: at most 2×);
//   Speichern: capture from the shown image and
//   save atomically (QSaveFile: a temporary file,
//   flushed to disk, renamed into place)          against memcpy, write, fsync and rename;
//   Kopieren's bytes: capture and encode into a
//   new buffer                                    against one memcpy into a new buffer.
// Each figure is the median of interleaved rounds; the ratios are what to read.

#include "diagram/core/BmpEncoding.h"
#include "diagram/core/BmpFile.h"
#include "diagram/gui/DiagramExport.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Width = 4000;
constexpr int Height = 3000;
constexpr int Rounds = 9;

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void writeAllTo(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) {
            std::perror("write");
            std::exit(1);
        }
        data += n;
        size -= std::size_t(n);
    }
}

int openTruncated(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror("open");
        std::exit(1);
    }
    return fd;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QByteArray floorPath = QFile::encodeName(dir.filePath(QStringLiteral("floor.bin")));
    const QByteArray floorTemp = QFile::encodeName(dir.filePath(QStringLiteral("floor.tmp")));
    const QByteArray encodedPath = QFile::encodeName(dir.filePath(QStringLiteral("encoded.bmp")));
    const QString savedPath = dir.filePath(QStringLiteral("saved.bmp"));

    // The paint box's last paint as it would hold it: an RGB32 image.
    QImage shown(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(shown.scanLine(y));
        for (int x = 0; x < Width; ++x)
            line[x] =
                0xFF000000u |
                std::uint32_t((std::uint32_t(y) * Width + std::uint32_t(x)) * 2654435761u >> 8);
    }
    const QRect whole {0, 0, Width, Height};
    const zw::bmp::PixelRows rows {Width, Height, shown.constBits(), shown.bytesPerLine()};

    const std::size_t bytes = std::size_t(zw::bmp::fileSize(Width, Height));
    std::vector<char> source(bytes, 1);
    std::vector<char> target(bytes, 2);

    std::vector<double> memcpyTimes, freshMemcpyTimes, memcpyWriteTimes, memcpyWriteSyncTimes;
    std::vector<double> encodeWriteTimes, saveTimes, copyTimes;
    for (int round = 0; round < Rounds; ++round) {
        memcpyTimes.push_back(secondsOf([&] { std::memcpy(target.data(), source.data(), bytes); }));
        freshMemcpyTimes.push_back(secondsOf([&] {
            QByteArray fresh(qsizetype(bytes), Qt::Uninitialized);
            std::memcpy(fresh.data(), source.data(), bytes);
        }));
        memcpyWriteTimes.push_back(secondsOf([&] {
            std::memcpy(target.data(), source.data(), bytes);
            const int fd = openTruncated(floorPath);
            writeAllTo(fd, target.data(), bytes);
            ::close(fd);
        }));
        memcpyWriteSyncTimes.push_back(secondsOf([&] {
            std::memcpy(target.data(), source.data(), bytes);
            const int fd = openTruncated(floorTemp);
            writeAllTo(fd, target.data(), bytes);
            ::fsync(fd);
            ::close(fd);
            ::rename(floorTemp.constData(), floorPath.constData());
        }));
        encodeWriteTimes.push_back(secondsOf([&] {
            const int fd = openTruncated(encodedPath);
            zw::bmp::writeBmp(
                rows, [fd](const char *data, std::size_t size) { writeAllTo(fd, data, size); });
            ::close(fd);
        }));
        saveTimes.push_back(secondsOf([&] {
            zw::saveBmpFile(savedPath, zw::captureShownPixels(shown, Qt::white, whole).rows());
        }));
        copyTimes.push_back(secondsOf([&] {
            const QByteArray file =
                zw::bmp::encodeBmp(zw::captureShownPixels(shown, Qt::white, whole).rows());
            if (file.size() != qsizetype(bytes))
                std::exit(1);
        }));
    }

    const double writeFloor = median(memcpyWriteTimes);
    const double syncFloor = median(memcpyWriteSyncTimes);
    const double freshFloor = median(freshMemcpyTimes);
    std::printf("Export of %d x %d pixels: %zu bytes, median of %d rounds\n", Width, Height, bytes,
                Rounds);
    std::printf("  floor memcpy                          %8.2f ms\n", median(memcpyTimes) * 1e3);
    std::printf("  floor memcpy into a new buffer        %8.2f ms\n", freshFloor * 1e3);
    std::printf("  floor memcpy + write                  %8.2f ms\n", writeFloor * 1e3);
    std::printf("  floor memcpy + write + fsync + rename %8.2f ms\n", syncFloor * 1e3);
    std::printf("  encode and write                      %8.2f ms  ratio %.2f to memcpy + write "
                "(target <= 2)\n",
                median(encodeWriteTimes) * 1e3, median(encodeWriteTimes) / writeFloor);
    std::printf("  Speichern: capture, atomic save       %8.2f ms  ratio %.2f to memcpy + write + "
                "fsync + rename\n",
                median(saveTimes) * 1e3, median(saveTimes) / syncFloor);
    std::printf("  Kopieren: capture, encode to memory   %8.2f ms  ratio %.2f to memcpy into a new "
                "buffer\n",
                median(copyTimes) * 1e3, median(copyTimes) / freshFloor);
    return 0;
}
