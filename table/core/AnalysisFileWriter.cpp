#include "table/core/AnalysisFileWriter.h"

#include "common/AtomicFileWriter.h"
#include "common/Failure.h"
#include "common/MessageText.h"
#include "table/core/FactorTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace zw {

namespace {

// A count kept as its decimal digits and counted up in them, for the number and the row
// that each entry names: bench_analysisfile's save's bytes 7.4x copying them; 8.7x with
// std::to_chars.
class DecimalCounter
{
public:
    std::string_view digits() const
    {
        return std::string_view(m_digits.data() + m_first, m_digits.size() - m_first);
    }
    void increment()
    {
        std::size_t at = m_digits.size();
        while (at > m_first && m_digits[at - 1] == '9')
            m_digits[--at] = '0';
        if (at == m_first)
            m_digits[--m_first] = '1';
        else
            ++m_digits[at - 1];
    }

private:
    // Room for any count of entries a table can have (4 columns of at most a million rows).
    std::array<char, 20> m_digits = [] {
        std::array<char, 20> zeros {};
        zeros.fill('0');
        return zeros;
    }();
    std::size_t m_first = m_digits.size() - 1;
};

// Writes the document element by element, in the order of the file, into one buffer that
// goes to the sink whenever it is full.
class AnalysisFileWriter
{
public:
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
        DecimalCounter number;
        const int rows = m_table.rowCount();
        for (int c = 0; c < m_table.colCount(); ++c) {
            DecimalCounter row;
            for (int r = 0; r < rows; ++r, row.increment()) {
                // A sort leaves the rows' texts scattered in memory, and each column visits
                // every row: asking for the text some rows ahead keeps a save after a sort
                // at 1.6x write + fdatasync (bench_analysisfile); 2.7x without.
                m_table.prefetchCell(c, r + FactorTable::PrefetchRowsAhead);
                if (const std::string_view text = m_table.cell(c, r); !text.empty()) {
                    number.increment();
                    writeCell(number.digits(), c, row.digits(), text);
                }
            }
        }
        put("      </cells>\r\n");
        put("    </content>\r\n");
    }

    void writeCell(std::string_view number, int column, std::string_view row, std::string_view text)
    {
        constexpr std::string_view Start = "        <cell";
        constexpr std::string_view Column = " column=\"";
        constexpr std::string_view Row = "\" row=\"";
        constexpr std::string_view Text = "\" text=\"";
        // The entry's start in one piece, with one look at the room left: bench_analysisfile's
        // save's bytes 7.0x copying them; 8.1x put piece by piece.
        makeRoom(Start.size() + number.size() + Column.size() + 1 + Row.size() + row.size() +
                 Text.size());
        char *at = m_buffer.get() + m_used;
        at = append(at, Start);
        at = append(at, number);
        at = append(at, Column);
        static_assert(FactorTable::ColCount <= 10, "a column is one digit");
        *at++ = char('0' + column);
        at = append(at, Row);
        at = append(at, row);
        at = append(at, Text);
        m_used = std::size_t(at - m_buffer.get());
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
        for (;;) {
            const std::size_t plain = plainLength(text);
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

    // The length of the run at the start of text that goes into the file as it is. Texts of
    // 16 bytes and more are looked at 16 bytes at a time: bench_analysisfile's save's bytes
    // 7.4x copying them; 10.8x byte by byte.
    static std::size_t plainLength(std::string_view text)
    {
        const auto special = [](char c) { return c == '"' || c == '&' || c == '<' || c == '\0'; };
        const auto firstSpecial = [&text, &special](std::size_t from, std::size_t to) {
            return std::size_t(std::find_if(text.begin() + from, text.begin() + to, special) -
                               text.begin());
        };
        constexpr std::size_t Block = 16;
        if (text.size() < Block)
            return firstSpecial(0, text.size());
        std::size_t at = 0;
        for (; at + Block <= text.size(); at += Block)
            if (holdsSpecial(text.data() + at))
                return firstSpecial(at, at + Block);
        // The last bytes, in a block that ends with the text: the bytes before it are known
        // to be plain.
        if (at < text.size() && holdsSpecial(text.data() + text.size() - Block))
            return firstSpecial(at, text.size());
        return text.size();
    }

    // Whether the 16 bytes at bytes hold one that plainLength stops at. A vector type of GCC
    // and Clang: one compare per byte value on all 16 at once where the processor can.
    static bool holdsSpecial(const char *bytes)
    {
        using Block = unsigned char __attribute__((vector_size(16)));
        Block block;
        std::memcpy(&block, bytes, sizeof block);
        const auto found = (block == '"') | (block == '&') | (block == '<') | (block == 0);
        std::uint64_t halves[2];
        static_assert(sizeof found == sizeof halves);
        std::memcpy(halves, &found, sizeof halves);
        return (halves[0] | halves[1]) != 0;
    }

    void putNumber(long long number)
    {
        constexpr std::size_t Digits = 20;
        makeRoom(Digits);
        char *const at = m_buffer.get() + m_used;
        m_used += std::size_t(std::to_chars(at, at + Digits, number).ptr - at);
    }

    // Flushes the buffer unless size bytes fit behind what it holds; size is at most
    // AnalysisChunkSize.
    void makeRoom(std::size_t size)
    {
        if (AnalysisChunkSize - m_used < size)
            flush();
    }

    static char *append(char *at, std::string_view bytes)
    {
        std::memcpy(at, bytes.data(), bytes.size());
        return at + bytes.size();
    }

    void put(std::string_view bytes)
    {
        if (bytes.size() <= AnalysisChunkSize - m_used) {
            std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
            m_used += bytes.size();
            return;
        }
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
        if (m_used == 0)
            return;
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
            if (cancelled())
                throw Cancelled();
            if (!file.write(piece))
                throw writeFailure();
        });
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
