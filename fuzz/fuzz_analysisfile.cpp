// Any bytes, read as an analysis file, are either refused or give contents. Those contents,
// laid over an empty table, saved by the writer and read again, must give the same
// non-empty cells, and the table made of them must save to the same bytes.
//
// The round trip numbers the rows the file names anew, 0, 1, 2 ... in their order: a
// table as large as the row numbers say (a short input may name row 999,999) would make
// every run cost time in the rows, not in the entries, and run into libFuzzer's timeout.
// How a row's number is written and read is the same for every row, so the round trip
// loses nothing by it; loading the largest table is tst_analysisfile's job.

#include "common/Failure.h"
#include "table/core/AnalysisFileContents.h"
#include "table/core/AnalysisFileReader.h"
#include "table/core/AnalysisFileWriter.h"
#include "table/core/CheckedXmlDocument.h"
#include "table/core/FactorTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Contents = zw::AnalysisFileContents;

// The cells the contents give a text other than the empty one: row, column, decoded text.
std::vector<std::tuple<int, int, std::string>> nonEmptyCells(const Contents &contents)
{
    std::vector<std::tuple<int, int, std::string>> cells;
    std::string scratch;
    for (const Contents::Cell &cell : contents.cells) {
        if (cell.text == Contents::NoText)
            continue;
        const std::string_view text =
            zw::CheckedXmlDocument::decodedValue(contents.bytes.data() + cell.text, scratch);
        if (!text.empty())
            cells.emplace_back(cell.row, cell.column, text);
    }
    return cells;
}

// The contents with the rows they name numbered 0, 1, 2 ... in their order.
Contents withRowsPacked(Contents contents)
{
    int packed = -1;
    int last = -1;
    for (Contents::Cell &cell : contents.cells) {
        if (cell.row != last) {
            last = cell.row;
            ++packed;
        }
        cell.row = packed;
    }
    contents.rowCount = packed + 1;
    return contents;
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
    Contents read;
    try {
        read = zw::readAnalysisBytes(std::string(reinterpret_cast<const char *>(data), size), path);
    } catch (const zw::Failure &) {
        return 0;
    }
    const Contents packed = withRowsPacked(std::move(read));

    zw::FactorTable table;
    table.clearAll();
    zw::applyAnalysisFile(table, packed);
    const std::string saved = zw::analysisFileBytes(table);
    Contents again;
    try {
        again = zw::readAnalysisBytes(saved, path);
    } catch (const zw::Failure &failure) {
        std::fprintf(stderr, "the saved file was refused: %s\n", failure.what());
        fail("saved file refused");
    }
    if (nonEmptyCells(again) != nonEmptyCells(packed))
        fail("the cells differ after saving and reading again");

    zw::FactorTable reloaded;
    reloaded.clearAll();
    zw::applyAnalysisFile(reloaded, again);
    if (zw::analysisFileBytes(reloaded) != saved)
        fail("saving the table read again gave other bytes");
    return 0;
}
