/*
 * Checks that factor tables survive the trip to an analysis file and back, byte for byte on the
 * way out and cell by cell on the way in, and that refusals carry the exact message and leave
 * table and files untouched. Most load tests write a document into a temporary folder and hand its
 * path to checkLoad, which loads it over a table full of markers and compares the failure text or
 * the list of changed cells. Save tests compare the file with a fixture, with bytes spelled out in
 * the test, or with what analysisFileBytes gives. Expected messages hold the placeholder %URL%,
 * replaced in the test body once the path is known. The tests share one temporary folder, so those
 * that list a folder's content or lock it mostly make their own.
 */
#include "FileTestSupport.h"
#include "TableTestSupport.h"
#include "common/Failure.h"
#include "table/core/AnalysisFileReader.h"
#include "table/core/AnalysisFileWriter.h"
#include "table/core/FactorTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace zw;
using zw::test::allCells;
using zw::test::failureOf;
using zw::test::fileUrl;
using zw::test::ResourceLimit;
using zw::test::writeFile;

namespace {

// The folder of the fixtures, handed in by the build as a macro. Tests read from it or copy out of
// it; files they write go to temporary folders.
const QString DataDir = QStringLiteral(ZW_TEST_DATA_DIR);

// Borrows the array's bytes without copying, so the array must outlive the view. A temporary array
// is fine as an argument, since it lives until the end of the full expression. The length is
// passed along, which keeps a byte 0 inside the text from ending it.
std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// The way back from view(): copies the text with its length, so a byte 0 in a cell survives into
// the comparison.
QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// A file that cannot be opened gives a null array, which compares equal to an empty one. Tests
// that expect content therefore fail on a missing file without a check of their own.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Every cell (c, r) of the five rows holds "c<c>r<r>", so a load's changes show against it.
void fillWithMarkers(FactorTable &table)
{
    // Row 0 gets markers too, so a loaded header text such as "Nr." shows up as a change of cell
    // 0,0.
    for (int c = 0; c < FactorTable::ColCount; ++c)
        for (int r = 0; r < FactorTable::MinRowCount; ++r)
            table.setCellText(c, r, QStringLiteral("c%1r%2").arg(c).arg(r));
}

// The cells that no longer hold their marker, column by column, as "c,r=text" joined by
// " | ", after "rows=N" when the table grew.
QString changesFromMarkers(const FactorTable &table)
{
    // The result is empty exactly when the table has its initial number of rows and each cell
    // still holds its marker, which is how checkLoad tests for an untouched table.
    QStringList changes;
    if (table.rowCount() != FactorTable::MinRowCount)
        changes << QStringLiteral("rows=") + QString::number(table.rowCount());
    for (int c = 0; c < FactorTable::ColCount; ++c) {
        for (int r = 0; r < table.rowCount(); ++r) {
            // Rows a load has added never held a marker, so they are expected to be empty and just
            // their filled cells are listed. A table grown to ten rows with a text in column 2,
            // row 9 gives "rows=10 | 2,9=neun", without a word about the other new cells.
            const QString marker =
                r < FactorTable::MinRowCount ? QStringLiteral("c%1r%2").arg(c).arg(r) : QString();
            // An emptied cell counts as a change and is listed with nothing after the equals sign,
            // as in "2,0=".
            if (table.cellText(c, r) != marker)
                changes << QString::number(c) + u',' + QString::number(r) + u'=' +
                               table.cellText(c, r);
        }
    }
    return changes.join(QStringLiteral(" | "));
}

// An analysis document around the given grid attributes, saveoptions attributes and
// cells element (attributes and body); cellsAttributes null leaves out content and cells.
QByteArray gridDocument(const QByteArray &gridAttributes, const QByteArray &saveoptionsAttributes,
                        const QByteArray &cellsAttributes = QByteArray(),
                        const QByteArray &cellsBody = QByteArray())
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n  <grid " +
                     gridAttributes + ">\r\n    <saveoptions " + saveoptionsAttributes + "/>\r\n";
    // The test is for null, not for empty: an empty but non-null array, as made from the literal
    // "", still writes a cells element, one without attributes. The row "no cellcount" relies on
    // this.
    if (!cellsAttributes.isNull())
        doc += "    <content>\r\n      <cells " + cellsAttributes + ">\r\n" + cellsBody +
               "      </cells>\r\n    </content>\r\n";
    return doc + "  </grid>\r\n</CONFIG>\r\n";
}

// The version and the saveoptions attributes that a saved file carries, so that a test row differs
// from a regular file just in the part it is about.
const QByteArray V3 = "version=\"3\"";
const QByteArray ContentTrue = "create=\"False\" position=\"False\" content=\"True\"";

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data runs before its
// partner and fills a table of rows, and the partner then runs once per row, fetching the columns
// by name with QFETCH; column names and types must agree in both.
class TestAnalysisFile : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and removes its content when destroyed. Files stay from one
    // test to the next, so a test either overwrites its file or uses a name of its own.
    QTemporaryDir m_dir;

    QString pathIn(const QString &name) const { return m_dir.filePath(name); }

    // Loads path into a marker table and checks the outcome: the failure's message, or,
    // when message is empty, the changes against the markers. A refused file must leave
    // the table as it was without a single notification.
    void checkLoad(const QString &path, const QString &message, const QString &changes)
    {
        // The spies are attached after the markers are written; otherwise the cellChanged signals
        // of the filling could be counted as if the load had sent them.
        FactorTable table;
        fillWithMarkers(table);
        QSignalSpy finished(&table, &FactorTable::updateFinished);
        QSignalSpy appended(&table, &FactorTable::rowsAppended);
        QSignalSpy changed(&table, &FactorTable::cellChanged);

        // An exception other than Failure comes back with "uncaught " in front, so it matches
        // neither an expected message nor the empty text of a successful load.
        QCOMPARE(failureOf([&] { LoadAnalysisFile(table, path); }), message);
        if (message.isEmpty()) {
            QCOMPARE(changesFromMarkers(table), changes);
            // A load that changes nothing may or may not send updateFinished; the count is pinned
            // just for loads that change a cell.
            if (!changes.isEmpty())
                QCOMPARE(finished.count(), 1); // one repaint for all cells
        } else {
            // An empty list of changes also covers the row count, as changesFromMarkers would
            // start with "rows=" for a table that grew before the refusal.
            QCOMPARE(changesFromMarkers(table), QString());
            QCOMPARE(finished.count(), 0);
            QCOMPARE(appended.count(), 0);
        }
        QCOMPARE(changed.count(), 0); // every write inside the bracket
    }

