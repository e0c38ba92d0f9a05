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

// Drives the main window by its menu action and by real key presses, and checks what happens to
// the table, the grid and the window. Schließen empties the table but leaves its shape and the
// window alone, while Esc ends the window, after a question if texts are unsaved. Answers are
// queued in the scripted dialogs before the step that asks, and the dialogs record what was shown.
// Key presses go to the focused widget, so the Esc tests first wait until the window is active.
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
        // Row 4 has text, so moving below it appends row 5, which stays pending as long as it is
        // empty. Schließen must keep both the row and that state.
        grid->cursor().apply({{2, 5}, CellMove::Rows::Append});
        table.setRowHeight(2, 0);
        table.setRowHeight(3, 44);
        // Read after the append, so the loop and the comparison below include the appended row.
        const int rows = table.rowCount();
        const ColumnWidths widths = grid->columnWidths();
        // Created after the setup, so it counts only the updates caused by Schließen. The single
        // one expected below means that the cells are not reported one by one.
        QSignalSpy finished(&table, &FactorTable::updateFinished);

        // The typed texts are unsaved: the question comes first, then Verwerfen empties.
        dialogs->saveChangesAnswers = {SaveChangesAnswer::Discard};
        window.findChild<QAction *>(QStringLiteral("smnSchliessen"))->trigger();

        // Starts at row 0 and column 0, so the header texts have to go as well.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < FactorTable::ColCount; ++c)
                QVERIFY2(table.cell(c, r).empty(),
                         qPrintable(QStringLiteral("cell %1,%2").arg(c).arg(r)));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(table.rowCount(), rows);
        // Heights 0 and 44 were set above and must survive; row 4 was left alone and still has the
        // default.
        QCOMPARE(table.rowHeight(2), 0);
        QCOMPARE(table.rowHeight(3), 44);
        QCOMPARE(table.rowHeight(4), FactorTable::DefaultHeight);
        QCOMPARE(grid->cursor().currentCell(), (CellPos {2, 5}));
        QVERIFY(grid->cursor().appendedRowPending());
        QVERIFY(grid->columnWidths() == widths);
        // The editor must follow the table and not go on showing a text that has been emptied.
        QCOMPARE(grid->editor()->text(), QString());
        // The cell held "7a" and is now empty, so the "3" comes from the grid, which shows the row
        // number in place of a missing text.
        QCOMPARE(grid->displayText(0, 3), QStringLiteral("3"));
        QCOMPARE(dialogs->shown.size(), std::size_t(1));
        QCOMPARE(dialogs->saveChangesQuestions(),
                 QStringList {QStringLiteral("Die Tabelle enth\u00e4lt ungespeicherte "
                                             "\u00c4nderungen. Vor dem Schlie\u00dfen speichern?")});
    }

    void shouldAskOnEscInTheEditorKeepingTheTextAndEndOnlyOnVerwerfen()
    {
        test::ScopedScriptedDialogs dialogs;
        // The first Esc is answered with Abbrechen (as Esc on the question does), the second
        // with Verwerfen.
        dialogs->saveChangesAnswers = {SaveChangesAnswer::Cancel, SaveChangesAnswer::Discard};
        TfrmZugwaage window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *grid = window.findChild<FactorGrid *>(QStringLiteral("sgdDaten"));
        // Typing below relies on the editor having the focus from the start, without a click.
        QCOMPARE(QApplication::focusWidget(), grid->editor());

        QSignalSpy closed(&window, &TfrmZugwaage::closed);
        QTest::keyClicks(grid->editor(), QStringLiteral("Preis"));
        QTest::keyClick(grid->editor(), Qt::Key_Escape);

        // The text reached the table without Enter or a cell change, and neither Esc nor the
        // cancelled question took it back.
        QCOMPARE(window.table().cellText(1, 1), QStringLiteral("Preis"));
        QCOMPARE(dialogs->saveChangesQuestions().size(), 1);
        QVERIFY(window.isVisible());
        QCOMPARE(closed.count(), 0);

        // Asks for the focus widget afresh, since a question has been shown since the last key
        // press.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(dialogs->saveChangesQuestions().size(), 2);
        QVERIFY(!window.isVisible());
        QCOMPARE(closed.count(), 1);
        // Verwerfen lets the window end but does not empty the table, unlike Schließen.
        QCOMPARE(window.table().cellText(1, 1), QStringLiteral("Preis"));
    }

    void shouldEndOnEscAtOnceWithNothingUnsaved()
    {
        test::ScopedScriptedDialogs dialogs;
        TfrmZugwaage window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *grid = window.findChild<FactorGrid *>(QStringLiteral("sgdDaten"));
        // Moves the current cell without changing a text, so the Esc that follows must not lead to
        // a question.
        QTest::keyClick(grid->editor(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QVERIFY(dialogs->shown.empty());
    }
};

QTEST_MAIN(TestSchliessen)
#include "tst_schliessen.moc"
