// Paint time of pbxDiagramm against the budget of one 16 ms frame: at the window's start
// size (704 x 430) and maximised on a 3,840 x 2,160 screen for 100,000 factor rows, and at
// the start size for 1,000,000 rows (budget 50 ms); at the start size also scrolled to the
// middle of the diagram's 2,000,000 pixel rows. Run it with QT_SCALE_FACTOR=2 for the
// figures at scale 2.
//
// Each paint is a synchronous repaint (layout, drawing into the box's image, showing it)
// after a write of the strength of the middle factor row, so every paint follows a change
// of the sums; maximised also the repaint of a dialog's area with nothing changed; at the start size also on a table whose last strength is no number, so the
// sums run to the last row and the failure is marked. Every paint passes over all rows for
// the blank test and the sums, from row classes kept between paints; that pass, and the
// same pass reading every row's texts, are timed in turn with the paints. Also the first
// paint after a sort of a table with realistic texts, which classifies every row again.
// Figures are min / median / max over the paints.
//
// Last the budgets of F5, which brings the diagram's page to the front: the box, hidden
// while the table changed (a load, or a sort), is shown and paints for the first time since,
// maximised, with 100,000 and 1,000,000 rows of realistic texts; timed in this thread's
// processor time, the program's own, from show() to the end of that paint. Budgets: 16 ms
// for 100,000 rows, 50 ms for 1,000,000; the scale-2 figures are the ones that count.
#include "FactorTexts.h"
#include "Rounds.h"

#include "diagram/core/DiagramLayout.h"
#include "diagram/core/RowClasses.h"
#include "diagram/gui/DiagramBox.h"
#include "table/core/ColumnSort.h"
#include "table/core/FactorTable.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zw;

namespace {

enum class Ending { Complete, Failure };

std::unique_ptr<FactorTable> tableOf(int factorRows, Ending ending)
{
    auto table = std::make_unique<FactorTable>();
    table->ensureRowCount(factorRows + 1);
    for (int i = 1; i <= factorRows; ++i) {
        const bool pro = i % 2 == 1;
        table->setCellText(DescriptionColumn, i, QStringLiteral("Faktor Nummer %1").arg(i));
        table->setCellText(DirectionColumn, i,
                           pro ? QStringLiteral("pro") : QStringLiteral("contra"));
        table->setCellText(StrengthColumn, i, pro ? QStringLiteral("3") : QStringLiteral("4"));
    }
    if (ending == Ending::Failure)
        table->setCellText(StrengthColumn, factorRows, QStringLiteral("x"));
    return table;
}

struct Paints
{
    std::vector<double> afterEdit;
    std::vector<double> pass;
    std::vector<double> keptPass;
    std::vector<double> exposedPart; // a dialog's area of 400 x 150 exposed, nothing changed
};

Paints measure(FactorTable &table, QSize size, int rounds, bool scrolledToMiddle = false)
{
    DiagramBox box(table);
    box.resize(size);
    box.show();
    QApplication::processEvents();
    box.repaint(); // warm-up: fonts, image buffer, the scroll bars' range
    QApplication::processEvents();
    if (scrolledToMiddle) {
        box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum() / 2);
        box.repaint();
    }

    // The middle row's strength goes back and forth, so every edit changes the sums.
    const int middle = std::max(1, table.rowCount() / 2);
    int edits = 0;
    // The classes kept between paints, told of every edit as the box's are.
    RowClasses classes(table);
    QObject::connect(&table, &FactorTable::cellChanged, &box,
                     [&](int, int row) { classes.rowChanged(row); });
    const auto times = zw::bench::inTurns(
        rounds, {{{}, [&] { (void)scanRows(TableRows(table)); }},
                 {{}, [&] { (void)classes.scan(); }},
                 {[&] {
                      table.setCellText(StrengthColumn, middle,
                                        ++edits % 2 ? QStringLiteral("2") : QStringLiteral("5"));
                  },
                  [&] { box.repaint(); }},
                 {{}, [&] { box.repaint(QRect(100, 100, 400, 150)); }}});
    return {times[2], times[0], times[1], times[3]};
}

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The first paint of a box shown again, as its page comes to the front, after change()
// altered the table while it was hidden. Prints a warning when a shown box did not paint.
std::vector<double> firstPaints(FactorTable &table, QSize size, int rounds,
                                const std::function<void()> &change)
{
    QWidget window;
    window.resize(size);
    auto *box = new DiagramBox(table, &window);
    box->resize(size);
    PaintCounter counter;
    box->installEventFilter(&counter);
    window.show();
    QApplication::processEvents();
    box->repaint(); // warm-up: fonts, image buffer
    int missed = 0;
    const auto times = zw::bench::inTurns(rounds,
                                          {{[&] {
                                                box->hide();
                                                QApplication::processEvents();
                                                change();
                                                counter.paints = 0;
                                            },
                                            [&] {
                                                box->show();
                                                box->repaint();
                                                missed += counter.paints == 0;
                                            }}},
                                          zw::bench::threadCpuSeconds)[0];
    if (missed > 0)
        std::printf("  %d of %d shown boxes did not paint\n", missed, rounds);
    return times;
}

