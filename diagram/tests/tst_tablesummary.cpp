/*
 * Random-edit test that holds a TableSummary against a fresh scanTable of the same table.
 * RandomEdits changes the table step by step and names each change, and the check lambda compares
 * both results after it, also while an update bracket is still open. ReactingHandler adds nested
 * changes from inside the table's signals, connected before or after the summary is built. Edits,
 * handler and summary share one FactorTable, which must outlive them all.
 */
#include "DiagramLayout.h"
#include "FactorTable.h"
#include "TableSummary.h"

#include <QTest>

#include <numeric>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>

using namespace zw;

namespace {

// Starts from the identity order and swaps two places: with 4 rows, a = 1 and b = 3 give 0, 3, 2,
// 1. A swap is its own inverse, so it does not matter whether permuteRows reads the list as
// old-to-new or new-to-old.
void exchange(FactorTable &table, int a, int b)
{
    std::vector<int> order(static_cast<std::size_t>(table.rowCount()));
    std::iota(order.begin(), order.end(), 0);
    std::swap(order[std::size_t(a)], order[std::size_t(b)]);
    table.permuteRows(order);
}


QString describe(const TableScan &scan)
{
    if (scan.blank)
        return QStringLiteral("n=%1 blank").arg(scan.rowCount);
    return QStringLiteral("n=%1 failedRow=%2 pro=%3 contra=%4")
        .arg(scan.rowCount)
        .arg(scan.failedRow)
        .arg(scan.pro)
        .arg(scan.contra);
}

// Strength texts of every kind: numbers in range, numbers clamped and in other bases, blank
// texts, and texts that are no number.
constexpr std::array Numbers = {"1", "2", "3", "4", "5", "6", "0", "-3", "7", "$A", " 4", "%11", "+2"};
constexpr std::array Blanks = {"", " ", "\t", " \n "};
// A blank after the digits belongs here ("4 "), while one before them still makes a number (" 4"
// in Numbers).
constexpr std::array NoNumbers = {"x", "4 ", "abc", "1.5", "$"};
constexpr std::array Directions = {"pro", "PRO", "true", "contra", "", "pro ", "x"};
constexpr std::array OtherTexts = {"", "A", "Kosten", "7", "pro"};

// Changes a table at random, in every way the table can change, keeping it at most
// maxRows rows long.
class RandomEdits
{
public:
    RandomEdits(FactorTable &table, unsigned seed, int maxRows)
        : m_table(table), m_random(seed), m_maxRows(maxRows)
    {
    }

    // Rows up to rowCount, each with a direction and a strength that is a number.
    void fill(int rowCount)
    {
        m_table.ensureRowCount(rowCount);
        for (int row = 1; row < m_table.rowCount(); ++row) {
            m_table.setCell(DirectionColumn, row, any(Directions));
            m_table.setCell(StrengthColumn, row, any(Numbers));
        }
    }

    // One change; a bracket runs `check` after each change inside it. Returns what it did.
    QString step(const std::function<void(const QString &)> &check)
    {
        // Of 100 draws, 8 open a bracket, 2 clear the table, 5 refill every row and 85 make a
        // single change.
        const int kind = pick(100);
        if (kind < 8) {
            // The bracket stays open while check runs, so the summary is compared in the middle of
            // an update too. It closes on return, and the caller's own check then covers the state
            // after closing.
            FactorTable::UpdateBracket bracket(m_table);
            QString what = QStringLiteral("bracket:");
            for (int i = 1 + pick(5); i > 0; --i) {
                // The text grows with each change, so a failure inside the bracket names all
                // changes made in it so far.
                what += QLatin1Char(' ') + change();
                check(what);
            }
            return what;
        }
        if (kind < 10) {
            m_table.clearAll();
            return QStringLiteral("clear all");
        }
        if (kind < 15) {
            // Asking for 0 rows adds none; only the strengths and directions from row 1 on are
            // rewritten.
            fill(0);
            return QStringLiteral("every row filled");
        }
        return change();
    }

private:
    // Gives 0 to count - 1; count must be at least 1, since the distribution needs a non-empty
    // range.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    template<std::size_t N>
    const char *any(const std::array<const char *, N> &texts)
    {
        return texts[std::size_t(pick(int(N)))];
    }

    const char *strength()
    {
        const int kind = pick(100);
        // 80 in 100 are numbers, 4 blanks and 16 no number.
        return kind < 80 ? any(Numbers) : kind < 84 ? any(Blanks) : any(NoNumbers);
    }

    QString change()
    {
        const int kind = pick(100);
        const int rows = m_table.rowCount();
        if (kind < 60) {
            const int col = pick(FactorTable::ColCount);
            // Row 0 is hit once in eight times, otherwise a row from 1 to the last: with 5 rows, 1
            // + pick(4) gives 1 to 4.
            const int row = pick(8) == 0 ? 0 : 1 + pick(rows - 1);
            const char *text = col == StrengthColumn ? strength() : col == DirectionColumn ? any(Directions)
                                                                                          : any(OtherTexts);
            m_table.setCell(col, row, text);
            return QStringLiteral("cell(%1,%2)='%3'").arg(col).arg(row).arg(QLatin1String(text));
        }
        if (kind < 75) {
            // Both may be the same row, which makes the permutation the identity, and row 0 may
            // take part.
            const int a = pick(rows);
            const int b = pick(rows);
            exchange(m_table, a, b);
            return QStringLiteral("exchange(%1,%2)").arg(a).arg(b);
        }
        if (kind < 87) {
            // The largest append below adds 3 rows, so the limit is tested for that: with a
            // maximum of 40, 37 rows may still grow and 38 may not.
            if (rows + 3 > m_maxRows)
                return QStringLiteral("no append");
            if (pick(2) == 0)
                m_table.appendRow();
            else
                m_table.ensureRowCount(rows + 1 + pick(3));
            return QStringLiteral("append to %1 rows").arg(m_table.rowCount());
        }
        m_table.removeLastRow();
        return QStringLiteral("remove to %1 rows").arg(m_table.rowCount());
    }

