// Times the export of the diagram against floors measured in the same run, in interleaved
// rounds (min / median / max):
//   a 4,000 × 3,000 image:
//     encode and write to a file                  against one memcpy plus one write of the
//                                                 file's bytes (the target: at most 2×);
//     Speichern: the atomic save of the drawn
//     bitmap (QSaveFile: a temporary file,
//     flushed to disk, renamed into place)        against memcpy, write, fsync and rename;
//   Kopieren of a real paint box on a maximised window (3,840 × 2,160 screen):
//     Ctrl+C (the band drawn, the clipboard takes it) against one 16 ms frame;
//     Ctrl+C and the first paste as PNG           against one PNG encode of the same pixels
//                                                 (budget 1.2);
//     Ctrl+C and the first paste as BMP           against one BMP encode of the same pixels.
//   The Ctrl+C figures include the drawing of the band, which the floors do not.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "FactorTexts.h"
#include "Rounds.h"

#include "diagram/core/BmpEncoding.h"
#include "diagram/core/BmpFile.h"
#include "diagram/gui/DiagramBox.h"
#include "diagram/gui/DiagramExport.h"
#include "table/core/FactorTable.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace zw::bench;

namespace {

constexpr int Width = 4000;
constexpr int Height = 3000;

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

QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        std::exit(1);
    return png;
}

void benchKopieren(int rounds)
{
    // A table whose diagram fills the box, in the box of a maximised window.
    zw::FactorTable table;
    fillFactorTable(table, factorDescriptions(60, 3));
    zw::DiagramBox box(table);
    box.resize(3840 - 2 * 20, 2160 - 120);
    box.show();
    QApplication::processEvents();
    box.repaint();
    const zw::ExportBitmap band = zw::captureForCopy(box, table.rowCount());
    QClipboard *clipboard = QGuiApplication::clipboard();
    QByteArray pasted;
    const auto copy = [&] { zw::copyToClipboard(zw::captureForCopy(box, table.rowCount())); };
    const auto paste = [&](const char *format) {
        return [&, format] {
            pasted = clipboard->mimeData()->data(QString::fromLatin1(format));
            if (pasted.isEmpty())
                std::exit(1);
        };
    };
    const auto times = inTurns(rounds, {{{}, [&] { (void)pngOf(band.pixels); }},
                                        {{}, copy},
                                        {{}, paste("image/png")},
                                        {{}, [&] { (void)zw::bmp::encodeBmp(band.rows()); }},
                                        {{}, copy},
                                        {{}, paste("image/bmp")}});
    std::vector<double> pngTotal, bmpTotal;
    for (std::size_t r = 0; r < times[0].size(); ++r) {
        pngTotal.push_back(times[1][r] + times[2][r]);
        bmpTotal.push_back(times[4][r] + times[5][r]);
    }
    std::printf("Kopieren: a band of %d x %d pixels of a maximised window\n", band.width,
                band.height);
    printAgainstTime("Ctrl+C", times[1], 0.016, "a 16 ms frame", 1);
    printAgainstFloor("Ctrl+C + first paste as PNG", pngTotal, times[0], 1.2);
    printAgainstFloor("Ctrl+C + first paste as BMP", bmpTotal, times[3], 0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = 9;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QByteArray floorPath = QFile::encodeName(dir.filePath(QStringLiteral("floor.bin")));
    const QByteArray floorTemp = QFile::encodeName(dir.filePath(QStringLiteral("floor.tmp")));
    const QByteArray encodedPath = QFile::encodeName(dir.filePath(QStringLiteral("encoded.bmp")));
    const QString savedPath = dir.filePath(QStringLiteral("saved.bmp"));

    // The export bitmap as the paint box draws it: an RGB32 image.
    QImage shown(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(shown.scanLine(y));
        for (int x = 0; x < Width; ++x)
            line[x] =
                0xFF000000u |
                std::uint32_t((std::uint32_t(y) * Width + std::uint32_t(x)) * 2654435761u >> 8);
    }
    const zw::bmp::PixelRows rows {Width, Height, shown.constBits(), shown.bytesPerLine()};

    const std::size_t bytes = std::size_t(zw::bmp::fileSize(Width, Height));
    std::vector<char> source(bytes, 1);
    std::vector<char> target(bytes, 2);

    const auto times = inTurns(
        rounds,
        {{{},
          [&] {
              std::memcpy(target.data(), source.data(), bytes);
              const int fd = openTruncated(floorPath);
              writeAllTo(fd, target.data(), bytes);
              ::close(fd);
          }},
         {{},
          [&] {
              const int fd = openTruncated(encodedPath);
              zw::bmp::writeBmp(
                  rows, [fd](const char *data, std::size_t size) { writeAllTo(fd, data, size); });
              ::close(fd);
          }},
         {{},
          [&] {
              std::memcpy(target.data(), source.data(), bytes);
              const int fd = openTruncated(floorTemp);
              writeAllTo(fd, target.data(), bytes);
              ::fsync(fd);
              ::close(fd);
              ::rename(floorTemp.constData(), floorPath.constData());
          }},
         {{}, [&] {
              const zw::ExportBitmap bitmap {Width, Height, shown}; // drawn already
              zw::saveBmpFile(savedPath, bitmap.rows());
          }}});
    std::printf("Export of %d x %d pixels (%zu bytes), min / median / max of %d interleaved "
                "rounds\n",
                Width, Height, bytes, rounds);
    printAgainstFloor("encode and write (floor memcpy+write)", times[1], times[0], 2);
    printAgainstFloor("Speichern (floor +fsync+rename)", times[3], times[2], 2);
    benchKopieren(rounds);
    return 0;
}