void benchF5(int factorRows, QSize size, int rounds, double budgetSeconds)
{
    const std::vector<std::string> texts = zw::bench::factorDescriptions(factorRows, 1);
    FactorTable table;
    FactorTable loaded;
    zw::bench::fillFactorTable(table, texts);
    zw::bench::fillFactorTable(loaded, texts);
    const std::string rows = factorRows == 100000 ? "100,000" : "1,000,000";
    // A load lays new rows in: here the same texts, swapped in every round.
    zw::bench::printTimeBudget("F5 after a load, " + rows + " rows",
                               firstPaints(table, size, rounds, [&] { table.replaceRows(loaded); }),
                               budgetSeconds);
    int sorts = 0;
    zw::bench::printTimeBudget(
        "F5 after a sort, " + rows + " rows", firstPaints(table, size, rounds, [&] {
            sortFactorRows(table, DescriptionColumn,
                           ++sorts % 2 ? SortDirection::Descending : SortDirection::Ascending);
        }),
        budgetSeconds);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    constexpr int Rounds = 41;
    const QSize start(704, 430);
    // A 3,840 x 2,160 screen has that many logical pixels over the ratio.
    const qreal ratio = qApp->devicePixelRatio();
    const QSize maximised(int(3840 / ratio) - 2 * 20, int(2160 / ratio) - 120);
    std::printf("Diagram paint after an edit, device pixel ratio %.2g, min / median / max of %d "
                "paints\n",
                qApp->devicePixelRatio(), Rounds);
    {
        const auto table = tableOf(100000, Ending::Complete);
        const Paints atStart = measure(*table, start, Rounds);
        zw::bench::printTimes("the pass over every row, 100,000 rows", atStart.pass);
        zw::bench::printTimes("the same from the kept row classes", atStart.keptPass);
        zw::bench::printAgainstTime("100,000 rows, 704 x 430", atStart.afterEdit, 0.016,
                                    "a 16 ms frame", 1);
        zw::bench::printAgainstTime("100,000 rows, 704 x 430, scrolled to the middle",
                                    measure(*table, start, Rounds, true).afterEdit, 0.016,
                                    "a 16 ms frame", 1);
        const Paints large = measure(*table, maximised, Rounds);
        zw::bench::printAgainstTime("100,000 rows, maximised", large.afterEdit, 0.016,
                                    "a 16 ms frame", 1);
        zw::bench::printAgainstTime("maximised, a dialog's area exposed", large.exposedPart,
                                    0.016, "a 16 ms frame", 1);
    }
    {
        // The first paint after a sort, as F5 after a click on a header: the rows' texts lie
        // scattered in memory, and every row is classified again.
        FactorTable table;
        zw::bench::fillFactorTable(table, zw::bench::factorDescriptions(100000, 1));
        DiagramBox box(table);
        box.resize(start);
        box.show();
        QApplication::processEvents();
        box.repaint();
        int sorts = 0;
        const auto times =
            zw::bench::inTurns(Rounds, {{[&] {
                                             sortFactorRows(table, DescriptionColumn,
                                                            ++sorts % 2 ? SortDirection::Descending
                                                                        : SortDirection::Ascending);
                                         },
                                         [&] { box.repaint(); }}});
        zw::bench::printAgainstTime("100,000 rows after a sort, 704 x 430", times[0], 0.016,
                                    "a 16 ms frame", 1);
    }
    {
        const auto table = tableOf(100000, Ending::Failure);
        zw::bench::printAgainstTime("100,000 rows, failure at the last row",
                                    measure(*table, start, Rounds).afterEdit, 0.016,
                                    "a 16 ms frame", 1);
    }
    {
        const auto table = tableOf(1000000, Ending::Complete);
        const Paints paints = measure(*table, start, 15);
        zw::bench::printTimes("the pass over every row, 1,000,000 rows", paints.pass);
        zw::bench::printTimes("the same from the kept row classes", paints.keptPass);
        zw::bench::printAgainstTime("1,000,000 rows, 704 x 430", paints.afterEdit, 0.050, "50 ms",
                                    1);
    }
    std::printf("F5, maximised (%d x %d), processor time of the GUI thread\n", maximised.width(),
                maximised.height());
    benchF5(100000, maximised, 15, 0.016);
    benchF5(1000000, maximised, zw::bench::MinRounds, 0.050);
    return 0;
}
