/*
 * Turns the XML text of an analysis file into a list of cells and lays that list over a table.
 * Bytes pass through CheckedXmlDocument and AnalysisFileReader into an AnalysisFileContents, whose
 * cells keep offsets into the text instead of copies, so references are expanded only when a
 * length is checked or a row is applied. Applying depends on the cells being ordered by row,
 * because it finds each row's cells by binary search. Reading touches no table, and problems leave
 * as Failure exceptions.
 */
#include "table/core/AnalysisFileReader.h"

#include "common/BoundedFileReader.h"
#include "common/Failure.h"
#include "common/MessageText.h"
#include "common/Utf8.h"
#include "table/core/AnalysisCellEntries.h"
#include "table/core/AnalysisFileValues.h"
#include "table/core/CheckedXmlDocument.h"
#include "table/core/FactorTable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>

namespace zw {

namespace {

using Contents = AnalysisFileContents;

std::string tooLarge(const QString &path)
{
    return "The file " + quotedPath(path) + " is too large to load";
}

// A null flag means the load cannot be cancelled. Relaxed order is enough because the flag only
// asks for a stop and no other data is read on the strength of it.
void stopIfCancelled(const std::atomic_bool *cancel)
{
    if (cancel && cancel->load(std::memory_order_relaxed))
        throw Failure("The load was cancelled");
}

// Reads a checked document: the elements above the entries, then the entries of "cells".
class AnalysisFileReader
{
public:
    // The document is held by reference and must outlive the reader; the path is copied.
    AnalysisFileReader(CheckedXmlDocument &xml, const QString &path, const std::atomic_bool *cancel)
        : m_xml(xml), m_path(path), m_cancel(cancel)
    { }

    Contents read()
    {
        // Parsing has to come first, since the root and every node below it are taken from the
        // parsed tree.
        m_xml.parse();
        // <CONFIG>
        const pugi::xml_node root = m_xml.root();
        if (std::strcmp(root.name(), "CONFIG") != 0)
            throw Failure("EDOMHierarchyRequest in Document.InsertBefore");
        // <grid version="3">
        const pugi::xml_node grid = root.child("grid");
        // A missing "grid" needs no test of its own: pugixml gives a null node, whose attribute is
        // null too, so it ends as a missing version. Here -1 stands for an unreadable number, so
        // version="-1" is refused as well, while "0" or "3" passes.
        const auto version = rawAttribute(grid, "version");
        if (!version || integerValue(*version, m_scratch).value_or(-1) == -1)
            throw Failure("Not a valid grid file");
        // <saveoptions create="False" position="False" content="True"/>
        Contents contents {m_path, {}, 0, {}};
        // A missing, unreadable or false flag is not an error: the contents come back without
        // cells, and applying them changes nothing.
        const auto content = rawAttribute(grid.child("saveoptions"), "content");
        if (!content || !flagValue(*content, m_scratch).value_or(false))
            return contents;
        // <content><cells cellcount="N"><cell1 column="0" row="0" text="Nr."/> ...
        const pugi::xml_node cells = grid.child("content").child("cells");
        AnalysisCellEntries entries(rawAttribute(cells, "cellcount"));
        collect(cells, entries);
        // The nodes, "cells" included, must not be used after this line. The collected texts
        // survive the move because they are offsets into the bytes, not pointers.
        contents.bytes = m_xml.takeBytes(); // frees the tree
        entries.place();
        // The limit is tested before rowCount is passed on, so an entry with a huge row number
        // fails here instead of growing a table.
        if (const std::optional<int> row = entries.rowBeyondLimit())
            throw Failure("A cell entry names row " + std::to_string(*row) +
                          "; a table holds at most " + std::to_string(MaxLoadedRowCount) + " rows");
        contents.rowCount = entries.rowCount();
        contents.cells = entries.takeCells();
        checkCellLengths(contents);
        return contents;
    }

private:
    static std::optional<std::string_view> rawAttribute(pugi::xml_node node, const char *name)
    {
        // Keeps an absent attribute (nullopt) apart from one that is present but empty (an empty
        // view).
        const pugi::xml_attribute attribute = node.attribute(name);
        return attribute ? std::optional<std::string_view>(attribute.value()) : std::nullopt;
    }

    void collect(pugi::xml_node cells, AnalysisCellEntries &entries)
    {
        // A first pass counts the elements, adding 0 or 1 for each node, so that the entries can
        // be reserved in one go.
        std::size_t count = 0;
        for (pugi::xml_node element = cells.first_child(); element;
             element = element.next_sibling())
            count += element.type() == pugi::node_element;
        entries.reserve(count);
        for (pugi::xml_node element = cells.first_child(); element;
             element = element.next_sibling()) {
            if (element.type() != pugi::node_element)
                continue;
            stopIfCancelled(m_cancel);
            const pugi::xml_attribute text = element.attribute("text");
            // Name, column and row are handed over raw. An entry without "text" is still
            // collected, because it has to empty its cell.
            entries.collect(element.name(), rawAttribute(element, "column"),
                            rawAttribute(element, "row"),
                            text ? m_xml.offsetOf(text.value()) : Contents::NoText);
        }
    }

    // No text may be longer than a cell holds. A decoded text is never longer than its raw
    // value, in bytes nor in UTF-16 units, so only long raw values are decoded to count.
    static void checkCellLengths(const Contents &contents)
    {
        constexpr auto max = std::size_t(FactorTable::MaxCellLength);
        std::string scratch;
        for (const Contents::Cell &cell : contents.cells) {
            if (cell.text == Contents::NoText)
                continue;
            const char *raw = contents.bytes.data() + cell.text;
            // The cheap byte count settles ordinary texts without decoding. A value of max times
            // "&amp;" has 5 * max raw bytes but decodes to max characters, so it passes the second
            // test.
            if (std::strlen(raw) <= max ||
                utf8::utf16Length(CheckedXmlDocument::decodedValue(raw, scratch)) <= max)
                continue;
            throw Failure("The text of row " + std::to_string(cell.row) + ", column " +
                          std::to_string(cell.column) + " is longer than " + std::to_string(max) +
                          " characters, the most a cell holds");
        }
    }

