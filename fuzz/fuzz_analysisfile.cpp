// Any bytes, loaded as an analysis file, either are refused and leave the table as it was,
// or load; read through pugixml's tree alone (a file of the saved shape is read without
// it), they give the same table or the same failure. A loaded table, saved and loaded
// again into an empty table, must give the same cells, and saving that table the same
// bytes. The round trip costs time in the rows the file names, not in its bytes: a short
// input naming row 500,000 makes two saves and two loads of half a million rows, about
// 10 s under AddressSanitizer, libFuzzer's timeout. Above RoundTripRows rows only the load
// is checked (the round trip of such tables is the tests' job), so no input can run into
// the timeout.

#include "common/Failure.h"
#include "table/core/AnalysisFileReader.h"
#include "table/core/AnalysisFileWriter.h"
#include "table/core/FactorTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// About 0.2 s for the round trip under AddressSanitizer.
constexpr int RoundTripRows = 10'000;

std::vector<std::string> cellsOf(const zw::FactorTable &table, int rows)
{
    std::vector<std::string> cells;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < zw::FactorTable::ColCount; ++c)
            cells.emplace_back(table.cell(c, r));
    return cells;
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "analysis file round trip: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = QStringLiteral("fuzz.xml");
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    zw::FactorTable loaded;
    const std::vector<std::string> before = cellsOf(loaded, loaded.rowCount());
    std::string refused;
    try {
        zw::loadAnalysisBytes(loaded, bytes, path);
    } catch (const zw::Failure &failure) {
        refused = failure.what();
        if (loaded.rowCount() != zw::FactorTable::MinRowCount ||
            cellsOf(loaded, loaded.rowCount()) != before)
            fail("a refused file changed the table");
    }

    // A file of the saved shape is read without pugixml's tree: through the tree it must
    // give the same table, or the same failure.
    zw::FactorTable throughTree;
    std::string refusedThroughTree;
    try {
        zw::applyAnalysisFile(throughTree,
                              zw::readAnalysisBytes(bytes, path, nullptr, zw::ShapeScan::Skip));
    } catch (const zw::Failure &failure) {
        refusedThroughTree = failure.what();
    }
    if (refused != refusedThroughTree)
        fail("the tree refused otherwise");
    if (throughTree.rowCount() != loaded.rowCount() ||
        cellsOf(throughTree, loaded.rowCount()) != cellsOf(loaded, loaded.rowCount()))
        fail("the tree read other cells");
    if (!refused.empty())
        return 0;

    if (loaded.rowCount() > RoundTripRows) {
        static bool said = false;
        if (!said)
            std::fprintf(stderr, "analysis file round trip: skipped for tables above %d rows\n",
                         RoundTripRows);
        said = true;
        return 0;
    }

    const std::string saved = zw::analysisFileBytes(loaded);
    zw::FactorTable reloaded;
    reloaded.clearAll();
    try {
        zw::loadAnalysisBytes(reloaded, saved, path);
    } catch (const zw::Failure &failure) {
        std::fprintf(stderr, "the saved file was refused: %s\n", failure.what());
        fail("saved file refused");
    }
    const int rows = std::max(loaded.rowCount(), reloaded.rowCount());
    if (cellsOf(loaded, rows) != cellsOf(reloaded, rows))
        fail("the cells differ after saving and loading again");
    if (zw::analysisFileBytes(reloaded) != saved)
        fail("saving the reloaded table gave other bytes");
    return 0;
}
