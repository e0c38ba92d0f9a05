// The analysis file on a table of 100,000 factor rows with realistic texts (400,004
// entries, about 20 MB), each figure against a floor measured in the same run, in
// interleaved rounds (min / median / max); a budget line gives the per-round ratios and
// ✓ when their median keeps the budget, ✗ when not:
//   load, warm: bytes to filled table / pugixml's bare load_buffer of the same bytes
//     (budget <= 3), both in this process, which has loaded the file before;
//   load, cold: the same in a fresh process for each round, the floor too, so first-touch
//     page faults count on both sides (budget <= 3);
//   peak memory: the fresh process's peak resident size above its size just before the
//     load, against the same of load_buffer on the same file (budget <= 1.15);
//   save / one write of the same bytes followed by fdatasync (budget <= 2.5), of the table
//     as filled and of the same table after a sort by its descriptions;
//   10^6 rows against 100,001: a load (each in a fresh process) and a save of the larger
//     table against ten times the smaller one's (budget <= 1.5 each).
// Everything is on the wall clock. Run: bench_analysisfile [rounds]; it starts itself
// again for the fresh processes.

#include "FactorTexts.h"
#include "ProcessMemory.h"
#include "Rounds.h"

#include "table/core/AnalysisFileReader.h"
#include "table/core/AnalysisFileWriter.h"
#include "table/core/ColumnSort.h"
#include "table/core/FactorTable.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

using namespace zw::bench;

