#include "table/core/AnalysisFileReader.h"

#include "common/BoundedFileReader.h"
#include "common/Failure.h"
#include "common/MessageText.h"
#include "common/Utf8.h"
#include "table/core/AnalysisCellEntries.h"
#include "table/core/AnalysisFileValues.h"
#include "table/core/CheckedXmlDocument.h"
#include "table/core/SavedShapeScanner.h"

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
    { }

    Contents read(ShapeScan shapeScan)
    {
        m_xml.checkCharacters();
        if (shapeScan == ShapeScan::Skip || !readSavedShape())
            readTree();

        // <CONFIG>
        if (!m_configRoot)
            throw Failure("EDOMHierarchyRequest in Document.InsertBefore");
        // <grid version="3">
        if (!m_version || integerValue(*m_version, m_scratch).value_or(-1) == -1)
            throw Failure("Not a valid grid file");
        // <saveoptions create="False" position="False" content="True"/>
        Contents contents {m_path, {}, {}};
        if (!m_content || !flagValue(*m_content, m_scratch).value_or(false))
            return contents;
        // <content><cells cellcount="N"><cell1 column="0" row="0" text="Nr."/> ...
        if (const std::optional<int> row = m_entries.rowBeyondLimit())
            throw Failure("A cell entry names row " + std::to_string(*row) +
                          "; a table holds at most " + std::to_string(MaxLoadedRowCount) + " rows");
        contents.rows = m_entries.takeRows();
        contents.bytes = m_xml.takeBytes();
        checkCellLengths(contents);
        return contents;
    }

private:
    // A file in the shape AnalysisFileWriter saves is read straight from its text; pugixml's
    // tree of a cell entry is 184 bytes. That keeps a load's peak at 1.52x the file and its
    // time at 0.31x load_buffer (bench_analysisfile); through the tree, 3.85x and 1.5x.
    // Returns false, with the text as it was, for another shape or entries out of order.
    bool readSavedShape()
    {
        SavedShapeScanner scanner(m_xml.writableText(), m_xml.text().size());
        SavedShapeScanner::Head head;
        if (!scanner.readHead(head))
            return false;
        m_entries = AnalysisCellEntries(head.cellCount);
        SavedShapeScanner::Entry entry;
        for (;;) {
            switch (scanner.next(entry)) {
            case SavedShapeScanner::Step::Entry:
                stopIfCancelled(m_cancel);
                if (collect(entry.name, {entry.column, entry.row, m_xml.offsetOf(entry.text)}))
                    continue;
                [[fallthrough]];
            case SavedShapeScanner::Step::OtherShape:
                scanner.restore();
                return false;
            case SavedShapeScanner::Step::End:
                m_configRoot = true;
                m_version = head.version;
                m_content = head.content;
                return true;
            }
        }
    }

    // Any other document goes through pugixml's tree and every check of CheckedXmlDocument.
    // The checks hand over every element with its attributes, and the cell entries are
    // collected on the way: one pass over the tree and its attributes, not two.
    void readTree()
    {
        m_xml.parse([this](pugi::xml_node element, const std::vector<Attribute> &attributes) {
            stopIfCancelled(m_cancel);
            if (!m_root) {
                takeRoot(element);
                return;
            }
            if (m_entriesUnordered || element.parent() != m_cells)
                return;
            m_entriesUnordered = !collect(element.name(), rawEntry(attributes));
        });
        if (m_entriesUnordered)
            placeInOrderOfNumbers();
    }

    void takeRoot(pugi::xml_node root)
    {
        m_root = root;
        m_configRoot = std::strcmp(root.name(), "CONFIG") == 0;
        const pugi::xml_node grid = root.child("grid");
        m_version = rawAttribute(grid, "version");
        m_content = rawAttribute(grid.child("saveoptions"), "content");
        m_cells = grid.child("content").child("cells");
        m_entries = AnalysisCellEntries(rawAttribute(m_cells, "cellcount"));
    }

    static std::optional<std::string_view> rawAttribute(pugi::xml_node node, const char *name)
    {
        const pugi::xml_attribute attribute = node.attribute(name);
        return attribute ? std::optional<std::string_view>(attribute.value()) : std::nullopt;
    }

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

    // A cell entry's raw values as the file gives them, and where its text stands.
    struct Raw
    {
        std::optional<std::string_view> column;
        std::optional<std::string_view> row;
        std::uint32_t text = Contents::NoText; // offset of the 0-terminated "text" value
    };

    Raw rawEntry(const std::vector<Attribute> &attributes) const
    {
        Raw raw;
        for (const auto &[name, value] : attributes) {
            if (std::strcmp(name, "column") == 0)
                raw.column = value;
            else if (std::strcmp(name, "row") == 0)
                raw.row = value;
            else if (std::strcmp(name, "text") == 0)
                raw.text = m_xml.offsetOf(value);
        }
        return raw;
    }

    // Takes an entry of "cells"; false once a number does not ascend. Placing each at once
    // keeps a load through the tree at 1.2x load_buffer and its peak at 3.83x the file
    // (bench_analysisfile); 1.5x and 4.18x collecting first.
    bool collect(std::string_view name, const Raw &raw)
    {
        const auto entry = m_entries.entryOf(name, raw.column, raw.row, raw.text);
        return !entry || m_entries.placeInOrder(*entry);
    }

    // Every entry of the tree again, to be placed in the order of their numbers.
    void placeInOrderOfNumbers()
    {
        std::vector<AnalysisCellEntries::Entry> entries;
        std::vector<Attribute> attributes;
        for (const pugi::xml_node element : m_cells.children()) {
            if (element.type() != pugi::node_element)
                continue;
            attributes.clear();
            for (const pugi::xml_attribute a : element.attributes())
                attributes.push_back({a.name(), a.value()});
            const Raw raw = rawEntry(attributes);
            if (const auto entry = m_entries.entryOf(element.name(), raw.column, raw.row, raw.text))
                entries.push_back(*entry);
        }
        m_entries.placeByNumbers(std::move(entries));
    }

    CheckedXmlDocument &m_xml;
    QString m_path;
    const std::atomic_bool *m_cancel;
    // What the elements above the entries say.
    bool m_configRoot = false;
    std::optional<std::string_view> m_version;
    std::optional<std::string_view> m_content;
    pugi::xml_node m_root;
    pugi::xml_node m_cells;
    AnalysisCellEntries m_entries;
    bool m_entriesUnordered = false;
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
                                       const std::atomic_bool *cancel, ShapeScan shapeScan)
{
    try {
        CheckedXmlDocument xml(std::move(bytes), path);
        if (xml.text().size() > MaxAnalysisFileSize) // a Latin-1 file grows as UTF-8
            throw Failure(tooLarge(path));
        return AnalysisFileReader(xml, path, cancel).read(shapeScan);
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
