#include "table/core/AnalysisFileReader.h"

#include "common/BoundedFileReader.h"
#include "common/Failure.h"
#include "common/MessageText.h"
#include "common/Utf8.h"
#include "table/core/AnalysisFileValues.h"
#include "table/core/CheckedXmlDocument.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>

namespace zw {

namespace {

using Contents = AnalysisFileContents;
using Attribute = CheckedXmlDocument::Attribute;

std::string tooLarge(const QString &path)
{
    return "The file " + quotedPath(path) + " is too large to load";
}

void stopIfCancelled(const std::atomic_bool *cancel)
{
    if (cancel && cancel->load(std::memory_order_relaxed))
        throw Failure("The load was cancelled");
}

// Reads a checked document in the order of the file, as AnalysisFileWriter writes it.
class AnalysisFileReader
{
public:
    AnalysisFileReader(CheckedXmlDocument &xml, const QString &path, const std::atomic_bool *cancel)
        : m_xml(xml), m_path(path), m_cancel(cancel)
    {
    }

    Contents read()
    {
        // The checks hand over every element with its attributes, and the cell entries are
        // collected on the way: one pass over the tree and its attributes, not two.
        m_xml.parse([this](pugi::xml_node element, const std::vector<Attribute> &attributes) {
            collect(element, attributes);
        });

        // <CONFIG>
        if (std::strcmp(m_root.name(), "CONFIG") != 0)
            throw Failure("EDOMHierarchyRequest in Document.InsertBefore");
        // <grid version="3">
        const pugi::xml_node grid = m_root.child("grid");
        if (integerAttribute(grid, "version").value_or(-1) == -1)
            throw Failure("Not a valid grid file");
        // <saveoptions create="False" position="False" content="True"/>
        Contents contents {m_path, {}, {}};
        if (!flagAttribute(grid.child("saveoptions"), "content").value_or(false))
            return contents;
        // <content><cells cellcount="N"><cell1 column="0" row="0" text="Nr."/> ...
        if (m_entriesUnordered)
            placeInOrderOfNumbers();
        if (m_rowBeyondLimit)
            throw Failure("A cell entry names row " + std::to_string(*m_rowBeyondLimit) +
                          "; a table holds at most " + std::to_string(MaxLoadedRowCount) + " rows");
        contents.rows = std::move(m_cellsByRow);
        contents.bytes = m_xml.takeBytes();
        checkCellLengths(contents);
        return contents;
    }

private:
    // No text may be longer than a cell holds. A decoded text is never longer than its raw
    // value, in bytes nor in UTF-16 units, so only long raw values are decoded to count.
    static void checkCellLengths(const Contents &contents)
    {
        constexpr auto max = std::size_t(FactorTable::MaxCellLength);
        std::string scratch;
        for (std::size_t row = 0; row < contents.rows.size(); ++row)
            for (std::size_t c = 0; c < FactorTable::ColCount; ++c) {
                const std::uint32_t cell = contents.rows[row][c];
                if (cell == Contents::NotNamed || cell == Contents::NoText)
                    continue;
                const char *raw = contents.bytes.data() + cell;
                if (std::strlen(raw) <= max ||
                    utf8::utf16Length(CheckedXmlDocument::decodedValue(raw, scratch)) <= max)
                    continue;
                throw Failure("The text of row " + std::to_string(row) + ", column " +
                              std::to_string(c) + " is longer than " + std::to_string(max) +
                              " characters, the most a cell holds");
            }
    }

    // A cell entry as read: the lowest number wins its cell.
    struct Entry
    {
        int number;
        int column = -1;
        int row = -1;
        std::uint32_t text = Contents::NoText; // offset of the raw "text" value
    };

    // Takes an element of the document: the root names the cells element, whose children
    // are the entries. Saved files number their entries in document order; then each goes
    // to its cell at once. Once a number does not ascend, all are placed anew at the end,
    // in the order of their numbers. Placing at once keeps a load at 1.2x load_buffer and
    // its peak at 3.83x the file (bench_analysisfile); 1.5x and 4.18x collecting first.
    void collect(pugi::xml_node element, const std::vector<Attribute> &attributes)
    {
        stopIfCancelled(m_cancel);
        if (!m_root) {
            m_root = element;
            m_cells = element.child("grid").child("content").child("cells");
            m_cellCount = integerAttribute(m_cells, "cellcount").value_or(0);
            return;
        }
        if (m_entriesUnordered || element.parent() != m_cells)
            return;
        const std::optional<Entry> entry = entryOf(element, attributes);
        if (!entry)
            return;
        if (entry->number <= m_lastNumber) {
            m_entriesUnordered = true;
            return;
        }
        m_lastNumber = entry->number;
        place(*entry);
    }