namespace {

constexpr int FactorRows = 100000;
// With the header row, the most rows a table may have: 10^6.
constexpr int LargeFactorRows = zw::FactorTable::MaxRowCount - 1;

std::string fileBytes(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One round in a fresh process: one line "seconds peakAbove heldAfter".
int runFresh(std::string_view what, const char *path)
{
    if (what == "--fresh-load") {
        auto table = std::make_unique<zw::FactorTable>();
        const long long before = statusBytes("VmRSS:");
        resetResidentPeak();
        const double start = wallSeconds();
        zw::LoadAnalysisFile(*table, path);
        const double seconds = wallSeconds() - start;
        const long long peak = statusBytes("VmHWM:");
        const long long after = statusBytes("VmRSS:");
        std::printf("%.6f %lld %lld\n", seconds, peak - before, after - before);
        return table->rowCount() > zw::FactorTable::MinRowCount ? 0 : 1;
    }
    if (what == "--fresh-parse") {
        const std::string bytes = fileBytes(path);
        const long long before = statusBytes("VmRSS:");
        resetResidentPeak();
        const double start = wallSeconds();
        pugi::xml_document document;
        const bool parsed = bool(document.load_buffer(bytes.data(), bytes.size()));
        const double seconds = wallSeconds() - start;
        const long long peak = statusBytes("VmHWM:");
        std::printf("%.6f %lld %lld\n", seconds, peak - before, 0LL);
        return parsed ? 0 : 1;
    }
    return 2;
}

struct FreshRound
{
    double seconds = 0;
    double peakAbove = 0;
    double held = 0;
};

FreshRound fresh(const char *program, const char *what, const QString &path)
{
    QProcess process;
    process.start(QString::fromLocal8Bit(program), {QString::fromLatin1(what), path});
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        std::fprintf(stderr, "the fresh process %s failed\n", what);
        std::exit(1);
    }
    const QStringList numbers = QString::fromLatin1(process.readAllStandardOutput()).split(u' ');
    if (numbers.size() != 3)
        std::exit(1);
    return {numbers[0].toDouble(), numbers[1].toDouble(), numbers[2].toDouble()};
}

// A budget line: per round, seconds over factor times the floor's; min / median / max of
// those ratios, and ✓ when the median keeps the budget.
void printBudget(const char *name, const std::vector<double> &values,
                 const std::vector<double> &floors, double factor, double budget)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < values.size() && i < floors.size(); ++i)
        ratios.push_back(values[i] / (factor * floors[i]));
    const Spread r = spreadOf(ratios);
    std::printf("  budget %-48s %6.2f / %6.2f / %6.2f  <= %.2f  %s\n", name, r.min, r.median, r.max,
                budget, r.median <= budget ? "\u2713" : "\u2717");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string_view(argv[1]).rfind("--", 0) == 0)
        return runFresh(argv[1], argv[2]);
    const int rounds = std::max(MinRounds, argc > 1 ? std::atoi(argv[1]) : 9);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString path = dir.filePath(QStringLiteral("gross.xml"));
    const QString savedPath = dir.filePath(QStringLiteral("gespeichert.xml"));
    const QString plainPath = dir.filePath(QStringLiteral("plain.xml"));

    zw::FactorTable table;
    fillFactorTable(table, factorDescriptions(FactorRows, 1));
    zw::SaveAnalysisFile(table, path);
    const std::string bytes = zw::analysisFileBytes(table);
    const double size = double(bytes.size());
    std::printf("Analysis file: %d factor rows, %.1f MB, %d entries; min / median / max of %d "
                "interleaved rounds\n",
                FactorRows, size / 1e6, 4 * (FactorRows + 1), rounds);

    std::unique_ptr<zw::FactorTable> target;
    const auto warm = inTurns(rounds, {{{},
                                        [&] {
                                            pugi::xml_document document;
                                            if (!document.load_buffer(bytes.data(), bytes.size()))
                                                std::abort();
                                        }},
                                       {[&] { target = std::make_unique<zw::FactorTable>(); },
                                        [&] { zw::LoadAnalysisFile(*target, path); }}});
    if (target->rowCount() != table.rowCount() || target->cell(zw::DescriptionColumn, FactorRows) !=
                                                      table.cell(zw::DescriptionColumn, FactorRows))
        return 1;
    target.reset();
    printAgainstFloor("load, warm (floor load_buffer)", warm[1], warm[0], 0);

    std::vector<double> coldFloor, coldLoad, peakAbove, held, parsePeak;
    const QByteArray program = QFile::encodeName(QString::fromLocal8Bit(argv[0]));
    for (int round = 0; round < rounds; ++round) {
        const FreshRound parse = fresh(program.constData(), "--fresh-parse", path);
        const FreshRound load = fresh(program.constData(), "--fresh-load", path);
        coldFloor.push_back(parse.seconds);
        parsePeak.push_back(parse.peakAbove);
        coldLoad.push_back(load.seconds);
        peakAbove.push_back(load.peakAbove);
        held.push_back(load.held);
    }
    printAgainstFloor("load, cold process (floor the same)", coldLoad, coldFloor, 0);
    const Spread peak = spreadOf(peakAbove);
    const Spread parseOnly = spreadOf(parsePeak);
    std::printf("  %-38s %9.1f /%9.1f /%9.1f MB   load_buffer %9.1f /%9.1f /%9.1f MB; the "
                "loaded table keeps %.1f MB\n",
                "load peak memory above the start", peak.min / 1e6, peak.median / 1e6,
                peak.max / 1e6, parseOnly.min / 1e6, parseOnly.median / 1e6, parseOnly.max / 1e6,
                spreadOf(held).median / 1e6);

    // Every timed write goes to a name that no file holds: freeing the blocks of a replaced
    // file is the file system's work, the same for any way of replacing it.
    // As a user saves after sorting: the rows' texts lie in memory in another order.
    zw::FactorTable sorted;
    fillFactorTable(sorted, factorDescriptions(FactorRows, 1));
    zw::sortFactorRows(sorted, zw::DescriptionColumn, zw::SortDirection::Ascending);
    const auto removeFiles = [&] {
        QFile::remove(savedPath);
        QFile::remove(plainPath);
    };
    const auto save = inTurns(
        rounds, {{removeFiles,
                  [&] {
                      QFile file(plainPath);
                      if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
                          file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
                          std::abort();
                      ::fdatasync(file.handle());
                  }},
                 {removeFiles, [&] { zw::SaveAnalysisFile(table, savedPath); }},
                 {removeFiles, [&] { zw::SaveAnalysisFile(sorted, savedPath); }}});
    printAgainstFloor("save (floor write + fdatasync)", save[1], save[0], 0);
    printAgainstFloor("save after a sort (the same floor)", save[2], save[0], 0);

    // A table ten times as large: a load and a save should cost about ten times as much.
    const QString largePath = dir.filePath(QStringLiteral("sehr-gross.xml"));
    auto large = std::make_unique<zw::FactorTable>();
    fillFactorTable(*large, factorDescriptions(LargeFactorRows, 1));
    zw::SaveAnalysisFile(*large, largePath);
    // The loads in fresh processes, as a user opens a file: a load in a process that has
    // loaded before reuses the memory it freed, and only the smaller file's fits in it.
    std::vector<double> smallLoads, largeLoads;
    for (int round = 0; round < rounds; ++round) {
        smallLoads.push_back(fresh(program.constData(), "--fresh-load", path).seconds);
        largeLoads.push_back(fresh(program.constData(), "--fresh-load", largePath).seconds);
    }
    const auto saves =
        inTurns(rounds, {{removeFiles, [&] { zw::SaveAnalysisFile(table, savedPath); }},
                         {removeFiles, [&] { zw::SaveAnalysisFile(*large, savedPath); }}});
    printTimes("load, 100,001 rows, cold process", smallLoads);
    printTimes("load, 10^6 rows, cold process", largeLoads);
    printTimes("save, 100,001 rows", saves[0]);
    printTimes("save, 10^6 rows", saves[1]);
    removeFiles();

    std::printf("\n");
    printBudget("load, warm <= 3x load_buffer", warm[1], warm[0], 1, 3);
    printBudget("load, cold process <= 3x load_buffer", coldLoad, coldFloor, 1, 3);
    printBudget("load peak memory <= 1.15x load_buffer's", peakAbove, parsePeak, 1, 1.15);
    printBudget("save <= 2.5x write + fdatasync", save[1], save[0], 1, 2.5);
    printBudget("save after a sort <= 2.5x write + fdatasync", save[2], save[0], 1, 2.5);
    printBudget("load of 10^6 rows <= 1.5x ten times 10^5's", largeLoads, smallLoads, 10, 1.5);
    printBudget("save of 10^6 rows <= 1.5x ten times 10^5's", saves[1], saves[0], 10, 1.5);
    return 0;
}
