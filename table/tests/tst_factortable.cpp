/*
 * Checks a factor table's texts, row heights, row count and notices without any screen. Each test
 * builds its own tables and shares nothing with the others, so they can run in any order. Where
 * notices matter, a test first fills the table, then attaches signal spies, then makes the call
 * under test, so that the spies count that call and not the setup. Results are read back mostly as
 * one string per row, with the four texts joined by a bar, which shows a changed neighbour as
 * readily as the cell written.
 */
#include "TableTestSupport.h"
#include "table/core/FactorTable.h"

#include <QSignalSpy>
#include <QTest>

#include <new>
#include <string>

using namespace zw;
using zw::test::allCells;
using zw::test::rowString;

// Qt Test runs the private slots; one whose name ends in _data feeds its rows to the slot of the
// same name without that ending. Cells are addressed column first, then row: setCell(3, 1, "6")
// writes the last column of row 1.
class TestFactorTable : public QObject
{
    Q_OBJECT

private slots:
    // Row 0 is the heading, so a new table has five rows of which 1 to 4 are free. Other tests
    // rely on this when they write to row 4 without growing the table or expect the first appended
    // row to be row 5.
    void shouldStartWithHeaderAndFourEmptyFactorRows()
    {
        FactorTable t;
        QCOMPARE(t.rowCount(), 5);
        QCOMPARE(t.colCount(), 4);
        QCOMPARE(rowString(t, 0),
                 QString("Nr.|Bezeichnung|Ausrichtung (pro/contra)|Wirkungsgrad (1-6)"));
        for (int r = 1; r < 5; ++r) {
            QCOMPARE(rowString(t, r), QString("|||"));
            QCOMPARE(t.rowHeight(r), FactorTable::DefaultHeight);
        }
    }

