// Paint time of pbxDiagramm at 704 x 430 for a table of 100,000 factor rows, against the
// budget of one 16 ms frame.
//
// Each figure is the median of many synchronous repaints (layout, drawing into the box's
// image, showing it), each after a write of the strength of the middle factor row, so every
// paint follows a change of the sums; once on a complete table, once on a table whose last
// strength is no number, so the sums run to the last row and the failure is marked. Every
// paint passes over all rows for the blank test and the sums; that pass alone is given too.
#include "diagram/core/DiagramLayout.h"
#include "diagram/gui/DiagramBox.h"
#include "table/core/FactorTable.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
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

// Median milliseconds of body(), run `repeats` times after `before()` each time.
double medianMilliseconds(int repeats, const std::function<void()> &before,
                          const std::function<void()> &body)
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
        table.setCellText(StrengthColumn, middle,
                          ++edits % 2 ? QStringLiteral("2") : QStringLiteral("5"));
    };
    p.afterEdit = medianMilliseconds(repeats, edit, paint);
    return p;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    constexpr int Rows = 100000;
    constexpr double FrameMs = 16.0;
    constexpr int Repeats = 101;
    double pass = 0;
    Paints complete;
    {
        const auto table = tableOf(Rows, Ending::Complete);
        complete = measure(*table, Repeats);
        pass = medianMilliseconds(
            Repeats, [] {}, [&] { (void)scanRows(TableRows(*table)); });
    }
    Paints failing;
    {
        const auto table = tableOf(Rows, Ending::Failure);
        failing = measure(*table, Repeats);
    }
    std::printf(
        "diagram paint after an edit, 100,000 rows: %.2f ms = %.2f x a 16 ms frame (budget < 1)\n",
        complete.afterEdit, complete.afterEdit / FrameMs);
    std::printf("  with a failure at the last row: %.2f ms = %.2f x frame; the pass over every row "
                "alone %.2f ms;"
                " a repaint without an edit %.2f ms\n",
                failing.afterEdit, failing.afterEdit / FrameMs, pass, complete.repaint);
    return 0;
}
