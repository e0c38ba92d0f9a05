/*
 * Tests sorting of factor rows by a column, in three layers: lower-casing of UTF-8 into sort keys,
 * comparison of two texts, and the order that clicks on a column heading leave in the table. The
 * order among equal texts counts too, so the expected result comes from a small recursive sort
 * written here, and the real sort is held against it for exchanges, comparisons, nesting depth,
 * rows and current cell. Contents are random but seeded, or crafted to split badly. Row heights
 * serve as tags that tell where a row stood before the sort.
 */
#include "SortOrders.h"
#include "table/core/ColumnSort.h"
#include "table/core/FactorTable.h"
#include "table/core/SortKey.h"
#include "table/core/TableCursor.h"

#include <QSignalSpy>
#include <QTest>

#include <array>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <pthread.h>

using namespace zw;

// Lets a SortDirection be stored in a QVariant, as the test data columns of this type need for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(zw::SortDirection)

namespace {

// The view owns nothing, so the array must outlive it. A temporary array is fine as an argument
// within one expression, because it lives until that expression ends.
std::string_view bytes(const QByteArray &a)
{
    // The size is passed along, so a text such as "A\0B" keeps its three bytes instead of ending
    // at the 0.
    return std::string_view(a.constData(), std::size_t(a.size()));
}

// Factor rows are tagged by their height: row r starts with height r, so the order of
// the heights after a sort is the order of the original rows ("3,4,1,2").
void fillColumn(FactorTable &t, int col, const QStringList &texts)
{
    // One row more than there are texts, because row 0 holds the headings and stays out of the
    // sort.
    t.ensureRowCount(int(texts.size()) + 1);
    // Runs to the table's own row count, not to the number of texts, so that rows beyond the texts
    // are emptied in this column and tagged as well.
    for (int r = 1; r < t.rowCount(); ++r) {
        t.setCell(col, r, std::string_view());
        t.setRowHeight(r, r);
    }
    for (int i = 0; i < texts.size(); ++i)
        t.setCellText(col, i + 1, texts[i]);
}

// Reads back the tags set by fillColumn. With the texts "b", "A", "c", "" in rows 1 to 4, an
// ascending sort gives "4,2,1,3": the empty text came from row 4, "A" from row 2.
QString heightOrder(const FactorTable &t)
{
    QStringList parts;
    for (int r = 1; r < t.rowCount(); ++r)
        parts << QString::number(t.rowHeight(r));
    return parts.join(QLatin1Char(','));
}

// The four texts and the height of a row, so whole rows are compared in one line.
QString rowString(const FactorTable &t, int row)
{
    // The cells go in as hex digits, so bytes that are no valid UTF-8 and zeros are compared
    // exactly and stay readable in a failure message. The '|' between the parts is no hex digit,
    // so two different rows can't give the same string.
    QStringList parts;
    for (int c = 0; c < FactorTable::ColCount; ++c)
        parts << QString::fromLatin1(
            QByteArray(t.cell(c, row).data(), qsizetype(t.cell(c, row).size())).toHex());
    parts << QString::number(t.rowHeight(row));
    return parts.join(QLatin1Char('|'));
}

// Cuts a result of any size down to -1, 0 or 1: for -7 it is 0 - 1 = -1. QByteArray::compare
// promises no more than the sign.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

using TextCompare = std::function<int(std::string_view, std::string_view)>;

// Lower-cases through QString, independently of the program's own lower-casing; agrees
// with it on well-formed UTF-8 without a capital sigma.
int compareWithQtLowerCase(std::string_view a, std::string_view b)
{
    // Goes through QString, which replaces invalid bytes by U+FFFD, so different broken texts
    // could turn out equal here. Callers must pass well-formed UTF-8.
    const QByteArray la = QString::fromUtf8(a.data(), qsizetype(a.size())).toLower().toUtf8();
    const QByteArray lb = QString::fromUtf8(b.data(), qsizetype(b.size())).toLower().toUtf8();
    return sign(la.compare(lb));
}

using Exchanges = std::vector<std::pair<int, int>>;

// The sorting procedure as a plain recursion on the left part, comparing the texts of the
// rows in their current order at every step and exchanging rows in that order; the
// table takes the order at the end.
struct ReferenceSort
{
    // Left unsorted until run() hands over the finished order; until then exchanges touch nothing
    // but the order vector.
    FactorTable &table;
    int column;
    bool descending;
    TextCompare compareTexts;
    // order[k] is the original row that now stands at place k. It starts as 0, 1, 2 and so on;
    // entry 0, the heading row, is never moved.
    std::vector<int> order;
    // Pairs of places, not of original rows, in the order the exchanges happen. An i that meets
    // its own j is not recorded.
    Exchanges exchanges;
    // Counts a row compared with itself too. The real sort must report the same number, so leaving
    // out such a comparison on either side makes the check fail.
    std::uint64_t comparisons = 0;
    int depth = 0;
    int maxDepth = 0;

    // Takes two places in the current order and looks up which original rows stand there.
    // Descending order negates the result, which leaves ties at 0, so equal rows move the same way
    // in both directions.
    int compare(int a, int b)
    {
        ++comparisons;
        const int c = compareTexts(table.cell(column, order[std::size_t(a)]),
                                   table.cell(column, order[std::size_t(b)]));
        return descending ? -c : c;
    }

