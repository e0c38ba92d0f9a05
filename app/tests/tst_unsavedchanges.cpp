// What counts as an unsaved change of the table, and the question that guards it before
// Beenden, Schließen and Öffnen.
#include "ScriptedDialogs.h"
#include "TableTestSupport.h"
#include "app/ApplicationTitle.h"
#include "app/FailureHandling.h"
#include "app/unitZugwaage.h"
#include "table/core/AnalysisFileReader.h"
#include "table/core/AnalysisFileWriter.h"
#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zw;
using zw::test::allCells;
using zw::test::ScopedScriptedDialogs;

namespace {

// What the user does, starting from a window that has just opened a file whose rows 1 to 4
// are "d", "c", "b", "a" (row 4 without a direction), so nothing is unsaved.
enum class Action {
    TypeIntoACell,
    DeleteInAnEmptyCell,
    MoveTheCurrentCell,
    // The row count goes up and down again, but no text changes.
    AppendAnEmptyRowAndLeaveIt,
    AppendARowAndTypeIntoIt,
    ChangeARowHeight,
    ChooseATextColour,
    SwitchPages,
    SortChangingTheOrder,
    // The texts end up where they began, yet the change is expected to count.
    SortTwiceBackToTheOrder,
    SortKeepingTheOrder,
    SortEmptyRowsOnly,
    SchliessenWithText,
    SchliessenOfAnEmptyTable,
    EmptyACell,
    TypeThenSave,
    TypeThenFailToSave,
    TypeThenOpen,
    TypeThenFailToOpen,
};

// %1 takes the command's name in the question, for example "Schließen".
const QString SaveQuestion =
    QStringLiteral("Die Tabelle enth\u00e4lt ungespeicherte \u00c4nderungen. Vor dem %1 speichern?");

} // namespace

// Lets the test tables carry the enum values: addColumn and QFETCH go through Qt's meta types.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(zw::SaveChangesAnswer)

class TestUnsavedChanges : public QObject
{
    Q_OBJECT

private:
    // Holds the files for all tests of this object; the two paths below are set once in
    // initTestCase and only read afterwards.
    QTemporaryDir m_dir;
    QString m_fourRows;
    // Already ascending by description, so a first click on that header changes nothing.
    QString m_sortedRows;

    // Writes a file of these factor rows under the start's header texts; of no rows, a file
    // without any text.
    static QString writeRows(const QString &path, const QStringList &rows)
    {
        FactorTable table;
        // A new table has header texts of its own; clearing them as well makes a file in which no
        // cell has text.
        if (rows.isEmpty())
            table.clearAll();
        for (int r = 0; r < rows.size(); ++r) {
            // Empty parts are kept, so "a||4" gives "a", "" and "4", and the 4 still lands in the
            // third column. The indices are shifted by one because row 0 and column 0 are headers.
            const QStringList cells = rows[r].split(u'|');
            for (int c = 0; c < cells.size(); ++c)
                table.setCellText(c + 1, r + 1, cells[c]);
        }
        SaveAnalysisFile(table, path);
        return path;
    }

    // Triggers a menu command by its object name, as a click in the menu would. A QVERIFY that
    // fails here leaves only this helper, and the calling test goes on to its next line.
    static void run(TfrmZugwaage &window, const char *command)
    {
        QAction *action = window.findChild<QAction *>(QLatin1String(command));
        QVERIFY(action);
        action->trigger();
    }

    // Gives null if the window has no grid of that name; perform dereferences the result at once.
    static FactorGrid *gridOf(TfrmZugwaage &window)
    {
        return window.findChild<FactorGrid *>(QStringLiteral("sgdDaten"));
    }

