// How the cells in view are numbered as the grid's accessible children, with rows of height
// 0 among them, at the edges of the view and at 100,000 rows.
#include "table/core/FactorTable.h"
#include "table/core/RowLayout.h"
#include "table/core/ViewCells.h"

#include <QTest>

using namespace zw;

namespace {

constexpr int RowHeight = 10; // the header row too

// The whole numbering as one string: "row:first index" for each row in view.
QString numbering(const ViewCells &cells)
{
    QStringList parts;
    for (int index = 0; index < cells.count(); index += FactorTable::ColCount) {
        const CellPos cell = *cells.cellAt(index);
        parts << QStringLiteral("%1:%2").arg(cell.row).arg(index);
    }
    return parts.join(QLatin1Char(' '));
}

// "2,4,10-20": rows and ranges of rows.
std::vector<int> listedRows(const QString &list)
{
    std::vector<int> rows;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('-'));
        for (int row = ends.first().toInt(); row <= ends.last().toInt(); ++row)
            rows.push_back(row);
    }
    return rows;
}

} // namespace

class TestViewCells : public QObject
{
    Q_OBJECT

private slots:
    void shouldNumberRowsInViewSkippingHiddenOnes_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QString>("hiddenRows");
        QTest::addColumn<int>("scroll"); // pixels scrolled below the header row
        QTest::addColumn<int>("viewHeight");
        QTest::addColumn<QString>("expected");

        // Rows are 10 pixels high; the factor rows start at y 10.
        QTest::newRow("all rows fit") << 5 << "" << 0 << 100 << "0:0 1:4 2:8 3:12 4:16";
        QTest::newRow("hidden rows get no numbers") << 6 << "2,4" << 0 << 100 << "0:0 1:4 3:8 5:12";
        QTest::newRow("a hidden first row") << 5 << "1" << 0 << 100 << "0:0 2:4 3:8 4:12";
        QTest::newRow("rows partly in view count") << 10 << "" << 5 << 20 << "0:0 1:4 2:8 3:12";
        QTest::newRow("hidden rows make room for later ones")
            << 10 << "3-8" << 0 << 30 << "0:0 1:4 2:8 9:12";
        QTest::newRow("a long run of hidden rows inside the view")
            << 1000 << "2-998" << 0 << 30 << "0:0 1:4 999:8";
        QTest::newRow("scrolled past hidden rows") << 12 << "2,3" << 10 << 30 << "0:0 4:4 5:8 6:12";
        QTest::newRow("no view height: the header row only") << 5 << "" << 0 << 0 << "0:0";
        QTest::newRow("every factor row hidden") << 5 << "1-4" << 0 << 100 << "0:0";
    }

    void shouldNumberRowsInViewSkippingHiddenOnes()
    {
        QFETCH(int, rowCount);
        QFETCH(QString, hiddenRows);
        QFETCH(int, scroll);
        QFETCH(int, viewHeight);
        QFETCH(QString, expected);

        FactorTable table;
        table.ensureRowCount(rowCount);
        const std::vector<int> hidden = listedRows(hiddenRows);
        for (int row : hidden)
            table.setRowHeight(row, 0);
        RowLayout rows(table, RowHeight);
        const std::int64_t top = rows.top(1) + scroll;
        const ViewCells cells(rows, top, top + viewHeight);
        QCOMPARE(numbering(cells), expected);

        // Numbers and cells correspond both ways, and nothing lies beyond count().
        for (int index = 0; index < cells.count(); ++index)
            QCOMPARE(cells.indexOf(*cells.cellAt(index)), index);
        QVERIFY(!cells.cellAt(cells.count()));
        QVERIFY(!cells.cellAt(-1));
        for (int row : hidden)
            QCOMPARE(cells.indexOf({DescriptionColumn, row}), -1);
    }

    void shouldGiveColumnsWithinARowTheirOrder()
    {
        FactorTable table;
        RowLayout rows(table, RowHeight);
        const ViewCells cells(rows, rows.top(1), rows.top(1) + 100);
        QCOMPARE(cells.indexOf({NumberColumn, 0}), 0);
        QCOMPARE(cells.indexOf({StrengthColumn, 0}), 3);
        QCOMPARE(cells.indexOf({NumberColumn, 1}), 4);
        QCOMPARE(cells.indexOf({StrengthColumn, 4}), 19);
        QCOMPARE(*cells.cellAt(10), (CellPos {DirectionColumn, 2}));
        QCOMPARE(cells.indexOf({FactorTable::ColCount, 1}), -1);
        QCOMPARE(cells.indexOf({-1, 1}), -1);
        QCOMPARE(cells.indexOf({DescriptionColumn, 5}), -1); // beyond the table
    }

    void shouldVisitOnlyTheRowsInViewAtAHundredThousandRows()
    {
        FactorTable table;
        table.ensureRowCount(100000);
        {
            FactorTable::UpdateBracket bracket(table);
            for (int row = 50000; row < 50100; row += 2)
                table.setRowHeight(row, 0);
        }
        RowLayout rows(table, RowHeight);
        // Scrolled to the top of row 50,000; the view holds 10 rows' worth of pixels.
        const std::int64_t top = rows.top(50000);
        const ViewCells cells(rows, top, top + 10 * RowHeight);
        QCOMPARE(cells.rows().size(), std::size_t(10));
        QCOMPARE(cells.rows().front(), 50001);
        QCOMPARE(cells.rows().back(), 50019);
        QCOMPARE(cells.indexOf({DescriptionColumn, 50001}), 5);
        QCOMPARE(cells.indexOf({DescriptionColumn, 50002}), -1);
        QCOMPARE(cells.indexOf({DescriptionColumn, 99999}), -1);
    }
};

QTEST_GUILESS_MAIN(TestViewCells)
#include "tst_viewcells.moc"
