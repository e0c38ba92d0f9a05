// Paint time of pbxDiagramm at 704 x 430 for tables of 10, 1,000 and 100,000 factor rows.
//
// Each figure is the median of many synchronous repaints (layout, drawing into the box's
// image, showing it):
//  - "repaint" paints an unchanged table, as a window being dragged larger does;
//  - "after an edit" writes the strength of the middle factor row before each paint, so the
//    paint follows a change of the sums;
//  - "after an edit, failure at the end" does the same on a table whose last strength is no
//    number, so the sums stop at the last row.
// The floor is the same box over a table whose blank test fails: it fills and shows the image
// and draws nothing. "pass over every row" is the reading of every row's strength and
// direction texts that a paint would need without the kept summary, for comparison; "a
// strength write" is the cost of one keystroke's cell write with the paint box following
// the table (it must not grow with the table either).
// Targets: 100,000 rows under 16 ms, and at most 3 times the 1,000-row time.

#include "DiagramBox.h"
#include "DiagramLayout.h"
#include "FactorTable.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace zw;

namespace {

enum class Ending { Complete, Blank, Failure };

std::unique_ptr<FactorTable> tableOf(int factorRows, Ending ending)
{
    auto table = std::make_unique<FactorTable>();
    table->ensureRowCount(factorRows + 1);
    for (int i = 1; i <= factorRows; ++i) {
        const bool pro = i % 2 == 1;
        table->setCellText(DescriptionColumn, i, QStringLiteral("Faktor Nummer %1").arg(i));
        table->setCellText(DirectionColumn, i, pro ? QStringLiteral("pro") : QStringLiteral("contra"));
        table->setCellText(StrengthColumn, i, pro ? QStringLiteral("3") : QStringLiteral("4"));
    }
    if (ending == Ending::Blank)
        table->setCellText(StrengthColumn, factorRows, QString());
    else if (ending == Ending::Failure)
        table->setCellText(StrengthColumn, factorRows, QStringLiteral("x"));
    return table;
}

// Median milliseconds of body(), run `repeats` times after `before()` each time.
double medianMilliseconds(int repeats, const std::function<void()> &before, const std::function<void()> &body)
{
    std::vector<double> times;
    times.reserve(std::size_t(repeats));
    QElapsedTimer timer;
    for (int i = 0; i < repeats; ++i) {
        before();
        timer.start();
        body();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + repeats / 2, times.end());
    return times[std::size_t(repeats / 2)];
}

struct Paints
{
    double repaint = 0;
    double afterEdit = 0;
    double write = 0; // one strength write, without a paint
};

Paints measure(FactorTable &table, int repeats)
{
    DiagramBox box(table);
    box.resize(704, 430);
    box.show();
    QApplication::processEvents();
    box.repaint(); // warm-up: fonts, image buffer

    Paints p;
    const auto nothing = [] {};
    const auto paint = [&] { box.repaint(); };
    p.repaint = medianMilliseconds(repeats, nothing, paint);
    // The middle row's strength goes back and forth, so every edit changes the sums.
    const int middle = std::max(1, table.rowCount() / 2);
    int edits = 0;
    const auto edit = [&] {
        table.setCellText(StrengthColumn, middle, ++edits % 2 ? QStringLiteral("2") : QStringLiteral("5"));
    };
    p.afterEdit = medianMilliseconds(repeats, edit, paint);
    constexpr int Writes = 1000;
    p.write = medianMilliseconds(repeats, nothing, [&] {
                  for (int i = 0; i < Writes; ++i)
                      edit();
              }) / Writes;
    return p;
}

struct Figures
{
    Paints complete;
    Paints failing;
    double pass = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const auto floorTable = tableOf(10, Ending::Blank);
    const double floor = measure(*floorTable, 301).repaint;
    std::printf("floor (nothing drawn): %.3f ms per paint\n", floor);

    Figures at1000;
    Figures at100000;
    for (const int rows : {10, 1000, 100000}) {
        const int repeats = rows >= 100000 ? 101 : 301;
        Figures f;
        {
            const auto table = tableOf(rows, Ending::Complete);
            f.complete = measure(*table, repeats);
            f.pass = medianMilliseconds(repeats, [] {}, [&] { (void)scanTable(*table); });
        }
        {
            const auto table = tableOf(rows, Ending::Failure);
            f.failing = measure(*table, repeats);
        }
        std::printf("%6d rows: repaint %6.3f ms = %5.2f x floor; after an edit %6.3f ms = %5.2f x floor;"
                    " after an edit, failure at the end %6.3f ms = %5.2f x floor (pass over every row %.3f ms;"
                    " a strength write %.3f us)\n",
                    rows, f.complete.repaint, f.complete.repaint / floor, f.complete.afterEdit,
                    f.complete.afterEdit / floor, f.failing.afterEdit, f.failing.afterEdit / floor, f.pass,
                    f.complete.write * 1000);
        if (rows == 1000)
            at1000 = f;
        if (rows == 100000)
            at100000 = f;
    }
    std::printf("100,000 / 1,000 rows: repaint %.2f, after an edit %.2f, after an edit with a failure at the"
                " end %.2f (target at most 3)\n",
                at100000.complete.repaint / at1000.complete.repaint,
                at100000.complete.afterEdit / at1000.complete.afterEdit,
                at100000.failing.afterEdit / at1000.failing.afterEdit);
    std::printf("100,000 / 1,000 rows: a strength write %.2f\n", at100000.complete.write / at1000.complete.write);
    std::printf("100,000 rows: repaint %.3f ms, after an edit %.3f ms, after an edit with a failure at the end"
                " %.3f ms (target under 16 ms)\n",
                at100000.complete.repaint, at100000.complete.afterEdit, at100000.failing.afterEdit);
    return 0;
}
