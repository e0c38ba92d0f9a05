// Any bytes, loaded as an analysis file, either are refused and leave the table as it was,
// or load; read through pugixml's tree alone (a file of the saved shape is read without
// it), they give the same cells or the same failure. A loaded table, saved and loaded
// again into an empty table, must give the same cells, and saving that table the same
// bytes. The round trip costs time in the rows the file names, not in its bytes: a short
// input naming row 500,000 makes two saves and two loads of half a million rows, about
// 10 s under AddressSanitizer, libFuzzer's timeout. Above RoundTripRows rows only the load
// is checked (the round trip of such tables is the tests' job), so no input can run into
// the timeout.

#include "common/Failure.h"
#include "table/core/AnalysisFileReader.h"
#include "table/core/AnalysisFileWriter.h"
#include "table/core/CheckedXmlDocument.h"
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

// Whether two read contents give every cell the same text, or leave it alone both.
bool sameCells(const zw::AnalysisFileContents &a, const zw::AnalysisFileContents &b)
{
    if (a.rows.size() != b.rows.size())
        return false;
    std::string decodedA, decodedB;
    for (std::size_t r = 0; r < a.rows.size(); ++r)
        for (std::size_t c = 0; c < zw::FactorTable::ColCount; ++c) {
            const std::uint32_t x = a.rows[r][c];
            const std::uint32_t y = b.rows[r][c];
            if (x >= zw::AnalysisFileContents::NotNamed ||
                y >= zw::AnalysisFileContents::NotNamed) {
                if (x != y)
                    return false;
            } else if (zw::CheckedXmlDocument::decodedValue(a.bytes.data() + x, decodedA) !=
                       zw::CheckedXmlDocument::decodedValue(b.bytes.data() + y, decodedB)) {
                return false;
            }
        }
    return true;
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

    // A file of the saved shape is read without pugixml's tree: read through the tree, the
    // same bytes must give the same contents, or the same failure. Contents are compared,
    // not tables, so that a file naming row 999,999 is laid out only once.
    std::string refused;
    zw::AnalysisFileContents contents;
    try {
        contents = zw::readAnalysisBytes(bytes, path);
    } catch (const zw::Failure &failure) {
        refused = failure.what();
    }
    std::string refusedThroughTree;
    zw::AnalysisFileContents throughTree;
    try {
        throughTree = zw::readAnalysisBytes(bytes, path, nullptr, zw::ShapeScan::Skip);
    } catch (const zw::Failure &failure) {
        refusedThroughTree = failure.what();
    }
    if (refused != refusedThroughTree)
        fail("the tree refused otherwise");
    if (!sameCells(contents, throughTree))
        fail("the tree read other cells");

    zw::FactorTable loaded;
    const std::vector<std::string> before = cellsOf(loaded, loaded.rowCount());
    if (refused.empty()) {
        try {
            zw::applyAnalysisFile(loaded, contents);
        } catch (const zw::Failure &failure) {
            refused = failure.what();
        }
    }
    if (!refused.empty()) {
        if (loaded.rowCount() != zw::FactorTable::MinRowCount ||
            cellsOf(loaded, loaded.rowCount()) != before)
            fail("a refused file changed the table");
        return 0;
    }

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
