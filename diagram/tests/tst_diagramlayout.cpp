/*
 * Checks the drawing steps that DiagramLayout::build derives from rows of factors, without
 * painting anything. scanRows goes through the whole table first for sums, failures and blank
 * strengths; build then takes that scan, a placement and, if wanted, a paint band, and produces
 * steps for the rows in the band only. The helpers turn steps into lines of text, so a drawing
 * compares as a list and its order is checked too. Further tests cover the real FactorTable, very
 * long tables and sizes past 32 bits.
 */
#include "ListedRows.h"
#include "diagram/core/DiagramLayout.h"
#include "table/core/FactorTable.h"

#include <QTest>

#include <string>

using namespace zw;
using zw::test::ListedRows;

namespace {

// Any number of factor rows, each the same.
class UniformRows : public FactorRows
{
public:
    // The views are kept without copying the text, so the text must outlive the object. String
    // literals, as used below, do.
    UniformRows(int rowCount, std::string_view direction, std::string_view strength)
        : m_rowCount(rowCount), m_direction(direction), m_strength(strength)
    { }
    int rowCount() const override { return m_rowCount; }
    // The cells are made up on request, so millions of rows need no memory. Any column other than
    // direction and strength reads as empty.
    std::string_view cell(int col, int) const override
    {
        return col == DirectionColumn ? m_direction : col == StrengthColumn ? m_strength : "";
    }

private:
    int m_rowCount;
    std::string_view m_direction;
    std::string_view m_strength;
};

// Counts the cells read through it.
class CountingRows : public FactorRows
{
public:
    // Only a reference is kept, so the wrapped rows must live longer than this object.
    explicit CountingRows(const FactorRows &rows) : m_rows(rows) { }
    int rowCount() const override { return m_rows.rowCount(); }
    std::string_view cell(int col, int row) const override
    {
        ++reads;
        return m_rows.cell(col, row);
    }
    // Mutable because cell() is const and still has to count.
    mutable int reads = 0;

private:
    const FactorRows &m_rows;
};

QString point(QPoint p)
{
    return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
}

// One step as one line, so a whole drawing compares as a list.
QString describe(const DrawStep &step)
{
    switch (step.kind) {
    case DrawStep::Kind::Text:
        // The last two values go into one arg() call, which replaces both in a single pass. A
        // percent sign and digit in a factor's text is therefore not mistaken for a place marker.
        return QStringLiteral("text %1%2%3 %4 %5")
            .arg(step.style.points)
            .arg(step.style.bold ? "b" : "")
            .arg(step.style.underline ? "u" : "")
            .arg(point(step.a), QString::fromUtf8(step.text.data(), qsizetype(step.text.size())));
    case DrawStep::Kind::BoxOutline:
        return QStringLiteral("box %1 %2").arg(point(step.a), point(step.b));
    case DrawStep::Kind::ArrowHead:
        return QStringLiteral("arrow %1 %2 %3").arg(point(step.a), point(step.b), point(step.c));
    case DrawStep::Kind::Line:
        return QStringLiteral("line %1 %2").arg(point(step.a), point(step.b));
    case DrawStep::Kind::CentredText:
        return QStringLiteral("centred text %1 %2 %3")
            .arg(step.style.points)
            .arg(point(step.a), QString::fromUtf8(step.text.data(), qsizetype(step.text.size())));
    case DrawStep::Kind::ConversionFailure:
        return QStringLiteral("conversion failure");
    case DrawStep::Kind::ZeroBalance:
        return QStringLiteral("zero balance");
    }
    // Reached only for a value outside the enumeration, as each kind above returns by itself.
    return QString();
}

QStringList describe(const DiagramLayout &layout)
{
    QStringList lines;
    for (const DrawStep &step : layout.steps())
        lines << describe(step);
    return lines;
}

// Keeps the order of the steps, so indexes into the result follow the drawing from top to bottom.
QStringList describeKind(const DiagramLayout &layout, DrawStep::Kind kind)
{
    QStringList lines;
    for (const DrawStep &step : layout.steps())
        if (step.kind == kind)
            lines << describe(step);
    return lines;
}

// The headings for a centre of 340. Their x values hang on the centre: the title at 340 - 60, Pro
// at 340 - 30 and Contra at 340 + 10. At 348 they move to 288, 318 and 358.
const QStringList Header340 = {
    "text 12bu (280,30) Derodazuviduvov",
    "text 10b (310,60) Pro",
    "text 10b (350,60) Contra",
};

} // namespace