    // Call it once on a fresh object. The table needs at least one row below the headings: with
    // none, the first comparison would already read past the end of the order.
    void run()
    {
        order.resize(std::size_t(table.rowCount()));
        std::iota(order.begin(), order.end(), 0);
        sort(1, table.rowCount() - 1);
        // The table gets the whole permutation in one step, so a cursor attached to it can follow
        // its row just as it does after the real sort.
        table.permuteRows(order);
    }

    // Sorts places l to r, both included. Four equal texts show that ties move: with p = 2 the
    // places 1 and 4 are exchanged, then 2 and 3, giving 4,3,2,1. The recursion exchanges 1 and 2,
    // the next turn of the loop 3 and 4, and the rows end as 3,4,1,2.
    void sort(int l, int r)
    {
        // Grows by one for a left part alone. The right part is handled by another turn of the
        // loop below and adds no level.
        maxDepth = std::max(maxDepth, ++depth);
        int i = 0;
        do {
            i = l;
            int j = r;
            // p is the place of the pivot row, not a copy of its text. In the first pass, both
            // scans stop at p at the latest, since a row compared with itself gives 0.
            int p = (l + r) / 2;
            do {
                while (compare(p, i) > 0)
                    ++i;
                while (compare(p, j) < 0)
                    --j;
                // Equality has to be let in: when both scans stop on the same row, i and j must
                // still move past each other, or the loop would never end.
                if (i <= j) {
                    if (i != j) {
                        std::swap(order[std::size_t(i)], order[std::size_t(j)]);
                        exchanges.emplace_back(i, j);
                    }
                    // If the exchange moved the pivot row, p has to follow it. Otherwise the rest
                    // of the pass would compare against whatever row came to stand in its old
                    // place.
                    if (p == i)
                        p = j;
                    else if (p == j)
                        p = i;
                    ++i;
                    --j;
                }
            } while (i <= j);
            // A left part of a single row is skipped, so a nested call has two rows at least.
            if (l < j)
                sort(l, j);
            // The right part starts where i stopped. With l = 1 and r = 4 in the example of equal
            // texts, i ends at 3 and the next turn sorts places 3 and 4.
            l = i;
        } while (i < r);
        --depth;
    }
};

// Content kept apart from any table, so that two tables can be filled alike. Entry k of both
// vectors belongs to table row k + 1, and both must have the same length.
struct RandomTable
{
    std::vector<std::array<std::string, 4>> rows;
    std::vector<int> heights;
};

void fill(FactorTable &t, const RandomTable &content)
{
    t.ensureRowCount(int(content.rows.size()) + 1);
    for (int r = 1; r < t.rowCount(); ++r) {
        for (int c = 0; c < FactorTable::ColCount; ++c)
            t.setCell(c, r, content.rows[std::size_t(r - 1)][std::size_t(c)]);
        t.setRowHeight(r, content.heights[std::size_t(r - 1)]);
    }
}

// Runs the reference and the real sort on two tables of the same content and checks
// that they compare the same number of times, exchange the same rows in the same
// sequence, and end with the same rows and the same current cell. The real sort works in
// buffers that earlier sorts have used.
void checkAgainstReference(const RandomTable &content, int column, SortDirection direction,
                           const TextCompare &compareTexts, CellPos current, SortBuffers &buffers)
{
    // Two separate tables, since both sorts change the table they work on.
    FactorTable expected;
    FactorTable actual;
    fill(expected, content);
    fill(actual, content);
    // The cursors must be attached and placed before the sorts run; what is checked later is where
    // the sorts carry them.
    TableCursor expectedCursor(expected);
    TableCursor actualCursor(actual);
    expectedCursor.setCurrentCell(current);
    actualCursor.setCurrentCell(current);

    // The two empty braces stand for the order and the exchanges; the counters after them take
    // their defaults. The values follow the order in which the members are declared.
    ReferenceSort reference {expected,     column, direction == SortDirection::Descending,
                             compareTexts, {},     {}};
    reference.run();
    const Exchanges &expectedExchanges = reference.exchanges;

    Exchanges actualExchanges;
    // The callback notes the exchanges as they happen. Equal final rows alone would not show
    // whether the real sort took the same path to them.
    const SortStats stats = sortFactorRows(actual, column, direction, buffers, [&](int a, int b) {
        actualExchanges.emplace_back(a, b);
    });

    QCOMPARE(actualExchanges, expectedExchanges);
    QCOMPARE(stats.exchanges, std::uint64_t(expectedExchanges.size()));
    QCOMPARE(stats.comparisons, reference.comparisons);
    QCOMPARE(stats.nestingDepth, reference.maxDepth);
    // Starts at row 0, so the heading row is checked to have stayed in place.
    for (int r = 0; r < expected.rowCount(); ++r)
        QCOMPARE(rowString(actual, r), rowString(expected, r));
    QCOMPARE(actualCursor.currentCell(), expectedCursor.currentCell());
}

const std::vector<std::string> wellFormedPieces = {
    "",      "a",     "A", "b", "B", "ä", "Ä", "10", "9", "ß", "İ", "i\xCC\x87",        "ı",
    "Apfel", "apfel", "z", "Z", "é", "É", "ǅ", "ǆ",  "Ω", "ω", " ", "\xF0\x90\x90\x80",
};

// Bytes that make up well-formed and broken UTF-8 alike, a capital sigma (CE A3) and
// alpha (CE 91) among them.
const std::vector<char> loosePieces = {
    '\0',       'A',        'a',        '\'',       char(0x80), char(0xC3), char(0x84),
    char(0xA4), char(0xCE), char(0xA3), char(0x91), char(0xCF), char(0x83), char(0xC4),
    char(0xB0), char(0xFF), char(0xED), char(0xA0), char(0xF0), char(0x9F),
};

// Draws with % straight from the generator, whose sequence the C++ standard fixes, so a seed gives
// the same texts on every platform. Loose texts have 0 to 5 bytes, the others 0 to 3 pieces; both
// may be empty.
std::string randomText(std::mt19937 &rng, bool looseBytes)
{
    std::string text;
    if (looseBytes) {
        const int length = int(rng() % 6);
        for (int i = 0; i < length; ++i)
            text.push_back(loosePieces[rng() % loosePieces.size()]);
    } else {
        const int pieces = int(rng() % 4);
        for (int i = 0; i < pieces; ++i)
            text += wellFormedPieces[rng() % wellFormedPieces.size()];
    }
    return text;
}

// On a thread of its own with a stack of this size. A POSIX thread, joined: the join is
// what ThreadSanitizer sees as the end of the thread's writes.
void sortInThreadWithStack(FactorTable &t, std::size_t stackBytes, SortStats &stats)
{
    // pthread_create passes a single pointer, so the references travel together in this struct. It
    // lives on the caller's stack, which holds because the caller waits for the thread before
    // returning.
    struct Sort
    {
        FactorTable &table;
        SortStats &stats;
    } sort {t, stats};
    // Captures nothing, so that it converts to the plain function pointer pthread_create takes;
    // all it needs comes in through the argument.
    const auto body = [](void *argument) -> void * {
        auto *s = static_cast<Sort *>(argument);
        s->stats = sortFactorRows(s->table, DescriptionColumn, SortDirection::Ascending);
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    QCOMPARE(pthread_create(&thread, &attributes, body, &sort), 0);
    // The attributes are read when the thread is created, so they can go while it is still
    // running.
    pthread_attr_destroy(&attributes);
    // The caller reads the statistics and the sorted table after this; without the join it would
    // race with the thread.
    QCOMPARE(pthread_join(thread, nullptr), 0);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without that ending runs once for each of its rows, reading the values
// with QFETCH.
class TestColumnSort : public QObject
{
    Q_OBJECT

private slots:
    // A header click after any mix of cells written outside and inside a bracket, sorts,
    // and rows appended and removed orders the rows as the procedure does on the table as
    // it then stands.
    void shouldSortAfterAMixOfEditsAsTheProcedureDoes()
    {
        // A fixed seed, so a failing mix of edits comes back on the next run.
        std::mt19937 random(20261217);
        // Some texts differ in case alone, such as "Äpfel" and "ÄPFEL", and so tie in the sort;
        // the Greek one ends in a capital sigma.
        const std::array<const char *, 8> texts = {"", "Kosten für A", "kosten für a", "Äpfel",
                                                   "ÄPFEL", "ΟΔΟΣ", "Schulung der B", "z"};
        // Table and sorter live through all 1500 steps, so whatever they carry over from earlier
        // edits and sorts takes part in later ones.
        FactorTable table;
        table.ensureRowCount(12);
        ColumnSorter sorter;
        const auto rows = [](const FactorTable &t) {
            QStringList all;
            for (int r = 0; r < t.rowCount(); ++r)
                all << rowString(t, r);
            return all;
        };

        // Two of the seven cases below are clicks, so about 1500 * 2 / 7, or some 428, are to be
        // expected. The check for more than 100 at the end makes sure the comparison really ran.
        int clicks = 0;
        for (int step = 0; step < 1500; ++step) {
            const int col = int(random() % FactorTable::ColCount);
            const int row = 1 + int(random() % unsigned(table.rowCount() - 1));
            const char *text = texts[random() % texts.size()];
            switch (random() % 7) {
            case 0:
            case 1:
                table.setCell(col, row, text);
                // The step number as height marks the row, so two rows with equal texts can still
                // be told apart after a sort.
                table.setRowHeight(row, step);
                break;
            case 2: {
                // Lasts until the closing brace of this case, so the write below falls inside the
                // bracket.
                FactorTable::UpdateBracket bracket(table);
                table.setCell(col, row, text);
                break;
            }
            case 3:
                if (random() % 2)
                    table.appendRow();
                else
                    table.removeLastRow();
                break;
            case 4:
                // Sorts past the sorter, which therefore learns nothing of it and takes its next
                // direction from its own clicks.
                sortFactorRows(table, col, random() % 2 ? SortDirection::Ascending
                                                        : SortDirection::Descending);
                break;
            default: {
                // Built afresh from the cells and heights alone. It has no history of edits, so
                // anything out of date that the real table used for its sort shows up as a
                // difference.
                FactorTable expected;
                expected.ensureRowCount(table.rowCount());
                for (int r = 0; r < table.rowCount(); ++r) {
                    for (int c = 0; c < FactorTable::ColCount; ++c)
                        expected.setCell(c, r, table.cell(c, r));
                    expected.setRowHeight(r, table.rowHeight(r));
                }
                // The copy has to be complete before this click, and the direction can be read
                // only after it, because the click is what decides between ascending and
                // descending.
                sorter.headerClicked(table, col);
                ReferenceSort reference {expected, col,
                                         sorter.direction() == SortDirection::Descending,
                                         compareSortTexts, {}, {}};
                reference.run();
                QCOMPARE(rows(table), rows(expected));
                ++clicks;
            }
            }
        }
        QVERIFY(clicks > 100);
    }

    // Every ASCII character between a cased letter and a capital sigma: the sigma is final
    // exactly when the character is cased or case-ignorable by Unicode's rules (the letter
    // categories; marks, format characters and modifiers; the word-break classes MidLetter,
    // MidNumLet and Single_Quote).
    void shouldTreatEveryAsciiCharacterAsUnicodeSaysBeforeAFinalSigma()
    {
        // Where char is signed this covers 1 to 127: stepping on from 127 wraps to -128, which
        // ends the loop.
        for (char c = 1; c > 0; ++c) {
            const QChar::Category category = QChar::category(char32_t(c));
            const bool cased = category == QChar::Letter_Uppercase ||
                               category == QChar::Letter_Lowercase;
            const bool ignorable = category == QChar::Mark_NonSpacing ||
                                   category == QChar::Mark_Enclosing ||
                                   category == QChar::Other_Format ||
                                   category == QChar::Letter_Modifier ||
                                   category == QChar::Symbol_Modifier || c == '\'' ||
                                   c == '.' || c == ':';
            // A capital alpha, the character, a capital sigma. For 'b' a cased letter stands right
            // before the sigma; for '.' the rule looks past it to the alpha; both make the sigma
            // final. A '-' is neither cased nor ignorable and cuts the sigma off from the alpha.
            const std::string key = lowerCaseUtf8(std::string("\xCE\x91") + c + "\xCE\xA3");
            // CF 82 is the final form of the small sigma; the ordinary one is CF 83.
            const bool final = key.ends_with("\xCF\x82");
            QVERIFY2(final == (cased || ignorable), qPrintable(QStringLiteral("character %1")
                                                                   .arg(int(c))));
        }
    }

    void shouldLowerCaseFullyAndKeepInvalidBytes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("ASCII") << QByteArray("Nr. 10 ABC xyz") << QByteArray("nr. 10 abc xyz");
        QTest::newRow("umlauts") << QByteArray("ÄÖÜäöüß") << QByteArray("äöüäöüß");
        QTest::newRow("capital sharp s") << QByteArray("ẞ") << QByteArray("ß");
        QTest::newRow("dotted capital I gets a combining dot")
            << QByteArray("İstanbul") << QByteArray("i\xCC\x87stanbul");
        QTest::newRow("dotless i and plain I stay language-neutral")
            << QByteArray("ıI") << QByteArray("ıi");
        QTest::newRow("title case digraph") << QByteArray("ǅ") << QByteArray("ǆ");
        QTest::newRow("Kelvin sign shrinks to one byte")
            << QByteArray("\xE2\x84\xAA") << QByteArray("k");
        QTest::newRow("four-byte letter")
            << QByteArray("\xF0\x90\x90\x80") << QByteArray("\xF0\x90\x90\xA8");
        QTest::newRow("sigma at the end of a word")
            << QByteArray("ΟΔΟΣ ΣΑ") << QByteArray("οδος σα");
        QTest::newRow("lone sigma") << QByteArray("Σ") << QByteArray("σ");
        // The apostrophe is ignorable, so the rule looks past it and finds a letter: the word goes
        // on and the sigma isn't final. In the next row nothing follows the apostrophe, and it is.
        QTest::newRow("sigma before apostrophe and letter")
            << QByteArray("ΑΣ'Α") << QByteArray("ασ'α");
        QTest::newRow("sigma before apostrophe only") << QByteArray("ΑΣ'") << QByteArray("ας'");
        QTest::newRow("sigma after a combining mark")
            << QByteArray("Α\xCC\x81Σ") << QByteArray("α\xCC\x81ς");
        QTest::newRow("sigma after a digit") << QByteArray("1Σ") << QByteArray("1σ");
        // A circled letter is a symbol by category, yet Unicode counts it as cased, so a test of
        // the letter categories alone would miss it.
        QTest::newRow("sigma after a circled letter") << QByteArray("ⒶΣ") << QByteArray("ⓐς");
        QTest::newRow("invalid byte breaks the word")
            << QByteArray("Α\xFFΣ") << QByteArray("α\xFFσ");
        QTest::newRow("invalid byte ends the word") << QByteArray("ΑΣ\xFF") << QByteArray("ας\xFF");
        // The A is written \x41 because a hex escape takes in every hex digit after it: "\x80A"
        // would be read as one escape.
        QTest::newRow("stray continuation bytes")
            << QByteArray("\x80\x41\xBF") << QByteArray("\x80\x61\xBF");
        QTest::newRow("truncated sequence before a letter")
            << QByteArray("\xC3\x41\xE2\x82") << QByteArray("\xC3\x61\xE2\x82");
        // C1 81 and E0 81 81 both carry the bits of 0x41, an A, in more bytes than it needs. UTF-8
        // forbids such forms, so they pass through unchanged instead of turning into an a.
        QTest::newRow("overlong A is not a letter")
            << QByteArray("\xC1\x81\xE0\x81\x81") << QByteArray("\xC1\x81\xE0\x81\x81");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QByteArray("\xED\xA0\x80");
        // F4 90 80 80 would be U+110000, the first code past the end of Unicode.
        QTest::newRow("beyond U+10FFFF")
            << QByteArray("\xF4\x90\x80\x80\xF5\xFF") << QByteArray("\xF4\x90\x80\x80\xF5\xFF");
        // The length 3 is needed; without it the array would end at the 0 and hold just the A.
        QTest::newRow("NUL bytes") << QByteArray("A\0B", 3) << QByteArray("a\0b", 3);
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("German sentence") << QByteArray("ÄRGER ÜBER DIE STRAẞE, Öl UND KÄSE")
                                         << QByteArray("ärger über die straße, öl und käse");
        // Ten letters of two bytes become ten groups of three, 20 bytes to 30, so the length of
        // the text is no upper bound for its key.
        QTest::newRow("a key longer than its text")
            << QByteArray("İİİİİİİİİİ") << QByteArray("i\xCC\x87").repeated(10);
        // Here 18 bytes shrink to 10: four signs of three bytes become four times k, and the six
        // plain letters keep their length.
        QTest::newRow("a key shorter than its text")
            << QByteArray("\xE2\x84\xAA\xE2\x84\xAA\xE2\x84\xAA\xE2\x84\xAAKELVIN")
            << QByteArray("kkkkkelvin");
        // The characters @ and [ stand right before A and right after Z, ` and { right around a to
        // z. An error of one at the edge of the range would change them.
        QTest::newRow("ASCII around bytes above it")
            << QByteArray("AB\x80\xC0\xFF\xC3\x84YZ@[`{")
            << QByteArray("ab\x80\xC0\xFF\xC3\xA4yz@[`{");
    }
    void shouldLowerCaseFullyAndKeepInvalidBytes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, key);
        const std::string actual = lowerCaseUtf8(bytes(text));
        // Compared as hex, so a failure shows the differing bytes even where they are no valid
        // text.
        QCOMPARE(QByteArray(actual.data(), qsizetype(actual.size())).toHex(' '), key.toHex(' '));

        // The appending form must leave what is there alone and start its word rule at the new
        // text. For a lone sigma the key stays the ordinary sigma, although the x of the prefix
        // stands right before it.
        std::string appended = "prefix";
        appendLowerCaseUtf8(appended, bytes(text));
        QCOMPARE(appended, "prefix" + actual);

        // ASCII is lowered eight bytes at a time: the text at every place within such a
        // word, between runs of capitals. The spaces keep the final-sigma rule as it was.
        for (int lead = 0; lead <= 16; ++lead) {
            // With the space the text starts at offset 1 to 17, which covers every position within
            // a word of eight bytes at least twice.
            const QByteArray before = QByteArray("ABCDEFGHIJKLMNOPQ").left(lead) + ' ';
            const QByteArray after = " RSTUVWXYZ@[";
            const std::string padded = lowerCaseUtf8(bytes(before + text + after));
            QCOMPARE(QByteArray(padded.data(), qsizetype(padded.size())).toHex(' '),
                     (before.toLower() + key + after.toLower()).toHex(' '));
        }
    }

