// Datei > Schließen and the Esc key in the real main window, through the grid.
#include "ScriptedDialogs.h"
#include "app/unitZugwaage.h"
#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace zw;

class TestSchliessen : public QObject
{
    Q_OBJECT

private slots:
    void shouldEmptyEveryCellAndChangeNothingElse()
    {
        test::ScopedScriptedDialogs dialogs;
        TfrmZugwaage window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        FactorTable &table = window.table();
        auto *grid = window.findChild<FactorGrid *>(QStringLiteral("sgdDaten"));
        QVERIFY(grid);

        table.setCell(0, 3, "7a");
        table.setCell(1, 4, "Kosten");
        table.setCell(2, 4, "contra");
        table.setCell(3, 4, "5");
        grid->cursor().setCurrentCell({2, 4});
        grid->cursor().apply({{2, 5}, CellMove::Rows::Append});
        table.setRowHeight(2, 0);
        table.setRowHeight(3, 44);
        const int rows = table.rowCount();
        const ColumnWidths widths = grid->columnWidths();
        QSignalSpy finished(&table, &FactorTable::updateFinished);

        window.findChild<QAction *>(QStringLiteral("smnSchliessen"))->trigger();

        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < FactorTable::ColCount; ++c)
                QVERIFY2(table.cell(c, r).empty(),
                         qPrintable(QStringLiteral("cell %1,%2").arg(c).arg(r)));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(table.rowCount(), rows);
        QCOMPARE(table.rowHeight(2), 0);
        QCOMPARE(table.rowHeight(3), 44);
        QCOMPARE(table.rowHeight(4), FactorTable::DefaultHeight);
        QCOMPARE(grid->cursor().currentCell(), (CellPos {2, 5}));
        QVERIFY(grid->cursor().appendedRowPending());
        QVERIFY(grid->columnWidths() == widths);
        QCOMPARE(grid->editor()->text(), QString());
        QCOMPARE(grid->displayText(0, 3), QStringLiteral("3"));
        QVERIFY(dialogs->shown.empty());
    }

    void shouldEndOnEscInTheEditorKeepingTheText()
    {
        test::ScopedScriptedDialogs dialogs;
        TfrmZugwaage window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *grid = window.findChild<FactorGrid *>(QStringLiteral("sgdDaten"));
        QCOMPARE(QApplication::focusWidget(), grid->editor());

        QTest::keyClicks(grid->editor(), QStringLiteral("Preis"));
        QTest::keyClick(grid->editor(), Qt::Key_Escape);

        QCOMPARE(window.table().cellText(1, 1), QStringLiteral("Preis"));
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TestSchliessen)
#include "tst_schliessen.moc"