class TestDiagramLayout : public QObject
{
    Q_OBJECT

private slots:
    void shouldLayOutTheDiagram_data()
    {
        QTest::addColumn<int>("centre");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("steps");

        // Row n has its top at 80 + 20n. A pro bar runs left from the centre - 10 and a contra bar
        // right from the centre + 10, at 50 pixels per strength: 330 - 3 × 50 = 180 and 350 + 5 ×
        // 50 = 600. The balance bar starts on the centre itself at 10 pixels per point, so contra
        // (2) ends at 340 + 20 = 360.
        QTest::newRow("worked example, contra heavier")
            << 340 << QStringList {"Kosten|pro|3", "Zeit|contra|5"}
            << Header340 + QStringList {"box (330,100) (180,118)",
                                        "arrow (180,100) (180,117) (160,109)",
                                        "text 9 (182,102) Kosten",
                                        "box (350,120) (600,138)",
                                        "arrow (599,120) (599,137) (619,129)",
                                        "text 9 (352,122) Zeit",
                                        "line (20,145) (660,145)",
                                        "line (340,80) (340,165)",
                                        "box (340,150) (360,168)",
                                        "arrow (360,150) (360,167) (380,159)",
                                        "text 9 (342,152) contra (2)"};
        // The mirrored case. A label starts 2 pixels inside the left end of its bar, so a pro
        // label moves with the strength (80 + 2) while a contra label stays at 352.
        QTest::newRow("worked example, pro heavier")
            << 340 << QStringList {"Kosten|pro|5", "Zeit|contra|3"}
            << Header340 + QStringList {"box (330,100) (80,118)",
                                        "arrow (80,100) (80,117) (60,109)",
                                        "text 9 (82,102) Kosten",
                                        "box (350,120) (500,138)",
                                        "arrow (499,120) (499,137) (519,129)",
                                        "text 9 (352,122) Zeit",
                                        "line (20,145) (660,145)",
                                        "line (340,80) (340,165)",
                                        "box (340,150) (320,168)",
                                        "arrow (320,150) (320,167) (300,159)",
                                        "text 9 (322,152) pro (2)"};
        // 697 / 2 is 348 in whole numbers. Every x value is 8 more than it would be at 340, while
        // the y values do not change.
        QTest::newRow("centre of a 697 pixel box")
            << 348 << QStringList {"A|contra|1"}
            << QStringList {"text 12bu (288,30) Derodazuviduvov",
                            "text 10b (318,60) Pro",
                            "text 10b (358,60) Contra",
                            "box (358,100) (408,118)",
                            "arrow (407,100) (407,117) (427,109)",
                            "text 9 (360,102) A",
                            "line (28,125) (668,125)",
                            "line (348,80) (348,145)",
                            "box (348,130) (358,148)",
                            "arrow (358,130) (358,147) (378,139)",
                            "text 9 (350,132) contra (1)"};
        // The strengths become 1, 6 and 6. PRO and true count as pro, but the blank after the
        // second pro makes that row contra. The sums are 1 + 6 = 7 against 6. At strength 6 the
        // tips reach 10 and 669, beyond the ends of the horizontal line at 20 and 660.
        QTest::newRow("clamped strengths, strength-6 tips, direction texts")
            << 340 << QStringList {"links|PRO|0", "rechts|pro |$A", "weit|true|7"}
            << Header340 + QStringList {"box (330,100) (280,118)",
                                        "arrow (280,100) (280,117) (260,109)",
                                        "text 9 (282,102) links",
                                        "box (350,120) (650,138)",
                                        "arrow (649,120) (649,137) (669,129)",
                                        "text 9 (352,122) rechts",
                                        "box (330,140) (30,158)",
                                        "arrow (30,140) (30,157) (10,149)",
                                        "text 9 (32,142) weit",
                                        "line (20,165) (660,165)",
                                        "line (340,80) (340,185)",
                                        "box (340,170) (330,188)",
                                        "arrow (330,170) (330,187) (310,179)",
                                        "text 9 (332,172) pro (1)"};

        // The hint takes the place of the whole drawing: no headings, no bars and no lines, even
        // though row 1 is complete.
        QTest::newRow("a row without a strength draws only the hint")
            << 340 << QStringList {"A|pro|3", "B|contra|  \t"}
            << QStringList {"text 10 (280,30) Zeile 2: Es fehlt der Wirkungsgrad."};
        // A direction alone is enough to make a row count as filled in, so its strength is missed.
        QTest::newRow("a direction without a strength, before a complete row")
            << 340 << QStringList {"|pro|", "B|contra|2"}
            << QStringList {"text 10 (280,30) Zeile 1: Es fehlt der Wirkungsgrad."};
        // Row 2 is empty and is passed over, so row 3 is the first one at fault. Row 4 has the
        // same gap but is not mentioned.
        QTest::newRow("the first row without a strength is named")
            << 340 << QStringList {"A|pro|3", "||", "C||", "D||"}
            << QStringList {"text 10 (280,30) Zeile 3: Es fehlt der Wirkungsgrad."};
        QTest::newRow("start-up table draws nothing")
            << 340 << QStringList {"||", "||", "||", "||"} << QStringList {};
        // Tabs, line ends and the control code 1F count as blank, just like spaces, so both rows
        // are empty.
        QTest::newRow("rows of blanks and control codes only draw nothing")
            << 340 << QStringList {" \t|\n|\r", "\x1f||  "} << QStringList {};
        // Exactly the steps of the first example: the empty rows leave no gap between bars and do
        // not push the lines down.
        QTest::newRow("empty rows take no part: the worked example")
            << 340 << QStringList {"||", "Kosten|pro|3", " | |\t", "Zeit|contra|5", "||"}
            << Header340 + QStringList {"box (330,100) (180,118)",
                                        "arrow (180,100) (180,117) (160,109)",
                                        "text 9 (182,102) Kosten",
                                        "box (350,120) (600,138)",
                                        "arrow (599,120) (599,137) (619,129)",
                                        "text 9 (352,122) Zeit",
                                        "line (20,145) (660,145)",
                                        "line (340,80) (340,165)",
                                        "box (340,150) (360,168)",
                                        "arrow (360,150) (360,167) (380,159)",
                                        "text 9 (342,152) contra (2)"};
        // The direction and strength are there, only the description is missing. The row takes the
        // first bar position at y = 100 although it is row 2 of the table, and its empty label
        // remains a step of its own.
        QTest::newRow("a row with a strength only is no empty row")
            << 340 << QStringList {"||", "|contra|1"}
            << Header340 + QStringList {"box (350,100) (400,118)",
                                        "arrow (399,100) (399,117) (419,109)",
                                        "text 9 (352,102) ",
                                        "line (20,125) (660,125)",
                                        "line (340,80) (340,145)",
                                        "box (340,130) (350,148)",
                                        "arrow (350,130) (350,147) (370,139)",
                                        "text 9 (342,132) contra (1)"};
        // The horizontal line lies at 20 × rowCount + 85, and the row count is one more than the
        // number of factors. With no factors that is 105.
        QTest::newRow("no factor rows")
            << 340 << QStringList {}
            << Header340 + QStringList {"line (20,105) (660,105)", "line (340,80) (340,125)",
                                        "zero balance"};
        // Bars end at the failed row, but the lines still leave room for all four: 20 × 5 + 85 =
        // 185. The balance comes from the two rows before the failure, 3 - 2 = 1, so the 6 in row
        // 4 has no part in it.
        QTest::newRow("conversion failure in row 3 of 4")
            << 340 << QStringList {"A|pro|2", "B|contra|3", "C|pro|abc", "D|contra|6"}
            << Header340 + QStringList {"box (330,100) (230,118)",
                                        "arrow (230,100) (230,117) (210,109)",
                                        "text 9 (232,102) A",
                                        "box (350,120) (500,138)",
                                        "arrow (499,120) (499,137) (519,129)",
                                        "text 9 (352,122) B",
                                        "conversion failure",
                                        "line (20,185) (660,185)",
                                        "line (340,80) (340,205)",
                                        "box (340,190) (350,208)",
                                        "arrow (350,190) (350,207) (370,199)",
                                        "text 9 (342,192) contra (1)"};
        // The blank after the 4 is enough to make it no number. Nothing is counted before row 1,
        // so the sums are 0 to 0 and the zero balance follows the lines.
        QTest::newRow("conversion failure in row 1 gives both failures")
            << 340 << QStringList {"A|pro|4 ", "B|contra|3", "C|pro|2", "D|pro|1"}
            << Header340 + QStringList {"conversion failure", "line (20,185) (660,185)",
                                        "line (340,80) (340,205)", "zero balance"};
        // A tie of a complete table is a result: its label stands centred on the centre
        // line where a balance's label would start, and nothing follows it.
        QTest::newRow("equal sums: balanced")
            << 340 << QStringList {"A|pro|3", "B|contra|3"}
            << Header340 + QStringList {"box (330,100) (180,118)",
                                        "arrow (180,100) (180,117) (160,109)",
                                        "text 9 (182,102) A",
                                        "box (350,120) (500,138)",
                                        "arrow (499,120) (499,137) (519,129)",
                                        "text 9 (352,122) B",
                                        "line (20,145) (660,145)",
                                        "line (340,80) (340,165)",
                                        "centred text 9 (340,152) ausgeglichen"};
        // 5 stands against 3 + 2, with false read as contra. The centred label takes the centre
        // itself as its x value, 348, and not the 2 pixels of indent that a balance label has.
        QTest::newRow("equal sums of several rows, odd centre: balanced")
            << 348 << QStringList {"A|pro|5", "B|contra|3", "C|false|2"}
            << QStringList {"text 12bu (288,30) Derodazuviduvov",
                            "text 10b (318,60) Pro",
                            "text 10b (358,60) Contra",
                            "box (338,100) (88,118)",
                            "arrow (88,100) (88,117) (68,109)",
                            "text 9 (90,102) A",
                            "box (358,120) (508,138)",
                            "arrow (507,120) (507,137) (527,129)",
                            "text 9 (360,122) B",
                            "box (358,140) (458,158)",
                            "arrow (457,140) (457,157) (477,149)",
                            "text 9 (360,142) C",
                            "line (28,165) (668,165)",
                            "line (348,80) (348,185)",
                            "centred text 9 (348,172) ausgeglichen"};
        // Sums of 2 and 2 look like a tie, but the table was not read to its end. The failure
        // decides, so the zero balance step appears in place of the centred label.
        QTest::newRow("equal sums before a conversion failure stay a failure")
            << 340 << QStringList {"A|pro|2", "B|contra|2", "C|pro|x"}
            << Header340 + QStringList {"box (330,100) (230,118)",
                                        "arrow (230,100) (230,117) (210,109)",
                                        "text 9 (232,102) A",
                                        "box (350,120) (450,138)",
                                        "arrow (449,120) (449,137) (469,129)",
                                        "text 9 (352,122) B",
                                        "conversion failure",
                                        "line (20,165) (660,165)",
                                        "line (340,80) (340,185)",
                                        "zero balance"};
    }
    void shouldLayOutTheDiagram()
    {
        QFETCH(int, centre);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, steps);
        const ListedRows table(rows);
        DiagramLayout layout;
        // build relies on the scan for sums and failures, so both arguments must describe the same
        // rows.
        layout.build(table, scanRows(table), DiagramPlacement {centre, 80});
        QCOMPARE(describe(layout), steps);
    }

    void shouldReadTheFactorTableByItsColumns()
    {
        FactorTable table;
        const QStringList rows = {"Kosten|pro|3", "Zeit|contra|5", "Risiko|Pro|1", "Nutzen|x|2"};
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList cells = rows[r].split(QLatin1Char('|'));
            // A number in this column would change the drawing if the columns were read one place
            // off.
            table.setCellText(NumberColumn, r + 1, QStringLiteral("99"));
            for (int c = 0; c < 3; ++c)
                table.setCellText(c + 1, r + 1, cells[c]);
        }
        const TableRows tableRows(table);
        DiagramLayout fromTable;
        fromTable.build(tableRows, scanRows(tableRows), DiagramPlacement {});
        const ListedRows listed(rows);
        DiagramLayout fromRows;
        fromRows.build(listed, scanRows(listed), DiagramPlacement {});
        // Two empty drawings would also compare equal, so this makes sure there is something to
        // compare.
        QVERIFY(!fromTable.steps().empty());
        QCOMPARE(describe(fromTable), describe(fromRows));
    }

    void shouldNameTheRowWithoutAStrengthAsTheNumberColumnShowsIt()
    {
        FactorTable table;
        table.setCellText(DescriptionColumn, 1, QStringLiteral("Kosten"));
        table.setCellText(StrengthColumn, 1, QStringLiteral("3"));
        // Row 3 has only a direction, so it is not empty but lacks its strength. Row 2 stays empty
        // and must not be the one named.
        table.setCellText(DirectionColumn, 3, QStringLiteral("pro"));
        const TableRows rows(table);
        DiagramLayout layout;
        layout.build(rows, scanRows(rows), DiagramPlacement {});
        QCOMPARE(describe(layout),
                 QStringList {"text 10 (280,30) Zeile 3: Es fehlt der Wirkungsgrad."});

        // A text of its own in the number column is what the grid shows there.
        table.setCellText(NumberColumn, 3, QStringLiteral("III"));
        layout.build(rows, scanRows(rows), DiagramPlacement {});
        QCOMPARE(describe(layout),
                 QStringList {"text 10 (280,30) Zeile III: Es fehlt der Wirkungsgrad."});
    }

    void shouldGiveStepsOnlyToRowsInTheBandButScanThemAll()
    {
        // 99,999 factor rows: odd rows pro 3, even rows contra 4.
        QStringList rows;
        // The loop ends at 99,999, which gives 50,000 odd and 49,999 even rows.
        for (int i = 1; i < 100000; ++i)
            rows << (i % 2 ? QStringLiteral("P%1|pro|3").arg(i)
                           : QStringLiteral("C%1|contra|4").arg(i));
        const ListedRows table(rows);
        const TableScan scan = scanRows(table);
        // The count includes one row more than there are factors, and the position of the lines is
        // worked out from it.
        QCOMPARE(scan.rowCount, 100000);
        QVERIFY(!scan.blank);
        QCOMPARE(scan.failedRow, 0);
        // The sums are 150,000 for pro and 199,996 for contra, which leaves the contra (49996)
        // expected below.
        QCOMPARE(scan.pro, 3 * 50000);
        QCOMPARE(scan.contra, 4 * 49999);

        PaintBand band;
        band.top = 0;
        band.bottom = 430;
        band.textHeight = 14;
        // Only the reads made by build are counted, since the scan above used the rows directly.
        const CountingRows counted(table);
        DiagramLayout layout;
        layout.build(counted, scan, DiagramPlacement {}, band);
        // 17 visible rows with 3 cells each need about 51 reads. The limit of 100 leaves some room
        // but fails as soon as build walks through the table.
        QVERIFY2(counted.reads < 100, qPrintable(QString::number(counted.reads)));
        // Rows 1 to 17 start above row 430; row 18 starts at 440.
        const QStringList texts = describeKind(layout, DrawStep::Kind::Text);
        // Three headings, 17 factors and the balance label. Headings and balance are given as
        // steps even when they lie outside the band.
        QCOMPARE(texts.size(), 3 + 17 + 1);
        QCOMPARE(texts[3], QString("text 9 (182,102) P1"));
        QCOMPARE(texts[19], QString("text 9 (182,422) P17"));
        // The label sits 7 pixels below the horizontal line at 20 × 100000 + 85 = 2000085.
        QCOMPARE(texts.last(), QString("text 9 (342,2000092) contra (49996)"));
        QCOMPARE(describeKind(layout, DrawStep::Kind::Line),
                 (QStringList {"line (20,2000085) (660,2000085)", "line (340,80) (340,2000105)"}));

        // A band further down: a row counts from its bar's top to the bottom of its text.
        band.top = 300;
        band.textHeight = 30; // reaches 32 rows below the bar's top
        layout.build(table, scan, DiagramPlacement {}, band);
        const QStringList lower = describeKind(layout, DrawStep::Kind::Text);
        // Row 9 starts at 260 and reaches 292, above the band. Row 10 starts at 280 and reaches
        // 312, so it is the first one in, and rows 10 to 17 make 8.
        QCOMPARE(lower.size(), 3 + 8 + 1);
        QCOMPARE(lower[3], QString("text 9 (352,282) C10"));

        // A conversion failure far below the band counts, and ends the sums there.
        rows[99997] = QStringLiteral("C99998|contra|vier");
        const ListedRows withFailure(rows);
        const TableScan failed = scanRows(withFailure);
        QCOMPARE(failed.failedRow, 99998);
        QCOMPARE(failed.pro, 3 * 49999);
        QCOMPARE(failed.contra, 4 * 49998);
        layout.build(withFailure, failed, DiagramPlacement {}, band);
        const QStringList steps = describe(layout);
        // Ahead of the failure come 3 headings and 3 steps (box, arrow, text) for each of the 8
        // rows in the band.
        QCOMPARE(steps.indexOf("conversion failure"), 3 + 3 * 8);
        QCOMPARE(steps.last(), QString("text 9 (342,2000092) contra (49995)"));

        // So does a blank strength far below, even after the failure.
        rows[99998] = QStringLiteral("P99999|pro| ");
        const ListedRows withBlank(rows);
        QVERIFY(scanRows(withBlank).blank);
        layout.build(withBlank, scanRows(withBlank), DiagramPlacement {}, band);
        QCOMPARE(describe(layout),
                 QStringList {"text 10 (280,30) Zeile 99999: Es fehlt der Wirkungsgrad."});
    }

    void shouldDrawTheRowsInTheBandAsIfEmptyRowsWereNotThere()
    {
        // 20,000 factor rows, with empty rows before, between and after them.
        QStringList rows;
        QStringList withEmpty = {"||", " |\t|"};
        for (int i = 1; i <= 20000; ++i) {
            // The remainders mix directions and strengths 1 to 6, so neighbouring rows differ and
            // a drawing that is one row off is noticed.
            rows << QStringLiteral("F%1|%2|%3").arg(i).arg(i % 3 ? "pro" : "contra").arg(i % 6 + 1);
            withEmpty << rows.last();
            if (i % 1000 == 0)
                withEmpty << QStringLiteral("||");
        }
        const ListedRows alone(rows);
        const ListedRows spaced(withEmpty);
        const TableScan aloneScan = scanRows(alone);
        const TableScan spacedScan = scanRows(spaced);
        QCOMPARE(spacedScan.rowCount, aloneScan.rowCount);
        // 2 empty rows at the start and one after each thousand: 2 + 20 = 22.
        QCOMPARE(spacedScan.leftOut, 22);
        QCOMPARE(spacedScan.pro, aloneScan.pro);
        QCOMPARE(spacedScan.contra, aloneScan.contra);
        // The bands lie at the start, around row 1000 and near the end. The middle one covers rows
        // 996 to 1017, so it has an empty row in its midst; the last one has 21 empty rows above
        // it that must be skipped to find the right factor.
        for (const int top : {0, 20000, 399000}) {
            PaintBand band;
            band.top = top;
            band.bottom = top + 430;
            band.textHeight = 14;
            DiagramLayout fromAlone;
            fromAlone.build(alone, aloneScan, DiagramPlacement {}, band);
            DiagramLayout fromSpaced;
            fromSpaced.build(spaced, spacedScan, DiagramPlacement {}, band);
            // Guards against a band that misses the rows, where both drawings would hold little
            // more than headings and balance.
            QVERIFY(describe(fromAlone).size() > 10);
            QCOMPARE(describe(fromSpaced), describe(fromAlone));
        }
    }

    void shouldStaySoundBeyondThirtyTwoBits()
    {
        // 40 million contra rows of strength 6: the balance's bar is 2.4e9 pixels long.
        const UniformRows rows(40000001, "contra", "6");
        PaintBand band;
        band.top = 0;
        band.bottom = 430;
        DiagramLayout layout;
        layout.build(rows, scanRows(rows), DiagramPlacement {}, band);
        // The sum of 240,000,000 still fits into 32 bits. The bar length of 10 pixels per point
        // does not, since 2,400,000,000 is above 2,147,483,647.
        QCOMPARE(scanRows(rows).contra, 240000000);
        const DrawStep &label = layout.steps().back();
        QCOMPARE(QString::fromUtf8(label.text.data(), qsizetype(label.text.size())),
                 QString("contra (240000000)"));
        // A balance ends the drawing with box, arrow and label, so the box is third from the end.
        const DrawStep &balanceBox = layout.steps()[layout.steps().size() - 3];
        QCOMPARE(balanceBox.kind, DrawStep::Kind::BoxOutline);
        // Far outside any paint box, but on the right side of the centre line.
        QVERIFY(balanceBox.b.x() > 100000000);
        QVERIFY(balanceBox.b.y() > 100000000);
    }
};

QTEST_GUILESS_MAIN(TestDiagramLayout)
#include "tst_diagramlayout.moc"