    void shouldCompareLowerCasedBytes_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("apfel equals Apfel") << QByteArray("apfel") << QByteArray("Apfel") << 0;
        QTest::newRow("10 before 9") << QByteArray("10") << QByteArray("9") << -1;
        QTest::newRow("empty before everything") << QByteArray() << QByteArray("\x01") << -1;
        QTest::newRow("prefix is smaller") << QByteArray("Ab") << QByteArray("abc") << -1;
        QTest::newRow("umlaut case folds") << QByteArray("ÄPFEL") << QByteArray("äpfel") << 0;
        QTest::newRow("umlaut after z by bytes") << QByteArray("ä") << QByteArray("Z") << 1;
        // As signed chars 0x80 would be -128 and come before 0x7F; the expected -1 demands an
        // unsigned comparison.
        QTest::newRow("bytes compare unsigned") << QByteArray("\x7F") << QByteArray("\x80") << -1;
        QTest::newRow("dotted capital I") << QByteArray("İ") << QByteArray("i\xCC\x87") << 0;
        QTest::newRow("dotted capital I after plain i") << QByteArray("İ") << QByteArray("ia") << 1;
        QTest::newRow("sharp s is not ss") << QByteArray("ß") << QByteArray("SS") << 1;
        // The capital sigma at the end becomes CF 82, while a small sigma already in the text
        // stays CF 83, so the two words are not equal.
        QTest::newRow("final sigma before sigma") << QByteArray("ΟΔΟΣ") << QByteArray("οδοσ") << -1;
        QTest::newRow("final sigma matches final sigma")
            << QByteArray("ΟΔΟΣ") << QByteArray("οδος") << 0;
        QTest::newRow("invalid bytes keep their value")
            << QByteArray("A\xFF") << QByteArray("a\xFE") << 1;
        QTest::newRow("truncated lead byte is a prefix")
            << QByteArray("\xC3") << QByteArray("Ä") << -1;
    }
    void shouldCompareLowerCasedBytes()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, expected);
        QCOMPARE(compareSortTexts(bytes(a), bytes(b)), expected);
        // Swapping the texts must flip the sign exactly, since the sort asks in both directions.
        QCOMPARE(compareSortTexts(bytes(b), bytes(a)), -expected);
    }

    // The order of the original rows after the clicks: with all texts equal the order
    // is the procedure's own, not the rows' first order.
    void shouldSortByTheClickedColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("order");
        QTest::newRow("b, A, c, empty: first click")
            << 1 << QStringList {"b", "A", "c", ""} << 1 << "4,2,1,3";
        QTest::newRow("b, A, c, empty: second click")
            << 1 << QStringList {"b", "A", "c", ""} << 2 << "3,1,2,4";
        QTest::newRow("b, A, c, empty: third click")
            << 1 << QStringList {"b", "A", "c", ""} << 3 << "4,2,1,3";
        QTest::newRow("empty number column, four rows")
            << 0 << QStringList {"", "", "", ""} << 1 << "3,4,1,2";
        // The middle row meets itself and stays: exchanging 1 with 5 and 2 with 4 gives 5,4,3,2,1,
        // then both outer pairs are exchanged once more, giving 4,5,3,1,2.
        QTest::newRow("empty number column, five rows")
            << 0 << QStringList {"", "", "", "", ""} << 1 << "4,5,3,1,2";
        // The second click moves the places in the same way again. Applied to 3,4,1,2 that happens
        // to restore 1,2,3,4.
        QTest::newRow("empty number column, four rows, second click")
            << 0 << QStringList {"", "", "", ""} << 2 << "1,2,3,4";
        QTest::newRow("equal strengths move as well")
            << 3 << QStringList {"5", "5", "5", "5"} << 1 << "3,4,1,2";
        QTest::newRow("apfel and Apfel are equal")
            << 1 << QStringList {"apfel", "Apfel", "APFEL", "aPfEl"} << 1 << "3,4,1,2";
        QTest::newRow("10 before 9") << 3 << QStringList {"9", "10", "2", "100"} << 1 << "2,4,3,1";
        // The umlauts start with the byte C3, which is greater than the 7A of z, so they come
        // last; among themselves A4 (ä) comes before B6 (ö).
        QTest::newRow("umlauts after z")
            << 1 << QStringList {"Zebra", "Äpfel", "apfel", "Öl"} << 1 << "3,1,2,4";
        QTest::newRow("umlauts descending")
            << 1 << QStringList {"Zebra", "Äpfel", "apfel", "Öl"} << 2 << "4,2,1,3";
        QTest::newRow("dotted capital I between i and j")
            << 2 << QStringList {"İ", "ia", "J", "ı"} << 1 << "2,1,3,4";
    }
    void shouldSortByTheClickedColumn()
    {
        QFETCH(int, column);
        QFETCH(QStringList, texts);
        QFETCH(int, clicks);
        QFETCH(QString, order);
        FactorTable t;
        fillColumn(t, column, texts);
        ColumnSorter sorter;
        for (int i = 0; i < clicks; ++i)
            sorter.headerClicked(t, column);
        QCOMPARE(heightOrder(t), order);
        QCOMPARE(t.rowCount(), int(texts.size()) + 1);
        // The heading must survive at row 0, whatever the clicks did below it.
        QCOMPARE(t.cellText(DescriptionColumn, 0), QString("Bezeichnung"));
    }

    void shouldMatchTheRecursiveProcedure_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<bool>("looseBytes");
        QTest::newRow("well-formed texts, lower-cased independently") << 1 << false;
        QTest::newRow("well-formed texts, another seed") << 2 << false;
        QTest::newRow("arbitrary bytes, lower-cased at every comparison") << 3 << true;
        QTest::newRow("arbitrary bytes, another seed") << 4 << true;
    }
    void shouldMatchTheRecursiveProcedure()
    {
        QFETCH(int, seed);
        QFETCH(bool, looseBytes);
        std::mt19937 rng {std::uint32_t(seed)};
        // Shared by all 40 rounds, whose row counts go up and down, so leftovers of a larger table
        // would show in a smaller one.
        SortBuffers buffers;
        // Broken UTF-8 can't go through QString without losing its bytes, so for loose bytes the
        // reference uses the program's own comparison. Those rows test the sort; the well-formed
        // ones test the lower-casing as well.
        const TextCompare compare =
            looseBytes ? TextCompare(compareSortTexts) : TextCompare(compareWithQtLowerCase);
        for (int round = 0; round < 40; ++round) {
            // Small tables often, so few rows with many equal texts are well covered.
            const int rows = round % 4 == 0 ? 4 + int(rng() % 4) : 4 + int(rng() % 300);
            RandomTable content;
            for (int r = 0; r < rows; ++r) {
                content.rows.push_back({randomText(rng, looseBytes), randomText(rng, looseBytes),
                                        randomText(rng, looseBytes), randomText(rng, looseBytes)});
                // Distinct heights, so that tied rows in a wrong order don't pass as equal.
                content.heights.push_back(r + 1);
            }
            const int column = int(rng() % 4);
            const auto direction = rng() % 2 ? SortDirection::Descending : SortDirection::Ascending;
            // Column 1 to 3 and row 1 to the last, so the current cell is never in the headings
            // and moves with its row.
            const CellPos current {1 + int(rng() % 3), 1 + int(rng() % std::uint32_t(rows))};
            checkAgainstReference(content, column, direction, compare, current, buffers);
            // A QCOMPARE that fails in the helper leaves the helper alone, not this slot. The test
            // has to ask for the failure itself, name the round that caused it and stop.
            if (QTest::currentTestFailed())
                qWarning("round %d: %d rows, column %d", round, rows, column);
            QVERIFY(!QTest::currentTestFailed());
        }
    }

    void shouldMatchTheRecursiveProcedureOnCraftedOrders_data()
    {
        QTest::addColumn<bool>("manyPending");
        QTest::addColumn<SortDirection>("direction");
        QTest::newRow("deep nesting, ascending") << false << SortDirection::Ascending;
        QTest::newRow("deep nesting, descending") << false << SortDirection::Descending;
        QTest::newRow("many pending ranges, ascending") << true << SortDirection::Ascending;
        QTest::newRow("many pending ranges, descending") << true << SortDirection::Descending;
    }
    void shouldMatchTheRecursiveProcedureOnCraftedOrders()
    {
        QFETCH(bool, manyPending);
        QFETCH(SortDirection, direction);
        const int rows = 301;
        // Read from index 1 on, like the table rows; entry 0 stands for the headings.
        const std::vector<int> ranks =
            manyPending ? test::manyPendingRanks(rows) : test::deepNestingRanks(rows);
        RandomTable content;
        for (int r = 1; r <= rows; ++r) {
            // The flag varies the spelling of a rank's text on every third row, and the last
            // column holds the original row number.
            content.rows.push_back(
                {"", test::rankText(ranks[std::size_t(r)], r % 3 == 0), "pro", std::to_string(r)});
            content.heights.push_back(r);
        }
        SortBuffers buffers;
        checkAgainstReference(content, DescriptionColumn, direction, compareWithQtLowerCase,
                              {2, 150}, buffers);
    }

    // Written as a recursion, these orders nest thousands of calls deep; the sort must
    // get through them on a stack far smaller than that recursion would need.
    void shouldSortCraftedOrdersOnASmallStack_data()
    {
        QTest::addColumn<bool>("manyPending");
        QTest::newRow("deep nesting") << false;
        QTest::newRow("many pending ranges") << true;
    }
    void shouldSortCraftedOrdersOnASmallStack()
    {
        QFETCH(bool, manyPending);
        // A recursion 11999 calls deep would have fewer than 11 bytes of the 128 KiB stack for a
        // call, so the sort must keep its waiting ranges elsewhere.
        const int rows = 12000;
        const std::vector<int> ranks =
            manyPending ? test::manyPendingRanks(rows) : test::deepNestingRanks(rows);
        FactorTable t;
        t.ensureRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r)
            t.setCell(DescriptionColumn, r, test::rankText(ranks[std::size_t(r)], r % 2 == 0));

        SortStats stats;
        sortInThreadWithStack(t, 128 * 1024, stats);

        // Row r must hold rank r - 1, so the crafted ranks have to be 0 to rows - 1, once each.
        // Lower-casing removes the varied spelling before the comparison.
        for (int r = 1; r <= rows; ++r)
            QCOMPARE(lowerCaseUtf8(t.cell(DescriptionColumn, r)), test::rankText(r - 1, false));
        // nestingDepth is the depth the recursion would reach, maxPendingRanges the number of
        // ranges waiting at once. This order has to drive both to nearly half the rows, here at
        // least 5998, or it would no longer test what it was made for.
        if (manyPending) {
            QVERIFY(stats.nestingDepth >= rows / 2 - 2);
            QVERIFY(stats.maxPendingRanges >= rows / 2 - 2);
        } else {
            // Ranges of 12000 rows down to 2, one row shorter at each level, make 11999 levels.
            // That leaves at most one row beside each left part, so hardly anything ever waits.
            QCOMPARE(stats.nestingDepth, rows - 1);
            QVERIFY(stats.maxPendingRanges <= 1);
        }
        // Waiting ranges are disjoint and hold two rows at least.
        QVERIFY(stats.maxPendingRanges <= rows / 2);
    }

    void shouldMoveAllTextsAndTheHeightOfEachRow()
    {
        FactorTable t;
        const QStringList rows[] = {
            {"7", "Lärm", "contra", "4"},
            {"", "Kosten", "contra", "6"},
            {"x", "Zeit", "pro", ""},
            {"", "", "", ""},
        };
        // The default height and a height of 0 are among them, since they must move with their
        // rows like any other.
        const int heights[] = {30, FactorTable::DefaultHeight, 0, 12};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                t.setCellText(c, r + 1, rows[r][c]);
            t.setRowHeight(r + 1, heights[r]);
        }
        // Taken before the first sort; before[k] is the content of original row k, and both sorts
        // below are checked against it.
        QStringList before;
        for (int r = 0; r < t.rowCount(); ++r)
            before << rowString(t, r);

        ColumnSorter sorter;
        sorter.headerClicked(t, StrengthColumn); // "", "4", "6", "": rows 3 and 4 tie
        QCOMPARE(rowString(t, 0), before[0]);
        // Rows 3 and 4 tie on the empty strength, so either order is accepted. Joining both
        // strings still makes sure that each of them is there once.
        const QString tied = rowString(t, 1) + rowString(t, 2);
        QVERIFY(tied == before[3] + before[4] || tied == before[4] + before[3]);
        QCOMPARE(rowString(t, 3), before[1]);
        QCOMPARE(rowString(t, 4), before[2]);

        sorter.headerClicked(t, DescriptionColumn); // "", "Kosten", "Lärm", "Zeit"
        QCOMPARE(rowString(t, 1), before[4]);
        QCOMPARE(rowString(t, 2), before[2]);
        QCOMPARE(rowString(t, 3), before[1]);
        QCOMPARE(rowString(t, 4), before[3]);
    }

    void shouldSendOneNoticeOfTheNewOrderAndMoveTheCursorWithItsRow()
    {
        FactorTable t;
        fillColumn(t, DescriptionColumn, {"d", "c", "b", "a"});
        TableCursor cursor(t);
        cursor.setCurrentCell({StrengthColumn, 3});
        // The spies are set up after filling, so the notices of those writes are not counted.
        QSignalSpy permuted(&t, &FactorTable::rowsPermuted);
        QSignalSpy finished(&t, &FactorTable::updateFinished);
        QSignalSpy changed(&t, &FactorTable::cellChanged);
        QSignalSpy heights(&t, &FactorTable::rowHeightChanged);

        ColumnSorter sorter;
        sorter.headerClicked(t, DescriptionColumn);

        QCOMPARE(heightOrder(t), QString("4,3,2,1"));
        // The cursor stood on the row with "b", third at first and second after the sort. Its
        // column stays the same.
        QCOMPARE(cursor.currentCell(), (CellPos {StrengthColumn, 2}));
        // Two exchanges, 1 with 4 and 2 with 3, still make a single notice.
        QCOMPARE(permuted.count(), 1);
        // Entry k names the old row that is now row k, and entry 0 is the unmoved heading row.
        QCOMPARE(permuted.at(0).at(0).value<std::vector<int>>(),
                 (std::vector<int> {0, 4, 3, 2, 1}));
        QCOMPARE(finished.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(heights.count(), 0);

        // Already in order: no exchange, no notice.
        fillColumn(t, DescriptionColumn, {"a", "b", "c", "d"});
        sortFactorRows(t, DescriptionColumn, SortDirection::Ascending);
        // Still the one notice from the first sort.
        QCOMPARE(permuted.count(), 1);
    }

    // Each list of clicks ends with the given column and direction, and the table
    // stands ordered that way.
    void shouldFlipOnlyOnTheSameColumn_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("column");
        QTest::addColumn<SortDirection>("direction");
        QTest::newRow("first click ascending") << QList<int> {2} << 2 << SortDirection::Ascending;
        QTest::newRow("second click descending")
            << QList<int> {2, 2} << 2 << SortDirection::Descending;
        QTest::newRow("third click ascending")
            << QList<int> {2, 2, 2} << 2 << SortDirection::Ascending;
        QTest::newRow("another column starts ascending")
            << QList<int> {2, 2, 1} << 1 << SortDirection::Ascending;
        QTest::newRow("back to the first column starts ascending")
            << QList<int> {2, 2, 1, 2} << 2 << SortDirection::Ascending;
        QTest::newRow("number column sorts too")
            << QList<int> {0, 0} << 0 << SortDirection::Descending;
        // The clicks on 4 and -1 must not even reset the state: the second click on 3 then counts
        // as a repeated one and flips to descending.
        QTest::newRow("columns outside the table are ignored")
            << QList<int> {3, 4, -1, 3} << 3 << SortDirection::Descending;
    }
    void shouldFlipOnlyOnTheSameColumn()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, column);
        QFETCH(SortDirection, direction);
        FactorTable t;
        const char *texts[][4] = {
            {"3", "b", "pro", "2"}, {"", "D", "contra", "10"}, {"1", "a", "Pro", "5"},
            {"2", "c", "x", ""},    {"", "ä", "contra", "1"},
        };
        t.ensureRowCount(6);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c)
                t.setCell(c, r + 1, texts[r][c]);

        ColumnSorter sorter;
        // Before any click there is no sort column, which is why a first click starts ascending.
        QCOMPARE(sorter.sortColumn(), ColumnSorter::NoColumn);
        for (int c : clicks)
            sorter.headerClicked(t, c);
        QCOMPARE(sorter.sortColumn(), column);
        QCOMPARE(sorter.direction(), direction);
        // Holds the result that neighbouring rows must not give: 1, upper row greater, when
        // ascending, and -1 when descending. Ties give 0 and pass.
        const int wanted = direction == SortDirection::Ascending ? 1 : -1;
        for (int r = 1; r + 1 < t.rowCount(); ++r)
            QVERIFY2(compareSortTexts(t.cell(column, r), t.cell(column, r + 1)) != wanted,
                     qPrintable(QString("rows %1 and %2").arg(r).arg(r + 1)));
    }

    void shouldKeepTheSortStateThroughEditsAndClearing()
    {
        FactorTable t;
        ColumnSorter sorter;
        // Makes the strength column the sort column, ascending. That state belongs to the sorter,
        // so none of the table changes below may touch it.
        sorter.headerClicked(t, StrengthColumn);

        t.setCell(StrengthColumn, 1, "1");
        t.clearAll();
        t.appendRow();
        t.removeLastRow();
        t.ensureRowCount(7);
        fillColumn(t, StrengthColumn, {"1", "3", "2", "6", "5", "4"});
        QCOMPARE(sorter.sortColumn(), int(StrengthColumn));
        QCOMPARE(sorter.direction(), SortDirection::Ascending);

        sorter.headerClicked(t, StrengthColumn);
        QCOMPARE(sorter.direction(), SortDirection::Descending);
        // Descending gives the strengths 6, 5, 4, 3, 2, 1, which stood in rows 4, 5, 6, 2, 3 and
        // 1. Had the state been lost, the click would sort ascending and give "1,3,2,6,5,4".
        QCOMPARE(heightOrder(t), QString("4,5,6,2,3,1"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestColumnSort)
#include "tst_columnsort.moc"
