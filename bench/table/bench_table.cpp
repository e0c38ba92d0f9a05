// Key presses on the grid at 100,000 factor rows against the same on a 1,000-row table,
// measured in the same run, with the budget of 1.5: a typed key in the editor (a letter,
// then Backspace, each written through to the table), a one-row move (Down and Up in turn)
// and Page Down (with Page Up in turn), each in the middle of the table, and Down on the
// last row, which appends a row, with Up in turn, which removes it again.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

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

const std::array<const char *, 8> Descriptions {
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

void sendKey(QWidget *to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString &text = {})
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

    explicit Setup(int factorRows) : rows(factorRows)
    {
        table = std::make_unique<FactorTable>();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        grid = new FactorGrid(*table, window.get());
        layout->addWidget(grid);
        window->resize(731, 504);
        window->show();
        QApplication::processEvents();
        editor = grid->editor();
        fill(*table, factorRows);
        QApplication::processEvents();
    }
    int middle() const { return rows / 2; }
};

// The best per-call time of `op` on each setup, the rounds taken in turn on both so that
// the machine's load falls on both alike.
std::array<double, 2> compare(std::array<Setup *, 2> setups, int count,
                              const std::function<void(Setup &)> &prepare,
                              const std::function<void(Setup &)> &op)
{
    std::array<double, 2> best {1e300, 1e300};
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

    Setup small(1000);
    Setup large(100000);
    const std::array<Setup *, 2> both {&small, &large};
    const auto toMiddle = [](Setup &s) {
        s.grid->cursor().setCurrentCell({DescriptionColumn, s.middle()});
    };

    std::printf("%-28s %12s %14s %7s\n", "key press", "1,000 rows", "100,000 rows", "ratio");
    const auto report = [&](const char *name, std::array<double, 2> ns) {
        std::printf("%-28s %9.1f us %11.1f us %7.2f  (budget <= 1.5)%s\n", name, ns[0] / 1e3,
                    ns[1] / 1e3, ns[1] / ns[0], ns[1] / ns[0] <= 1.5 ? "" : "  ABOVE BUDGET");
    };

    bool flip = false;
    report("typed key (x, Backspace)", compare(both, 2000, toMiddle, [&](Setup &s) {
               if ((flip = !flip))
                   sendKey(s.editor, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
               else
                   sendKey(s.editor, Qt::Key_Backspace);
           }));
    flip = false;
    report("Down / Up", compare(both, 2000, toMiddle, [&](Setup &s) {
               sendKey(s.editor, (flip = !flip) ? Qt::Key_Down : Qt::Key_Up);
           }));
    flip = false;
    report("Page Down / Page Up", compare(both, 2000, toMiddle, [&](Setup &s) {
               sendKey(s.editor, (flip = !flip) ? Qt::Key_PageDown : Qt::Key_PageUp);
           }));
    for (Setup *s : both) {
        if (s->grid->cursor().currentCell().row != s->middle())
            std::fprintf(stderr, "the moves did not come back to the middle row\n");
    }
    flip = false;
    const auto toLast = [](Setup &s) {
        s.grid->cursor().setCurrentCell({DescriptionColumn, s.table->rowCount() - 1});
    };
    report("Down on the last row / Up", compare(both, 2000, toLast, [&](Setup &s) {
               sendKey(s.editor, (flip = !flip) ? Qt::Key_Down : Qt::Key_Up);
           }));
    for (Setup *s : both) {
        if (s->table->rowCount() != s->rows + 1 || s->grid->cursor().currentCell().row != s->rows)
            std::fprintf(stderr, "Down did not append a row that Up removed\n");
    }
    return 0;
}