    // Each data row starts from a|b|c|d and replaces one text by a longer, equally long or empty
    // one. A write that shifted the other texts of the row wrongly would show in the joined
    // string.
    void shouldWriteOneCellAndKeepItsNeighbours_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("row");
        QTest::newRow("first column grows") << 0 << QByteArray("12345") << "12345|b|c|d";
        QTest::newRow("middle column grows")
            << 2 << QByteArray("Ausrichtung") << "a|b|Ausrichtung|d";
        QTest::newRow("last column") << 3 << QByteArray("6") << "a|b|c|6";
        QTest::newRow("middle column emptied") << 1 << QByteArray() << "a||c|d";
        // Tab, line break and control bytes are plain text to a cell, not separators. The hex
        // escape ends before the ß only because that is no hex digit; a letter from a to f in its
        // place would be read as part of the escape.
        QTest::newRow("umlauts and control bytes")
            << 1 << QByteArray("Ä\t\r\n\x01ß") << "a|Ä\t\r\n\x01ß|c|d";
    }
    void shouldWriteOneCellAndKeepItsNeighbours()
    {
        QFETCH(int, col);
        QFETCH(QByteArray, text);
        QFETCH(QString, row);
        FactorTable t;
        t.setCell(0, 2, "a");
        t.setCell(1, 2, "b");
        t.setCell(2, 2, "c");
        t.setCell(3, 2, "d");
        t.setCell(col, 2, std::string_view(text.constData(), size_t(text.size())));
        QCOMPARE(rowString(t, 2), row);
        // The rows directly above and below must stay empty, so a write that runs over the end of
        // row 2 is noticed.
        QCOMPARE(rowString(t, 1), QString("|||"));
        QCOMPARE(rowString(t, 3), QString("|||"));
    }

    void shouldWriteTheGivenCellsOfARowInOneGo_data()
    {
        QTest::addColumn<QStringList>("texts"); // per column; a null string keeps the cell
        QTest::addColumn<QString>("row");
        QTest::addColumn<QList<int>>("changed");
        QTest::newRow("all four") << QStringList {"1", "Kosten", "pro", "4"} << "1|Kosten|pro|4"
                                  << QList<int> {0, 1, 2, 3};
        // QString() is null and leaves its cell alone, while "" is empty but not null and empties
        // its cell. Hence a and d stay, c goes, and only columns 1 and 2 are signalled.
        QTest::newRow("only the middle, the rest kept")
            << QStringList {QString(), "längerer Text", "", QString()} << "a|längerer Text||d"
            << QList<int> {1, 2};
        QTest::newRow("nothing given") << QStringList {QString(), QString(), QString(), QString()}
                                       << "a|b|c|d" << QList<int> {};
        // Writing the text a cell already holds counts as no change, so four given texts send no
        // notice at all.
        QTest::newRow("the texts it holds")
            << QStringList {"a", "b", "c", "d"} << "a|b|c|d" << QList<int> {};
        QTest::newRow("all emptied")
            << QStringList {"", "", "", ""} << "|||" << QList<int> {0, 1, 2, 3};
    }
    void shouldWriteTheGivenCellsOfARowInOneGo()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, row);
        QFETCH(QList<int>, changed);
        FactorTable t;
        t.setCell(0, 2, "a");
        t.setCell(1, 2, "b");
        t.setCell(2, 2, "c");
        t.setCell(3, 2, "d");
        QSignalSpy spy(&t, &FactorTable::cellChanged);

        // These arrays own the bytes that the views in given point to, so they must live until
        // setCells has returned.
        std::array<QByteArray, FactorTable::ColCount> utf8;
        std::array<std::optional<std::string_view>, FactorTable::ColCount> given;
        for (int c = 0; c < FactorTable::ColCount; ++c) {
            // A skipped column stays nullopt, which tells setCells to keep the cell; an empty view
            // would empty it instead.
            if (texts[c].isNull())
                continue;
            utf8[c] = texts[c].toUtf8();
            given[c] = std::string_view(utf8[c].constData(), size_t(utf8[c].size()));
        }
        t.setCells(2, given);
        QCOMPARE(rowString(t, 2), row);
        QCOMPARE(rowString(t, 1), QString("|||"));
        QCOMPARE(rowString(t, 3), QString("|||"));
        QList<int> signalled;
        // A notice carries the column first and the row second. The columns are gathered in the
        // order sent and compared as a list, so the notices must also come from left to right.
        for (const QList<QVariant> &args : spy) {
            QCOMPARE(args.at(1).toInt(), 2);
            signalled << args.at(0).toInt();
        }
        QCOMPARE(signalled, changed);

        // Inside the bracket nothing is signalled; outside the table nothing changes.
        spy.clear();
        {
            FactorTable::UpdateBracket bracket(t);
            t.setCells(2, {std::string_view("x"), std::nullopt, std::nullopt, std::nullopt});
            // The table has rows 0 to 4, so 5 and -1 are the nearest rows outside it on either
            // side.
            t.setCells(5, {std::string_view("y"), std::nullopt, std::nullopt, std::nullopt});
            t.setCells(-1, {std::string_view("y"), std::nullopt, std::nullopt, std::nullopt});
        }
        // The bracket is closed by now, and still the count is zero: notices held back inside it
        // are dropped, not sent later one by one.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(t.cellText(0, 2), QString("x"));
        QCOMPARE(t.rowCount(), 5);
    }

    // Views returned by cell point at the table's own storage, so a caller may hand a row its own
    // texts. All of them must be read before any is overwritten or freed.
    void shouldTakeRowTextsFromTheRowItself()
    {
        FactorTable t;
        t.setCell(1, 1, "Bezeichnung lang genug für den Heap");
        t.setCell(3, 1, "6");
        // Texts that point into the row being written: the row's cells swap places.
        const std::string_view second = t.cell(1, 1);
        const std::string_view fourth = t.cell(3, 1);
        // Column 0 takes the "6" of column 3 while column 3 is itself emptied, and column 2 takes
        // the text of column 1, which stays. Writing the cells in place one after another could
        // destroy a text still needed.
        t.setCells(1, {fourth, std::nullopt, second, std::string_view()});
        QCOMPARE(
            rowString(t, 1),
            QString("6|Bezeichnung lang genug für den Heap|Bezeichnung lang genug für den Heap|"));
    }

    // Cells hold bytes and do not check them: ff and fe occur nowhere in valid UTF-8, and c3 opens
    // a two-byte character that is cut off here. The comparison uses cell, not cellText, so that
    // no conversion to QString comes between.
    void shouldKeepLongTextsAndInvalidUtf8Bytes()
    {
        FactorTable t;
        const std::string big(100000, 'x');
        const std::string invalid("\xff\xfe\xc3");
        t.setCell(1, 1, big);
        t.setCell(2, 1, invalid);
        QCOMPARE(t.cell(1, 1), std::string_view(big));
        QCOMPARE(t.cell(2, 1), std::string_view(invalid));
        // Both long texts went into row 1, in columns 1 and 2; row 2 was never written and so has
        // no factor text.
        QVERIFY(t.rowHasFactorText(1));
        QVERIFY(!t.rowHasFactorText(2));
    }

    // Columns run from 0 to 3 and rows from 0 to 4; each call lies one step past an edge. Writes
    // there do nothing and send nothing, and reads give an empty view.
    void shouldIgnoreReadsAndWritesOutsideTheShape()
    {
        FactorTable t;
        QSignalSpy changed(&t, &FactorTable::cellChanged);
        t.setCell(4, 1, "x");
        t.setCell(-1, 1, "x");
        t.setCell(1, 5, "x");
        t.setCell(1, -1, "x");
        QCOMPARE(changed.count(), 0);
        QVERIFY(t.cell(4, 0).empty());
        QVERIFY(t.cell(0, 5).empty());
    }

    void shouldSignalWritesOnlyOutsideTheBracket()
    {
        FactorTable t;
        QSignalSpy changed(&t, &FactorTable::cellChanged);
        QSignalSpy finished(&t, &FactorTable::updateFinished);

        t.setCell(1, 1, "x");
        t.setCell(1, 1, "x"); // the same text again changes nothing
        t.setCell(2, 2, "");  // the empty text on an empty cell changes nothing
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
        QCOMPARE(changed.at(0).at(1).toInt(), 1);

        {
            // The bracket object opens the first level and beginUpdate a second. endUpdate only
            // goes back to the first, so the single updateFinished comes when the object leaves
            // its scope. The cell written in between adds no cellChanged.
            FactorTable::UpdateBracket outer(t);
            t.beginUpdate();
            t.setCell(1, 2, "y");
            t.setRowHeight(2, 40);
            t.endUpdate();
            QCOMPARE(finished.count(), 0); // the inner close does not repaint
        }
        QCOMPARE(changed.count(), 1);
        QCOMPARE(finished.count(), 1);
        t.endUpdate(); // an unbalanced close is ignored
        QCOMPARE(finished.count(), 1);
    }

    void shouldPermuteTextsAndHeightsWithOneNotice()
    {
        FactorTable t;
        t.setCell(0, 1, "n1");
        t.setCell(1, 1, "eins");
        t.setCell(3, 3, "drei");
        t.setRowHeight(1, 0);
        t.setRowHeight(3, 31);
        QSignalSpy permuted(&t, &FactorTable::rowsPermuted);
        QSignalSpy changed(&t, &FactorTable::cellChanged);
        QSignalSpy finished(&t, &FactorTable::updateFinished);
        // Each entry names the old row that moves to that position: row 1 gets old row 3 and row 4
        // gets old row 1. The order is not its own inverse, so reading it the wrong way round
        // would put "drei" in row 2's neighbourhood instead of row 1.
        const std::vector<int> order {0, 3, 2, 4, 1};

        {
            FactorTable::UpdateBracket bracket(t); // sent at once, inside the bracket too
            t.permuteRows(order);
            QCOMPARE(permuted.count(), 1);
        }

        QCOMPARE(rowString(t, 1), QString("|||drei"));
        QCOMPARE(rowString(t, 4), QString("n1|eins||"));
        QCOMPARE(rowString(t, 0),
                 QString("Nr.|Bezeichnung|Ausrichtung (pro/contra)|Wirkungsgrad (1-6)"));
        // Heights travel with their rows: the 31 of old row 3 is now at row 1, and the 0 of old
        // row 1 at row 4.
        QCOMPARE(t.rowHeight(1), 31);
        QCOMPARE(t.rowHeight(4), 0);
        QCOMPARE(permuted.at(0).at(0).value<std::vector<int>>(), order);
        QCOMPARE(changed.count(), 0);

        // Not a permutation of every row: nothing changes, nothing is sent.
        for (const std::vector<int> &wrong :
             {std::vector<int> {0, 1, 2, 3}, std::vector<int> {0, 1, 2, 3, 3},
              std::vector<int> {0, 1, 2, 3, 5}, std::vector<int> {-1, 1, 2, 3, 4}})
            t.permuteRows(wrong);
        // The refused orders are one entry too short, name row 3 twice, name row 5 beyond the end,
        // or name row -1. The count is still the one from the valid order.
        QCOMPARE(permuted.count(), 1);
        QCOMPARE(rowString(t, 1), QString("|||drei"));
    }

    void shouldClampHeightsAtZero()
    {
        FactorTable t;
        QSignalSpy heights(&t, &FactorTable::rowHeightChanged);
        // A negative height is stored as 0. This change and the return to the default height each
        // send one notice.
        t.setRowHeight(2, -7);
        QCOMPARE(t.rowHeight(2), 0);
        t.setRowHeight(2, FactorTable::DefaultHeight);
        QCOMPARE(t.rowHeight(2), FactorTable::DefaultHeight);
        QCOMPARE(heights.count(), 2);
    }

    void shouldAppendAndRemoveRowsWithNotifications()
    {
        FactorTable t;
        QSignalSpy appended(&t, &FactorTable::rowsAppended);
        QSignalSpy removed(&t, &FactorTable::rowsRemoved);

        t.appendRow();
        QCOMPARE(t.rowCount(), 6);
        QCOMPARE(rowString(t, 5), QString("|||"));
        QCOMPARE(t.rowHeight(5), FactorTable::DefaultHeight);
        // rowsAppended carries the first and last new row, counted from 0; the sixth row is
        // therefore row 5.
        QCOMPARE(appended.at(0).at(0).toInt(), 5);

        t.removeLastRow();
        QCOMPARE(t.rowCount(), 5);
        QCOMPARE(removed.count(), 1);

        t.removeLastRow(); // never below five rows
        QCOMPARE(t.rowCount(), 5);
        QCOMPARE(removed.count(), 1);

        t.ensureRowCount(9);
        QCOMPARE(t.rowCount(), 9);
        // Growing from 5 to 9 rows is reported as one range, 5 to 8, rather than row by row.
        QCOMPARE(appended.last().at(0).toInt(), 5);
        QCOMPARE(appended.last().at(1).toInt(), 8);
        t.ensureRowCount(6); // never removes
        QCOMPARE(t.rowCount(), 9);
    }

    // Clearing empties texts only, the heading in row 0 included; the appended row and the height
    // of 12 stay. Listeners get one updateFinished in place of a notice per cell.
    void shouldClearEveryCellInOneBracketAndKeepTheRest()
    {
        FactorTable t;
        t.appendRow();
        t.setCell(1, 5, "x");
        t.setCell(0, 2, "7");
        t.setRowHeight(3, 12);
        QSignalSpy changed(&t, &FactorTable::cellChanged);
        QSignalSpy finished(&t, &FactorTable::updateFinished);

        t.clearAll();

        for (int r = 0; r < t.rowCount(); ++r)
            QCOMPARE(rowString(t, r), QString("|||"));
        QCOMPARE(t.rowCount(), 6);
        QCOMPARE(t.rowHeight(3), 12);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(finished.count(), 1);
    }

    // Rows 0 .. 7 over a table of 6: row 2 written, row 3 partly, row 4 given its own
    // texts, row 7 appended with a text; every other cell and every height kept. The views
    // textsOf gives point into a buffer it rewrites, as the file reader's do.
    void shouldOverlayRowsInOneBracketKeepingWhatTheyDoNotName()
    {
        FactorTable t;
        t.appendRow();
        t.setCell(DescriptionColumn, 3, "alt");
        t.setCell(StrengthColumn, 3, "5");
        t.setCell(DescriptionColumn, 4, "bleibt");
        t.setCell(DescriptionColumn, 5, "unberührt");
        t.setRowHeight(2, 30);
        t.setRowHeight(5, 0);
        QSignalSpy appended(&t, &FactorTable::rowsAppended);
        QSignalSpy changed(&t, &FactorTable::cellChanged);
        QSignalSpy finished(&t, &FactorTable::updateFinished);
        std::string buffer;

        // The table asks for the texts of rows 0 to 7 and must copy what it gets before asking for
        // another row. Row 7 overwrites the buffer with "neu", yet row 3 must still read "contra"
        // afterwards.
        t.overlayRows(8, [&](int row) {
            FactorTable::RowTexts texts;
            const auto give = [&](int col, std::string_view text) {
                buffer = text;
                texts[std::size_t(col)] = std::string_view(buffer);
            };
            if (row == 2)
                texts = {"2", "Zeit", "pro", "4"};
            if (row == 3) {
                give(DirectionColumn, "contra");
                // An empty view empties the cell, here the "5" set above. The description is left
                // unset in this row, so "alt" survives and the row ends as |alt|contra|.
                texts[StrengthColumn] = std::string_view();
            }
            if (row == 4)
                texts[DescriptionColumn] = "bleibt";
            if (row == 7)
                give(DescriptionColumn, "neu");
            return texts;
        });

        QCOMPARE(t.rowCount(), 8);
        QCOMPARE(rowString(t, 0),
                 QString("Nr.|Bezeichnung|Ausrichtung (pro/contra)|Wirkungsgrad (1-6)"));
        QCOMPARE(rowString(t, 2), QString("2|Zeit|pro|4"));
        QCOMPARE(rowString(t, 3), QString("|alt|contra|"));
        QCOMPARE(rowString(t, 4), QString("|bleibt||"));
        QCOMPARE(rowString(t, 5), QString("|unberührt||"));
        QCOMPARE(rowString(t, 6), QString("|||"));
        QCOMPARE(rowString(t, 7), QString("|neu||"));
        const QList<int> heights = {FactorTable::DefaultHeight, FactorTable::DefaultHeight, 30,
                                    FactorTable::DefaultHeight, FactorTable::DefaultHeight, 0,
                                    FactorTable::DefaultHeight, FactorTable::DefaultHeight};
        for (int r = 0; r < t.rowCount(); ++r)
            QCOMPARE(t.rowHeight(r), heights[r]);
        // Rows 6 and 7 are reported together as one range, although row 6 was given no texts and
        // stays blank.
        QCOMPARE(appended.count(), 1);
        QCOMPARE(appended.first().at(0).toInt(), 6);
        QCOMPARE(appended.first().at(1).toInt(), 7);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(finished.count(), 1);

        // Fewer rows than the table has: nothing appended, the rest kept.
        t.overlayRows(2, [](int row) {
            FactorTable::RowTexts texts;
            if (row == 1)
                texts[DescriptionColumn] = "eins";
            return texts;
        });
        QCOMPARE(t.rowCount(), 8);
        QCOMPARE(rowString(t, 1), QString("|eins||"));
        QCOMPARE(rowString(t, 7), QString("|neu||"));
        QCOMPARE(appended.count(), 1);
        // Each overlay closes one bracket, so the second call adds exactly one updateFinished,
        // even though it touches a single cell.
        QCOMPARE(finished.count(), 2);
    }

    // Cells of many rows arrive as one bracket, cells of a few one notice per changed cell;
    // a row the table lost between building and applying is passed over.
    void shouldWriteCellsOfRowsWithNoticesByTheirNumber_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("notices");
        QTest::addColumn<int>("brackets");
        // Two columns are written per row, so 4 rows send 8 notices. The limit itself still
        // belongs to the single notices; from one row more, a lone updateFinished replaces them
        // all.
        const int many = int(FactorTable::ManyChangedRows);
        QTest::newRow("a few rows") << 4 << 2 * 4 << 0;
        QTest::newRow("as many as still take notices") << many << 2 * many << 0;
        QTest::newRow("more") << many + 1 << 0 << 1;
    }

    void shouldWriteCellsOfRowsWithNoticesByTheirNumber()
    {
        QFETCH(int, rows);
        QFETCH(int, notices);
        QFETCH(int, brackets);
        FactorTable t;
        // Room for the heading, for the rows that get texts, and for one more row that is removed
        // before the update is applied.
        t.ensureRowCount(rows + 2);
        const std::uint64_t revision = t.textRevision();
        // Building only prepares the texts; applyCellsOfRows lays them in later. The last row is
        // included in the range, so the update covers one row more than the table will still have.
        FactorTable::CellsUpdate update = t.buildCellsOfRows(1, rows + 1, [](int row) {
            FactorTable::RowTexts texts;
            texts[DescriptionColumn] = row % 2 ? "ungerade" : "gerade";
            texts[DirectionColumn] = "pro";
            return texts;
        });
        t.removeLastRow(); // row rows + 1 goes before the update is laid in
        QSignalSpy changed(&t, &FactorTable::cellChanged);
        QSignalSpy finished(&t, &FactorTable::updateFinished);
        t.applyCellsOfRows(std::move(update));
        // At the limit the update was built for one row too many, yet notices are expected: what
        // counts is the rows that change in the table, not the rows built.
        QCOMPARE(changed.count(), notices);
        QCOMPARE(finished.count(), brackets);
        QCOMPARE(t.rowCount(), rows + 1);
        QCOMPARE(t.cellText(DescriptionColumn, rows), rows % 2 ? QStringLiteral("ungerade")
                                                              : QStringLiteral("gerade"));
        QCOMPARE(t.cellText(DirectionColumn, 1), QStringLiteral("pro"));
        QVERIFY(t.textRevision() > revision);
    }

    // A failure at any row, here from textsOf as the reader's decoding or a paste may fail
    // when memory runs out, leaves every text, the row count and every height as they were,
    // and sends nothing: for a load's overlay and for a paste's rows.
    void shouldLeaveTheTableAsItWasWhenLayingRowsFails_data()
    {
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<int>("failingRow");
        QTest::newRow("overlay, first row") << true << 1;
        QTest::newRow("overlay, last old row") << true << 4;
        QTest::newRow("overlay, an appended row") << true << 9;
        QTest::newRow("rows' cells, first row") << false << 1;
        QTest::newRow("rows' cells, last row") << false << 4;
    }

    void shouldLeaveTheTableAsItWasWhenLayingRowsFails()
    {
        QFETCH(bool, overlay);
        QFETCH(int, failingRow);
        FactorTable t;
        t.setCell(DescriptionColumn, 1, "eins");
        t.setCell(DescriptionColumn, 3, "drei");
        t.setRowHeight(3, 17);
        // One string per row joins the texts and the height, such as |drei||#17 for row 3, so a
        // single comparison covers both and the row count as well.
        QStringList before;
        for (int r = 0; r < t.rowCount(); ++r)
            before << rowString(t, r) + u'#' + QString::number(t.rowHeight(r));
        const std::uint64_t revision = t.textRevision();
        QSignalSpy appended(&t, &FactorTable::rowsAppended);
        QSignalSpy changed(&t, &FactorTable::cellChanged);
        QSignalSpy finished(&t, &FactorTable::updateFinished);

        // Rows other than the failing one get real new texts, the heading too if asked for. Any of
        // them already stored in the table when the exception comes would show in the comparison.
        const auto textsOf = [&](int row) {
            if (row == failingRow)
                throw std::bad_alloc();
            return FactorTable::RowTexts {"n", "neu", "pro", "1"};
        };
        // The overlay asks for rows 0 to 9 of a table of five, so row 9 fails in a part still to
        // be appended. In the other branch building and applying form one expression, so a failure
        // in either is caught.
        if (overlay)
            QVERIFY_THROWS_EXCEPTION(std::bad_alloc, t.overlayRows(10, textsOf));
        else
            QVERIFY_THROWS_EXCEPTION(std::bad_alloc,
                                     t.applyCellsOfRows(t.buildCellsOfRows(1, 10, textsOf)));

        QStringList after;
        for (int r = 0; r < t.rowCount(); ++r)
            after << rowString(t, r) + u'#' + QString::number(t.rowHeight(r));
        QCOMPARE(after, before);
        QCOMPARE(t.textRevision(), revision);
        // Counts cannot be negative, so a sum of zero means that none of the three signals was
        // sent.
        QCOMPARE(appended.count() + changed.count() + finished.count(), 0);
    }

    void shouldTakeAnotherTablesRowsInOneStep_data()
    {
        QTest::addColumn<int>("rowsBefore");
        QTest::addColumn<int>("rowsTaken");
        QTest::newRow("fewer rows") << 9 << 5;
        QTest::newRow("more rows") << 5 << 7;
        QTest::newRow("as many rows") << 6 << 6;
    }
    void shouldTakeAnotherTablesRowsInOneStep()
    {
        QFETCH(int, rowsBefore);
        QFETCH(int, rowsTaken);
        FactorTable table;
        table.ensureRowCount(rowsBefore);
        table.setCell(DescriptionColumn, rowsBefore - 1, "alt");
        table.setRowHeight(1, 40);
        FactorTable source;
        // Empties the source's heading too, so that its row 0 differs from the one in the table.
        source.clearAll();
        source.ensureRowCount(rowsTaken);
        source.setCell(StrengthColumn, rowsTaken - 1, "5");
        source.setRowHeight(2, 0);
        const QStringList taken = allCells(source);
        const QStringList old = allCells(table);
        const auto revision = table.textRevision();
        QSignalSpy removed(&table, &FactorTable::rowsRemoved);
        QSignalSpy appended(&table, &FactorTable::rowsAppended);
        QSignalSpy finished(&table, &FactorTable::updateFinished);
        QSignalSpy changed(&table, &FactorTable::cellChanged);

        table.replaceRows(source);

        QCOMPARE(allCells(table), taken);
        // The texts are exchanged, not copied: the source ends up with the table's former rows.
        QCOMPARE(allCells(source), old);
        // Neither the table's own height of 40 nor the source's 0 carries over; every row gets the
        // default height.
        for (int r = 0; r < table.rowCount(); ++r)
            QCOMPARE(table.rowHeight(r), FactorTable::DefaultHeight);
        QVERIFY(table.textRevision() != revision);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(changed.count(), 0);
        // The notice names only the rows by which the sizes differ: 9 to 5 reports 5 to 8 as
        // removed, 5 to 7 reports 5 and 6 as appended, and equal sizes report neither.
        if (rowsTaken < rowsBefore) {
            QCOMPARE(removed.count(), 1);
            QCOMPARE(removed.first(), (QVariantList {rowsTaken, rowsBefore - 1}));
        } else {
            QCOMPARE(removed.count(), 0);
        }
        if (rowsTaken > rowsBefore) {
            QCOMPARE(appended.count(), 1);
            QCOMPARE(appended.first(), (QVariantList {rowsBefore, rowsTaken - 1}));
        } else {
            QCOMPARE(appended.count(), 0);
        }
    }

    // textRevision lets a caller tell whether any text changed since it last looked. Heights,
    // blank rows coming or going, and trades between rows of equal text leave it as it was.
    void shouldCountOnlyChangesOfText()
    {
        FactorTable table;
        table.setCell(DescriptionColumn, 1, "a");
        table.setCell(DescriptionColumn, 2, "a");
        auto revision = table.textRevision();
        // Captures revision by reference, so after each reassignment below it compares with the
        // newest value, and each step is judged alone.
        const auto unchanged = [&] { return table.textRevision() == revision; };

        table.setCell(DescriptionColumn, 1, "a"); // the text it holds
        table.setRowHeight(3, 12);
        table.appendRow();
        table.removeLastRow();
        table.permuteRows({0, 2, 1, 3, 4}); // rows of equal texts trade places
        table.permuteRows({0, 1, 2, 4, 3}); // two empty rows
        QVERIFY(unchanged());

        // Row 1 and row 3 trade places, so "a" moves to row 3 and row 1 becomes empty: the same
        // kind of call as before, but now the texts differ by position.
        table.permuteRows({0, 3, 2, 1, 4}); // "a" and an empty row
        QVERIFY(!unchanged());
        revision = table.textRevision();
        // The new row is row 5, the last one, so the removeLastRow below takes away the row that
        // holds the "1".
        table.appendRow();
        table.setCell(StrengthColumn, 5, "1");
        QVERIFY(!unchanged());
        revision = table.textRevision();
        table.removeLastRow(); // a row with text goes
        QVERIFY(!unchanged());
        revision = table.textRevision();
        table.clearAll();
        QVERIFY(!unchanged());
        revision = table.textRevision();
        table.clearAll(); // nothing left to empty
        QVERIFY(unchanged());
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFactorTable)
#include "tst_factortable.moc"
