/*
 * Streams a table's non-empty cells as XML through one fixed buffer into a sink, which either
 * collects a string or feeds a file. The element writers call put, which fills the buffer and
 * flushes it when more bytes arrive than fit; a last flush delivers the rest. An exception from
 * the sink passes through the writer, and saving uses this to stop on a cancel or a write error
 * before the file is committed.
 */
#include "table/core/AnalysisFileWriter.h"

#include "common/AtomicFileWriter.h"
#include "common/Failure.h"
#include "common/MessageText.h"
#include "table/core/FactorTable.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

namespace zw {

namespace {

// Writes the document element by element, in the order of the file, into one buffer that
// goes to the sink whenever it is full.
class AnalysisFileWriter
{
public:
    // Table and sink are held by reference and must outlive the writer. The buffer starts
    // uninitialised, which is fine because only its first m_used bytes are ever read.
    AnalysisFileWriter(const FactorTable &table, const std::function<void(std::string_view)> &sink)
        : m_table(table), m_sink(sink),
          m_buffer(std::make_unique_for_overwrite<char[]>(AnalysisChunkSize))
    { }

    void write()
    {
        put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
        writeConfig();
        flush();
    }

private:
    void writeConfig()
    {
        put("<CONFIG>\r\n");
        writeGrid();
        put("</CONFIG>\r\n");
    }

    void writeGrid()
    {
        put("  <grid version=\"3\">\r\n");
        put("    <saveoptions create=\"False\" position=\"False\" content=\"True\"/>\r\n");
        // The count stands in front of the entries, and pieces already handed to the sink cannot
        // be amended, so the cells are counted in a pass of their own. The table must not change
        // between that pass and the writing, or cellcount would no longer match.
        if (const long long count = cellCount(); count > 0)
            writeContent(count);
        put("  </grid>\r\n");
    }

    void writeContent(long long count)
    {
        put("    <content>\r\n");
        put("      <cells cellcount=\"");
        putNumber(count);
        put("\">\r\n");
        long long number = 0;
        const int rows = m_table.rowCount();
        for (int c = 0; c < m_table.colCount(); ++c) {
            for (int r = 0; r < rows; ++r) {
                // A sort leaves the rows' texts scattered in memory, and each column visits
                // every row: asking for the text some rows ahead keeps a save after a sort
                // at 1.6x write + fdatasync (bench_analysisfile, "save after a sort", budget
                // 2.5); 3.6x without.
                m_table.prefetchCell(c, r + FactorTable::PrefetchRowsAhead);
                // The number advances only for cells with text, so the names run from cell1 to
                // cellN without gaps and N equals the count written above.
                if (const std::string_view text = m_table.cell(c, r); !text.empty())
                    writeCell(++number, c, r, text);
            }
        }
        put("      </cells>\r\n");
        put("    </content>\r\n");
    }

    void writeCell(long long number, int column, int row, std::string_view text)
    {
        put("        <cell");
        putNumber(number);
        put(" column=\"");
        putNumber(column);
        put("\" row=\"");
        putNumber(row);
        put("\" text=\"");
        putEscaped(text);
        put("\"/>\r\n");
    }

    long long cellCount() const
    {
        long long count = 0;
        for (int r = 0; r < m_table.rowCount(); ++r)
            for (int c = 0; c < m_table.colCount(); ++c)
                count += !m_table.cell(c, r).empty();
        return count;
    }

    // In texts only '"', '&' and '<' are escaped; the byte 0 is left out.
    void putEscaped(std::string_view text)
    {
        const auto special = [](char c) { return c == '"' || c == '&' || c == '<' || c == '\0'; };
        for (;;) {
            // Copies the run up to the next special byte in one piece, then replaces that byte.
            // For a<b this puts "a", then "&lt;", drops two bytes and puts the remaining "b".
            const auto plain =
                std::size_t(std::find_if(text.begin(), text.end(), special) - text.begin());
            put(text.substr(0, plain));
            if (plain == text.size())
                return;
            switch (text[plain]) {
            case '"':
                put("&quot;");
                break;
            case '&':
                put("&amp;");
                break;
            case '<':
                put("&lt;");
                break;
            default:
                break; // no XML document can carry the byte 0
            }
            text.remove_prefix(plain + 1);
        }
    }

    void putNumber(long long number)
    {
        // Twenty characters hold the longest long long, 19 digits and a sign, so to_chars cannot
        // run out of room.
        char digits[20] {};
        put(std::string_view(
            digits, std::size_t(std::to_chars(digits, std::end(digits), number).ptr - digits)));
    }

    void put(std::string_view bytes)
    {
        // m_used never exceeds AnalysisChunkSize, so the subtraction cannot wrap.
        if (bytes.size() <= AnalysisChunkSize - m_used) {
            std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
            m_used += bytes.size();
            return;
        }
        // Splits what does not fit: with 10 bytes free, a piece of 25 fills those 10, the buffer
        // is flushed and the other 15 start the next chunk. Every piece before the last is
        // therefore exactly AnalysisChunkSize long.
        while (!bytes.empty()) {
            if (m_used == AnalysisChunkSize)
                flush();
            const std::size_t part = std::min(bytes.size(), AnalysisChunkSize - m_used);
            std::memcpy(m_buffer.get() + m_used, bytes.data(), part);
            m_used += part;
            bytes.remove_prefix(part);
        }
    }

    void flush()
    {
        // Keeps the sink from being handed an empty piece.
        if (m_used == 0)
            return;
        // The view is valid only during the call, as the buffer is overwritten afterwards; a sink
        // that needs the bytes later has to copy them.
        m_sink(std::string_view(m_buffer.get(), m_used));
        m_used = 0;
    }

    const FactorTable &m_table;
    const std::function<void(std::string_view)> &m_sink;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
};

} // namespace

void writeAnalysisBytes(const FactorTable &table, const std::function<void(std::string_view)> &sink)
{
    AnalysisFileWriter(table, sink).write();
}

std::string analysisFileBytes(const FactorTable &table)
{
    std::string bytes;
    writeAnalysisBytes(table, [&bytes](std::string_view piece) { bytes += piece; });
    return bytes;
}

bool SaveAnalysisFile(const FactorTable &table, const QString &path, const std::atomic_bool *cancel)
{
    // A type of its own, so that a cancel raised inside the sink ends as the result false and is
    // not mistaken for a Failure.
    struct Cancelled
    { };
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    try {
        AtomicFileWriter file(path);
        const auto writeFailure = [&] {
            return Failure("Unable to write file " + quotedPath(path) + ": " +
                           file.errorString().toStdString());
        };
        writeAnalysisBytes(table, [&](std::string_view piece) {
            // Looked at once per piece, so at most one chunk is formatted between two looks at the
            // flag.
            if (cancelled())
                throw Cancelled();
            if (!file.write(piece))
                throw writeFailure();
        });
        // The last look, after the final piece and before the commit; a cancel that comes later
        // has no effect and the save counts as done.
        if (cancelled())
            return false;
        if (!file.commit())
            throw writeFailure();
        return true;
    } catch (const Cancelled &) {
        return false;
    } catch (const std::bad_alloc &) {
        throw Failure("Not enough memory to write " + quotedPath(path));
    }
}

} // namespace zw
