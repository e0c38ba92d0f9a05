// The factor table and its grid at 1,000 and at 100,000 factor rows of typical texts.
//
// Prints, for each size, the time to fill and to clear the table and the time of one cell
// write, one typed key, one key move, one automatic row appended and removed, one pasted
// line and one repaint of the view; then the ratio of the per-operation times at 100,000 to those at
// 1,000 rows (flat is 1, the target is at most 2), the repaints that clearing causes, and
// the memory the table takes against 2x its text bytes + 100 bytes per row. Times are
// also given as multiples of a floor (copying one typical text), measured in the same run.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "CellEditor.h"
#include "FactorGrid.h"
#include "FactorTable.h"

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

// Nanoseconds per call of `op`, the best of several rounds of `count` calls.
double nanosPerOp(int count, const std::function<void()> &op)
{
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i)
            op();
        const std::chrono::duration<double, std::nano> took = Clock::now() - start;
        best = std::min(best, took.count() / count);
    }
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

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Figures
{
    int rows = 0;
    double fillMs = 0, clearMs = 0;
    double writeNs = 0, typedNs = 0, moveNs = 0, autoRowNs = 0, pasteNs = 0, paintNs = 0;
    int clearUpdates = 0, clearPaints = 0;
    std::size_t textBytes = 0, tableBytes = 0;
};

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

Figures measure(int factorRows)
{
    Figures f;
    f.rows = factorRows;
    const std::size_t heapBefore = heapInUse();
    auto table = std::make_unique<FactorTable>();

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new FactorGrid(*table, &window);
    layout->addWidget(grid);
    window.resize(731, 504);
    window.show();
    QApplication::processEvents();
    QWidget *editor = grid->editor();

    f.fillMs = millisOf([&] { fill(*table, factorRows); });
    QApplication::processEvents();
    f.textBytes = table->textBytes();
    f.tableBytes = heapInUse() - heapBefore;

    // One cell write from outside, away from the editor.
    const int middle = factorRows / 2;
    bool flip = false;
    f.writeNs = nanosPerOp(20000, [&] {
        table->setCell(DirectionColumn, middle, (flip = !flip) ? "contra" : "pro");
    });

    // One typed key in the editor (a letter, then Backspace), each written through.
    table->setCurrentCell({DescriptionColumn, middle});
    flip = false;
    f.typedNs = nanosPerOp(5000, [&] {
        if ((flip = !flip))
            sendKey(editor, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        else
            sendKey(editor, Qt::Key_Backspace);
    });

    // One key move: Down and Up in turn, in the middle of the table.
    flip = false;
    f.moveNs = nanosPerOp(5000, [&] { sendKey(editor, (flip = !flip) ? Qt::Key_Down : Qt::Key_Up); });

    // One automatic row: Down from the last row appends it, Up removes it again.
    table->setCurrentCell({DescriptionColumn, table->rowCount() - 1});
    f.autoRowNs = nanosPerOp(2000, [&] {
        sendKey(editor, Qt::Key_Down);
        sendKey(editor, Qt::Key_Up);
    });
    if (table->rowCount() != factorRows + 1 || table->appendedRowPending())
        std::fprintf(stderr, "automatic rows did not come and go as expected\n");

    // Ctrl+V of one line of two cells on the closed editor.
    table->setCurrentCell({DescriptionColumn, middle});
    sendKey(editor, Qt::Key_Escape);
    QClipboard *clipboard = QGuiApplication::clipboard();
    flip = false;
    f.pasteNs = nanosPerOp(2000, [&] {
        clipboard->setText((flip = !flip) ? QStringLiteral("Neu\tpro") : QStringLiteral("Alt\tcontra"));
        sendKey(grid, Qt::Key_V, Qt::ControlModifier);
    });
    if (table->cellText(DirectionColumn, middle) != QStringLiteral("contra"))
        std::fprintf(stderr, "the paste did not land\n");

    // One repaint of the whole view, scrolled to the middle.
    grid->ensureRowVisible(middle);
    f.paintNs = nanosPerOp(50, [&] { grid->viewport()->repaint(); });

    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    int updates = 0;
    QObject::connect(table.get(), &FactorTable::updateFinished, [&] { ++updates; });
    QApplication::processEvents();
    counter.paints = 0;
    f.clearMs = millisOf([&] { table->clearAll(); });
    QApplication::processEvents();
    f.clearUpdates = updates;
    f.clearPaints = counter.paints;
    grid->viewport()->removeEventFilter(&counter);
    return f;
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

    const Figures small = measure(1000);
    const Figures large = measure(100000);

    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("floor: copying one typical text takes %.1f ns\n\n", floorNs);
    std::printf("%-34s %14s %14s %8s\n", "per operation", "1,000 rows", "100,000 rows", "ratio");
    const auto row = [&](const char *name, double a, double b) {
        std::printf("%-34s %8.0f ns %4.0fx %8.0f ns %4.0fx %7.2f%s\n", name, a, a / floorNs, b, b / floorNs, b / a,
                    b / a <= 2.0 ? "" : "  above the target of 2");
    };
    row("write one cell", small.writeNs, large.writeNs);
    row("type one key into the editor", small.typedNs, large.typedNs);
    row("move one row (Down/Up)", small.moveNs, large.moveNs);
    row("append and remove an automatic row", small.autoRowNs, large.autoRowNs);
    row("paste one line (Ctrl+V)", small.pasteNs, large.pasteNs);
    row("repaint the view", small.paintNs, large.paintNs);

    std::printf("\n%-34s %11.2f ms %11.2f ms\n", "fill the table (one bracket)", small.fillMs, large.fillMs);
    std::printf("%-34s %11.2f ms %11.2f ms\n", "clear all", small.clearMs, large.clearMs);
    std::printf("clearing 100,000 rows: %d bracket close, %d repaint of the view (target 1)\n",
                large.clearUpdates, large.clearPaints);

    const double budget = 2.0 * double(large.textBytes) + 100.0 * (large.rows + 1);
    std::printf("\nmemory at 100,000 rows: texts %.2f MB, table and row layout %.2f MB, "
                "budget 2x texts + 100 B/row %.2f MB, ratio %.2f (target <= 1)\n",
                double(large.textBytes) / 1e6, double(large.tableBytes) / 1e6, budget / 1e6,
                double(large.tableBytes) / budget);
    std::printf("peak resident size of the process: %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