    // Looks up the focus widget at each call, because a key can move the focus before the next one
    // is sent. The window has to be active, or there may be no such widget.
    static void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(qtKey), modifiers);
    }

    // Clicks the middle of the cell in row 0, in viewport coordinates, which sorts by that column.
    // A second click on the same header turns the order round.
    static void clickHeader(FactorGrid &grid, int column)
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(column, 0).center());
    }

    // Carries out one action and checks its intermediate results on the spot. A failed QCOMPARE
    // returns from here only, so the caller must ask currentTestFailed before it judges the
    // outcome. Answers for dialogs are queued before the command that opens them, since the
    // dialogs are answered while the command runs.
    void perform(TfrmZugwaage &window, test::ScriptedDialogs &dialogs, Action action)
    {
        FactorGrid &grid = *gridOf(window);
        FactorTable &table = window.table();
        switch (action) {
        case Action::TypeIntoACell:
            // No key follows to leave the cell, so the typed text must count while the editor is
            // still in it.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
            break;
        case Action::DeleteInAnEmptyCell:
            // Row 4 is the one without a direction, so Delete finds nothing to remove.
            grid.cursor().setCurrentCell({DirectionColumn, 4});
            key(Qt::Key_Delete);
            // Writes an empty text over an empty text, which must not be taken for a change.
            table.setCell(DirectionColumn, 4, ""); // as Delete with the editor closed does
            break;
        case Action::MoveTheCurrentCell:
            key(Qt::Key_Down);
            key(Qt::Key_Tab);
            key(Qt::Key_End, Qt::ControlModifier);
            break;
        case Action::AppendAnEmptyRowAndLeaveIt:
            grid.cursor().setCurrentCell({DescriptionColumn, 4});
            key(Qt::Key_Down); // row 4 has text: row 5 is appended
            // Five rows are the header and the four factors; the appended one makes six.
            QCOMPARE(table.rowCount(), 6);
            key(Qt::Key_Up); // and removed again
            QCOMPARE(table.rowCount(), 5);
            break;
        case Action::AppendARowAndTypeIntoIt:
            // Same start as the case above, but the text typed into the new row makes it a real
            // change.
            grid.cursor().setCurrentCell({DescriptionColumn, 4});
            key(Qt::Key_Down);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("neu"));
            break;
        case Action::ChangeARowHeight:
            // Heights belong to the table but are not texts; even a height of 0 must leave it
            // unchanged.
            table.setRowHeight(2, 60);
            table.setRowHeight(3, 0);
            break;
        case Action::ChooseATextColour:
            dialogs.colourAnswers = {QColor(Qt::red)};
            run(window, "smnSchriftfarbe");
            break;
        case Action::SwitchPages:
            run(window, "smnZeichnen");
            run(window, "smnKonfigurieren");
            break;
        case Action::SortChangingTheOrder:
            clickHeader(grid, DescriptionColumn); // "d" to "a" become "a" to "d"
            QCOMPARE(table.cellText(DescriptionColumn, 1), QStringLiteral("a"));
            break;
        case Action::SortTwiceBackToTheOrder:
            // The first click sorts to "a" to "d", the second back to "d" to "a", the order of the
            // opened file. The table is still expected to count as changed, so comparing it with
            // the file would give the wrong answer.
            clickHeader(grid, DescriptionColumn);
            clickHeader(grid, DescriptionColumn);
            QCOMPARE(table.cellText(DescriptionColumn, 1), QStringLiteral("d"));
            break;
        case Action::SortKeepingTheOrder:
            // Opens the sorted file in place of the one from the start. Nothing is unsaved after
            // that, so a change could come only from the click.
            window.openAnalysisFile(m_sortedRows);
            clickHeader(grid, DescriptionColumn); // ascending: already so
            QCOMPARE(table.cellText(DescriptionColumn, 1), QStringLiteral("a"));
            break;
        case Action::SortEmptyRowsOnly:
            // A table of empty rows: exchanged rows of equal texts change no text.
            window.openAnalysisFile(writeRows(m_dir.filePath(QStringLiteral("leer.xml")), {}));
            // Two clicks try both directions, ascending and descending.
            clickHeader(grid, StrengthColumn);
            clickHeader(grid, StrengthColumn);
            break;
        case Action::SchliessenWithText:
            // Nothing is unsaved at this point, so no answer is queued. The emptied texts
            // themselves then count as a change.
            run(window, "smnSchliessen");
            QCOMPARE(table.cellText(DescriptionColumn, 1), QString());
            break;
        case Action::SchliessenOfAnEmptyTable:
            window.openAnalysisFile(writeRows(m_dir.filePath(QStringLiteral("leer.xml")), {}));
            // The opened file has no text in any cell, header included, so emptying the table
            // changes nothing.
            run(window, "smnSchliessen");
            break;
        case Action::EmptyACell:
            table.setCell(DescriptionColumn, 2, ""); // as Ctrl+X leaves it
            break;
        case Action::TypeThenSave:
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
            // A successful save makes the typed "x" part of a file, and the change no longer
            // counts.
            dialogs.fileAnswers = {m_dir.filePath(QStringLiteral("gespeichert.xml"))};
            run(window, "smnSpeichern");
            break;
        case Action::TypeThenFailToSave:
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
            // The folder "fehlt" does not exist, so writing fails. The failure must be shown once
            // and the change must stay unsaved.
            dialogs.fileAnswers = {m_dir.filePath(QStringLiteral("fehlt/gespeichert.xml"))};
            run(window, "smnSpeichern");
            QCOMPARE(dialogs.failures().size(), 1);
            break;
        case Action::TypeThenOpen:
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
            // Two dialogs come up in turn: Verwerfen answers the question, then the file dialog
            // returns the sorted file.
            dialogs.saveChangesAnswers = {SaveChangesAnswer::Discard};
            dialogs.fileAnswers = {m_sortedRows};
            run(window, "smnOeffnen");
            QCOMPARE(table.cellText(DescriptionColumn, 1), QStringLiteral("a"));
            break;
        case Action::TypeThenFailToOpen:
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
            dialogs.saveChangesAnswers = {SaveChangesAnswer::Discard};
            // No file of that name is ever written, so opening fails after Verwerfen was chosen.
            // The typed text must still count as unsaved: giving it up in the question does not
            // settle the matter until another table is really loaded.
            dialogs.fileAnswers = {m_dir.filePath(QStringLiteral("fehlt.xml"))};
            run(window, "smnOeffnen");
            QCOMPARE(dialogs.failures().size(), 1);
            break;
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Descending, so a first click on the description header reorders it; the "a" row lacks
        // the direction that the Delete case relies on.
        m_fourRows = writeRows(m_dir.filePath(QStringLiteral("vier.xml")),
                               {"d|pro|1", "c|contra|2", "b|pro|3", "a||4"});
        m_sortedRows = writeRows(m_dir.filePath(QStringLiteral("sortiert.xml")),
                                 {"a|pro|1", "b|contra|2", "c|pro|3", "d|contra|4"});
    }

    void shouldCountOnlyChangedTextsAsUnsaved_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("typing into a cell") << Action::TypeIntoACell << true;
        QTest::newRow("Delete in an empty cell") << Action::DeleteInAnEmptyCell << false;
        QTest::newRow("moving the current cell") << Action::MoveTheCurrentCell << false;
        QTest::newRow("an empty row appended and removed")
            << Action::AppendAnEmptyRowAndLeaveIt << false;
        QTest::newRow("an appended row typed into") << Action::AppendARowAndTypeIntoIt << true;
        QTest::newRow("row heights") << Action::ChangeARowHeight << false;
        QTest::newRow("the text colour") << Action::ChooseATextColour << false;
        QTest::newRow("page switches") << Action::SwitchPages << false;
        QTest::newRow("a sort that changes the order") << Action::SortChangingTheOrder << true;
        QTest::newRow("two sorts, back to the order")
            << Action::SortTwiceBackToTheOrder << true;
        QTest::newRow("a sort that keeps the order") << Action::SortKeepingTheOrder << false;
        QTest::newRow("sorting empty rows") << Action::SortEmptyRowsOnly << false;
        // Emptying is itself a change; the table no longer has the texts of its file.
        QTest::newRow("Schliessen of a table with text") << Action::SchliessenWithText << true;
        QTest::newRow("Schliessen of an empty table")
            << Action::SchliessenOfAnEmptyTable << false;
        QTest::newRow("a cell emptied") << Action::EmptyACell << true;
        QTest::newRow("typing, then saving") << Action::TypeThenSave << false;
        QTest::newRow("typing, then a failed save") << Action::TypeThenFailToSave << true;
        QTest::newRow("typing, then opening a file") << Action::TypeThenOpen << false;
        QTest::newRow("typing, then a refused file") << Action::TypeThenFailToOpen << true;
    }
    void shouldCountOnlyChangedTextsAsUnsaved()
    {
        QFETCH(Action, action);
        QFETCH(bool, unsaved);
        ScopedScriptedDialogs dialogs;
        // Declared before the window and so destroyed after it, which keeps it in place for
        // failures during the window's whole life.
        FailureHandling failureHandling;
        failureHandling.setInitialised(true);
        // Replaces the real exit, so an attempt to end the program shows up as a failure of the
        // test.
        failureHandling.exitNow = [] { QFAIL("the program ended"); };
        TfrmZugwaage window;
        window.show();
        window.activateWindow();
        // The actions send keys to the focus widget, which requires an active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.openAnalysisFile(m_fourRows);
        // Fixes the starting point: opening a file leaves nothing unsaved, so what is measured
        // below comes from the action.
        QVERIFY(!window.hasUnsavedChanges());

        perform(window, *dialogs, action);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(window.hasUnsavedChanges(), unsaved);

        // Beenden asks exactly when something is unsaved; Abbrechen keeps the window.
        QSignalSpy closed(&window, &TfrmZugwaage::closed);
        // Some actions have already led to a question. After typing and a refused file the count
        // is 1 here and must be 2 after Beenden; after typing and opening a file it stays 1.
        const int asked = dialogs->saveChangesQuestions().size();
        // Assigned, not appended, so an answer left over from the action cannot be used for
        // Beenden.
        dialogs->saveChangesAnswers = {SaveChangesAnswer::Cancel};
        run(window, "smnBeenden");
        QCOMPARE(dialogs->saveChangesQuestions().size(), asked + (unsaved ? 1 : 0));
        QCOMPARE(closed.count(), unsaved ? 0 : 1);
        QCOMPARE(window.isVisible(), unsaved);
    }

    void shouldCountTheChangesOfAFreshWindow()
    {
        ScopedScriptedDialogs dialogs;
        TfrmZugwaage window;
        // The header texts a new window starts with do not count as a change.
        QVERIFY(!window.hasUnsavedChanges());
        // Schließen empties the header texts of the start: a table with text changed.
        run(window, "smnSchliessen");
        // The question looks at the state before the command, when nothing was unsaved; the change
        // exists only once the table is empty.
        QVERIFY(dialogs->shown.empty());
        QVERIFY(window.hasUnsavedChanges());
    }

    void shouldAskBeforeTheTableGoes_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<SaveChangesAnswer>("answer");
        // An empty path means that the save dialog is cancelled; other paths are taken relative to
        // the test's own temporary directory.
        QTest::addColumn<QString>("savePath"); // the save dialog's answer after Speichern
        // Tells whether the command is carried out after the question, which needs either
        // Verwerfen or a save that succeeded.
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("failures");

        const QString target = QStringLiteral("ziel.xml");
        const QString noFolder = QStringLiteral("fehlt/ziel.xml");
        // Three commands with five outcomes each give fifteen rows, so a new command needs only
        // one more entry here.
        const struct
        {
            const char *command;
            const char *purpose;
        } commands[] = {{"smnBeenden", "Beenden"},
                        {"smnSchliessen", "Schlie\u00dfen"},
                        {"smnOeffnen", "\u00d6ffnen"}};
        for (const auto &c : commands) {
            const QByteArray command(c.command);
            // The purposes are narrow literals with umlauts, so they have to be decoded as UTF-8
            // before they go into the question text.
            const QString purpose = QString::fromUtf8(c.purpose);
            QTest::addRow("%s: Speichern", c.command)
                << command << purpose << SaveChangesAnswer::Save << target << true << true << 0;
            QTest::addRow("%s: Speichern, save dialog cancelled", c.command)
                << command << purpose << SaveChangesAnswer::Save << QString() << false << false
                << 0;
            // The only outcome that shows a failure. The command must then stop, since the texts
            // are in no file.
            QTest::addRow("%s: Speichern, save fails", c.command)
                << command << purpose << SaveChangesAnswer::Save << noFolder << false << false
                << 1;
            QTest::addRow("%s: Verwerfen", c.command)
                << command << purpose << SaveChangesAnswer::Discard << QString() << true << false
                << 0;
            QTest::addRow("%s: Abbrechen", c.command)
                << command << purpose << SaveChangesAnswer::Cancel << QString() << false << false
                << 0;
        }
    }
    void shouldAskBeforeTheTableGoes()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, purpose);
        QFETCH(SaveChangesAnswer, answer);
        QFETCH(QString, savePath);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        QFETCH(int, failures);
        ScopedScriptedDialogs dialogs;
        FailureHandling failureHandling;
        failureHandling.setInitialised(true);
        bool ended = false;
        // Only takes note of an attempt to end the program; it is checked below, after the failure
        // count.
        failureHandling.exitNow = [&ended] { ended = true; };
        QTemporaryDir dir;
        TfrmZugwaage window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy closed(&window, &TfrmZugwaage::closed);
        window.table().setCell(DescriptionColumn, 2, "getippt");
        // Taken after the edit, as the reference both for the saved file and for a table that must
        // stay as it was.
        const QStringList typed = allCells(window.table());

        dialogs->saveChangesAnswers = {answer};
        // File answers are used in order, so the path for saving must be queued before the one for
        // opening. Öffnen with Speichern gets "ziel.xml" first and the sorted file second.
        if (!savePath.isEmpty())
            dialogs->fileAnswers.push_back(dir.filePath(savePath));
        // When Öffnen is held back its own dialog does not appear, so no answer is queued for it.
        if (command == "smnOeffnen" && goesOn)
            dialogs->fileAnswers.push_back(m_sortedRows);
        run(window, command.constData());

        // Compares the whole list, so a second question would fail as well as a wrong purpose.
        QCOMPARE(dialogs->saveChangesQuestions(), QStringList {SaveQuestion.arg(purpose)});
        QCOMPARE(dialogs->shown.front().title, applicationTitle());
        QCOMPARE(dialogs->failures().size(), failures);
        QVERIFY(!ended);
        const QString savedFile = dir.filePath(QStringLiteral("ziel.xml"));
        // Checked in every row: a cancelled, discarded or failed save must not leave a file
        // behind.
        QCOMPARE(QFile::exists(savedFile), saved);
        if (saved) {
            FactorTable reread;
            // Removes the header texts of a new table, so that what is equal below can only have
            // come from the file.
            reread.clearAll();
            LoadAnalysisFile(reread, savedFile);
            QCOMPARE(allCells(reread), typed);
        }
        // Only Beenden may close the window; the other two commands must leave it open whatever
        // the answer.
        if (command == "smnBeenden") {
            QCOMPARE(closed.count(), goesOn ? 1 : 0);
            QCOMPARE(window.isVisible(), !goesOn);
        } else {
            QCOMPARE(closed.count(), 0);
        }
        // A command that is held back must have no effect at all: every cell is as typed and the
        // change still counts.
        if (!goesOn) {
            QCOMPARE(allCells(window.table()), typed);
            QVERIFY(window.hasUnsavedChanges());
        } else if (command == "smnSchliessen") {
            QCOMPARE(window.table().cellText(DescriptionColumn, 2), QString());
        } else if (command == "smnOeffnen") {
            // "b" is the description in row 2 of the sorted file, where "getippt" stood before.
            QCOMPARE(window.table().cellText(DescriptionColumn, 2), QStringLiteral("b"));
            QVERIFY(!window.hasUnsavedChanges());
        }
        // Öffnen asks before its own dialog, never after it.
        if (command == "smnOeffnen" && !dialogs->shown.empty())
            QCOMPARE(dialogs->shown.front().kind, test::ScriptedDialogs::Kind::SaveChanges);
    }

    void shouldEndAtOnceOnTheCloseBoxWithNothingUnsaved()
    {
        ScopedScriptedDialogs dialogs;
        TfrmZugwaage window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy closed(&window, &TfrmZugwaage::closed);
        // A changed row height alone must not bring up the question.
        window.table().setRowHeight(1, 50);
        QVERIFY(window.close());
        QCOMPARE(closed.count(), 1);
        QVERIFY(dialogs->shown.empty());
    }

    void shouldRefuseTheCloseBoxUntilVerwerfen()
    {
        ScopedScriptedDialogs dialogs;
        TfrmZugwaage window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy closed(&window, &TfrmZugwaage::closed);
        window.table().setCell(StrengthColumn, 1, "3");
        // One answer for each of the two close calls, used in this order.
        dialogs->saveChangesAnswers = {SaveChangesAnswer::Cancel, SaveChangesAnswer::Discard};
        // QWidget::close returns false when the window refuses, so the first call has to leave it
        // visible and the second, after Verwerfen, succeeds.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(window.close());
        QCOMPARE(closed.count(), 1);
        // The change was still unsaved after Abbrechen, so the second attempt asked again.
        QCOMPARE(dialogs->saveChangesQuestions().size(), 2);
    }
};

QTEST_MAIN(TestUnsavedChanges)
#include "tst_unsavedchanges.moc"
