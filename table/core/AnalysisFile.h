#pragma once

#include <QString>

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
// CR LF line ends, two spaces per level, no byte-order mark. Both operations talk to the
// table only through its cell operations and report every failure as a zw::Failure.

// The rows a load may grow the table to. Every row of a table was once appended by hand,
// one at a time; a file that names a row at or beyond this is refused rather than
// allocating a table of that size.
inline constexpr int MaxLoadedRowCount = 1'000'000;

// The bytes SaveAnalysisFile writes for the table. Cells are visited column by column,
// rows upwards, and only non-empty cells get an entry. In texts only '"', '&' and '<' are
// escaped; every other byte is written as it is, except the byte 0, which no XML file
// can carry and which is left out.
std::string analysisFileBytes(const FactorTable &table);

// The same bytes, handed to sink in consecutive pieces of at most AnalysisChunkSize bytes,
// each built in one buffer of that size: writing a file never holds the whole document.
// An exception from sink ends the writing.
inline constexpr std::size_t AnalysisChunkSize = 256 * 1024;
void writeAnalysisBytes(const FactorTable &table, const std::function<void(std::string_view)> &sink);

// Writes the table to the file at path, replacing any earlier file of that name in one
// step: the bytes go to a temporary file beside it that is renamed over the old one only
// when everything is on disk, so a failed save leaves an earlier file as it was. The bytes
// go out piece by piece as writeAnalysisBytes builds them. Failures: "Unable to create file "<path>"" when the file cannot be created (folder
// missing or not writable, the path names a folder, a device or another non-regular
// file); "Unable to write file "<path>": <reason>" when writing fails part-way (disk
// full). The table is never changed.
void SaveAnalysisFile(const FactorTable &table, const QString &path);

// Reads the file at path and lays its cells over the table in one repaint bracket.
// Every check comes before the first change, so a refused file leaves the table as it
// was. Failures: "Grid file doesn't exist", "Unable to open file "<path>"",
// "In '<file URL>' (line L pos P): <reason>" for a file that is not well-formed or
// declares an unsupported encoding, "EDOMHierarchyRequest in Document.InsertBefore"
// when the root is not "CONFIG", "Not a valid grid file" when "grid/version" does not
// read as an integer other than -1, and a message naming the entry when a row lies at
// or beyond MaxLoadedRowCount.
//
// An entry whose row lies below the table's last row grows the table to take it; rows
// are never removed.
//
// Memory: the file's bytes in one buffer, the parser's tree pointing into them (for a
// saved file about 2.8 times the file's size) and 16 bytes per row named; the tree is
// freed before the table grows.
void LoadAnalysisFile(FactorTable &table, const QString &path);

// LoadAnalysisFile on a copy of bytes already read; path only names the file in messages.
void loadAnalysisBytes(FactorTable &table, std::string_view bytes, const QString &path);

} // namespace zw
