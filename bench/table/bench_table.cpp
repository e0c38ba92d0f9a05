// Key presses on the grid at 100,000 factor rows against the same on a 1,000-row table,
// in interleaved rounds (min / median / max of the time per key), with the budget of 1.5: a typed key in the editor (a letter,
// then Backspace, each written through to the table), a one-row move (Down and Up in turn)
// and Page Down (with Page Up in turn), each in the middle of the table, and Down on the
// last row, which appends a row, with Up in turn, which removes it again.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "Rounds.h"

#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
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
    auto seconds = zw::bench::inTurns(9, actions);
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
        zw::bench::printAgainstFloor(name, seconds[1], seconds[0], 1.5, zw::bench::Microseconds);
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
