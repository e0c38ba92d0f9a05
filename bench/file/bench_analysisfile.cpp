// The analysis file on a table of 100,000 factor rows (400,000 entries):
//   load time  / pugixml's bare load_buffer of the same bytes      (target <= 2)
//   save time  / one write of the same bytes to a new file          (target <= 2)
//                / that write followed by a sync to disk, as the save makes it
//   peak memory of a load above the table it leaves / file size     (target <= 3)
// Times are the best of several runs; every floor is measured in the same run.

#include "AnalysisFile.h"
#include "FactorTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <ctime>
#include <unistd.h>

#include <malloc.h>

#ifdef ZW_COUNT_ALLOCATIONS
// Every allocation of the process is counted by its usable size, so the peak of a load
// covers the file buffer, the parser's tree and the table's own growth alike.
namespace {
// Counting is switched on only for the memory figure, so it does not slow the timed runs.
bool g_counting = false;
std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};

void *counted(void *p)
{
    if (p && g_counting) {
        const auto size = static_cast<long long>(malloc_usable_size(p));
        const long long now = g_current.fetch_add(size) + size;
        long long peak = g_peak.load();
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) { }
    }
    return p;
}
void uncount(void *p)
{
    if (p && g_counting)
        g_current.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}
} // namespace

extern "C" {
void *__libc_malloc(size_t);
void __libc_free(void *);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);

void *malloc(size_t size) { return counted(__libc_malloc(size)); }
void free(void *p)
{
    uncount(p);
    __libc_free(p);
}
void *calloc(size_t n, size_t size) { return counted(__libc_calloc(n, size)); }
void *realloc(void *p, size_t size)
{
    uncount(p);
    void *q = __libc_realloc(p, size);
    if (!q && p && size)
        counted(p); // the old block lives on
    return counted(q);
}
void *memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void *aligned_alloc(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void **out, size_t alignment, size_t size)
{
    void *p = counted(__libc_memalign(alignment, size));
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int FactorRows = 100000;
constexpr int Runs = 7;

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

} // namespace

int main()
{
#ifdef __GLIBC__
    // Freed memory stays with the process, so every run reuses warm pages: the figures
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
    std::printf("load   %8.1f ms   pugixml load_buffer %8.1f ms   ratio %.2f (target <= 2); "
                "load_buffer and one walk over the tree %.1f ms, ratio %.2f\n",
                load * 1e3, parse * 1e3, load / parse, parseAndWalk * 1e3, load / parseAndWalk);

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

#ifdef ZW_COUNT_ALLOCATIONS
    target.reset();
    // What pugixml's tree of this document takes, parsed in place as the reader does.
    std::string copy = bytes;
    copy.push_back('\0');
    g_current.store(0);
    g_peak.store(0);
    g_counting = true;
    {
        pugi::xml_document document;
        if (!document.load_buffer_inplace(copy.data(), copy.size(), pugi::parse_minimal))
            std::abort();
    }
    g_counting = false;
    const long long tree = g_peak.load();
    copy = std::string();

    auto fresh = std::make_unique<zw::FactorTable>();
    g_current.store(0);
    g_peak.store(0);
    g_counting = true; // only blocks allocated from here on are counted, and their frees
    zw::LoadAnalysisFile(*fresh, path);
    g_counting = false;
    const long long after = g_current.load();
    const long long peak = g_peak.load();
    std::printf("memory of a load: peak %.1f MB above the loaded table (%.1f MB) = %.2f x the file size "
                "(target <= 3); the peak holds the file's text (1.00 x), pugixml's tree (%.2f x) and %.2f x besides\n",
                double(peak - after) / 1e6, double(after) / 1e6, double(peak - after) / size, double(tree) / size,
                double(peak - double(bytes.size()) - double(tree)) / size);
#else
    std::printf("memory of a load: not counted in a sanitizer build\n");
#endif
    return 0;
}
