/*
 * Compares the classes that RowClasses keeps per row with a fresh scan of the whole table, which
 * serves as the reference. One test reports cell changes through the table's signal and runs a
 * chain of edits, sorts and row changes; the other reports nothing and relies on the table's
 * revision.
 */
#include "diagram/core/RowClasses.h"
#include "table/core/FactorTable.h"

#include <QTest>

#include <functional>
#include <string>
#include <vector>

using namespace zw;

// The kept classes answer exactly what a fresh scan of the table answers, after every kind
// of change, told cell by cell or not told at all.
class TestRowClasses : public QObject
{
    Q_OBJECT

private slots:
    void keptClassesScanLikeTheTable()
    {
        FactorTable table;
        table.ensureRowCount(8);
        const auto fill = [&](int row, const char *description, const char *direction,
                              const char *strength) {
            table.setCell(DescriptionColumn, row, description);
            table.setCell(DirectionColumn, row, direction);
            table.setCell(StrengthColumn, row, strength);
        };
        fill(1, "Kosten", "pro", "3");
        fill(2, "Schulung", "contra", "5");
        fill(4, "Zeit", "TRUE", "$6");

        RowClasses classes(table);
        // Only the row is passed on, as the column doesn't matter to rowChanged. The connection
        // ends when the table is destroyed.
        connect(&table, &FactorTable::cellChanged, this,
                [&](int, int row) { classes.rowChanged(row); });
        QCOMPARE(classes.scan(), scanRows(TableRows(table)));

        struct Change
        {
            const char *what;
            std::function<void()> apply;
        };
        // The order matters, since each change works on the table the earlier ones left. Row 5 is
        // filled while row 1 holds the unreadable 3a, and must count correctly once row 1 is a
        // number again.
        const std::vector<Change> changes = {
            {"strength edited", [&] { table.setCell(StrengthColumn, 2, "1"); }},
            {"direction edited", [&] { table.setCell(DirectionColumn, 1, "contra"); }},
            {"no number", [&] { table.setCell(StrengthColumn, 1, "3a"); }},
            {"rows after a failure", [&] { fill(5, "Raum", "pro", "9"); }},
            {"number again", [&] { table.setCell(StrengthColumn, 1, "-2"); }},
            {"strength missing", [&] { table.setCell(StrengthColumn, 4, " \t"); }},
            {"row emptied", [&] { fill(4, "", "", ""); }},
            {"sorted",
             [&] {
                 // Rows 1 and 5 trade places, as do 2 and 4. The list is its own inverse, so it
                 // means the same read as old or new positions. The next edit of row 5 therefore
                 // hits Kosten.
                 table.permuteRows({0, 5, 4, 3, 2, 1, 6, 7});
             }},
            {"edit after a sort", [&] { table.setCell(StrengthColumn, 5, "0x2"); }},
            {"bracket",
             [&] {
                 // The bracket closes at the end of this lambda, so both edits lie inside it and
                 // the scan comes after it.
                 FactorTable::UpdateBracket bracket(table);
                 fill(6, "Lärm", "Pro", "4");
                 table.setCell(StrengthColumn, 1, "");
             }},
            {"row appended", [&] { table.appendRow(); }},
            {"edit in the new row", [&] { fill(8, "Platz", "pro", "2"); }},
            {"last row removed", [&] { table.removeLastRow(); }},
            {"several cells of a row at once",
             [&] {
                 table.setCells(3, {std::nullopt, "x", "pro", "%101"});
             }},
            {"all cleared", [&] { table.clearAll(); }},
            {"one row after clearing", [&] { fill(7, "Ende", "contra", "2"); }},
        };
        for (const Change &change : changes) {
            change.apply();
            const TableScan fresh = scanRows(TableRows(table));
            // QVERIFY2 prints the name of the change that broke the match, which a plain
            // comparison in this loop wouldn't show.
            QVERIFY2(classes.scan() == fresh, change.what);
            // A second scan without a change answers the same.
            QVERIFY2(classes.scan() == fresh, change.what);
        }
    }

    void untoldChangesAreSeen()
    {
        // Changes made while nobody listens are caught by the table's revision.
        FactorTable table;
        RowClasses classes(table);
        table.setCell(StrengthColumn, 1, "4");
        // The direction is still empty and counts as contra. This scan also gives the classes a
        // state that the next two edits make stale: kept unchanged, it would still answer contra 4
        // instead of pro 2.
        QCOMPARE(classes.scan().contra, 4);
        table.setCell(StrengthColumn, 1, "2");
        table.setCell(DirectionColumn, 1, "pro");
        const TableScan scan = classes.scan();
        QCOMPARE(scan.pro, 2);
        QCOMPARE(scan.contra, 0);
        QCOMPARE(scan, scanRows(TableRows(table)));
    }
};

QTEST_MAIN(TestRowClasses)
#include "tst_rowclasses.moc"
