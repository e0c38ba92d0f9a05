#pragma once

#include "table/core/AnalysisFileContents.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace zw {

class FactorTable;

// Reads the analysis file that AnalysisFileWriter.h describes, in two steps: reading
// (readAnalysisFile) reads, checks and collects the file into an AnalysisFileContents
// without touching any table, so it may run on any thread; applying
// (applyAnalysisFile) lays the contents over the table in one FactorTable::overlayRows.

// The largest file a load reads, in bytes, also after a Latin-1 text is made UTF-8: below
// 2 GiB, so every offset into the text fits AnalysisFileContents::Cell's 32 bits apart
// from NoText.
inline constexpr std::size_t MaxAnalysisFileSize = (std::size_t(1) << 31) - 1;

// Reads and checks the file at path. Failures: "Grid file doesn't exist", "Unable to open
// file "<path>"" (also for a pipe or device, which may block or never end), "The file
// "<path>" is too large to load" (said before reading when the file's size is over
// MaxAnalysisFileSize), "The file "<path>" changed while it was read" (more could be read
// from it than its size claimed), "Not enough memory to read "<path>"",
// "In '<file URL>' (line L pos P): <reason>" for a file that is not well-formed or declares
// an unsupported encoding, "EDOMHierarchyRequest in Document.InsertBefore" when the root
// is not "CONFIG", "Not a valid grid file" when "grid/version" does not read as an integer
// other than -1, and a message naming the entry when a row lies at or beyond
// MaxLoadedRowCount. Names from the file are quoted as excerpts, paths whole.
//
// Memory: the file's bytes, pugixml's tree pointing into them and 16 bytes per cell entry;
// the tree is freed before the entries are placed, and the contents keep 12 bytes a cell.
//
// When cancel is given, reading the bytes, collecting the entries and applying look at it
// now and then (checking the characters and the parse itself do not); once it is set they
// stop with Failure "The load was cancelled", no table touched.
AnalysisFileContents readAnalysisFile(const QString &path,
                                      const std::atomic_bool *cancel = nullptr);

// readAnalysisFile on bytes already read; path only names the file in messages.
AnalysisFileContents readAnalysisBytes(std::string bytes, const QString &path,
                                       const std::atomic_bool *cancel = nullptr);

// Lays the contents' cells over the table in one repaint bracket, all or nothing: a
// failure, and memory that runs out at any point, leaves the table as it was. An entry
// whose row lies below the table's last row grows the table to take it; rows are never
// removed. Returns true when cells were laid over the table. Failures: "The file "<path>"
// is too large to load" when a row would hold more than 4 GiB of text, "Not enough memory
// to read "<path>"", and the cancel as above.
bool applyAnalysisFile(FactorTable &table, const AnalysisFileContents &contents,
                       const std::atomic_bool *cancel = nullptr);

// readAnalysisFile, then applyAnalysisFile.
bool LoadAnalysisFile(FactorTable &table, const QString &path);

// readAnalysisBytes on a copy of bytes, then applyAnalysisFile.
bool loadAnalysisBytes(FactorTable &table, std::string_view bytes, const QString &path);

// The bytes of the regular file at path, with the failures of readAnalysisFile for what is
// not a readable file or is too large (see BoundedFileReader).
std::string readAnalysisFileBytes(const QString &path, std::size_t limit = MaxAnalysisFileSize,
                                  const std::atomic_bool *cancel = nullptr);

} // namespace zw