    CheckedXmlDocument &m_xml;
    QString m_path;
    const std::atomic_bool *m_cancel;
    // Reused for expanding attribute values; each result is turned into a number or flag before
    // the next value overwrites it.
    std::string m_scratch;
};

// The table keeps a row's texts within 4 GiB. The loaded texts are no longer than the
// document, so only a row that holds more than 4 GiB less its size can exceed it.
void checkRowCapacity(const FactorTable &table, const Contents &contents)
{
    // Only the longest present row matters, since the whole document's size is added to it as an
    // upper bound for what one row can gain. With a document of 2^31 - 1 bytes, a row of 2^31
    // bytes just passes.
    std::size_t longestRow = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
        std::size_t bytes = 0;
        for (int c = 0; c < table.colCount(); ++c)
            bytes += table.cell(c, r).size();
        longestRow = std::max(longestRow, bytes);
    }
    if (contents.bytes.size() + longestRow > std::numeric_limits<std::uint32_t>::max())
        throw Failure(tooLarge(contents.path));
}

Failure outOfMemory(const QString &path)
{
    return Failure("Not enough memory to read " + quotedPath(path));
}

} // namespace

std::string readAnalysisFileBytes(const QString &path, std::size_t limit,
                                  const std::atomic_bool *cancel)
{
    BoundedFileReader file(path, limit, cancel);
    switch (file.status()) {
    case BoundedFileReader::Status::Read:
        return file.takeBytes();
    case BoundedFileReader::Status::Missing:
        throw Failure("Grid file doesn't exist");
    case BoundedFileReader::Status::Unopenable:
        throw Failure("Unable to open file " + quotedPath(path));
    case BoundedFileReader::Status::TooLarge:
        throw Failure(tooLarge(path));
    case BoundedFileReader::Status::Changed:
        throw Failure("The file " + quotedPath(path) + " changed while it was read");
    case BoundedFileReader::Status::Cancelled:
        stopIfCancelled(cancel);
    }
    // Reached when no case has returned or thrown, for instance when the cancel flag is no longer
    // set as it is looked at again.
    throw Failure("Unable to open file " + quotedPath(path));
}

AnalysisFileContents readAnalysisBytes(std::string bytes, const QString &path,
                                       const std::atomic_bool *cancel)
{
    try {
        CheckedXmlDocument xml(std::move(bytes), path);
        // The limit on the file's own size cannot cover this: 1.5 GiB of Latin-1 bytes from 0x80
        // up become 3 GiB of UTF-8.
        if (xml.text().size() > MaxAnalysisFileSize) // a Latin-1 file grows as UTF-8
            throw Failure(tooLarge(path));
        return AnalysisFileReader(xml, path, cancel).read();
    } catch (const std::bad_alloc &) {
        throw outOfMemory(path);
    }
}

AnalysisFileContents readAnalysisFile(const QString &path, const std::atomic_bool *cancel)
{
    // readAnalysisBytes converts its own bad_alloc; this handler is for reading the file, which
    // happens while the argument is evaluated.
    try {
        return readAnalysisBytes(readAnalysisFileBytes(path, MaxAnalysisFileSize, cancel), path,
                                 cancel);
    } catch (const std::bad_alloc &) {
        throw outOfMemory(path);
    }
}

bool applyAnalysisFile(FactorTable &table, const AnalysisFileContents &contents,
                       const std::atomic_bool *cancel)
{
    if (contents.cells.empty())
        return false;
    try {
        // Checked before overlayRows starts, so a refusal leaves the table as it was.
        checkRowCapacity(table, contents);
        // One string per column, because the views in a row's texts may point into them together;
        // a single string would let a later cell overwrite an earlier one. The strings are reused
        // for the next row, so a row's texts must be used up before another row is asked for.
        std::array<std::string, FactorTable::ColCount> scratch;
        table.overlayRows(contents.rowCount, [&](int row) {
            stopIfCancelled(cancel);
            FactorTable::RowTexts texts;
            // Finds the first cell at or after the row. With cells in rows 0, 0 and 2, asking for
            // row 1 lands on the cell of row 2, the loop ends at once and no text is set.
            auto cell = std::lower_bound(contents.cells.begin(), contents.cells.end(), row,
                                         [](const Contents::Cell &c, int r) { return c.row < r; });
            for (; cell != contents.cells.end() && cell->row == row; ++cell) {
                const auto c = std::size_t(cell->column);
                texts[c] = cell->text == Contents::NoText
                               ? std::string_view()
                               : CheckedXmlDocument::decodedValue(
                                     contents.bytes.data() + cell->text, scratch[c]);
            }
            return texts;
        });
    } catch (const std::bad_alloc &) {
        throw outOfMemory(contents.path);
    }
    return true;
}

bool LoadAnalysisFile(FactorTable &table, const QString &path)
{
    return applyAnalysisFile(table, readAnalysisFile(path));
}

bool loadAnalysisBytes(FactorTable &table, std::string_view bytes, const QString &path)
{
    try {
        // The copy is made inside the try block because it can itself run out of memory.
        return applyAnalysisFile(table, readAnalysisBytes(std::string(bytes), path));
    } catch (const std::bad_alloc &) {
        throw outOfMemory(path);
    }
}

} // namespace zw
