// The table's editing rules without a display: column widths, row positions, moves of the
// current cell with the automatic rows, and pasting a block.
#include "TableTestSupport.h"
#include "table/core/CellNavigator.h"
#include "table/core/ColumnWidths.h"
#include "table/core/FactorTable.h"
#include "table/core/PasteBlock.h"
#include "table/core/RowLayout.h"
#include "table/core/TableCursor.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <numeric>
#include <optional>

using namespace zw;
using zw::test::rowString;

// Needed to carry a CellPos in a QVariant: as a column of test data, in QFETCH, and when reading
// the arguments QSignalSpy recorded. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(zw::CellPos)
Q_DECLARE_METATYPE(zw::CellMove::Rows)

namespace {

constexpr int Default = 20; // default row height in these tests

// A table, its layout and a navigator, set up from a short description:
//   "rows=7"        the row count (rows are appended as plain rows, nothing pending)
//   "at=3,4"        the current cell
//   "text=2,4"      some text in cell (col 2, row 4)
//   "h0=3"          row 3 is 0 pixels high
//   "width=40"      the view's client width (fill rule)
//   "pending"       Down from the current cell, which must append a pending row
struct Fixture
{
    // The order of these members matters. The layout and the cursor are built on the table and the
    // navigator on both of them; members are initialised in the order of declaration and destroyed
    // in reverse.
    FactorTable table;
    RowLayout rows {table, Default};
    TableCursor cursor {table};
    CellNavigator nav {cursor, rows};

    // Items take effect from left to right, so "rows=" has to come before an item that names one
    // of the new rows. In "text=1,4 pending text=0,5" the first text lets the row be appended, and
    // the second can be written only because row 5 exists by then.
    explicit Fixture(const QString &setup)
    {
        for (const QString &item : setup.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // "at=3,4" gives the key "at" with a = 3 and b = 4. "rows=7" leaves b at 0, and
            // "pending" has no value, so a and b are both 0 and unused.
            const QString key = item.section(QLatin1Char('='), 0, 0);
            const QString value = item.section(QLatin1Char('='), 1);
            const int a = value.section(QLatin1Char(','), 0, 0).toInt();
            const int b = value.section(QLatin1Char(','), 1, 1).toInt();
            if (key == QLatin1String("rows"))
                table.ensureRowCount(a);
            else if (key == QLatin1String("at"))
                cursor.setCurrentCell({a, b});
            else if (key == QLatin1String("text"))
                table.setCell(a, b, "text");
            else if (key == QLatin1String("h0"))
                table.setRowHeight(a, 0);
            else if (key == QLatin1String("width"))
                nav.setColumnWidths(ColumnWidths::fill(a));
            else if (key == QLatin1String("pending")) {
                apply(nav.moveRow(1));
                // On failure QVERIFY records it and returns from the constructor, so the items
                // after this one are not applied.
                QVERIFY(cursor.appendedRowPending());
            } else
                qFatal("unknown setup item %s", qPrintable(item));
        }
    }

    // Carries out what the navigator answered, as the grid does; false when nothing moves.
    bool apply(const std::optional<CellMove> &move)
    {
        // An empty answer leaves the cursor and the table as they are.
        if (move)
            cursor.apply(*move);
        return move.has_value();
    }

