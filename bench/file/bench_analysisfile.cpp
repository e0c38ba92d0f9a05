// The analysis file on a table of 100,000 factor rows (400,000 entries):
//   load time / pugixml's bare load_buffer of the same bytes                (target <= 2)
//     in processor time, best of several runs in one process whose freed memory stays
//     warm: the work done;
//     and the same on the first load in a fresh process, median of several: the program's
//     case, where the first touch of fresh memory can cost more than the work;
//   save time / one write of the same bytes to a new file                   (target <= 2)
//     and / that write followed by a sync to disk, as the save makes it; and the save's
//     bytes written without the sync / the write;
//   peak resident memory of a load above the table it leaves / file size    (target <= 3)
//     in a fresh process, with what pugixml's tree of the document takes.
// Every floor is measured in the same run.

#include "AnalysisFile.h"
#include "FactorTable.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int FactorRows = 100000;
constexpr int Runs = 7;
constexpr int FreshRuns = 5;

// The processor time of this thread, user and system: on a shared machine it does not
// count the time other processes hold the processor.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double best(double (*clock)(), const std::function<void()> &setUp, const std::function<void()> &body)
{
    double best = 1e30;
    for (int i = 0; i < Runs; ++i) {
        setUp();
        const double start = clock();
        body();
        best = std::min(best, clock() - start);
    }
    return best;
}

void fill(zw::FactorTable &table)
{
    static const char *const Topics[] = {"Kosten & Aufwand der Umstellung", "Schnellere Abläufe im Lager",
                                         "Schulung der Mitarbeiter", "Abhängigkeit vom \"Lieferanten\"",
                                         "Weniger Fehler <im> Versand"};
    table.ensureRowCount(FactorRows + 1);
    zw::FactorTable::UpdateBracket bracket(table);
    for (int r = 1; r <= FactorRows; ++r) {
        table.setCell(zw::NumberColumn, r, std::to_string(r));
        table.setCell(zw::DescriptionColumn, r, std::string(Topics[r % 5]) + " " + std::to_string(r));
        table.setCell(zw::DirectionColumn, r, r % 3 ? "pro" : "contra");
        table.setCell(zw::StrengthColumn, r, std::to_string(1 + r % 6));
    }
}

std::string readBytes(const char *path)
{
    std::string bytes;
    if (FILE *file = std::fopen(path, "rb")) {
        char chunk[65536];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.append(chunk, n);
        std::fclose(file);
    }
    return bytes;
}

// Resident memory of this process in bytes, now or at its peak.
long long residentBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(field)) * 1024;
    return -1;
}

