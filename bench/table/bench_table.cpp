// The factor table and its grid at 1,000 and at 100,000 factor rows of typical texts.
//
// Prints, for each size, the time to fill and to clear the table and the time of one cell
// write, one typed key, one key move, one page move, one automatic row appended and removed,
// one pasted line and one repaint of the view; then the ratio of the per-operation times at 100,000 to those at
// 1,000 rows (flat is 1, the target is at most 2), the repaints that clearing causes, and
// the memory the table takes against 2x its text bytes + 100 bytes per row. Times are
// also given as multiples of a floor (copying one typical text), measured in the same run.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "CellEditor.h"
#include "FactorGrid.h"
#include "FactorTable.h"
#include "TableTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zw;
using zw::test::PaintCounter;

namespace {

using Clock = std::chrono::steady_clock;

const std::array<const char *, 8> Descriptions{
    "Höhere Wartungskosten der neuen Anlage",
    "Schulung der Mitarbeiter nötig",
    "Bessere Auslastung im Lager",
    "Kürzere Durchlaufzeiten",
    "Abhängigkeit von einem Lieferanten",
    "Weniger Ausschuss in der Fertigung",
    "Umstellung der Abläufe im Versand",
    "Mehr Platz in Halle 3",
};

// Nanoseconds per call of `op`, one round of `count` calls.
double nanosPerCall(int count, const std::function<void()> &op)
{
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        op();
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    return took.count() / count;
}

// Nanoseconds per call, the best of several rounds.
double nanosPerOp(int count, const std::function<void()> &op)
{
    double best = 1e300;
    for (int round = 0; round < 5; ++round)
        best = std::min(best, nanosPerCall(count, op));
    return best;
}

double millisOf(const std::function<void()> &op)
{
    const auto start = Clock::now();
    op();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void sendKey(QWidget *to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(to, &release);
}

void fill(FactorTable &table, int factorRows)
{
    FactorTable::UpdateBracket bracket(table);
    table.ensureRowCount(factorRows + 1);
    for (int r = 1; r <= factorRows; ++r) {
        table.setCell(DescriptionColumn, r, Descriptions[std::size_t(r) % Descriptions.size()]);
        table.setCell(DirectionColumn, r, r % 3 == 0 ? "contra" : "pro");
        const char strength[2] = {char('1' + r % 6), 0};
        table.setCell(StrengthColumn, r, strength);
    }
}

// A filled table with its grid in a window of the program's start size.
struct Setup
{
    int rows = 0;
    std::unique_ptr<FactorTable> table;
    std::unique_ptr<QWidget> window;
    FactorGrid *grid = nullptr;
    QWidget *editor = nullptr;
    double fillMs = 0;
    std::size_t textBytes = 0;
    std::size_t tableBytes = 0; // heap taken by the table, its grid and its row layout

    explicit Setup(int factorRows) : rows(factorRows)
    {
        const std::size_t heapBefore = heapInUse();
        table = std::make_unique<FactorTable>();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        grid = new FactorGrid(*table, window.get());
        layout->addWidget(grid);
        window->resize(731, 504);
        window->show();
        QApplication::processEvents();
        editor = grid->editor();
        fillMs = millisOf([&] { fill(*table, factorRows); });
        QApplication::processEvents();
        textBytes = table->textBytes();
        tableBytes = heapInUse() - heapBefore;
    }
    int middle() const { return rows / 2; }
};

// The best per-call time of `op` on each setup, the rounds taken in turn on both so that
// the machine's load falls on both alike.
std::array<double, 2> compare(std::array<Setup *, 2> setups, int count,
                              const std::function<void(Setup &)> &prepare,
                              const std::function<void(Setup &)> &op)
{
    std::array<double, 2> best{1e300, 1e300};
    for (Setup *s : setups)
        prepare(*s);
    for (int round = 0; round < 7; ++round) {
        for (std::size_t i = 0; i < setups.size(); ++i) {
            Setup &s = *setups[i];
            best[i] = std::min(best[i], nanosPerCall(count, [&] { op(s); }));
        }
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::string copy;
    const std::string typical = Descriptions[0];
    const double floorNs = nanosPerOp(200000, [&] {
        copy.assign(typical);
        asm volatile("" : : "r"(copy.data()) : "memory");
    });

    Setup small(1000);
    Setup large(100000);
    const std::array<Setup *, 2> both{&small, &large};

    std::printf("floor: copying one typical text takes %.1f ns\n\n", floorNs);
    std::printf("%-36s %15s %15s %7s\n", "per operation", "1,000 rows", "100,000 rows", "ratio");
    const auto report = [&](const char *name, std::array<double, 2> ns) {
        std::printf("%-36s %8.0f ns %4.0fx %8.0f ns %4.0fx %7.2f%s\n", name, ns[0], ns[0] / floorNs, ns[1],
                    ns[1] / floorNs, ns[1] / ns[0], ns[1] / ns[0] <= 2.0 ? "" : "  above the target of 2");
    };

    // One cell write from outside, away from the editor.
    bool flip = false;
    report("write one cell", compare(both, 20000, [](Setup &) {}, [&](Setup &s) {
        s.table->setCell(DirectionColumn, s.middle(), (flip = !flip) ? "contra" : "pro");
    }));

    // One typed key in the editor (a letter, then Backspace), each written through.
    flip = false;
    report("type one key into the editor",
           compare(both, 2000, [](Setup &s) { s.grid->cursor().setCurrentCell({DescriptionColumn, s.middle()}); },
                   [&](Setup &s) {
                       if ((flip = !flip))
                           sendKey(s.editor, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                       else
                           sendKey(s.editor, Qt::Key_Backspace);
                   }));

    // One key move: Down and Up in turn, in the middle of the table.
    flip = false;
    report("move one row (Down/Up)",
           compare(both, 2000, [](Setup &s) { s.grid->cursor().setCurrentCell({DescriptionColumn, s.middle()}); },
                   [&](Setup &s) { sendKey(s.editor, (flip = !flip) ? Qt::Key_Down : Qt::Key_Up); }));

    // One page move: Page Down and Page Up in turn, in the middle of the table.
    flip = false;
    report("move one page (Page Down/Up)",
           compare(both, 2000, [](Setup &s) { s.grid->cursor().setCurrentCell({DescriptionColumn, s.middle()}); },
                   [&](Setup &s) { sendKey(s.editor, (flip = !flip) ? Qt::Key_PageDown : Qt::Key_PageUp); }));

    // One automatic row: Down from the last row appends it, Up removes it again.
    report("append and remove an automatic row",
           compare(both, 1000,
                   [](Setup &s) { s.grid->cursor().setCurrentCell({DescriptionColumn, s.table->rowCount() - 1}); },
                   [](Setup &s) {
                       sendKey(s.editor, Qt::Key_Down);
                       sendKey(s.editor, Qt::Key_Up);
                   }));
    for (Setup *s : both) {
        if (s->table->rowCount() != s->rows + 1 || s->grid->cursor().appendedRowPending())
            std::fprintf(stderr, "automatic rows did not come and go as expected\n");
    }

    // Ctrl+V of one line of two cells on the closed editor.
    QClipboard *clipboard = QGuiApplication::clipboard();
    flip = false;
    report("paste one line (Ctrl+V)",
           compare(both, 1000,
                   [](Setup &s) {
                       s.grid->cursor().setCurrentCell({DescriptionColumn, s.middle()});
                       sendKey(s.editor, Qt::Key_Escape);
                   },
                   [&](Setup &s) {
                       clipboard->setText((flip = !flip) ? QStringLiteral("Neu\tpro") : QStringLiteral("Alt\tcontra"));
                       sendKey(s.grid, Qt::Key_V, Qt::ControlModifier);
                   }));
    for (Setup *s : both) {
        if (s->table->cellText(DirectionColumn, s->middle()).isEmpty())
            std::fprintf(stderr, "the paste did not land\n");
    }

    // One repaint of the whole view, scrolled to the middle.
    report("repaint the view", compare(both, 40, [](Setup &s) { s.grid->ensureRowVisible(s.middle()); },
                                       [](Setup &s) { s.grid->viewport()->repaint(); }));

    std::printf("\n%-36s %12.2f ms %12.2f ms\n", "fill the table (one bracket)", small.fillMs, large.fillMs);
    std::array<double, 2> clearMs{};
    int clearUpdates = 0, clearPaints = 0;
    for (std::size_t i = 0; i < both.size(); ++i) {
        Setup &s = *both[i];
        PaintCounter counter;
        int updates = 0;
        QApplication::processEvents();
        s.grid->viewport()->installEventFilter(&counter);
        const auto connection = QObject::connect(s.table.get(), &FactorTable::updateFinished, [&] { ++updates; });
        clearMs[i] = millisOf([&] { s.table->clearAll(); });
        QApplication::processEvents();
        QObject::disconnect(connection);
        s.grid->viewport()->removeEventFilter(&counter);
        clearUpdates = updates;
        clearPaints = counter.count;
    }
    std::printf("%-36s %12.2f ms %12.2f ms\n", "clear all", clearMs[0], clearMs[1]);
    std::printf("clearing 100,000 rows: %d bracket close, %d repaint of the view (target 1)\n", clearUpdates,
                clearPaints);

    const double budget = 2.0 * double(large.textBytes) + 100.0 * (large.rows + 1);
    std::printf("\nmemory at 100,000 rows: texts %.2f MB, table with grid and row layout %.2f MB, "
                "budget 2x texts + 100 B/row %.2f MB, ratio %.2f (target <= 1)\n",
                double(large.textBytes) / 1e6, double(large.tableBytes) / 1e6, budget / 1e6,
                double(large.tableBytes) / budget);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident size of the process: %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