private slots:
    // Qt Test runs this before the other tests and skips them all when it fails, so they can use
    // m_dir without checking it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void shouldWriteTheExampleByteForByte()
    {
        // Sets three cells in each of rows 1 and 2 and leaves the number column to its header,
        // which together with the four header texts makes ten entries in the file.
        FactorTable table;
        table.setCell(DescriptionColumn, 1, "Kosten & Aufwand");
        table.setCell(DirectionColumn, 1, "contra");
        table.setCell(StrengthColumn, 1, "4");
        table.setCell(DescriptionColumn, 2, "Schnellere Abläufe");
        table.setCell(DirectionColumn, 2, "pro");
        table.setCell(StrengthColumn, 2, "5");
        const QByteArray expected = readFile(DataDir + QStringLiteral("/example.xml"));
        // Guards the fixture itself: a copy whose line ends were converted, or a missing one,
        // would give 0 here. The 20 breaks are six lines down to the cells tag, ten entries and
        // four closing tags.
        QCOMPARE(expected.count("\r\n"), 20);

        const QString path = pathIn(QStringLiteral("example.xml"));
        SaveAnalysisFile(table, path);
        QCOMPARE(readFile(path), expected);

        // Empty rows below leave no trace.
        table.ensureRowCount(40);
        // The 40 rows are not recorded in the document, because empty cells get no entry and
        // nothing else states the row count.
        QCOMPARE(bytes(analysisFileBytes(table)), expected);
    }

    // A cancelled save leaves the earlier file and no temporary file behind.
    void shouldKeepTheEarlierFileWhenASaveIsCancelled()
    {
        // A folder of its own, so that the listing at the end shows what this test's saves left
        // and nothing from other tests.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("abbruch.xml"));
        FactorTable small;
        QVERIFY(SaveAnalysisFile(small, path));
        const QByteArray earlier = readFile(path);
        FactorTable table;
        table.setCell(DescriptionColumn, 1, "neu");
        // The flag is set before the save starts, so the save meets the cancel without help from a
        // second thread. A cancelled save reports itself by returning false, not by throwing.
        const std::atomic_bool cancelled = true;
        QVERIFY(!SaveAnalysisFile(table, path, &cancelled));
        QCOMPARE(readFile(path), earlier);
        // Hidden entries are listed too, since a leftover temporary file might have a name
        // starting with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("abbruch.xml")});
    }

    // The largest table the program lets a user make loads back.
    void shouldLoadBackTheLargestTable()
    {
        FactorTable table;
        table.ensureRowCount(FactorTable::MaxRowCount);
        // Rows count from 0, so this is the highest row an entry may name. The fixture
        // row-beyond-limit.xml holds the other side of the border: a row equal to the maximum
        // count is refused.
        const int last = FactorTable::MaxRowCount - 1;
        // The text in the last row is what carries the table's length through the file: without it
        // there would be no entry that makes the loaded table grow.
        table.setCell(DescriptionColumn, last, "zuletzt");
        const QString path = pathIn(QStringLiteral("largest.xml"));
        SaveAnalysisFile(table, path);
        FactorTable loaded;
        QVERIFY(LoadAnalysisFile(loaded, path));
        QCOMPARE(loaded.rowCount(), FactorTable::MaxRowCount);
        QCOMPARE(loaded.cellText(DescriptionColumn, last), QStringLiteral("zuletzt"));
    }

    // A cancel stops the read and the laying of the rows alike: the table stays as it was.
    void shouldStopOnCancel()
    {
        FactorTable table;
        table.setCell(DescriptionColumn, 1, "vorher");
        const QString path = pathIn(QStringLiteral("abbrechen.xml"));
        SaveAnalysisFile(table, path);
        std::atomic_bool cancel = true;
        // Unlike a cancelled save, a cancelled read throws, so no half-read contents can reach
        // applyAnalysisFile.
        QVERIFY_THROWS_EXCEPTION(Failure, readAnalysisFile(path, &cancel));

        // Reads again without a flag to get complete contents, so the cancel below meets the
        // second step of a load, the laying of the rows.
        const AnalysisFileContents contents = readAnalysisFile(path);
        FactorTable target;
        target.setCell(DescriptionColumn, 2, "bleibt");
        try {
            applyAnalysisFile(target, contents, &cancel);
            // Reached when the call returns normally. QFAIL records the failure and leaves the
            // test, so the comparisons after the catch block run for a thrown Failure alone.
            QFAIL("a cancelled load laid rows");
        } catch (const Failure &failure) {
            QCOMPARE(QString::fromStdString(failure.what()),
                     QStringLiteral("The load was cancelled"));
        }
        // The file holds "vorher" for this cell, so a row laid before the cancel was noticed would
        // show here.
        QCOMPARE(target.cellText(DescriptionColumn, 1), QString());
        QCOMPARE(target.cellText(DescriptionColumn, 2), QStringLiteral("bleibt"));
    }

    // A text longer than a cell holds is refused, naming its cell; the table stays as it was.
    // The limit counts UTF-16 units, as the editor does.
    void shouldRefuseATextLongerThanACellHolds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("loads");
        // MaxCellLength is 32767, as the message expected below spells out. These are ASCII
        // letters, so bytes and UTF-16 units agree in the first two rows.
        const QByteArray longest(FactorTable::MaxCellLength, 'a');
        QTest::newRow("at the limit") << longest << true;
        QTest::newRow("one over") << longest + 'a' << false;
        // In the file the value takes 32766 + 5 = 32771 bytes, more than the limit, but it decodes
        // to 32767 characters. The row fails if the length is measured before references are
        // resolved.
        QTest::newRow("references decode to the limit")
            << QByteArray(FactorTable::MaxCellLength - 1, 'a') + "&amp;" << true;
        // The character takes four bytes in UTF-8 and a surrogate pair in UTF-16, so the text
        // counts 32766 + 2 = 32768 units, one too many, although it has just 32767 characters.
        QTest::newRow("a character beyond U+FFFF counts two")
            << QByteArray(FactorTable::MaxCellLength - 1, 'a') + "\xF0\x9F\x98\x80" << false;
    }
    void shouldRefuseATextLongerThanACellHolds()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, loads);
        const QString path = pathIn(QStringLiteral("long-cell.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The first entry is valid and the second carries the text under test. If entries were
        // laid as they are checked, a refusal would come after cell 1,1 had already changed from
        // "alt" to "neu".
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG><grid version=\"3\">"
                   "<saveoptions content=\"True\"/><content><cells cellcount=\"2\">"
                   "<cell1 column=\"1\" row=\"1\" text=\"neu\"/>"
                   "<cell2 column=\"2\" row=\"7\" text=\"" +
                   text + "\"/></cells></content></grid></CONFIG>\r\n");
        file.close();
        FactorTable table;
        table.setCell(DescriptionColumn, 1, "alt");
        if (loads) {
            QVERIFY(LoadAnalysisFile(table, path));
            // The entry names row 7, and with row 0 that makes eight rows.
            QCOMPARE(table.rowCount(), 8);
            return;
        }
        QCOMPARE(failureOf([&] { LoadAnalysisFile(table, path); }),
                 QStringLiteral("The text of row 7, column 2 is longer than 32767 characters, "
                                "the most a cell holds"));
        // Row 7 lies beyond the initial rows, so a table that had grown before the length was
        // checked would show here.
        QCOMPARE(table.rowCount(), FactorTable::MinRowCount);
        QCOMPARE(table.cellText(DescriptionColumn, 1), QStringLiteral("alt"));
    }

    void shouldWriteTheFreshAndTheEmptyTable_data()
    {
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QByteArray>("expected");
        // Entries are numbered from 1 while columns and rows count from 0, so the header of column
        // 0 is cell1.
        QTest::newRow("fresh: the four header texts")
            << false
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n  <grid "
                   "version=\"3\">\r\n"
                   "    <saveoptions create=\"False\" position=\"False\" content=\"True\"/>\r\n"
                   "    <content>\r\n      <cells cellcount=\"4\">\r\n"
                   "        <cell1 column=\"0\" row=\"0\" text=\"Nr.\"/>\r\n"
                   "        <cell2 column=\"1\" row=\"0\" text=\"Bezeichnung\"/>\r\n"
                   "        <cell3 column=\"2\" row=\"0\" text=\"Ausrichtung (pro/contra)\"/>\r\n"
                   "        <cell4 column=\"3\" row=\"0\" text=\"Wirkungsgrad (1-6)\"/>\r\n"
                   "      </cells>\r\n    </content>\r\n  </grid>\r\n</CONFIG>\r\n");
        // Without a filled cell the writer leaves out the whole content element; it does not write
        // a cells element with a count of 0.
        QTest::newRow("cleared: saveoptions only")
            << true
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n  <grid "
                   "version=\"3\">\r\n"
                   "    <saveoptions create=\"False\" position=\"False\" content=\"True\"/>\r\n"
                   "  </grid>\r\n</CONFIG>\r\n");
    }
    void shouldWriteTheFreshAndTheEmptyTable()
    {
        QFETCH(bool, cleared);
        QFETCH(QByteArray, expected);
        FactorTable table;
        // Clearing empties the header row as well, otherwise the expected document would hold the
        // four header entries.
        if (cleared)
            table.clearAll();
        const QString path = pathIn(QStringLiteral("fresh-or-empty.xml"));
        SaveAnalysisFile(table, path);
        // The file goes through checkLoad's marker table next. There the header texts of a fresh
        // table replace four markers, and a cleared table's file has no entries and so leaves the
        // markers alone.
        QCOMPARE(readFile(path), expected);
        // Loading it back changes no cell.
        checkLoad(path, QString(),
                  cleared
                      ? QString()
                      : QStringLiteral("0,0=Nr. | 1,0=Bezeichnung | 2,0=Ausrichtung (pro/contra)"
                                       " | 3,0=Wirkungsgrad (1-6)"));
    }

    // A table whose document spans many of the writer's pieces, so that entries, numbers and
    // escapes fall across their borders: numbers of one to five digits, gaps, texts of every
    // short length with the escaped bytes anywhere, long texts ending in an escaped byte, and
    // two that escape to more than a piece together.
    void shouldWriteALargeTablePieceByPieceExactlyAsBuilt()
    {
        FactorTable table;
        const int rows = 12000;
        table.ensureRowCount(rows + 1);
        const QByteArray pattern = "Faktor & \"Gewicht\" <x> ";
        for (int r = 1; r <= rows; ++r) {
            // Takes a slice starting at 0 to 6 and 0 to 40 bytes long. The pattern has 23 bytes,
            // twice that is 46, and the longest slice, 6 + 40, just fits. As 7 and 41 share no
            // factor, 287 rows in a row go through all pairs of start and length, which puts the
            // escaped bytes at varying places.
            QByteArray text = pattern.repeated(2).mid(r % 7, r % 41);
            // Adds a character of two bytes in UTF-8, so that some pieces may end between its
            // halves. The byte 0 comes after it and is thus the last byte of the text, which the
            // loop after the load relies on.
            if (r % 11 == 0)
                text += "Ä";
            if (r % 13 == 0)
                text += '\0';
            table.setCell(DescriptionColumn, r, view(text));
            // Every fifth row keeps an empty direction, so row numbers in that column jump while
            // the entry numbers run on without a gap.
            if (r % 5 != 0)
                table.setCell(DirectionColumn, r, r % 3 ? "pro" : "contra");
            table.setCell(StrengthColumn, r, std::to_string(1 + r % 6));
        }
        // Row 17 gets 32701 bytes and row 18 gets 1 + 32765 + 1 = 32767, the most a cell may hold
        // if the file is to load back. Both end in a byte that is escaped.
        table.setCell(NumberColumn, 17, std::string(32700, 'a') + "&");
        table.setCell(NumberColumn, 18, "<" + std::string(32765, 'b') + "\"");
        // Texts as long as a cell holds, escaping to more than a piece together.
        for (const int row : {19, 20})
            table.setCell(NumberColumn, row, view(QByteArray("<&\"").repeated(10922)));

        // The document built the plain way, one entry after the other.
        QByteArray entries;
        // Numbers the entries across all columns and becomes the cellcount too, which is why the
        // entries are built before the head of the document.
        int count = 0;
        for (int c = 0; c < FactorTable::ColCount; ++c) {
            for (int r = 0; r < table.rowCount(); ++r) {
                // Emptiness is judged before the byte 0 is dropped. Row 533 = 13 × 41 has a slice
                // of length 0 followed by a byte 0, so it gets an entry, with an empty text.
                QByteArray text = bytes(table.cell(c, r));
                if (text.isEmpty())
                    continue;
                // The ampersand has to be replaced first; after the others, the one in "&quot;"
                // would be escaped again and give "&amp;quot;". The byte 0 is removed, as no
                // reference can stand for it.
                text.replace('&', "&amp;")
                    .replace('"', "&quot;")
                    .replace('<', "&lt;")
                    .replace(QByteArray(1, '\0'), "");
                entries += "        <cell" + QByteArray::number(++count) + " column=\"" +
                           QByteArray::number(c) + "\" row=\"" + QByteArray::number(r) +
                           "\" text=\"" + text + "\"/>\r\n";
            }
        }
        const QByteArray expected =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n  <grid version=\"3\">\r\n"
            "    <saveoptions create=\"False\" position=\"False\" content=\"True\"/>\r\n"
            "    <content>\r\n      <cells cellcount=\"" +
            QByteArray::number(count) + "\">\r\n" + entries +
            "      </cells>\r\n    </content>\r\n  </grid>\r\n</CONFIG>\r\n";
        // Makes sure the table is big enough for the test to mean something. Rows 19 and 20
        // contribute most to it: each "<&\"" escapes to 4 + 5 + 6 = 15 bytes, so the two texts
        // give 2 × 10922 × 15 = 327660 bytes.
        QVERIFY(expected.size() > qsizetype(4 * AnalysisChunkSize));

        QByteArray joined;
        int pieces = 0;
        // The pieces are copied as they arrive, because a view need not stay valid after the
        // callback returns. QVERIFY inside the lambda leaves just the lambda; the failure is
        // recorded all the same.
        writeAnalysisBytes(table, [&](std::string_view piece) {
            QVERIFY(!piece.empty() && piece.size() <= AnalysisChunkSize);
            joined += bytes(piece);
            ++pieces;
        });
        QVERIFY(pieces > 4);
        QCOMPARE(joined, expected);

        const QString path = pathIn(QStringLiteral("gross.xml"));
        SaveAnalysisFile(table, path);
        QCOMPARE(readFile(path), expected);
        FactorTable loaded;
        LoadAnalysisFile(loaded, path);
        // Brings the source table in line with the file before comparing: in the rows divisible by
        // 13 the last byte is the 0 added above, and chopped(1) takes it off. The temporary arrays
        // live until setCell returns.
        for (int r = 13; r <= rows; r += 13) // the byte 0 is not saved
            table.setCell(DescriptionColumn, r,
                          view(bytes(table.cell(DescriptionColumn, r)).chopped(1)));
        QCOMPARE(allCells(loaded), allCells(table));
    }

    // A large file's tree lives in memory of its own for the load; a fault found in it at the
    // end, after the whole tree was built, refuses the file with its place, and the loads
    // after it, large and small, work as ever.
    void shouldRefuseALargeFileFaultyAtItsEndAndLoadOnAfterwards()
    {
        FactorTable source;
        source.ensureRowCount(8001);
        for (int r = 1; r <= 8000; ++r) {
            source.setCell(DescriptionColumn, r,
                           "Faktor & Gegenfaktor Nummer " + std::to_string(r));
            source.setCell(DirectionColumn, r, r % 2 ? "pro" : "contra");
            source.setCell(StrengthColumn, r, std::to_string(1 + r % 6));
        }
        const QByteArray good = bytes(analysisFileBytes(source));
        // Asserts that the document counts as large; with fewer rows the test could pass without
        // meeting the case it is for.
        QVERIFY(good.size() > 1024 * 1024);
        // The last entry gets a second "text".
        QByteArray bad = good;
        // The search finds the closing quote of the last entry's text, and the index after it is
        // where the second attribute goes in. The inserted text starts with a space, so the
        // attribute's name begins at end + 1.
        const qsizetype end = bad.lastIndexOf("\"/>\r\n      </cells>") + 1;
        bad.insert(end, " text=\"zweimal\"");
        // The start of the last entry's line, found by searching backwards from the insertion
        // point and stepping over the two bytes of CR LF.
        const qsizetype lineStart = bad.lastIndexOf("\r\n", end) + 2;
        const QString goodPath = pathIn(QStringLiteral("gross-gut.xml"));
        const QString badPath = pathIn(QStringLiteral("gross-falsch.xml"));
        QVERIFY(writeFile(goodPath, good));
        QVERIFY(writeFile(badPath, bad));

        checkLoad(
            badPath,
            QStringLiteral("In '%1/gross-falsch.xml' (line %2 pos %3): Duplicate attribute 'text'")
                .arg(fileUrl(m_dir.path()))
                .arg(bad.left(lineStart).count("\r\n") + 1)
                .arg(end + 1 - lineStart + 1),
            QString());
        // Loads twice into fresh tables, so that whatever the refused load, or the first good one,
        // leaves behind would spoil a later result.
        for (int i = 0; i < 2; ++i) {
            FactorTable loaded;
            LoadAnalysisFile(loaded, goodPath);
            QCOMPARE(allCells(loaded), allCells(source));
        }
        checkLoad(DataDir + QStringLiteral("/example.xml"), QString(),
                  QStringLiteral(
                      "0,0=Nr. | 1,0=Bezeichnung | 1,1=Kosten & Aufwand | 1,2=Schnellere Abläufe"
                      " | 2,0=Ausrichtung (pro/contra) | 2,1=contra | 2,2=pro"
                      " | 3,0=Wirkungsgrad (1-6) | 3,1=4 | 3,2=5"));
    }

    void shouldRoundTripEveryAwkwardText_data()
    {
        // The columns are the cell's bytes, the attribute value as it must stand in the file, and
        // the cell's bytes after loading. The last differs from the first just for the byte 0.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>(
            "written"); // the attribute value in the file; null: not checked
        QTest::addColumn<QByteArray>("loaded");

        // For texts that are neither escaped on saving nor altered on loading. Tabs, line breaks
        // and control characters belong here: they are written raw, and the reader must not turn
        // them into spaces as the XML standard's attribute normalisation would.
        const auto same = [](const char *name, const QByteArray &text) {
            QTest::newRow(name) << text << text << text;
        };
        QTest::newRow("ampersand")
            << QByteArray("Kosten & Aufwand") << QByteArray("Kosten &amp; Aufwand")
            << QByteArray("Kosten & Aufwand");
        QTest::newRow("less than")
            << QByteArray("a<b") << QByteArray("a&lt;b") << QByteArray("a<b");
        QTest::newRow("double quote")
            << QByteArray("\"x\"") << QByteArray("&quot;x&quot;") << QByteArray("\"x\"");
        // Text that looks like references must come back as typed. The writer escapes each
        // ampersand and the reader decodes once; decoding twice would turn "&amp;" into "&" and
        // refuse "&#0;".
        QTest::newRow("entity-like text")
            << QByteArray("&amp;&#10;&lt;&#0;") << QByteArray("&amp;amp;&amp;#10;&amp;lt;&amp;#0;")
            << QByteArray("&amp;&#10;&lt;&#0;");
        same("greater than and apostrophe", "a>b 'c'");
        same("umlauts", "ÄÖÜäöüß");
        same("four-byte character", "Ziel \xF0\x9F\x8E\xAF");
        same("tab", "a\tb");
        same("CR LF, lone LF, lone CR", "1\r\n2\n3\r4");
        same("line breaks only", "\r\n\r\n");
        // Collects the bytes 1 to 31; 127 is added in the row itself. The byte 0 has its own row
        // because it does not survive.
        QByteArray controls;
        for (char c = 1; c < 32; ++c)
            controls += c;
        same("every control character", controls + '\x7f');
        same("surrounding spaces", "  x  ");
        same("CDATA end", "]]>");
        // No XML document can carry the byte 0: it is left out.
        QTest::newRow("byte 0") << QByteArray("a\0b", 3) << QByteArray("ab") << QByteArray("ab");

        QByteArray big;
        while (big.size() < 30 * 1024) // near the most a cell holds
            big += "&<>\"'\xC3\xA4\xC3\xB6\xC3\xBC\t\r\n\x01\x7f Faktor ";
        // The loop adds 24 bytes at a time and ends at 1280 × 24 = 30720 bytes, which are 26880
        // UTF-16 units and so below the cell limit. The null array in the middle skips the check
        // of the written form.
        QTest::newRow("30 kB") << big << QByteArray() << big;
    }
    void shouldRoundTripEveryAwkwardText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, loaded);

        FactorTable table;
        // Rows 0 to 7, so that row 7 exists for the second copy of the text.
        table.ensureRowCount(8);
        table.setCell(DescriptionColumn, 1, view(text));
        table.setCell(DirectionColumn, 1, "pro");
        table.setCell(NumberColumn, 7, view(text));
        const QString path = pathIn(QStringLiteral("awkward.xml"));
        SaveAnalysisFile(table, path);

        const QByteArray file = readFile(path);
        // The entry is number 4 because numbering goes column by column: the number column gives
        // its header and row 7, then the description column gives its header and row 1.
        if (!written.isNull())
            QVERIFY(file.contains("<cell4 column=\"1\" row=\"1\" text=\"" + written + "\"/>\r\n"));

        FactorTable fresh;
        LoadAnalysisFile(fresh, path);
        QCOMPARE(bytes(fresh.cell(DescriptionColumn, 1)), loaded);
        QCOMPARE(bytes(fresh.cell(NumberColumn, 7)), loaded);
        QCOMPARE(fresh.cellText(DirectionColumn, 1), QStringLiteral("pro"));
        // No row count is stored, so the eight rows come from the entry for row 7. For the byte 0
        // row as well, a text remains there after the byte is dropped.
        QCOMPARE(fresh.rowCount(), 8);

        // Loading into the table it came from changes nothing.
        if (loaded == text) {
            // Holds just where the file keeps the full text: with the byte 0, loading over the
            // source table would rightly change the cell from three bytes to two.
            const QStringList before = allCells(table);
            LoadAnalysisFile(table, path);
            QCOMPARE(allCells(table), before);
        }
    }

    void shouldLoadOrRefuseFixtures_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("message"); // "%URL%" stands for the file's URL
        QTest::addColumn<QString>("changes");

        // The two lambdas keep the columns consistent: a loading fixture has an empty message, a
        // refused one an empty list of changes, which is how checkLoad tells the cases apart. The
        // fixture's name serves as the row's name.
        const auto loads = [](const char *fixture, const QString &changes) {
            QTest::newRow(fixture) << QString::fromLatin1(fixture) << QString() << changes;
        };
        const auto refused = [](const char *fixture, const QString &message) {
            QTest::newRow(fixture) << QString::fromLatin1(fixture) << message << QString();
        };

        loads("example.xml",
              QStringLiteral(
                  "0,0=Nr. | 1,0=Bezeichnung | 1,1=Kosten & Aufwand | 1,2=Schnellere Abläufe"
                  " | 2,0=Ausrichtung (pro/contra) | 2,1=contra | 2,2=pro"
                  " | 3,0=Wirkungsgrad (1-6) | 3,1=4 | 3,2=5"));
        loads("bom-no-declaration.xml", QStringLiteral("1,1=mit BOM"));
        loads("latin1.xml", QStringLiteral("1,1=Schnellere Abläufe | 2,1=Größe ½"));
        loads("raw-characters.xml",
              QStringLiteral(
                  "1,1=a<b>c | 2,1=Zeile 1\r\nZeile 2\nZeile 3\rEnde | 3,1=\t\x01\x1f\x7f"));
        // Unknown or incomplete references such as "&foo;" and "&#;" stay in the text as they are.
        // Well-formed ones that name no valid character, code 0 or a surrogate, refuse the file
        // instead, as the rows further down show.
        loads("references.xml",
              QStringLiteral("1,1=<>&\"' | 2,1=\n\n\U0001F600ä | 3,1=&foo; & &amp &#; &#x;"));
        loads("dtd-entity.xml", QStringLiteral("1,1=&x;"));
        loads("comments-and-text.xml", QStringLiteral("1,1=gelesen"));
        // Row 9 is the highest row named, so the table grows to ten rows; the row numbers between
        // stay empty and are not listed.
        loads("grown-table.xml", QStringLiteral("rows=10 | 1,1=eins | 2,9=neun | 3,7=sieben"));

        refused("empty.xml", QStringLiteral("In '%URL%' (line 1 pos 1): Root element is missing"));
        refused("comment-only.xml",
                QStringLiteral("In '%URL%' (line 3 pos 1): Root element is missing"));
        refused("text-after-root.xml",
                QStringLiteral("In '%URL%' (line 3 pos 3): Illegal at document level"));
        refused("cdata-before-root.xml",
                QStringLiteral("In '%URL%' (line 1 pos 1): Illegal at document level"));
        refused("second-root.xml",
                QStringLiteral("In '%URL%' (line 2 pos 1): Only one root element is allowed"));
        refused("declaration-not-at-start.xml",
                QStringLiteral("In '%URL%' (line 2 pos 1): XML declaration allowed only at the "
                               "start of the document"));
        refused("unclosed-root.xml",
                QStringLiteral("In '%URL%' (line 2 pos 22): Start-end tags mismatch"));
        refused("unquoted-attribute.xml",
                QStringLiteral("In '%URL%' (line 2 pos 17): Error parsing element attribute"));
        // Line breaks LF, CR LF and a lone CR; a tab and umlauts count one position each.
        refused("fault-position.xml",
                QStringLiteral("In '%URL%' (line 4 pos 34): Error parsing element attribute"));
        refused("invalid-utf8.xml",
                QStringLiteral("In '%URL%' (line 7 pos 46): Invalid UTF-8 byte sequence"));
        refused("nul-byte.xml",
                QStringLiteral("In '%URL%' (line 7 pos 42): Character of code 0 is not allowed"));
        refused("reference-to-zero.xml",
                QStringLiteral("In '%URL%' (line 7 pos 43): Invalid character reference"));
        refused("reference-to-surrogate.xml",
                QStringLiteral("In '%URL%' (line 7 pos 41): Invalid character reference"));
        refused("duplicate-attribute.xml",
                QStringLiteral("In '%URL%' (line 7 pos 47): Duplicate attribute 'text'"));
        refused(
            "windows-1252.xml",
            QStringLiteral("In '%URL%' (line 1 pos 31): Encoding 'windows-1252' is not supported"));
        // From here on the document itself parses and its structure or values are at fault, so the
        // messages name no file, line or position.
        refused("wrong-root.xml", QStringLiteral("EDOMHierarchyRequest in Document.InsertBefore"));
        refused("no-grid.xml", QStringLiteral("Not a valid grid file"));
        refused(
            "row-beyond-limit.xml",
            QStringLiteral("A cell entry names row 1000000; a table holds at most 1000000 rows"));
    }
    void shouldLoadOrRefuseFixtures()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, message);
        QFETCH(QString, changes);
        // A copy in the temporary folder, whose URL the test knows.
        const QString path = pathIn(fixture);
        // QFile::copy does not overwrite, so a file left under this name would make it fail.
        QFile::remove(path);
        QVERIFY(QFile::copy(DataDir + u'/' + fixture, path));
        // The placeholder is filled in here because the temporary folder's path differs from run
        // to run.
        message.replace(QStringLiteral("%URL%"), fileUrl(m_dir.path()) + u'/' + fixture);
        checkLoad(path, message, changes);
    }

    void shouldReadValuesAsTheFileSays_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("changes");

        // The entry most rows share. It sets a single cell, so a row expects either this one
        // change, no change or a message.
        const QByteArray one = "<cell1 column=\"1\" row=\"1\" text=\"eins\"/>";
        const QByteArray cellcount1 = "cellcount=\"1\"";
        const QString loaded = QStringLiteral("1,1=eins");
        const QString invalid = QStringLiteral("Not a valid grid file");

        QTest::newRow("version 7")
            << gridDocument("version=\"7\"", ContentTrue, cellcount1, one) << QString() << loaded;
        // The reference stands for the digit 3, so the version must be read after references are
        // resolved.
        QTest::newRow("version by reference")
            << gridDocument("version=\"&#51;\"", ContentTrue, cellcount1, one) << QString()
            << loaded;
        // Versions that refuse the file: negative, not a whole number, empty, led by a space, too
        // large for an int, and an attribute whose name differs in case. A higher number such as 7
        // is accepted above.
        for (const char *version : {"version=\"-1\"", "version=\"3.0\"", "version=\"\"",
                                    "version=\" 3\"", "version=\"99999999999\"", "Version=\"3\""}) {
            QTest::newRow(version)
                << gridDocument(version, ContentTrue, cellcount1, one) << invalid << QString();
        }

        for (const char *flag : {"TRUE", "true", "tRuE"})
            QTest::newRow(flag) << gridDocument(V3, QByteArray("content=\"") + flag + '"',
                                                cellcount1, one)
                                << QString() << loaded;
        // These do not ask for content, or not in the one accepted word, which is "true" in any
        // capitalisation. The load then succeeds and lays nothing, rather than refusing the file.
        for (const char *options :
             {"content=\"yes\"", "content=\"1\"", "content=\"False\"", "create=\"True\""})
            QTest::newRow(options)
                << gridDocument(V3, options, cellcount1, one) << QString() << QString();

        // The count is an upper limit on entry numbers, not a promise: missing entries are no
        // fault, and a count of a thousand million must not make the load fail.
        QTest::newRow("cellcount beyond the entries")
            << gridDocument(V3, ContentTrue, "cellcount=\"1000000000\"", one) << QString()
            << loaded;
        QTest::newRow("entries above cellcount are not read")
            << gridDocument(V3, ContentTrue, cellcount1,
                            one + "<cell2 column=\"2\" row=\"1\" text=\"zwei\"/>")
            << QString() << loaded;
        // A missing, unreadable, negative or zero count means that no entry is read, again without
        // a fault. The row name is chosen separately for the missing one, as its attribute text is
        // empty.
        for (const char *count : {"", "cellcount=\"abc\"", "cellcount=\"-3\"", "cellcount=\"0\""})
            QTest::newRow(count[0] ? count : "no cellcount")
                << gridDocument(V3, ContentTrue, count, one) << QString() << QString();

        // Five entries are passed over without refusing the file: a negative row, a missing
        // column, column 4 where the last is 3, a column that is no number, and "1e2", which is no
        // whole number. The sixth shows that reading goes on after them.
        QTest::newRow("positions passed over")
            << gridDocument(
                   V3, ContentTrue, "cellcount=\"6\"",
                   "<cell1 column=\"1\" row=\"-1\" text=\"a\"/><cell2 row=\"1\" text=\"b\"/>"
                   "<cell3 column=\"4\" row=\"1\" text=\"c\"/><cell4 column=\"x\" row=\"1\" "
                   "text=\"d\"/>"
                   "<cell5 column=\"1\" row=\"1e2\" text=\"e\"/><cell6 column=\"3\" row=\"2\" "
                   "text=\"f\"/>")
            << QString() << QStringLiteral("3,2=f");
        // A missing text counts as an empty one: the entry still names a cell, and that cell loses
        // its marker.
        QTest::newRow("entry without text empties its cell")
            << gridDocument(V3, ContentTrue, cellcount1, "<cell1 column=\"2\" row=\"0\"/>")
            << QString() << QStringLiteral("2,0=");
        // Both cell3 and cell2 name column 1, row 1. The entry numbers decide, not the order in
        // the file, so "zwei" stays although "drei" stands first.
        QTest::newRow("lower number wins, wherever it stands")
            << gridDocument(V3, ContentTrue, "cellcount=\"3\"",
                            "<cell3 column=\"1\" row=\"1\" text=\"drei\"/><cell2 column=\"1\" "
                            "row=\"1\" text=\"zwei\"/>"
                            "<cell1 column=\"1\" row=\"0\" text=\"Titel\"/>")
            << QString() << QStringLiteral("1,0=Titel | 1,1=zwei");
        // Here the two elements have the same name, and the order in the file decides: the second
        // cell1 would set row 2 and is ignored.
        QTest::newRow("first element of a name wins")
            << gridDocument(V3, ContentTrue, cellcount1,
                            one + "<cell1 column=\"1\" row=\"2\" text=\"zweites\"/>")
            << QString() << loaded;
        // Entries are found by the exact name made from their number, so "cell01" is not entry 1
        // and nothing is laid.
        QTest::newRow("leading zero is another name")
            << gridDocument(V3, ContentTrue, cellcount1,
                            "<cell01 column=\"1\" row=\"1\" text=\"x\"/>")
            << QString() << QString();
        QTest::newRow("content without cells")
            << gridDocument(V3, ContentTrue) << QString() << QString();
        // The later elements are built to show if they are read: the second cells and content
        // would set other cells, and the second grid's version would refuse the file.
        QTest::newRow("only the first grid, content and cells count")
            << QByteArray("<CONFIG><grid version=\"3\"><saveoptions content=\"True\"/>"
                          "<content><cells cellcount=\"1\">" +
                          one +
                          "</cells>"
                          "<cells cellcount=\"1\"><cell1 column=\"2\" row=\"2\" "
                          "text=\"x\"/></cells></content>"
                          "<content><cells cellcount=\"1\"><cell1 column=\"3\" row=\"3\" "
                          "text=\"x\"/></cells></content>"
                          "</grid><grid version=\"-1\"/></CONFIG>")
            << QString() << loaded;
        // Four spaces, "<saveoptions " with 13 characters, the content attribute with 14, a space,
        // the first create with 10 and another space make 43 characters, so the second create
        // stands at 44.
        QTest::newRow("duplicate attribute on an element never read")
            << gridDocument(V3, "content=\"True\" create=\"x\" create=\"y\"", cellcount1, one)
            << QStringLiteral("In '%URL%' (line 4 pos 44): Duplicate attribute 'create'")
            << QString();

        // Entries as saved files never write them: other attributes, other orders, content.
        QTest::newRow("entry attributes in any order, among others")
            << gridDocument(V3, ContentTrue, cellcount1,
                            "<cell1 text=\"eins\" extra=\"x\" row=\"1\" column=\"1\"/>")
            << QString() << loaded;
        // What stands inside an entry is passed over when its values are read, but it is still
        // parsed: the next row finds a duplicate attribute in such an inner element.
        QTest::newRow("entry holding elements and text")
            << gridDocument(V3, ContentTrue, cellcount1,
                            "<cell1 column=\"1\" row=\"1\" text=\"eins\"><x a=\"1\"/>Text</cell1>")
            << QString() << loaded;
        QTest::newRow("duplicate attribute inside an entry")
            << gridDocument(
                   V3, ContentTrue, cellcount1,
                   "<cell1 column=\"1\" row=\"1\" text=\"eins\"><x a=\"1\" a=\"2\"/></cell1>")
            << QStringLiteral("In '%URL%' (line 7 pos 48): Duplicate attribute 'a'") << QString();
        QTest::newRow("duplicate among an entry's other attributes")
            << gridDocument(V3, ContentTrue, cellcount1,
                            "<cell1 column=\"1\" x=\"1\" row=\"1\" x=\"2\" text=\"a\"/>")
            << QStringLiteral("In '%URL%' (line 7 pos 33): Duplicate attribute 'x'") << QString();
        QTest::newRow("duplicate entry attribute")
            << gridDocument(V3, ContentTrue, cellcount1,
                            "<cell1 column=\"1\" row=\"1\" text=\"a\" row=\"2\"/>")
            << QStringLiteral("In '%URL%' (line 7 pos 36): Duplicate attribute 'row'") << QString();
        // The entry has two faults, the reference at position 33 and the second row attribute
        // behind it. The message must name the one that comes first in the file.
        QTest::newRow("a bad reference before a duplicate is reported first")
            << gridDocument(V3, ContentTrue, cellcount1,
                            "<cell1 column=\"1\" row=\"1\" text=\"&#0;\" row=\"2\"/>")
            << QStringLiteral("In '%URL%' (line 7 pos 33): Invalid character reference")
            << QString();
        // The column "-0" reads as 0 and the reference gives the digit 1, so the text lands in
        // column 0, row 1.
        QTest::newRow("-0 and a reference to a digit are numbers too")
            << gridDocument(V3, ContentTrue, cellcount1,
                            "<cell1 column=\"-0\" row=\"&#49;\" text=\"x\"/>")
            << QString() << QStringLiteral("0,1=x");
        QTest::newRow("ten digits with leading zeros")
            << gridDocument(V3, ContentTrue, cellcount1,
                            "<cell1 column=\"1\" row=\"0000000001\" text=\"x\"/>")
            << QString() << QStringLiteral("1,1=x");
        // 2147483648 is one more than a 32-bit int holds, so the row does not read as a number and
        // the entry is passed over. This differs from row 1000000 in the fixture, which is
        // readable but beyond the table's limit and refuses the file.
        QTest::newRow("a row beyond int is passed over")
            << gridDocument(V3, ContentTrue, cellcount1,
                            "<cell1 column=\"1\" row=\"2147483648\" text=\"x\"/>")
            << QString() << QString();
    }
    void shouldReadValuesAsTheFileSays()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, message);
        QFETCH(QString, changes);
        const QString path = pathIn(QStringLiteral("values.xml"));
        QVERIFY(writeFile(path, document));
        message.replace(QStringLiteral("%URL%"),
                        fileUrl(m_dir.path()) + QStringLiteral("/values.xml"));
        checkLoad(path, message, changes);
    }

    // The parser ends names in place, over the byte that follows them, which may be a line
    // break; faults behind such breaks still name the line and position of the file.
    void shouldPlaceFaultsBehindLineBreaksRightAfterNames_data()
    {
        // The documents mix LF, CR LF and a lone CR, each of which ends one line. Positions count
        // from 1 on the line the break starts.
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("message");
        const QString start = QStringLiteral("In '%URL%' ");
        QTest::newRow("LF after element names")
            << QByteArray("<CONFIG\n><grid\nversion=\"3\"\n><x a=\"1\" b c=\"2\"/></grid></CONFIG>")
            << start + QStringLiteral("(line 4 pos 14): Error parsing element attribute");
        QTest::newRow("CR LF and a lone CR after attribute names")
            << QByteArray(
                   "<CONFIG\r\n><grid version\r\n=\"3\" content\r=\"x\"\r\n bad/></grid></CONFIG>")
            << start + QStringLiteral("(line 5 pos 6): Error parsing element attribute");
        QTest::newRow("declaration and element names, fault found after parsing")
            << QByteArray("<?xml\nversion=\"1.0\"?>\n<CONFIG\r\n>\n<grid\rversion=\"3\" "
                          "version=\"4\"/></CONFIG>")
            << start + QStringLiteral("(line 6 pos 13): Duplicate attribute 'version'");
        QTest::newRow("fault on the LF of a CR LF after a name")
            << QByteArray("<CONFIG\r\n")
            << start + QStringLiteral("(line 1 pos 8): Error parsing start element tag");
        QTest::newRow("fault on a lone CR after a name")
            << QByteArray("<CONFIG\r")
            << start + QStringLiteral("(line 1 pos 8): Error parsing start element tag");
        QTest::newRow("fault at the end, after an attribute name and CR LF")
            << QByteArray("<CONFIG a\r\n")
            << start + QStringLiteral("(line 2 pos 1): Error parsing element attribute");
        QTest::newRow("two LF after an attribute name")
            << QByteArray("<CONFIG a\n\n=")
            << start + QStringLiteral("(line 3 pos 1): Error parsing element attribute");
        // The byte FF is not valid UTF-8, yet the message is about the encoding, placed at the
        // first letter of its value on the second line. Counting lines must therefore cope with
        // bytes that cannot be decoded.
        QTest::newRow("lines before an unsupported encoding count past an invalid byte")
            << QByteArray("<?xml version=\"1\xFF\"\n encoding=\"bad\"?><CONFIG/>")
            << start + QStringLiteral("(line 2 pos 12): Encoding 'bad' is not supported");
        QTest::newRow("a \"?>\" in the declaration's encoding ends it there")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF<?pi?>-8\"?>\r\n<CONFIG>\r\n  "
                          "<grid version=\"3\">\r\n    <saveoptions create=\"False\" "
                          "position=\"False\" content=\"True\"/>\r\n  </grid>\r\n</CONFIG>\r\n")
            << start + QStringLiteral("(line 1 pos 43): Error parsing start element tag");
        QTest::newRow("reference fault after a broken element name")
            << QByteArray("<CONFIG\n a=\"&#0;\"/>")
            << start + QStringLiteral("(line 2 pos 5): Invalid character reference");
    }
    void shouldPlaceFaultsBehindLineBreaksRightAfterNames()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, message);
        const QString path = pathIn(QStringLiteral("breaks.xml"));
        QVERIFY(writeFile(path, document));
        message.replace(QStringLiteral("%URL%"),
                        fileUrl(m_dir.path()) + QStringLiteral("/breaks.xml"));
        checkLoad(path, message, QString());
    }

    void shouldAcceptEveryLatin1NameInAnyCapitalisation_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("latin1"); // the text's bytes
        QTest::addColumn<QString>("message");
        // Names for Latin-1 in mixed capitalisation, which must all be recognised.
        for (const char *name : {"ISO-8859-1", "iso_8859-1", "Iso8859-1", "LATIN1", "l1",
                                 "ISO-IR-100", "ibm819", "cp819", "CSisoLATIN1"})
            QTest::newRow(name) << QByteArray(name) << true << QString();
        for (const char *name : {"utf-8", "UTF-8"})
            QTest::newRow(name) << QByteArray(name) << false << QString();
        // Near misses: a hyphen too many or too few, and other encodings. Position 31 is the first
        // character of the encoding's value, after the 30 characters of "<?xml version=\"1.0\"
        // encoding=\"".
        for (const char *name : {"latin-1", "UTF8", "utf-16", "ISO-8859-15"})
            QTest::newRow(name) << QByteArray(name) << true
                                << QStringLiteral(
                                       "In '%URL%' (line 1 pos 31): Encoding '%1' is not supported")
                                       .arg(QString::fromLatin1(name));
    }
    void shouldAcceptEveryLatin1NameInAnyCapitalisation()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, latin1);
        QFETCH(QString, message);
        // The final e is written as \x65 because a hexadecimal escape takes in all hexadecimal
        // digits that follow it: an e right after \xDF or \x9F would become part of that escape.
        const QByteArray text =
            latin1 ? QByteArray("Gr\xF6\xDF\x65") : QByteArray("Gr\xC3\xB6\xC3\x9F\x65");
        QByteArray document = gridDocument(V3, ContentTrue, "cellcount=\"1\"",
                                           "<cell1 column=\"1\" row=\"1\" text=\"" + text + "\"/>");
        // Changes the declaration alone, so the bytes of the text must fit the encoding chosen for
        // the row. The refused names fail before the text matters.
        document.replace("encoding=\"UTF-8\"", "encoding=\"" + encoding + '"');
        const QString path = pathIn(QStringLiteral("encoding.xml"));
        QVERIFY(writeFile(path, document));
        message.replace(QStringLiteral("%URL%"),
                        fileUrl(m_dir.path()) + QStringLiteral("/encoding.xml"));
        checkLoad(path, message, message.isEmpty() ? QStringLiteral("1,1=Größe") : QString());
    }

    void shouldGrowTheTableButNeverShrinkIt()
    {
        const QString path = pathIn(QStringLiteral("rows.xml"));
        // Row 7 stands before row 2 in the file, so the table must grow to the highest row named,
        // not to the last one read.
        QVERIFY(writeFile(path, gridDocument(V3, ContentTrue, "cellcount=\"2\"",
                                             "<cell1 column=\"1\" row=\"7\" text=\"sieben\"/>"
                                             "<cell2 column=\"1\" row=\"2\" text=\"zwei\"/>")));
        FactorTable fresh;
        QSignalSpy appended(&fresh, &FactorTable::rowsAppended);
        LoadAnalysisFile(fresh, path);
        QCOMPARE(fresh.rowCount(), 8);
        QCOMPARE(fresh.cellText(DescriptionColumn, 7), QStringLiteral("sieben"));
        // A single notification covers all new rows. Its arguments are the first and the last of
        // them: the fresh table has rows 0 to 4, so 5 and 7.
        QCOMPARE(appended.count(), 1);
        QCOMPARE(appended.at(0).at(0).toInt(), 5);
        QCOMPARE(appended.at(0).at(1).toInt(), 7);

        // A table that is already longer than the file needs keeps its rows, and row 11, which the
        // file does not name, keeps its text.
        FactorTable longer;
        longer.ensureRowCount(12);
        longer.setCell(StrengthColumn, 11, "6");
        LoadAnalysisFile(longer, path);
        QCOMPARE(longer.rowCount(), 12);
        QCOMPARE(longer.cellText(StrengthColumn, 11), QStringLiteral("6"));
        QCOMPARE(longer.cellText(DescriptionColumn, 2), QStringLiteral("zwei"));
    }

    void shouldRefuseWhatIsNotAReadableFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        const QString missing = QStringLiteral("Grid file doesn't exist");
        QTest::newRow("no file") << pathIn(QStringLiteral("fehlt.xml")) << missing;
        QTest::newRow("a folder") << m_dir.path() << missing;
        QTest::newRow("empty path") << QString() << missing;
        const QString fifo = pathIn(QStringLiteral("pipe.xml"));
        // Opening a pipe for reading normally waits until another process opens it for writing.
        // None does here, so a reader without a guard against pipes would hang the test instead of
        // failing it.
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QTest::newRow("a pipe, which would block")
            << fifo << QStringLiteral("Unable to open file \"%1\"").arg(fifo);
    }
    void shouldRefuseWhatIsNotAReadableFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        checkLoad(path, message, QString());
    }

    void shouldNameTheFileByItsPercentEncodedUrl_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("inUrl");
        QTest::addColumn<bool>("relative");
        QTest::newRow("plain") << QStringLiteral("leer.xml") << QStringLiteral("leer.xml") << false;
        // These characters stay as they are in the URL: the letters' companions "-", ".", "_" and
        // "~", and the punctuation that fileUrl excludes from encoding.
        QTest::newRow("kept punctuation") << QStringLiteral("!$&'()*+,-.;=@_~.xml")
                                          << QStringLiteral("!$&'()*+,-.;=@_~.xml") << false;
        // Encoding works on the UTF-8 bytes, so the ü becomes the two codes %C3%BC. The percent
        // sign is encoded as well, as %25.
        QTest::newRow("encoded bytes")
            << QStringLiteral("mit Leer #1?%ü[].xml")
            << QStringLiteral("mit%20Leer%20%231%3F%25%C3%BC%5B%5D.xml") << false;
        QTest::newRow("relative path")
            << QStringLiteral("relativ.xml") << QStringLiteral("relativ.xml") << true;
    }
    void shouldNameTheFileByItsPercentEncodedUrl()
    {
        QFETCH(QString, name);
        QFETCH(QString, inUrl);
        QFETCH(bool, relative);
        // An empty file is the simplest one whose refusal names the URL.
        QVERIFY(writeFile(pathIn(name), QByteArray()));
        const QString previous = QDir::currentPath();
        // A relative name is resolved against the working directory, yet the message must hold the
        // full path, so the test moves into the folder for the load.
        if (relative)
            QVERIFY(QDir::setCurrent(m_dir.path()));
        FactorTable table;
        const QString message =
            failureOf([&] { LoadAnalysisFile(table, relative ? name : pathIn(name)); });
        // The working directory belongs to the whole process, so it is set back before the
        // comparison, which would leave the test at once on a mismatch.
        QDir::setCurrent(previous);
        // Both texts go into one call of arg, which replaces the places together. With two calls,
        // codes such as %20 in the inserted path could be taken for places to fill.
        QCOMPARE(message, QStringLiteral("In '%1/%2' (line 1 pos 1): Root element is missing")
                              .arg(fileUrl(m_dir.path()), inUrl));
    }

    void shouldReplaceAnEarlierFileCompletelyAndKeepItsPermissions()
    {
        const QString path = pathIn(QStringLiteral("ersetzt.xml"));
        // Longer than the new document, so bytes left over from the old file would show if it were
        // overwritten from the start without being cut.
        QVERIFY(writeFile(path, QByteArray(50000, 'x')));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup));
        FactorTable table;
        SaveAnalysisFile(table, path);
        QCOMPARE(readFile(path), bytes(analysisFileBytes(table)));
        // Qt reports the rights of the current user beside those of the owner, so the result has
        // two flags more than were set.
        QCOMPARE(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser |
                                               QFileDevice::ReadGroup);
    }

    void shouldRefuseToCreateAFileWhereNoneCanBe_data()
    {
        QTest::addColumn<QString>("path");
        QVERIFY(writeFile(pathIn(QStringLiteral("datei")), "kein Ordner"));
        // A save that replaced whatever stands at its path would turn this pipe into a regular
        // file; the rows run against it to show that it does not.
        QVERIFY(mkfifo(QFile::encodeName(pathIn(QStringLiteral("fifo"))).constData(), 0600) == 0);
        QTest::newRow("folder missing") << pathIn(QStringLiteral("fehlt/analyse.xml"));
        QTest::newRow("below a regular file") << pathIn(QStringLiteral("datei/analyse.xml"));
        QTest::newRow("read-only file system") << QStringLiteral("/proc/zugwaage-analyse.xml");
        QTest::newRow("a folder") << m_dir.path();
        QTest::newRow("a pipe is not replaced") << pathIn(QStringLiteral("fifo"));
        QTest::newRow("empty path") << QString();
    }
    void shouldRefuseToCreateAFileWhereNoneCanBe()
    {
        QFETCH(QString, path);
        // The System filter makes the listing include the pipe, and Hidden any leftover temporary
        // file with a dot name. The same listing afterwards shows that the refused save added and
        // removed nothing.
        const QStringList before =
            QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
        FactorTable table;
        QCOMPARE(failureOf([&] { SaveAnalysisFile(table, path); }),
                 QStringLiteral("Unable to create file \"%1\"").arg(path));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden),
                 before);
        // The listing compares names alone, and a regular file put in the pipe's place would have
        // the same name, so the kind is checked separately.
        QVERIFY(!QFileInfo(pathIn(QStringLiteral("fifo"))).isFile());
    }

    // A file the user may write, in a folder that takes no new file (immutable, which binds
    // root too): the save is refused, saying that the folder is the reason, and the file
    // stays as it was.
    void shouldNameTheFolderWhenItTakesNoTemporaryFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fest.xml"));
        FactorTable small;
        SaveAnalysisFile(small, path);
        const QByteArray earlier = readFile(path);
        // A result other than 0 also comes when chattr is not installed, may not set the flag or
        // meets a file system without it. The test is skipped then, as it cannot set up its case.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir.path()}) != 0)
            QSKIP("the file system has no immutable folders");
        // Clears the flag however the test is left, including by a failed comparison. The guard is
        // declared after dir and so destroyed before it; the other way round, the folder could not
        // be removed.
        const auto unlock = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir.path()});
        });
        FactorTable table;
        table.setCell(DescriptionColumn, 1, "neu");
        QCOMPARE(failureOf([&] { SaveAnalysisFile(table, path); }),
                 QStringLiteral("Unable to create file \"%1\": its folder \"%2\" cannot take the "
                                "temporary file a save writes first")
                     .arg(path, dir.path()));
        // The folder takes no new file, but the file in it could still be written. A save that
        // fell back to writing in place would show here.
        QCOMPARE(readFile(path), earlier);
    }

    void shouldLeaveTheEarlierFileWhenTheDiskFillsUp()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("voll.xml"));
        FactorTable small;
        SaveAnalysisFile(small, path);
        const QByteArray earlier = readFile(path);

        FactorTable big;
        // One text of 204800 bytes makes the document more than three times as long as the limit
        // of 65536 bytes set below, so the write fails part of the way through.
        big.setCell(DescriptionColumn, 1, std::string(200 * 1024, 'x'));
        QString message;
        {
            // The limit binds the whole process, other files included, so it is held for the one
            // save and lifted at the end of the block, before results are compared. If QVERIFY
            // leaves the test early, the destructor lifts it too.
            ResourceLimit limit(RLIMIT_FSIZE, 64 * 1024);
            QVERIFY(limit.active());
            message = failureOf([&] { SaveAnalysisFile(big, path); });
        }
        QCOMPARE(message, QStringLiteral("Unable to write file \"%1\": File too large").arg(path));
        QCOMPARE(readFile(path), earlier);
        // The partly written temporary file must be gone as well; on a full disk it would go on
        // taking space.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("voll.xml")});

        SaveAnalysisFile(big, path); // the limit is lifted again
        // Shows that the failed save left nothing behind that hinders the next one to the same
        // path.
        QCOMPARE(readFile(path).size(), qsizetype(analysisFileBytes(big).size()));
    }
};

// Makes a main function with a QCoreApplication, so the tests run without a display. The moc
// output is included below because the class with Q_OBJECT is defined in a source file, not in a
// header.
QTEST_GUILESS_MAIN(TestAnalysisFile)
#include "tst_analysisfile.moc"