    FactorTable &m_table;
    // Seeded by the test row, so a failing sequence can be repeated with the same standard
    // library.
    std::mt19937 m_random;
    int m_maxRows;
};

// Changes the table again from inside its notices, as a view's editing rules may: the
// summary then hears of the inner change before the outer one.
class ReactingHandler : public QObject
{
public:
    ReactingHandler(FactorTable &table, int maxRows) : m_table(table), m_maxRows(maxRows)
    {
        connect(&table, &FactorTable::rowsAppended, this, [this](int, int last) {
            m_table.setCell(StrengthColumn, last, "2");
            // The row added here raises the signal again, but a multiple of 3 plus one is no
            // multiple of 3, so the nesting ends there.
            if (m_table.rowCount() % 3 == 0 && m_table.rowCount() < m_maxRows)
                m_table.appendRow();
        });
        connect(&table, &FactorTable::rowsRemoved, this, [this](int first, int) {
            // The row before the first removed one is now the table's last.
            m_table.setCell(DirectionColumn, first - 1, "pro");
            if (m_table.rowCount() % 4 == 0)
                m_table.appendRow();
        });
        connect(&table, &FactorTable::rowsPermuted, this, [this](const std::vector<int> &) {
            m_table.setCell(DirectionColumn, 1, "contra");
            // Neither text written here is "6", so the cellChanged handler below does not answer
            // with another exchange and the two cannot loop.
            m_table.setCell(StrengthColumn, 2, "5");
        });
        connect(&table, &FactorTable::cellChanged, this, [this](int col, int row) {
            if (col == StrengthColumn && row > 1 && m_table.cell(col, row) == "6")
                exchange(m_table, row, 1);
        });
    }

private:
    FactorTable &m_table;
    int m_maxRows;
};

} // namespace

class TestTableSummary : public QObject
{
    Q_OBJECT

private slots:
    void shouldGiveTheScanOfTheTableAfterEveryChange_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("startRows");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<QString>("reacting");
        struct Size
        {
            const char *name;
            int startRows;
            int maxRows;
        };
        // The summary counts every 256 rows apart as well: tables across those bounds.
        const Size sizes[] = {{"short", 5, 40}, {"around 256 rows", 250, 270}, {"several blocks", 700, 800}};
        // Two seeds, three sizes and three handler settings make 18 test rows.
        for (const unsigned seed : {1u, 2u}) {
            for (const Size &size : sizes) {
                for (const char *reacting : {"none", "before the summary", "after the summary"}) {
                    QTest::addRow("%s, seed %u, handler changing the table %s", size.name, seed, reacting)
                        << seed << size.startRows << size.maxRows << reacting;
                }
            }
        }
    }
    void shouldGiveTheScanOfTheTableAfterEveryChange()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, startRows);
        QFETCH(int, maxRows);
        QFETCH(QString, reacting);
        FactorTable table;
        RandomEdits edits(table, seed, maxRows);
        // Filled before any handler exists, so no reaction alters the starting table.
        edits.fill(startRows);
        std::unique_ptr<ReactingHandler> handler;
        // Qt calls slots in the order they were connected, so a handler built here reacts before
        // any slot connected later.
        if (reacting == "before the summary")
            handler = std::make_unique<ReactingHandler>(table, maxRows);
        const TableSummary summary(table);
        if (reacting == "after the summary")
            handler = std::make_unique<ReactingHandler>(table, maxRows);

        int blank = 0;
        int failed = 0;
        int complete = 0;
        // Also counts the outcome: blank comes first, then a nonzero failedRow as failed, and the
        // rest as complete.
        const auto check = [&](const QString &what) {
            const TableScan expected = scanTable(table);
            if (summary.scan() != expected)
                QFAIL(qPrintable(QStringLiteral("after %1: %2, expected %3")
                                     .arg(what, describe(summary.scan()), describe(expected))));
            (expected.blank ? blank : expected.failedRow != 0 ? failed : complete)++;
        };

        check(QStringLiteral("start"));
        for (int i = 0; i < 3000; ++i) {
            check(edits.step(check));
            // QFAIL returns only from the lambda, so the loop has to ask whether a check failed
            // and stop itself.
            if (QTest::currentTestFailed())
                return;
        }
        // The changes reached every kind of outcome, many times over.
        QVERIFY2(blank > 100 && failed > 100 && complete > 100,
                 qPrintable(QStringLiteral("%1 blank, %2 failed, %3 complete").arg(blank).arg(failed).arg(complete)));
    }
};

// A QCoreApplication is enough here. The Q_OBJECT class is defined in a .cpp, so its moc output is
// included after it.
QTEST_GUILESS_MAIN(TestTableSummary)
#include "tst_tablesummary.moc"
