#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace zw {

class FactorTable;

// Reads the analysis file that AnalysisFileWriter.h describes.

// The rows a load may grow the table to. Every row of a table was once appended by hand,
// one at a time; a file that names a row at or beyond this is refused rather than
// allocating a table of that size.
inline constexpr int MaxLoadedRowCount = 1'000'000;

// The largest file a load reads, in bytes: offsets into the text are kept in 31 bits.
inline constexpr std::size_t MaxAnalysisFileSize = (std::size_t(1) << 31) - 1;

// Reads the file at path and lays its cells over the table in one repaint bracket.
// Every check comes before the first change and the cells are laid all or nothing, so a
// refused file, and one that memory runs out for at any point, leaves the table as it
// was. Failures: "Grid file doesn't exist", "Unable to open file "<path>"" (also for a
// pipe or device, which may block or never end), "The file "<path>" is too large to load"
// (said before reading when the file's size is over MaxAnalysisFileSize, and at once when
// more can be read from it than its size claimed), "Not enough memory to read "<path>"",
// "In '<file URL>' (line L pos P): <reason>" for a file that is not well-formed or
// declares an unsupported encoding, "EDOMHierarchyRequest in Document.InsertBefore"
// when the root is not "CONFIG", "Not a valid grid file" when "grid/version" does not
// read as an integer other than -1, and a message naming the entry when a row lies at
// or beyond MaxLoadedRowCount. Paths and names from the file are quoted as excerpts.
//
// An entry whose row lies below the table's last row grows the table to take it; rows
// are never removed. Returns true when cells were laid over the table (the content flag
// is set and there is at least one entry), false when the file was accepted but took none.
//
// Memory: the file's bytes, the parser's tree pointing into them and 16 bytes per entry;
// the tree is freed before the table's new rows are built (FactorTable::overlayRows).
bool LoadAnalysisFile(FactorTable &table, const QString &path);

// LoadAnalysisFile on a copy of bytes already read; path only names the file in messages.
bool loadAnalysisBytes(FactorTable &table, std::string_view bytes, const QString &path);

// The bytes of the regular file at path, with the failures of LoadAnalysisFile for what is
// not a readable file or is too large: one whose size is over limit is refused before a
// byte is read, and no file is read more than one byte past the size it claims (a file
// that grows while it is read is refused at once) or past limit (a file that claims no
// size, as the kernel's files under /proc do, is read to its end up to there).
std::string readAnalysisFileBytes(const QString &path, std::size_t limit = MaxAnalysisFileSize);

} // namespace zw
