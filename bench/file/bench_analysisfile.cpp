// The analysis file on a table of 100,000 factor rows (400,004 entries), each figure a
// ratio against a floor measured in the same run:
//   load: bytes to filled table / pugixml's bare load_buffer of the same bytes (budget <= 3)
//     in processor time, best of several runs taken in turns with the floor's;
//   peak resident memory of a load above the table it leaves / file size     (budget <= 3.5)
//     in a fresh process, median of several;
//   save / one write of the same bytes followed by fdatasync                 (budget <= 2)
//     on the wall clock, best of several runs taken in turns with the floor's.

#include "table/core/AnalysisFileReader.h"
#include "table/core/AnalysisFileWriter.h"
#include "table/core/FactorTable.h"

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
#include <utility>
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
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

struct Timed
{
    std::function<void()> setUp;
    std::function<void()> body;
};

// The best time of each of two actions, run in turns, so that on a shared machine both
// meet the same load from other processes.
std::pair<double, double> bestInTurns(double (*clock)(), const Timed &floor, const Timed &measured)
{
    double bestFloor = 1e30;
    double bestMeasured = 1e30;
    for (int i = 0; i < Runs; ++i) {
        for (const auto &[timed, best] :
             {std::pair(&floor, &bestFloor), std::pair(&measured, &bestMeasured)}) {
            timed->setUp();
            const double start = clock();
            timed->body();
            *best = std::min(*best, clock() - start);
        }
    }
    return {bestFloor, bestMeasured};
}

void fill(zw::FactorTable &table)
{
    static const char *const Topics[] = {"Kosten & Aufwand der Umstellung",
                                         "Schnellere Abläufe im Lager", "Schulung der Mitarbeiter",
                                         "Abhängigkeit vom \"Lieferanten\"",
                                         "Weniger Fehler <im> Versand"};
    table.ensureRowCount(FactorRows + 1);
    zw::FactorTable::UpdateBracket bracket(table);
    for (int r = 1; r <= FactorRows; ++r) {
        table.setCell(zw::NumberColumn, r, std::to_string(r));
        table.setCell(zw::DescriptionColumn, r,
                      std::string(Topics[r % 5]) + " " + std::to_string(r));
        table.setCell(zw::DirectionColumn, r, r % 3 ? "pro" : "contra");
        table.setCell(zw::StrengthColumn, r, std::to_string(1 + r % 6));
    }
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
        const QStringList numbers =
            QString::fromLatin1(process.readAllStandardOutput()).split(u' ');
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
    return {median(&FreshFigures::seconds), median(&FreshFigures::peakBytes),
            median(&FreshFigures::heldBytes)};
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
    std::printf("file: %d factor rows, %.1f MB, %d entries\n", FactorRows, size / 1e6,
                4 * (FactorRows + 1));

    // Loading is pure processing and is timed in processor time.
    std::unique_ptr<zw::FactorTable> target;
    const auto [parse, load] =
        bestInTurns(cpuSeconds,
                    {[] {},
                     [&] {
                         pugi::xml_document document;
                         if (!document.load_buffer(bytes.data(), bytes.size()))
                             std::abort();
                     }},
                    {[&] { target = std::make_unique<zw::FactorTable>(); },
                     [&] { zw::LoadAnalysisFile(*target, path); }});
    if (target->rowCount() != table.rowCount() ||
        target->cell(1, FactorRows) != table.cell(1, FactorRows))
        return 1;
    target.reset();
    std::printf("load   %8.1f ms   pugixml load_buffer %8.1f ms   ratio %.2f (budget <= 3)\n",
                load * 1e3, parse * 1e3, load / parse);

    const FreshFigures freshLoad = fresh(argv[0], "--fresh-load", path);
    std::printf("memory peak %.1f MB resident above the loaded table (%.1f MB)   ratio %.2f to the "
                "file size "
                "(budget <= 3.5)\n",
                (freshLoad.peakBytes - freshLoad.heldBytes) / 1e6, freshLoad.heldBytes / 1e6,
                (freshLoad.peakBytes - freshLoad.heldBytes) / size);

    // Saving waits for the disk and is timed on the wall clock. Every timed write goes to
    // a name that no file holds: freeing the blocks of a replaced file is the file system's
    // work, the same for any way of replacing it, and is done before the clock starts.
    const auto removeFiles = [&] {
        QFile::remove(savedPath);
        QFile::remove(plainPath);
    };
    const auto [writeSynced, save] =
        bestInTurns(wallSeconds,
                    {removeFiles,
                     [&] {
                         QFile file(plainPath);
                         if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
                             file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
                             std::abort();
                         ::fdatasync(file.handle());
                     }},
                    {removeFiles, [&] { zw::SaveAnalysisFile(table, savedPath); }});
    std::printf("save   %8.1f ms   one write with fdatasync %8.1f ms   ratio %.2f (budget <= 2)\n",
                save * 1e3, writeSynced * 1e3, save / writeSynced);
    return 0;
}
