// Key presses on the grid at 100,000 factor rows against the same on a 1,000-row table,
// in interleaved rounds (min / median / max of the time per key), with the budget of 1.5: a typed key in the editor (a letter,
// then Backspace, each written through to the table), a one-row move (Down and Up in turn)
// and Page Down (with Page Up in turn), each in the middle of the table, and Down on the
// last row, which appends a row, with Up in turn, which removes it again.
//
// The keys' figures are this thread's processor time, which other processes on a shared
// machine do not inflate. Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise.

#include "Rounds.h"

#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zw;

namespace {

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

// The per-call seconds of `op` on each setup, one figure per round, the rounds taken in
// turn on both so that the machine's load falls on both alike.
std::vector<std::vector<double>> compare(std::array<Setup *, 2> setups, int count,
                                         const std::function<void(Setup &)> &prepare,
                                         const std::function<void(Setup &)> &op)
{
    for (Setup *s : setups)
        prepare(*s);
    std::vector<zw::bench::Timed> actions;
    for (Setup *s : setups)
        actions.push_back({{}, [s, count, &op] {
                               for (int i = 0; i < count; ++i)
                                   op(*s);
                           }});
    auto seconds = zw::bench::inTurns(9, actions, zw::bench::threadCpuSeconds);
    for (auto &perAction : seconds)
        for (double &value : perAction)
            value /= count;
    return seconds;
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

    std::printf("Key presses, 100,000 rows against 1,000 rows (the floor), time per key, "
                "min / median / max of 9 interleaved rounds\n");
    const auto report = [&](const char *name, const std::vector<std::vector<double>> &seconds) {
        zw::bench::printBudget(name, seconds[1], seconds[0], 1.5, zw::bench::Microseconds);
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

    // Ctrl+V with the editor closed (Esc closes it) on the largest table: a line for every
    // factor row, each changing three cells, every other round back to the first texts.
    Setup largest(FactorTable::MaxRowCount - 1);
    QString lines[2];
    for (int r = 1; r <= largest.rows; ++r) {
        lines[0] += QStringLiteral("Neu %1\tcontra\t2\n").arg(r);
        lines[1] += QStringLiteral("Alt %1\tpro\t5\n").arg(r);
    }
    // The grid's tasks run here as the window runs them, on a worker thread, which this
    // thread waits for; their time is taken off, what is left is the GUI thread's part.
    double workSeconds = 0;
    std::vector<double> onWorker;
    largest.grid->setTaskRunner([&](const QString &, const zw::TaskWork &work, const zw::TaskDone &done) {
        const auto start = std::chrono::steady_clock::now();
        std::thread worker([&] {
            const std::atomic_bool never = false;
            work(never);
        });
        worker.join();
        workSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        done();
    });
    int round = 0;
    auto pastes = zw::bench::inTurns(
        5, {{[&] {
                 QGuiApplication::clipboard()->setText(lines[round++ % 2]);
                 largest.grid->cursor().setCurrentCell({DescriptionColumn, 1});
                 sendKey(largest.editor, Qt::Key_Escape);
             },
             [&] {
                 workSeconds = 0;
                 sendKey(largest.grid, Qt::Key_V, Qt::ControlModifier);
                 onWorker.push_back(workSeconds);
             }}});
    for (std::size_t i = 0; i < pastes[0].size(); ++i)
        pastes[0][i] -= onWorker[i];
    if (largest.table->cell(StrengthColumn, largest.rows) != (round % 2 ? "2" : "5"))
        std::fprintf(stderr, "the paste did not reach the last row\n");
    std::printf("Block paste (Ctrl+V, editor closed) of %d lines into a table of %d rows\n",
                largest.rows, largest.rows + 1);
    zw::bench::printTimes("on the worker (reading, building)", onWorker);
    zw::bench::printAgainstTime("on the GUI thread (laying in)", pastes[0], 0.25,
                                "a quarter second", 1);
    return 0;
}