// Sets the peak to the present (Linux 4.0 and later); without it the peak includes the
// little a fresh process held before.
void resetResidentPeak()
{
    if (FILE *file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

// The measurements in a fresh process, run by the main one: one line of numbers.
int runFresh(std::string_view what, const char *path)
{
    if (what == "--fresh-load") {
        auto table = std::make_unique<zw::FactorTable>();
        malloc_trim(0);
        const long long before = residentBytes("VmRSS:");
        resetResidentPeak();
        const double start = wallSeconds();
        zw::LoadAnalysisFile(*table, path);
        const double seconds = wallSeconds() - start;
        const long long peak = residentBytes("VmHWM:");
        malloc_trim(0); // what was freed does not count as held
        const long long after = residentBytes("VmRSS:");
        std::printf("%.6f %lld %lld\n", seconds, peak - before, after - before);
        return 0;
    }
    const std::string bytes = readBytes(path);
    if (what == "--fresh-parse") {
        const double start = wallSeconds();
        pugi::xml_document document;
        if (!document.load_buffer(bytes.data(), bytes.size()))
            return 1;
        std::printf("%.6f 0 0\n", wallSeconds() - start);
        return 0;
    }
    if (what == "--fresh-tree") {
        // The tree alone, parsed in place as the reader does it.
        std::string text = bytes;
        text.push_back('\0');
        const long long before = residentBytes("VmRSS:");
        resetResidentPeak();
        pugi::xml_document document;
        if (!document.load_buffer_inplace(text.data(), text.size(), pugi::parse_minimal))
            return 1;
        std::printf("0 %lld 0\n", residentBytes("VmHWM:") - before);
        return 0;
    }
    return 1;
}

struct FreshFigures
{
    double seconds;
    double peakBytes;
    double heldBytes;
};

// The median of several fresh processes running runFresh(what).
FreshFigures fresh(const char *program, const char *what, const QString &path)
{
    std::vector<FreshFigures> runs;
    for (int i = 0; i < FreshRuns; ++i) {
        QProcess process;
        process.start(QString::fromLocal8Bit(program), {QString::fromLatin1(what), path});
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            std::abort();
        const QStringList numbers = QString::fromLatin1(process.readAllStandardOutput()).split(u' ');
        if (numbers.size() != 3)
            std::abort();
        runs.push_back({numbers[0].toDouble(), numbers[1].toDouble(), numbers[2].toDouble()});
    }
    const auto median = [&runs](double FreshFigures::*field) {
        std::vector<double> values;
        for (const FreshFigures &run : runs)
            values.push_back(run.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {median(&FreshFigures::seconds), median(&FreshFigures::peakBytes), median(&FreshFigures::heldBytes)};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3)
        return runFresh(argv[1], argv[2]);
#ifdef __GLIBC__
    // Freed memory stays with the process, so every run reuses warm pages: these figures
    // compare work done, not how fast the kernel hands out fresh pages.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest glibc takes
#endif
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString path = dir.filePath(QStringLiteral("gross.xml"));
    const QString savedPath = dir.filePath(QStringLiteral("gespeichert.xml"));
    const QString plainPath = dir.filePath(QStringLiteral("plain.xml"));

    zw::FactorTable table;
    fill(table);
    zw::SaveAnalysisFile(table, path);
    const std::string bytes = zw::analysisFileBytes(table);
    const double size = double(bytes.size());
    std::printf("file: %d factor rows, %.1f MB, %d entries\n", FactorRows, size / 1e6, 4 * (FactorRows + 1));

    // Loading is pure processing and is timed in processor time.
    const double parse = best(cpuSeconds, [] {}, [&] {
        pugi::xml_document document;
        if (!document.load_buffer(bytes.data(), bytes.size()))
            std::abort();
    });
    // For scale: what any reader built on pugixml's tree pays at least, the parse and one
    // walk over every attribute of every element.
    const double parseAndWalk = best(cpuSeconds, [] {}, [&] {
        pugi::xml_document document;
        if (!document.load_buffer(bytes.data(), bytes.size()))
            std::abort();
        std::size_t seen = 0;
        for (pugi::xml_node node = document.first_child(); node;) {
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                seen += std::size_t(a.name()[0] + a.value()[0]);
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            while (node && !node.next_sibling())
                node = node.parent();
            if (node)
                node = node.next_sibling();
        }
        if (seen == 0)
            std::abort();
    });
    std::unique_ptr<zw::FactorTable> target;
    const double load = best(cpuSeconds, [&] { target = std::make_unique<zw::FactorTable>(); },
                             [&] { zw::LoadAnalysisFile(*target, path); });
    if (target->rowCount() != table.rowCount() || target->cell(1, FactorRows) != table.cell(1, FactorRows))
        return 1;
    target.reset();
    std::printf("load   %8.1f ms   pugixml load_buffer %8.1f ms   ratio %.2f (target <= 2); "
                "load_buffer and one walk over the tree %.1f ms, ratio %.2f\n",
                load * 1e3, parse * 1e3, load / parse, parseAndWalk * 1e3, load / parseAndWalk);
    const FreshFigures freshLoad = fresh(argv[0], "--fresh-load", path);
    const FreshFigures freshParse = fresh(argv[0], "--fresh-parse", path);
    std::printf("first load in a fresh process %8.1f ms   pugixml load_buffer %8.1f ms   ratio %.2f "
                "(wall clock, median of %d)\n",
                freshLoad.seconds * 1e3, freshParse.seconds * 1e3, freshLoad.seconds / freshParse.seconds,
                FreshRuns);

    // Saving waits for the disk and is timed on the wall clock. Every timed write goes to
    // a name that no file holds: freeing the blocks of a replaced file is the file system's
    // work, the same for any way of replacing it, and is done before the clock starts.
    const auto removeFiles = [&] {
        QFile::remove(savedPath);
        QFile::remove(plainPath);
    };
    const auto writeOnce = [&](bool sync) {
        QFile file(plainPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
            || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            std::abort();
        if (sync)
            ::fdatasync(file.handle());
    };
    const double write = best(wallSeconds, removeFiles, [&] { writeOnce(false); });
    const double writeSynced = best(wallSeconds, removeFiles, [&] { writeOnce(true); });
    // The save's own bytes to a plain file, without the temporary file, sync and rename
    // that make the replacement safe: what the serialisation adds to the write.
    const double saveUnsynced = best(wallSeconds, removeFiles, [&] {
        QFile file(plainPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            std::abort();
        zw::writeAnalysisBytes(table, [&](std::string_view piece) {
            if (file.write(piece.data(), qint64(piece.size())) != qint64(piece.size()))
                std::abort();
        });
    });
    const double save = best(wallSeconds, removeFiles, [&] { zw::SaveAnalysisFile(table, savedPath); });
    std::printf("save   %8.1f ms   one write %8.1f ms, synced %8.1f ms   ratio %.2f to the write (target <= 2), "
                "%.2f to the synced write; its bytes written unsynced %.1f ms, ratio %.2f to the write\n",
                save * 1e3, write * 1e3, writeSynced * 1e3, save / write, save / writeSynced, saveUnsynced * 1e3,
                saveUnsynced / write);

    const FreshFigures tree = fresh(argv[0], "--fresh-tree", path);
    std::printf("memory of a load: peak %.1f MB resident above the loaded table (%.1f MB) = %.2f x the file size "
                "(target <= 3); pugixml's tree of the file alone takes %.2f x\n",
                (freshLoad.peakBytes - freshLoad.heldBytes) / 1e6, freshLoad.heldBytes / 1e6,
                (freshLoad.peakBytes - freshLoad.heldBytes) / size, tree.peakBytes / size);
    return 0;
}
