#pragma once

// The set-up shared by the tests of the grid on the offscreen platform.

#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace zw::test {

// Fills `window` with a grid over `table`, shows the window at 700 × 300, waits until it is
// exposed and active, and gives the grid the focus. Returns the grid, or nullptr when the
// window was never exposed or never became active.
inline FactorGrid *showGrid(FactorTable &table, QWidget &window)
{
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new FactorGrid(table, &window);
    layout->addWidget(grid);
    window.resize(700, 300);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return nullptr;
    grid->setFocus();
    return grid;
}

} // namespace zw::test
