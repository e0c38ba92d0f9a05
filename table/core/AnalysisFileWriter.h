#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zw {

class FactorTable;

// The analysis file: the factor table's non-empty cells as an XML document with the root
// "CONFIG", every value held in an attribute:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <CONFIG>
//     <grid version="3">
//       <saveoptions create="False" position="False" content="True"/>
//       <content>
//         <cells cellcount="N">
//           <cell1 column="0" row="0" text="Nr."/>
//           ...
//
// CR LF line ends, two spaces per level, no byte-order mark. Cells are visited column by
// column, rows upwards, and only non-empty cells get an entry. In texts only '"', '&' and
// '<' are escaped; every other byte is written as it is, except the byte 0, which no XML
// file can carry and which is left out. When no cell has text, "content" is left out.

// The bytes handed to sink in consecutive pieces of at most AnalysisChunkSize bytes:
// writing a file never holds the whole document. An exception from sink ends the writing.
inline constexpr std::size_t AnalysisChunkSize = 256 * 1024;
void writeAnalysisBytes(const FactorTable &table,
                        const std::function<void(std::string_view)> &sink);

// The same bytes in one string.
std::string analysisFileBytes(const FactorTable &table);

// Writes the table to the file at path through the AtomicFileWriter, so a failed save
// leaves an earlier file as it was. Failures: "Unable to create file "<path>"" when the
// file cannot be created (folder missing or not writable, the path names a folder, a
// device or another non-regular file, a name longer than the file system takes);
// "Unable to write file "<path>": <reason>" when writing fails part-way (disk full, file
// size limit); "Not enough memory to write "<path>"". The table is never changed.
// When cancel is given and set before the file is put in place, the save stops, the
// earlier file stays as it was and the result is false; otherwise true.
bool SaveAnalysisFile(const FactorTable &table, const QString &path,
                      const std::atomic_bool *cancel = nullptr);

} // namespace zw