    // Runs space-separated actions: down up left right tab backtab enter backenter
    // pgdn=N pgup=N home end top bottom to=c,r, type=x (the editor writes x into the
    // current cell and keeps the row), paste=x (a write that is not typing).
    void run(const QString &actions)
    {
        // Each action starts from the state the one before it left, so a row's expected text
        // describes the state after the last action alone. An unknown name ends the program, so
        // that a misspelt action cannot pass as one that does nothing.
        for (const QString &action : actions.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString name = action.section(QLatin1Char('='), 0, 0);
            const QString value = action.section(QLatin1Char('='), 1);
            // Read before the action runs: "type" and "paste" write into the cell that is current
            // at this point.
            const CellPos at = cursor.currentCell();
            // The first argument is the direction, 1 forward and -1 back. The flag of
            // moveInReadingOrder is what separates Tab from Enter: with true a step past the last
            // cell may append a row, with false it may not.
            if (name == QLatin1String("down"))
                apply(nav.moveRow(1));
            else if (name == QLatin1String("up"))
                apply(nav.moveRow(-1));
            else if (name == QLatin1String("left"))
                apply(nav.moveColumn(-1));
            else if (name == QLatin1String("right"))
                apply(nav.moveColumn(1));
            else if (name == QLatin1String("tab"))
                apply(nav.moveInReadingOrder(1, true));
            else if (name == QLatin1String("backtab"))
                apply(nav.moveInReadingOrder(-1, true));
            else if (name == QLatin1String("enter"))
                apply(nav.moveInReadingOrder(1, false));
            else if (name == QLatin1String("backenter"))
                apply(nav.moveInReadingOrder(-1, false));
            else if (name == QLatin1String("pgdn"))
                apply(nav.movePage(1, value.toInt()));
            else if (name == QLatin1String("pgup"))
                apply(nav.movePage(-1, value.toInt()));
            else if (name == QLatin1String("home"))
                apply(nav.moveToRowEnd(-1));
            else if (name == QLatin1String("end"))
                apply(nav.moveToRowEnd(1));
            else if (name == QLatin1String("top"))
                apply(nav.moveToColumnEnd(-1));
            else if (name == QLatin1String("bottom"))
                apply(nav.moveToColumnEnd(1));
            else if (name == QLatin1String("to"))
                apply(nav.moveTo({value.section(QLatin1Char(','), 0, 0).toInt(),
                                  value.section(QLatin1Char(','), 1, 1).toInt()}));
            else if (name == QLatin1String("type")) {
                // Writing the text does not by itself settle a pending row; keepAppendedRow does.
                // "paste" leaves that call out, which is how the tests reach a row that holds text
                // and is still pending.
                table.setCellText(at.col, at.row, value);
                cursor.keepAppendedRow();
            } else if (name == QLatin1String("paste"))
                table.setCellText(at.col, at.row, value);
            else
                qFatal("unknown action %s", qPrintable(action));
        }
    }

    // "col,row rows=N" and " pending" while an appended row is pending.
    QString state() const
    {
        const CellPos at = cursor.currentCell();
        QString s = QStringLiteral("%1,%2 rows=%3").arg(at.col).arg(at.row).arg(table.rowCount());
        if (cursor.appendedRowPending())
            s += QLatin1String(" pending");
        return s;
    }
};

// Row positions computed the slow way, to check the layout against.
std::vector<std::int64_t> naiveTops(const FactorTable &t, int defaultHeight)
{
    // Holds one entry more than there are rows, and the last is the total height. Heights of 20
    // and 5 give 0, 20, 25.
    std::vector<std::int64_t> tops {0};
    for (int r = 0; r < t.rowCount(); ++r) {
        // DefaultHeight is a marker in the table and not a height in pixels, so it has to be
        // replaced by the current default before summing.
        const int h = t.rowHeight(r);
        tops.push_back(tops.back() + (h == FactorTable::DefaultHeight ? defaultHeight : h));
    }
    return tops;
}

std::vector<int> randomOrder(int rows, QRandomGenerator &rng)
{
    std::vector<int> order(static_cast<std::size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    // A Fisher-Yates shuffle from the back: with i = 5 the last entry is exchanged with one of the
    // entries 0 to 4. The loop stops at i = 2, so an empty or single-row order is left alone. Row
    // 0 takes part as well.
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[rng.bounded(quint32(i))]);
    return order;
}

} // namespace

class TestTableRules : public QObject
{
    Q_OBJECT

private slots:
    void shouldFillColumnsInThirdsWithRemainderToTheLast_data()
    {
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<QList<int>>("widths");
        // 692 - 34 leaves 658, which is three times 219 and 1 over, so the last column gets 220.
        QTest::newRow("form size") << 692 << QList<int> {34, 219, 219, 220};
        QTest::newRow("1000") << 1000 << QList<int> {34, 322, 322, 322};
        QTest::newRow("1001") << 1001 << QList<int> {34, 322, 322, 323};
        // 968 pixels are left: 322 for each column and a remainder of 2, the largest there can be.
        QTest::newRow("1002") << 1002 << QList<int> {34, 322, 322, 324};
        QTest::newRow("just the number column") << 34 << QList<int> {34, 0, 0, 0};
        // A third of 2 pixels is 0, so both go to column 3. The navigator tests use this width to
        // get a table whose columns 1 and 2 are not shown.
        QTest::newRow("rest of two") << 36 << QList<int> {34, 0, 0, 2};
        // The number column keeps its 34 pixels even when the view is narrower, and the others
        // stop at 0 instead of becoming negative.
        QTest::newRow("narrower than the number column") << 20 << QList<int> {34, 0, 0, 0};
        QTest::newRow("negative") << -5 << QList<int> {34, 0, 0, 0};
    }
    void shouldFillColumnsInThirdsWithRemainderToTheLast()
    {
        QFETCH(int, clientWidth);
        QFETCH(QList<int>, widths);
        const ColumnWidths w = ColumnWidths::fill(clientWidth);
        QCOMPARE(QList<int>(w.widths.begin(), w.widths.end()), widths);
    }