    // The entry an element of "cells" with these attributes stands for, if it is one.
    std::optional<Entry> entryOf(pugi::xml_node element, const std::vector<Attribute> &attributes)
    {
        const std::optional<int> number = entryNumber(element.name(), m_cellCount);
        if (!number)
            return std::nullopt;
        Entry entry {*number};
        for (const auto &[name, value] : attributes) {
            if (std::strcmp(name, "column") == 0)
                entry.column = integerValue(value, m_scratch).value_or(-1);
            else if (std::strcmp(name, "row") == 0)
                entry.row = integerValue(value, m_scratch).value_or(-1);
            else if (std::strcmp(name, "text") == 0)
                entry.text = m_xml.offsetOf(value);
        }
        return entry;
    }

    // Every entry again, in ascending number and of one number the first in the document.
    void placeInOrderOfNumbers()
    {
        std::vector<Entry> entries;
        std::vector<Attribute> attributes;
        for (const pugi::xml_node element : m_cells.children()) {
            if (element.type() != pugi::node_element)
                continue;
            attributes.clear();
            for (const pugi::xml_attribute a : element.attributes())
                attributes.push_back({a.name(), a.value()});
            if (const std::optional<Entry> entry = entryOf(element, attributes))
                entries.push_back(*entry);
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &a, const Entry &b) { return a.number < b.number; });
        m_cellsByRow.clear();
        m_rowBeyondLimit.reset();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (i == 0 || entries[i].number != entries[i - 1].number)
                place(entries[i]);
    }

    // Puts an entry, in ascending order of numbers, into its cell unless an earlier one
    // holds it. Entries without a cell of the table are passed over; the first row at or
    // beyond MaxLoadedRowCount is noted, to refuse the file once it is read.
    void place(const Entry &entry)
    {
        if (entry.column < 0 || entry.column >= FactorTable::ColCount || entry.row < 0)
            return;
        if (entry.row >= MaxLoadedRowCount) {
            if (!m_rowBeyondLimit)
                m_rowBeyondLimit = entry.row;
            return;
        }
        const auto row = std::size_t(entry.row);
        if (row >= m_cellsByRow.size())
            m_cellsByRow.resize(row + 1, {Contents::NotNamed, Contents::NotNamed,
                                          Contents::NotNamed, Contents::NotNamed});
        std::uint32_t &cell = m_cellsByRow[row][std::size_t(entry.column)];
        if (cell == Contents::NotNamed)
            cell = entry.text;
    }

    std::optional<int> integerAttribute(pugi::xml_node node, const char *name)
    {
        const pugi::xml_attribute attribute = node.attribute(name);
        return attribute ? integerValue(attribute.value(), m_scratch) : std::nullopt;
    }

    std::optional<bool> flagAttribute(pugi::xml_node node, const char *name)
    {
        const pugi::xml_attribute attribute = node.attribute(name);
        return attribute ? flagValue(attribute.value(), m_scratch) : std::nullopt;
    }

    CheckedXmlDocument &m_xml;
    QString m_path;
    const std::atomic_bool *m_cancel;
    pugi::xml_node m_root;
    pugi::xml_node m_cells;
    int m_cellCount = 0;
    int m_lastNumber = 0;
    bool m_entriesUnordered = false;
    // By row, up to the last row named: the offset of the "text" value each cell takes.
    std::vector<Contents::RowCells> m_cellsByRow;
    std::optional<int> m_rowBeyondLimit;
    std::string m_scratch;
};

// The table keeps a row's texts within 4 GiB. The loaded texts are no longer than the
// document, so only a row that holds more than 4 GiB less its size can exceed it.
void checkRowCapacity(const FactorTable &table, const Contents &contents)
{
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
    throw Failure("Unable to open file " + quotedPath(path));
}

AnalysisFileContents readAnalysisBytes(std::string bytes, const QString &path,
                                       const std::atomic_bool *cancel)
{
    try {
        CheckedXmlDocument xml(std::move(bytes), path);
        if (xml.text().size() > MaxAnalysisFileSize) // a Latin-1 file grows as UTF-8
            throw Failure(tooLarge(path));
        return AnalysisFileReader(xml, path, cancel).read();
    } catch (const std::bad_alloc &) {
        throw outOfMemory(path);
    }
}

AnalysisFileContents readAnalysisFile(const QString &path, const std::atomic_bool *cancel)
{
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
    if (contents.rows.empty())
        return false;
    try {
        checkRowCapacity(table, contents);
        std::array<std::string, FactorTable::ColCount> scratch;
        table.overlayRows(int(contents.rows.size()), [&](int row) {
            stopIfCancelled(cancel);
            FactorTable::RowTexts texts;
            for (std::size_t c = 0; c < texts.size(); ++c)
                if (const std::uint32_t cell = contents.rows[std::size_t(row)][c];
                    cell != Contents::NotNamed)
                    texts[c] = cell == Contents::NoText
                                   ? std::string_view()
                                   : CheckedXmlDocument::decodedValue(contents.bytes.data() + cell,
                                                                      scratch[c]);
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
        return applyAnalysisFile(table, readAnalysisBytes(std::string(bytes), path));
    } catch (const std::bad_alloc &) {
        throw outOfMemory(path);
    }
}

} // namespace zw