    void shouldFindColumnsByX_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("column");
        // widths 34, 219, 219, 220
        QTest::newRow("left edge") << 0 << 0;
        // The left edges are 0, 34, 253 and 472, and the table ends at 692. A column owns its left
        // edge but not its right one, so 33 and 34 fall into different columns.
        QTest::newRow("last pixel of Nr.") << 33 << 0;
        QTest::newRow("first of column 1") << 34 << 1;
        QTest::newRow("last of column 1") << 252 << 1;
        QTest::newRow("first of column 2") << 253 << 2;
        QTest::newRow("last of column 3") << 691 << 3;
        QTest::newRow("right of the table") << 692 << -1;
        QTest::newRow("left of the table") << -1 << -1;
    }
    void shouldFindColumnsByX()
    {
        QFETCH(int, x);
        QFETCH(int, column);
        const ColumnWidths w = ColumnWidths::fill(692);
        QCOMPARE(w.columnAt(x), column);
        // For column 3 this asks for left(4), which has to be the right edge of the table, 692.
        // The two rows expecting -1 have no column to check.
        if (column >= 0)
            QVERIFY(w.left(column) <= x && x < w.left(column + 1));
    }

    void shouldPlaceRowsOfMixedHeights()
    {
        FactorTable t;
        t.ensureRowCount(8);
        t.setRowHeight(2, 5);
        t.setRowHeight(3, 0);
        t.setRowHeight(4, 0);
        t.setRowHeight(6, 40);
        // Created after the heights were set, so it has to pick up a table that already has mixed
        // rows. In the random test below the layout is there before the changes.
        RowLayout rows(t, Default);
        // heights: 20 20 5 0 0 20 40 20
        const std::vector<std::int64_t> tops {0, 20, 40, 45, 45, 45, 65, 105, 125};
        // Runs to rowCount() inclusive: top(8) is the position below the last row, 125, which
        // equals the total height.
        for (int r = 0; r <= t.rowCount(); ++r)
            QCOMPARE(rows.top(r), tops[std::size_t(r)]);
        QCOMPARE(rows.height(3), 0);
        // Row 2 is 5 pixels high and covers 40 to 44, so this is its last pixel.
        QCOMPARE(rows.rowAt(44), 2);
        QCOMPARE(rows.rowAt(45), 5); // rows 3 and 4 hold no pixel
        QCOMPARE(rows.rowAt(124), 7);
        QCOMPARE(rows.rowAt(125), -1);
        QCOMPARE(rows.rowAt(-1), -1);
        // Both start rows have height 0. The search goes in the given direction until it meets a
        // row that is shown: 3, 4, 5 downwards and 4, 3, 2 upwards.
        QCOMPARE(rows.visibleRowFrom(3, 1), 5);
        QCOMPARE(rows.visibleRowFrom(4, -1), 2);

        rows.setDefaultHeight(10); // rows at the default follow at once
        QCOMPARE(rows.top(2), 20);
        // Rows 0, 1, 5 and 7 are at the default and shrink to 10. The heights set explicitly, 5,
        // 0, 0 and 40, stay as they are, which gives 85.
        QCOMPARE(rows.totalHeight(), 10 + 10 + 5 + 10 + 40 + 10);
    }

    // Random heights, exchanges, appends, removals, brackets and default heights; after
    // every step the layout must agree with positions summed the slow way.
    void shouldFollowEveryChangeOfTheTable()
    {
        FactorTable t;
        RowLayout rows(t, Default);
        int defaultHeight = Default;
        // The fixed seed makes each run repeat the same steps, so a failure can be reproduced.
        QRandomGenerator rng(20240611);
        for (int step = 0; step < 3000; ++step) {
            // Taken before the change, so the row numbers and the order below fit the table as it
            // is at the start of the step.
            const int n = t.rowCount();
            switch (rng.bounded(7)) {
            case 0:
            case 1: {
                // One time in four the row goes back to the default marker. Otherwise it gets 0 to
                // 29 pixels, so rows of height 0 turn up regularly.
                const int h =
                    int(rng.bounded(4)) == 0 ? FactorTable::DefaultHeight : int(rng.bounded(30));
                t.setRowHeight(int(rng.bounded(n)), h);
                break;
            }
            case 2:
                t.permuteRows(randomOrder(n, rng));
                break;
            case 3:
                t.appendRow();
                break;
            case 4:
                t.removeLastRow();
                break;
            case 5: {
                // The bracket closes when the case is left, so the checks below see the finished
                // update. The layout has to cope with a height, a new order and a new row arriving
                // together. The append comes last because the order was made for n rows.
                FactorTable::UpdateBracket bracket(t);
                t.setRowHeight(int(rng.bounded(n)), int(rng.bounded(30)));
                t.permuteRows(randomOrder(n, rng));
                t.appendRow();
                break;
            }
            case 6:
                // Gives 1 to 39, so rows at the default are never hidden here.
                defaultHeight = int(rng.bounded(1, 40));
                rows.setDefaultHeight(defaultHeight);
                break;
            }
            const std::vector<std::int64_t> tops = naiveTops(t, defaultHeight);
            QCOMPARE(rows.rowCount(), t.rowCount());
            for (int r = 0; r <= t.rowCount(); ++r)
                QCOMPARE(rows.top(r), tops[std::size_t(r)]);
            // Reaches up to 9 pixels past the last row, so positions below the table are tried
            // too. The added 10 also keeps the bound above zero if the rows have no height at all.
            const std::int64_t y = std::int64_t(rng.bounded(int(tops.back()) + 10));
            // The first top greater than y, less one, is the last row starting at or above y. Rows
            // of height 0 share their top with the next row, so taking the last one skips them:
            // with tops 40, 45, 45, 45, 65 for rows 2 to 6, y = 45 gives row 5.
            const auto band = std::upper_bound(tops.begin(), tops.end(), y) - tops.begin() - 1;
            // From the total height on, the index is the row count itself, which stands for no
            // row.
            QCOMPARE(rows.rowAt(y), band < t.rowCount() ? int(band) : -1);
        }
    }

    void shouldMoveTheCurrentCell_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QString>("expected");

        // An empty setup means a table of 5 rows, 0 to 4, with the cursor at 1,1. The row goes 1,
        // 2, 3 and back to 2.
        QTest::newRow("down and up") << ""
                                     << "down down up"
                                     << "1,2 rows=5";
        // Row 0 exists, but the cursor does not enter it, and the same holds for column 0 in the
        // next case.
        QTest::newRow("up at the first row") << ""
                                             << "up"
                                             << "1,1 rows=5";
        QTest::newRow("left at column 1") << ""
                                          << "left"
                                          << "1,1 rows=5";
        QTest::newRow("right stops at column 3") << ""
                                                 << "right right right"
                                                 << "3,1 rows=5";

        QTest::newRow("enter: reading order") << "at=3,2"
                                              << "enter"
                                              << "1,3 rows=5";
        QTest::newRow("shift+enter back over the row end") << "at=1,3"
                                                           << "backenter"
                                                           << "3,2 rows=5";
        QTest::newRow("shift+enter at 1,1") << ""
                                            << "backenter"
                                            << "1,1 rows=5";
        QTest::newRow("shift+tab at 1,1") << ""
                                          << "backtab"
                                          << "1,1 rows=5";
        // Row 4 has text, so Tab or Down would append a row here. Enter stays where it is.
        QTest::newRow("enter at the last cell never appends") << "at=3,4 text=1,4"
                                                              << "enter"
                                                              << "3,4 rows=5";

        // Without text in the last row Down appends nothing, so repeated presses cannot pile up
        // empty rows.
        QTest::newRow("down on an empty last row") << "at=1,4"
                                                   << "down"
                                                   << "1,4 rows=5";
        QTest::newRow("down with text appends") << "at=1,4"
                                                << "type=x down"
                                                << "1,5 rows=6 pending";
        // Row 5 is still pending and empty when the cursor goes up, so it is taken away again and
        // the count returns to 5.
        QTest::newRow("up removes the appended row") << "at=1,4"
                                                     << "type=x down up"
                                                     << "1,4 rows=5";
        // Typing settled row 5, so Up just moves. The expected text has neither a removal nor
        // "pending", and the cursor stays in column 2.
        QTest::newRow("typing keeps the appended row") << "at=2,4"
                                                       << "type=x down type=y up"
                                                       << "2,4 rows=6";
        // The largest table is the largest a load takes back: nothing is appended beyond it.
        QTest::newRow("down and tab on the last allowed row append nothing")
            << "rows=1000000 at=3,999999 text=1,999999"
            << "down tab"
            << "3,999999 rows=1000000";
        // With 999999 rows the last one is 999998, and appending to it reaches the limit of
        // 1000000 exactly.
        QTest::newRow("the row before it still appends") << "rows=999999 at=1,999998 text=1,999998"
                                                         << "down"
                                                         << "1,999999 rows=1000000 pending";
        QTest::newRow("no second row while one is pending") << "at=1,4"
                                                            << "type=x down down"
                                                            << "1,5 rows=6 pending";
        // Column 0 does not count when deciding whether the last row has text; columns 1 to 3 do.
        QTest::newRow("text in column 0 alone appends nothing") << "at=1,4 text=0,4"
                                                                << "down"
                                                                << "1,4 rows=5";
        // The text is in column 1 while the cursor is in column 3: the whole row counts, not just
        // the current cell.
        QTest::newRow("tab at the last cell with text") << "at=3,4 text=1,4"
                                                        << "tab"
                                                        << "1,5 rows=6 pending";
        QTest::newRow("tab at the last cell without text") << "at=3,4"
                                                           << "tab"
                                                           << "3,4 rows=5";
        QTest::newRow("shift+tab out of the appended row") << "at=3,4 text=1,4"
                                                           << "tab backtab"
                                                           << "3,4 rows=5";
        // Tab goes to 1,5, right to 2,5 and backtab to 1,5. The cursor has not left the pending
        // row, so the row stays.
        QTest::newRow("shift+tab inside the appended row") << "at=3,4 text=1,4"
                                                           << "tab right backtab"
                                                           << "1,5 rows=6 pending";
        QTest::newRow("shift+enter out of the appended row") << "at=3,4 text=1,4"
                                                             << "tab backenter"
                                                             << "3,4 rows=5";
        // Five less two is row 3. A page move goes away without removing the row, which therefore
        // stays pending.
        QTest::newRow("page up leaves the appended row") << "at=1,4"
                                                         << "type=x down pgup=2"
                                                         << "1,3 rows=6 pending";
        // The pending mark belongs to the row and not to the cursor's place. The jump to 2,2
        // leaves row 5 alone; the step up from there goes to 2,1 and removes it.
        QTest::newRow("up from elsewhere still removes the pending row") << "at=1,4"
                                                                         << "type=x down to=2,2 up"
                                                                         << "2,1 rows=5";
        // The text was written without keepAppendedRow, so row 5 is still pending when Up comes.
        // Because it is not empty it is kept, and the mark is dropped.
        QTest::newRow("pending row with text that was not typed stays") << "at=1,4"
                                                                        << "type=x down paste=y up"
                                                                        << "1,4 rows=6";
        // Text in column 0 is enough to keep a pending row, although it is not enough to append
        // one.
        QTest::newRow("pending row with text elsewhere stays") << "at=1,4 text=1,4 pending text=0,5"
                                                               << "up"
                                                               << "1,4 rows=6";

        QTest::newRow("down passes rows of height 0") << "h0=2 h0=3"
                                                      << "down"
                                                      << "1,4 rows=5";
        QTest::newRow("up passes rows of height 0") << "h0=2 h0=3 at=2,4"
                                                    << "up"
                                                    << "2,1 rows=5";
        // The next cell in reading order would be 1,2, but row 2 is not shown, so the move lands
        // at the start of row 3.
        QTest::newRow("tab into a row of height 0 goes on") << "h0=2 at=3,1"
                                                            << "tab"
                                                            << "1,3 rows=5";
        QTest::newRow("shift+tab over a row of height 0") << "h0=2 at=1,3"
                                                          << "backtab"
                                                          << "3,1 rows=5";
        // Row 3 is the last one shown but row 4 still follows it, so the text in row 3 does not
        // cause an append.
        QTest::newRow("nothing shown below: down does nothing") << "h0=4 at=1,3 text=1,3"
                                                                << "down"
                                                                << "1,3 rows=5";
        // A view of 36 pixels gives the widths 34, 0, 0 and 2, so column 3 is the one data column
        // left to go to.
        QTest::newRow("tab past a column of width 0") << "width=36"
                                                      << "tab"
                                                      << "3,1 rows=5";
        QTest::newRow("right past columns of width 0") << "width=36"
                                                       << "right"
                                                       << "3,1 rows=5";
        // Tab and right find no column to go to and leave the cursor alone. Down does not depend
        // on a shown column and still takes it from row 1 to row 2.
        QTest::newRow("no column shown: nothing moves") << "width=20"
                                                        << "tab right down"
                                                        << "1,2 rows=5";

        QTest::newRow("page down") << "rows=20"
                                   << "pgdn=5"
                                   << "1,6 rows=20";
        // 17 + 5 would be row 22, so the move ends at the last row, 19.
        QTest::newRow("page down clipped") << "rows=20 at=2,17"
                                           << "pgdn=5"
                                           << "2,19 rows=20";
        QTest::newRow("page up clipped") << "rows=20 at=2,3"
                                         << "pgup=5"
                                         << "2,1 rows=20";
        // Row 1 + 5 = 6 is not shown, so the move goes on in its own direction to row 7.
        QTest::newRow("page down onto a row of height 0 goes on") << "rows=20 h0=6"
                                                                  << "pgdn=5"
                                                                  << "1,7 rows=20";
        // The target 25 is clipped to 19. Rows 19 and 18 are not shown and nothing follows them,
        // so the search turns back to row 17.
        QTest::newRow("page down: last rows of height 0") << "rows=20 h0=18 h0=19 at=1,10"
                                                          << "pgdn=15"
                                                          << "1,17 rows=20";
        QTest::newRow("page down never appends") << "at=1,4 text=1,4"
                                                 << "pgdn=3"
                                                 << "1,4 rows=5";

        // Home and End stay within the data columns: they go to columns 1 and 3, not to the number
        // column.
        QTest::newRow("home and end") << "at=2,3"
                                      << "end"
                                      << "3,3 rows=5";
        QTest::newRow("home") << "at=3,3"
                              << "home"
                              << "1,3 rows=5";
        QTest::newRow("ctrl+end and ctrl+home") << "rows=9 at=2,3"
                                                << "bottom"
                                                << "2,8 rows=9";
        QTest::newRow("ctrl+home") << "rows=9 at=2,7"
                                   << "top"
                                   << "2,1 rows=9";
        // The last row is not shown, so the search goes back up to row 7.
        QTest::newRow("ctrl+end onto a last row of height 0") << "rows=9 h0=8"
                                                              << "bottom"
                                                              << "1,7 rows=9";

        QTest::newRow("mouse target clipped to the data area") << ""
                                                               << "to=0,0"
                                                               << "1,1 rows=5";
        // Column and row are clipped separately: 9 becomes 3 and 99 becomes 4.
        QTest::newRow("mouse target beyond the table") << ""
                                                       << "to=9,99"
                                                       << "3,4 rows=5";
        // Unlike the keys, a direct target on a row that is not shown is not passed on to a
        // neighbour: the cursor stays at 1,1.
        QTest::newRow("mouse target of height 0") << "h0=3"
                                                  << "to=2,3"
                                                  << "1,1 rows=5";
    }
    void shouldMoveTheCurrentCell()
    {
        QFETCH(QString, setup);
        QFETCH(QString, actions);
        QFETCH(QString, expected);
        Fixture f(setup);
        f.run(actions);
        QCOMPARE(f.state(), expected);
    }

    // The navigator only answers; the cursor carries the answer out and reports it.
    void shouldAnswerMovesAndLeaveThemToTheCursor()
    {
        Fixture f(QStringLiteral("at=1,4 text=1,4"));
        // The spies are created after the fixture, so signals from its setup are not counted.
        QSignalSpy current(&f.cursor, &TableCursor::currentCellChanged);
        QSignalSpy appended(&f.table, &FactorTable::rowsAppended);
        QSignalSpy removed(&f.table, &FactorTable::rowsRemoved);

        const std::optional<CellMove> down = f.nav.moveRow(1);
        QVERIFY(down);
        QCOMPARE(down->target, (CellPos {1, 5}));
        QCOMPARE(down->rows, CellMove::Rows::Append);
        // Asking for a move changes nothing: the row count, the current cell and the signals are
        // as before until the answer is applied.
        QCOMPARE(f.table.rowCount(), 5);
        QCOMPARE(f.cursor.currentCell(), (CellPos {1, 4}));
        QCOMPARE(current.count(), 0);

        QVERIFY(f.apply(down)); // appends row 5 and moves into it
        QCOMPARE(appended.count(), 1);
        QCOMPARE(f.table.rowHeight(5), FactorTable::DefaultHeight);
        QCOMPARE(current.count(), 1);
        // The signal carries the new cell first and the one left second.
        QCOMPARE(current.last().at(0).value<CellPos>(), (CellPos {1, 5}));
        QCOMPARE(current.last().at(1).value<CellPos>(), (CellPos {1, 4}));
        QVERIFY(!f.nav.moveRow(1)); // pending: nothing

        const std::optional<CellMove> up = f.nav.moveRow(-1);
        QVERIFY(up);
        QCOMPARE(up->rows, CellMove::Rows::LeaveAppended);
        // The answer only says that the appended row is to be left. The row is still there and
        // goes when the cursor applies the move.
        QCOMPARE(f.table.rowCount(), 6);
        QVERIFY(f.apply(up));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(f.cursor.currentCell(), (CellPos {1, 4}));
        QCOMPARE(current.last().at(0).value<CellPos>(), (CellPos {1, 4}));
        // At column 1 there is nothing to the left, so the answer is empty.
        QVERIFY(!f.nav.moveColumn(-1));
    }

    // A sort puts the rows in a new order: the current cell goes with its row.
    void shouldKeepTheCursorOnItsRowWhenRowsArePermuted()
    {
        Fixture f(QStringLiteral("at=2,3"));
        QSignalSpy current(&f.cursor, &TableCursor::currentCellChanged);
        // This order exchanges row 1 with row 3 and row 2 with row 4, so the cursor goes from row
        // 3 to row 1 and keeps its column. The next order exchanges rows 1 and 2 and takes it to
        // row 2.
        f.table.permuteRows({0, 3, 4, 1, 2});
        QCOMPARE(f.cursor.currentCell(), (CellPos {2, 1}));
        QCOMPARE(current.count(), 1);
        f.table.permuteRows({0, 2, 1, 3, 4});
        QCOMPARE(f.cursor.currentCell(), (CellPos {2, 2}));
        // Row 4 appears twice and row 2 is missing. The order is refused as a whole, and the
        // signal count of 2 below shows that nothing was reported.
        f.table.permuteRows({0, 1, 3, 4, 4}); // not a permutation: nothing changes
        QCOMPARE(f.cursor.currentCell(), (CellPos {2, 2}));
        QCOMPARE(current.count(), 2);
    }

    void shouldPasteABlockInsideTheTable_data()
    {
        QTest::addColumn<CellPos>("at");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("rows"); // rows 1 to 4 afterwards
        // Counts the cells the paste wrote to, including those emptied or given the text they
        // already had.
        QTest::addColumn<int>("written");

        // Before each paste, cell (1, 2) holds "keep".
        const QString empty = QStringLiteral("|||");
        // A row is written as its four cells with '|' between them, so the leading '|' follows the
        // empty column 0.
        const QString keep = QStringLiteral("|keep||");
        QTest::newRow("one piece") << CellPos {2, 2} << QByteArray("pro")
                                   << QStringList {empty, "|keep|pro|", empty, empty} << 1;
        QTest::newRow("tabs go right") << CellPos {1, 1} << QByteArray("a\tb\tc")
                                       << QStringList {"|a|b|c", keep, empty, empty} << 3;
        // Starting at column 2 there is room for a and b. The pieces c and d are dropped, do not
        // wrap to the next row and are not counted.
        QTest::newRow("right of column 3 dropped")
            << CellPos {2, 1} << QByteArray("a\tb\tc\td")
            << QStringList {"||a|b", keep, empty, empty} << 2;
        // The lines go to rows 3 and 4. The third has no row to go to, and no row is appended for
        // it, so 4 cells are written.
        QTest::newRow("CR LF lines go down")
            << CellPos {1, 3} << QByteArray("a\tpro\r\nb\tcontra\r\nc")
            << QStringList {empty, keep, "|a|pro|", "|b|contra|"} << 4;
        QTest::newRow("LF and lone CR") << CellPos {3, 1} << QByteArray("1\n2\r3")
                                        << QStringList {"|||1", "|keep||2", "|||3", empty} << 3;
        // The line end at the close of the text does not count as an empty line; otherwise "keep"
        // in row 2 would be emptied.
        QTest::newRow("a final line end starts no line")
            << CellPos {1, 1} << QByteArray("a\r\n") << QStringList {"|a||", keep, empty, empty}
            << 1;
        // Here the empty line stands between two others, so it does count: it empties cell (1, 2)
        // and is one of the 3 written.
        QTest::newRow("an empty line empties its cell")
            << CellPos {1, 1} << QByteArray("a\r\n\r\nb")
            << QStringList {"|a||", "|||", "|b||", empty} << 3;
        QTest::newRow("empty pieces empty cells") << CellPos {1, 2} << QByteArray("\t\tz")
                                                  << QStringList {empty, "|||z", empty, empty} << 3;
        QTest::newRow("empty text changes nothing")
            << CellPos {1, 2} << QByteArray() << QStringList {empty, keep, empty, empty} << 0;
    }
    void shouldPasteABlockInsideTheTable()
    {
        QFETCH(CellPos, at);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, rows);
        QFETCH(int, written);
        FactorTable t;
        t.setCell(1, 2, "keep");
        // A second table in the same starting state, kept as it is so that the cells that really
        // changed can be counted below.
        FactorTable before;
        before.setCell(1, 2, "keep");
        // The spies start after "keep" is set, so they record the paste alone.
        QSignalSpy finished(&t, &FactorTable::updateFinished);
        QSignalSpy changed(&t, &FactorTable::cellChanged);

        QCOMPARE(pasteBlock(t, at, std::string_view(text.constData(), std::size_t(text.size()))),
                 written);

        for (int r = 1; r <= 4; ++r)
            QCOMPARE(rowString(t, r), rows.at(r - 1));
        QCOMPARE(t.rowCount(), 5);
        // Only the cells whose text changed are reported, each once.
        int differing = 0;
        // Fewer cells may differ than were written. Pasting "\t\tz" over row 2 writes 3 cells, but
        // just two change: "keep" is emptied and z is new, while column 2 was empty before.
        for (int r = 1; r <= 4; ++r)
            for (int c = 0; c < FactorTable::ColCount; ++c)
                differing += before.cell(c, r) != t.cell(c, r);
        QCOMPARE(changed.count(), differing);
        // The paste reports its changes cell by cell and finishes no update of the table as a
        // whole.
        QCOMPARE(finished.count(), 0);
    }

    // A piece longer than a cell holds is cut at the limit, at a character's end; the
    // others are pasted whole.
    void shouldCutAPieceLongerThanACellHolds()
    {
        const int max = FactorTable::MaxCellLength;
        const std::string longest(std::size_t(max), 'a');
        const std::string emoji = "\xF0\x9F\x98\x80"; // two UTF-16 units
        // The emoji starts one unit before the limit and would be split by a cut exactly there.
        // The cell therefore ends before it with max - 1 letters, and the c behind it is not
        // pulled in.
        const std::string straddling = std::string(std::size_t(max) - 1, 'b') + emoji + "c";
        const std::string text = longest + "\t" + straddling + "\r\n" + longest + "x\tkurz";
        FactorTable t;
        bool cut = false;
        // The pieces that were cut count as written, like the others.
        QCOMPARE(pasteBlock(t, {1, 1}, text, &cut), 4);
        QVERIFY(cut);
        QCOMPARE(t.cell(1, 1), std::string_view(longest));
        QCOMPARE(t.cell(2, 1), std::string_view(straddling).substr(0, std::size_t(max) - 1));
        QCOMPARE(t.cell(1, 2), std::string_view(longest));
        // What is cut off is dropped and does not spill into the next cell, so the following piece
        // still lands in its own column.
        QCOMPARE(t.cell(2, 2), std::string_view("kurz"));

        // A text of exactly the limit fits and must not be reported as cut. The flag is a fresh
        // one, because the first is already true.
        bool cutAgain = false;
        pasteBlock(t, {1, 3}, longest, &cutAgain);
        QVERIFY(!cutAgain);
    }

    void shouldStopReadingAPasteBelowTheTable()
    {
        FactorTable t;
        // A million lines: only the rows of the table are written, none appended.
        QByteArray text;
        for (int i = 0; i < 1000000; ++i)
            text += "x\n";
        // From row 3 on a table of 5 rows has room for two lines, rows 3 and 4, so 2 cells are
        // written out of a million lines.
        QCOMPARE(
            pasteBlock(t, {3, 3}, std::string_view(text.constData(), std::size_t(text.size()))), 2);
        QCOMPARE(t.rowCount(), 5);
        QCOMPARE(t.cellText(3, 4), QStringLiteral("x"));
        // The row above the start of the paste is not touched.
        QCOMPARE(t.cellText(3, 2), QString());
    }
};

QTEST_GUILESS_MAIN(TestTableRules)
#include "tst_tablerules.moc"
