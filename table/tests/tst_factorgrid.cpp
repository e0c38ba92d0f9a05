// The grid sgdDaten on the offscreen platform: real key presses on the editor and the grid,
// the mouse, the wheel, and what reaches the window behind the grid.
#include "GridTestSupport.h"
#include "TableTestSupport.h"
#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace zw;
using zw::test::PaintCounter;
using zw::test::rowString;

// The macro specialises a Qt template, so it stands at global scope, outside the unnamed
// namespace, and names the type in full.
Q_DECLARE_METATYPE(zw::CellPos)

namespace {

// Stands in for the main window: records every key that reaches it.
class KeyRecorder : public QWidget
{
public:
    // The keys in order of arrival, in Qt's portable spelling such as "Ctrl+C". init() makes a new
    // window for each test, so the list starts empty.
    QStringList keys;

protected:
    // Qt offers a key that a widget ignores to its parent, so a key gets here when the editor and
    // the grid have both let it go. Accepting it ends the journey.
    void keyPressEvent(QKeyEvent *event) override
    {
        // A modifier pressed on its own matches no shortcut.
        static const QList<int> modifierKeys {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt,
                                              Qt::Key_Meta};
        // QTest sends a press of the modifier key itself before the main key. Without this filter
        // one Ctrl+C would leave two entries, Control and then Ctrl+C.
        if (!modifierKeys.contains(event->key()))
            keys << QKeySequence(event->keyCombination()).toString();
        event->accept();
    }
};

// One key stroke as QTest::keyClick takes it: the main key, and the modifiers held with it.
struct Key
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Names of the keys the tests press; any other word is typed as text.
const QHash<QString, Key> &namedKeys()
{
    // Built once, on the first call. Qt reports Shift+Tab as Key_Backtab with Shift held, and
    // tells Key_Return on the main block from Key_Enter on the keypad, hence the separate entries.
    // Words are matched by exact case, so a listed word such as "End" cannot be typed as text.
    static const QHash<QString, Key> keys {
        {"Up", {Qt::Key_Up, Qt::NoModifier}},
        {"Down", {Qt::Key_Down, Qt::NoModifier}},
        {"ShiftDown", {Qt::Key_Down, Qt::ShiftModifier}},
        {"Left", {Qt::Key_Left, Qt::NoModifier}},
        {"Right", {Qt::Key_Right, Qt::NoModifier}},
        {"Home", {Qt::Key_Home, Qt::NoModifier}},
        {"End", {Qt::Key_End, Qt::NoModifier}},
        {"CtrlHome", {Qt::Key_Home, Qt::ControlModifier}},
        {"CtrlEnd", {Qt::Key_End, Qt::ControlModifier}},
        {"PgDn", {Qt::Key_PageDown, Qt::NoModifier}},
        {"PgUp", {Qt::Key_PageUp, Qt::NoModifier}},
        {"Tab", {Qt::Key_Tab, Qt::NoModifier}},
        {"Backtab", {Qt::Key_Backtab, Qt::ShiftModifier}},
        {"Enter", {Qt::Key_Return, Qt::NoModifier}},
        {"KeypadEnter", {Qt::Key_Enter, Qt::KeypadModifier}},
        {"ShiftEnter", {Qt::Key_Return, Qt::ShiftModifier}},
        {"Esc", {Qt::Key_Escape, Qt::NoModifier}},
        {"F2", {Qt::Key_F2, Qt::NoModifier}},
        {"Delete", {Qt::Key_Delete, Qt::NoModifier}},
        {"Backspace", {Qt::Key_Backspace, Qt::NoModifier}},
        {"CtrlC", {Qt::Key_C, Qt::ControlModifier}},
        {"CtrlX", {Qt::Key_X, Qt::ControlModifier}},
        {"CtrlV", {Qt::Key_V, Qt::ControlModifier}},
        {"F5", {Qt::Key_F5, Qt::NoModifier}},
        {"CtrlO", {Qt::Key_O, Qt::ControlModifier}},
        {"CtrlS", {Qt::Key_S, Qt::ControlModifier}},
        {"CtrlAltS", {Qt::Key_S, Qt::ControlModifier | Qt::AltModifier}},
    };
    // Returned by reference, so that constFind() and constEnd() in press() belong to the same hash
    // and can be compared.
    return keys;
}

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after it, and once
// for each row where a slot of the same name ending in _data supplies rows. The tests act through
// press(), mouse(), drag() and wheel(), then compare the table, the cursor, the editor and the
// keys that reached the window.
class TestFactorGrid : public QObject
{
    Q_OBJECT

    FactorTable *table = nullptr;
    // Parent side of the key path: what the grid lets pass ends in this widget's list.
    KeyRecorder *window = nullptr;
    FactorGrid *grid = nullptr;

    // Presses the words of `keys` on the widget with the focus, as a user would.
    void press(const QString &keys)
    {
        // Splitting at spaces means that a space itself cannot be typed this way. "abc Tab"
        // becomes three letter clicks followed by one Tab click.
        for (const QString &word : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Looked up anew for each word, because a word can move the focus: after Esc it is the
            // grid, after F2 the editor again.
            QWidget *target = QApplication::focusWidget();
            // QVERIFY2 fails the test but by default returns from press() alone, so the calling
            // slot still runs its next statements.
            QVERIFY2(target, "nothing has the focus");
            const auto named = namedKeys().constFind(word);
            if (named != namedKeys().constEnd())
                QTest::keyClick(target, named->key, named->modifiers);
            else
                QTest::keyClicks(target, word);
        }
    }

    // Gives column, row and row count in one string, so that a single comparison covers both the
    // move and an appended or removed row. The count includes header row 0: "1,4 rows=5" is column
    // 1 of the last row.
    QString current() const
    {
        const CellPos at = grid->cursor().currentCell();
        return QStringLiteral("%1,%2 rows=%3").arg(at.col).arg(at.row).arg(table->rowCount());
    }

    // True if the editor is visible, lies wholly within the cell and nearly fills its width. In a
    // cell 221 pixels wide it must be at least 218 wide, which tells a well placed editor from one
    // that kept the width of another column.
    bool editorStandsOn(int col, int row) const
    {
        const QRect editor = grid->editor()->geometry();
        return grid->editor()->isVisible() && grid->cellRect(col, row).contains(editor) &&
               editor.width() > grid->cellRect(col, row).width() - 4;
    }

    // Centre of a cell in viewport coordinates, the ones mouse() expects. Row 0 is the header,
    // column 0 the number column.
    QPoint inCell(int col, int row) const { return grid->cellRect(col, row).center(); }

    // Sends the event straight to the viewport, where a scroll area receives its mouse input, and
    // returns when it has been handled. `button` is the one that caused the event and `held` is
    // the state after it, so a release passes LeftButton and NoButton, and a move passes NoButton
    // as its cause.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, pos, grid->viewport()->mapToGlobal(pos), button, held, modifiers);
        QApplication::sendEvent(grid->viewport(), &event);
    }
    // One press, a single move directly to the target, one release. There are no positions in
    // between, so the grid must cope with a jump.
    void drag(QPoint from, QPoint to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // A drag of zero length, so even a plain click includes a move event at the same spot.
    void click(QPoint at) { drag(at, at); }
    // One event for all notches. Qt counts 120 units to a notch, positive when turned away from
    // the user: wheel(-5) carries -600 and means five rows down.
    void wheel(int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The pointer stays over cell 2,1 for all wheel events. shouldMoveByTheWheel() starts in
        // column 1 and stays there on a plain turn, so the pointer's place does not choose the
        // cell.
        const QPoint pos = inCell(2, 1);
        QWheelEvent event(pos, grid->viewport()->mapToGlobal(pos), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(grid->viewport(), &event);
    }

private slots:
    // Gives each test and each data row a new table, window and grid, so none sees the rows, texts
    // or sizes left by another.
    void init()
    {
        table = new FactorTable;
        window = new KeyRecorder;
        grid = test::showGrid(*table, *window);
        // If this fails, Qt Test skips the test slot, which would otherwise use a null grid.
        QVERIFY2(grid, "the grid's window did not become active");
        // The clipboard belongs to the whole process and outlives a single test. Text left on it
        // would be pasted by the Ctrl+V row of shouldPassWindowKeysOnFromTheEditor().
        QGuiApplication::clipboard()->clear();
    }

    // The window goes first and takes the grid with it, while the table the grid shows still
    // exists. The pointer is then cleared because its object is gone.
    void cleanup()
    {
        delete window;
        delete table;
        grid = nullptr;
    }

    void shouldStartWithTheEditorOnTheFirstCell()
    {
        QVERIFY(grid->isEditorOpen());
        QCOMPARE(QApplication::focusWidget(), grid->editor());
        // QWidget::hasFocus() follows a focus proxy, so it can be true for the grid although the
        // focus widget is the editor.
        QVERIFY(grid->hasFocus());
        QVERIFY(editorStandsOn(1, 1));
        QCOMPARE(grid->displayText(0, 0), QStringLiteral("Nr."));
        QCOMPARE(grid->displayText(0, 4), QStringLiteral("4"));
        table->setCell(0, 3, "3a"); // a loaded text in the number column shows instead
        QCOMPARE(grid->displayText(0, 3), QStringLiteral("3a"));
        // A row whose height has not been set is laid out at the default height, which depends on
        // the font: a font 16 pixels high gives 23.
        QCOMPARE(grid->rowLayout().height(1), grid->defaultRowHeight());
        QCOMPARE(grid->defaultRowHeight(), grid->fontMetrics().height() + 7);

        press(QStringLiteral("Kosten"));
        // Column 0 is empty in the stored row although the grid displays a number there: the
        // number comes from the row's position and is not written into the table.
        QCOMPARE(rowString(*table, 1), QStringLiteral("|Kosten||"));
        QCOMPARE(table->rowCount(), 5);
    }

    // Each row starts in cell 1,1 of an empty table with header row 0 and rows 1 to 4. `expected`
    // has the form made by current(), and `editorText` is the text of the cell where the keys end.
    void shouldMoveEditAndAppendByKeys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("editorText");

        // Three presses reach row 4. The fourth does nothing, because a row is appended only below
        // a last row that holds text.
        QTest::newRow("down stops on the empty last row") << "Down Down Down Down"
                                                          << "1,4 rows=5"
                                                          << "";
        QTest::newRow("shift+down moves like down") << "ShiftDown"
                                                    << "1,2 rows=5"
                                                    << "";
        QTest::newRow("text in the last row: down appends") << "Down Down Down x Down"
                                                            << "1,5 rows=6"
                                                            << "";
        // Row 5 was appended by Down and left without any edit, so Up takes it away again and the
        // count falls from 6 to 5.
        QTest::newRow("up removes the appended row") << "Down Down Down x Down Up"
                                                     << "1,4 rows=5"
                                                     << "x";
        QTest::newRow("typing keeps the appended row") << "Down Down Down x Down y Up"
                                                       << "1,4 rows=6"
                                                       << "x";
        // Backspace in the empty cell changes no text, yet it counts as an edit, and the still
        // empty row 5 stays.
        QTest::newRow("backspace keeps the appended row") << "Down Down Down x Down Backspace Up"
                                                          << "1,4 rows=6"
                                                          << "x";
        // Going back from column 1 leads to column 3 of the row above. Leaving the untouched row 5
        // this way removes it just as Up does.
        QTest::newRow("shift+tab out of the appended row") << "Down Down Down x Down Backtab"
                                                           << "3,4 rows=5"
                                                           << "";
        QTest::newRow("tab through a row") << "a Tab b Tab c Tab"
                                           << "1,2 rows=5"
                                           << "";
        // The x is in column 1 and the last Tab is pressed in the empty cell 3,4, so it is text
        // anywhere in the row that lets a new one follow.
        QTest::newRow("tab at the last cell with text") << "Down Down Down x Tab Tab Tab"
                                                        << "1,5 rows=6"
                                                        << "";
        QTest::newRow("tab at the last cell without text") << "Down Down Down Tab Tab Tab"
                                                           << "3,4 rows=5"
                                                           << "";
        // Same path as the Tab case with text, which appends row 5. Enter stays in 3,4 instead.
        QTest::newRow("enter at the last cell never appends") << "Down Down Down x Tab Tab Enter"
                                                              << "3,4 rows=5"
                                                              << "";
        QTest::newRow("enter in 3,2 goes to 1,3") << "Down Tab Tab Enter"
                                                  << "1,3 rows=5"
                                                  << "";
        QTest::newRow("keypad enter likewise") << "Down Tab Tab KeypadEnter"
                                               << "1,3 rows=5"
                                               << "";
        QTest::newRow("shift+enter in 1,1") << "ShiftEnter"
                                            << "1,1 rows=5"
                                            << "";
        // Mirror of Enter: from column 1 it goes back to column 3 of the row above.
        QTest::newRow("shift+enter back a row") << "Down ShiftEnter"
                                                << "3,1 rows=5"
                                                << "";
        // The x shows that the editor still takes input. Without special handling Backtab would
        // hand the focus to another widget.
        QTest::newRow("shift+tab in 1,1 keeps the focus") << "Backtab x"
                                                          << "1,1 rows=5"
                                                          << "x";
        // The caret starts behind the c. Two steps left put it behind the a, so the x gives
        // "axbc".
        QTest::newRow("left inside the text moves the caret") << "abc Left Left x"
                                                              << "1,1 rows=5"
                                                              << "axbc";
        QTest::newRow("right at the end of the text leaves") << "abc Right"
                                                             << "2,1 rows=5"
                                                             << "";
        // Home puts the caret at the start of the text in 2,1, so the next Left has nowhere to go
        // in the text and moves to the empty cell 1,1.
        QTest::newRow("left at the start of the text leaves") << "Tab abc Home Left"
                                                              << "1,1 rows=5"
                                                              << "";
        // Left returns to 1,1 with "abc" selected. Right then leaves at once instead of first
        // dropping the selection, the next Left selects "abc" again, and z replaces all of it.
        QTest::newRow("arriving selects all: left leaves, typing replaces")
            << "abc Tab Left Right Left z"
            << "1,1 rows=5"
            << "z";
        QTest::newRow("home and end move the caret") << "bc Home a End d"
                                                     << "1,1 rows=5"
                                                     << "abcd";
        // The column is kept: from 2,1 the jump goes to 2,4, not to the last column.
        QTest::newRow("ctrl+end and ctrl+home") << "Tab CtrlEnd"
                                                << "2,4 rows=5"
                                                << "";
        QTest::newRow("ctrl+home") << "Tab Down Down CtrlHome"
                                   << "2,1 rows=5"
                                   << "";
        // Arriving by Left selects "ab". F2 drops the selection and puts the caret behind the b,
        // so c is added. Without F2 it would replace the text.
        QTest::newRow("F2 in the editor puts the caret at the end") << "ab Tab Left F2 c"
                                                                    << "1,1 rows=5"
                                                                    << "abc";
    }
    void shouldMoveEditAndAppendByKeys()
    {
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(QString, editorText);
        press(keys);
        QCOMPARE(current(), expected);
        QCOMPARE(grid->editor()->text(), editorText);
        const CellPos at = grid->cursor().currentCell();
        // Typed text is already in the table while the editor is still open, with no key needed to
        // confirm it.
        QCOMPARE(table->cellText(at.col, at.row), editorText);
        QCOMPARE(QApplication::focusWidget(), grid->editor());
        QVERIFY(editorStandsOn(at.col, at.row));
        // All keys of these rows belong to the editor or the grid, even those that move nothing,
        // such as Down on the empty last row.
        QVERIFY(window->keys.isEmpty());
    }

    // `reaches` is the window's list after one key pressed in the open editor. An empty string
    // means that the key was consumed before it got there.
    void shouldPassWindowKeysOnFromTheEditor_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reaches");
        QTest::newRow("Esc") << "Esc"
                             << "Esc";
        QTest::newRow("Ctrl+C") << "CtrlC"
                                << "Ctrl+C";
        QTest::newRow("F5") << "F5"
                            << "F5";
        QTest::newRow("Ctrl+O") << "CtrlO"
                                << "Ctrl+O";
        QTest::newRow("Ctrl+S") << "CtrlS"
                                << "Ctrl+S";
        QTest::newRow("Ctrl+Alt+S") << "CtrlAltS"
                                    << "Ctrl+Alt+S";
        QTest::newRow("Down is the table's") << "Down"
                                             << "";
        QTest::newRow("Tab is the table's") << "Tab"
                                            << "";
        // init() has cleared the clipboard, so this row pastes no text and checks just who takes
        // the key.
        QTest::newRow("Ctrl+V is the editor's") << "CtrlV"
                                                << "";
        QTest::newRow("a letter is the editor's") << "q"
                                                  << "";
    }
    void shouldPassWindowKeysOnFromTheEditor()
    {
        QFETCH(QString, key);
        QFETCH(QString, reaches);
        press(key);
        QCOMPARE(window->keys.join(QLatin1Char(' ')), reaches);
    }

    // Esc has two effects here: the grid closes the editor and takes the focus itself, and the key
    // still goes on to the window.
    void shouldCloseTheEditorOnEscKeepingTheText()
    {
        press(QStringLiteral("abc Esc"));
        QVERIFY(!grid->isEditorOpen());
        QVERIFY(!grid->editor()->isVisible());
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(table->cellText(1, 1), QStringLiteral("abc"));
        QCOMPARE(window->keys, QStringList {"Esc"});

        // Esc on the closed editor goes on as well; F5 too.
        press(QStringLiteral("Esc F5"));
        QCOMPARE(window->keys, (QStringList {"Esc", "Esc", "F5"}));
        QVERIFY(!grid->isEditorOpen());
    }

    // `cell11` is the text left in cell 1,1, which is also the current cell in the rows that do
    // not move. `editorOpen` tells whether the last key opened the editor again.
    void shouldHandleKeysOnTheClosedEditor_data()
    {
        QTest::addColumn<QString>("keys"); // pressed after "abc Esc" in cell 1,1
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("cell11");
        QTest::addColumn<bool>("editorOpen");

        QTest::newRow("delete empties the cell") << "Delete"
                                                 << "1,1 rows=5"
                                                 << "" << false;
        // F2 keeps "abc" with the caret at its end, so d makes "abcd". The row with z shows the
        // other way in, where the first character replaces the text.
        QTest::newRow("F2 opens keeping the text") << "F2 d"
                                                   << "1,1 rows=5"
                                                   << "abcd" << true;
        // On the closed editor Enter opens it in place. Once it is open, Enter moves on to another
        // cell.
        QTest::newRow("enter opens the editor") << "Enter"
                                                << "1,1 rows=5"
                                                << "abc" << true;
        QTest::newRow("a character opens and types") << "z"
                                                     << "1,1 rows=5"
                                                     << "z" << true;
        QTest::newRow("down moves and opens") << "Down"
                                              << "1,2 rows=5"
                                              << "abc" << true;
        QTest::newRow("right moves") << "Right"
                                     << "2,1 rows=5"
                                     << "abc" << true;
        // With the editor closed End picks the last column. In the open editor the same key moves
        // the caret.
        QTest::newRow("end goes to column 3") << "End"
                                              << "3,1 rows=5"
                                              << "abc" << true;
        // The first Right opens the editor in 2,1, and the second leaves that empty cell for 3,1.
        // Esc must close the editor again, or Home would move the caret instead of the current
        // cell.
        QTest::newRow("home from column 3") << "Right Right Esc Home"
                                            << "1,1 rows=5"
                                            << "abc" << true;
        QTest::newRow("tab moves") << "Tab"
                                   << "2,1 rows=5"
                                   << "abc" << true;
        QTest::newRow("backspace is not taken") << "Backspace"
                                                << "1,1 rows=5"
                                                << "abc" << false;
    }
    void shouldHandleKeysOnTheClosedEditor()
    {
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(QString, cell11);
        QFETCH(bool, editorOpen);
        press(QStringLiteral("abc Esc"));
        press(keys);
        QCOMPARE(current(), expected);
        QCOMPARE(table->cellText(1, 1), cell11);
        QCOMPARE(grid->isEditorOpen(), editorOpen);
        if (editorOpen) {
            QCOMPARE(QApplication::focusWidget(), grid->editor());
            const CellPos at = grid->cursor().currentCell();
            // An editor opened by a move must show the cell it now stands on, not the "abc" of the
            // cell it left.
            QCOMPARE(grid->editor()->text(), table->cellText(at.col, at.row));
        }
    }

    void shouldUseTheClipboardOnTheClosedEditor()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        press(QStringLiteral("abc Esc CtrlC"));
        QCOMPARE(clipboard->text(), QStringLiteral("abc"));
        QCOMPARE(window->keys, (QStringList {"Esc", "Ctrl+C"})); // not consumed

        press(QStringLiteral("CtrlX"));
        QCOMPARE(clipboard->text(), QStringLiteral("abc"));
        // Ctrl+X on the closed editor takes the whole cell text, not a selection.
        QCOMPARE(table->cellText(1, 1), QString());

        // A block pasted into 2,3 of a five-row table: what falls outside is dropped.
        clipboard->setText(QStringLiteral("a\tb\tc\r\nd\r\ne\r\nf"));
        // Down opens the editor, so the second Esc is needed to paste on the closed one at 2,3.
        // There a and b fill columns 2 and 3 and c has no column. d goes to 2,4, while e and f
        // would need rows 5 and 6.
        press(QStringLiteral("Down Down Right Esc CtrlV"));
        QCOMPARE(rowString(*table, 3), QStringLiteral("||a|b"));
        QCOMPARE(rowString(*table, 4), QStringLiteral("||d|"));
        QCOMPARE(table->rowCount(), 5);
        // The three entries are the first Esc, Ctrl+C and the second Esc.
        QCOMPARE(window->keys.size(), 3); // Ctrl+X and Ctrl+V were consumed

        // Clipboard contents that are not text change nothing.
        auto *image = new QMimeData;
        image->setImageData(QImage(4, 4, QImage::Format_RGB32));
        // The clipboard takes ownership of the QMimeData, so the test must not delete it.
        clipboard->setMimeData(image);
        press(QStringLiteral("CtrlV"));
        QCOMPARE(rowString(*table, 3), QStringLiteral("||a|b"));
    }

    // A paste longer than a cell holds is cut at the limit with a message, in the open
    // editor and on the closed one alike; a paste that fits says nothing.
    void shouldCutAPasteLongerThanACellHoldsAndSaySo()
    {
        const int max = FactorTable::MaxCellLength;
        QSignalSpy messages(grid, &FactorGrid::messageRequested);
        // Together with the typed "ab" this makes exactly the limit: the longest paste that still
        // goes in without a message.
        QGuiApplication::clipboard()->setText(QString(max - 2, u'x'));
        press(QStringLiteral("ab CtrlV"));
        QCOMPARE(table->cellText(1, 1).size(), max);
        QCOMPARE(messages.count(), 0);

        // Far above the limit, so the cut is also tried on a text many times the length of a cell.
        QGuiApplication::clipboard()->setText(QString(5'000'000, u'y'));
        press(QStringLiteral("Down CtrlV"));
        QCOMPARE(table->cellText(1, 2), QString(max, u'y'));
        QCOMPARE(grid->editor()->text().size(), max);
        // The same paste on the closed editor, in cell 1,3. It must end in the same text and a
        // second message.
        press(QStringLiteral("Down Esc CtrlV"));
        QCOMPARE(table->cellText(1, 3), QString(max, u'y'));
        QCOMPARE(messages.count(), 2);
        // The number is written out in the message, so a change of FactorTable::MaxCellLength
        // needs a change here too.
        const QString expected =
            QStringLiteral("The pasted text was cut to 32767 characters, the most a cell holds");
        QCOMPARE(messages.at(0).at(0).toString(), expected);
        QCOMPARE(messages.at(1).at(0).toString(), expected);
    }

    void shouldCopyTheEditorSelectionAndPassCtrlCOn()
    {
        // Tab and Left come back to the cell with its text selected, which gives Ctrl+C something
        // to copy. The key then goes on to the window although the editor has used it.
        press(QStringLiteral("abc Tab Left CtrlC"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
        QCOMPARE(window->keys, QStringList {"Ctrl+C"});
        QVERIFY(grid->isEditorOpen());
    }

    void shouldShowWritesFromElsewhereAtOnce()
    {
        press(QStringLiteral("abc"));
        table->setCell(1, 1, "geladen");
        QCOMPARE(grid->editor()->text(), QStringLiteral("geladen"));
        // A write to another cell must not reach the editor, which goes on showing 1,1.
        table->setCell(2, 1, "other");
        QCOMPARE(grid->editor()->text(), QStringLiteral("geladen"));

        // A new order of the rows moves the editor with its row and keeps its text.
        table->permuteRows({0, 3, 2, 1, 4});
        // The permutation swaps rows 1 and 3 and leaves header row 0 in place, so the current cell
        // goes from row 1 to row 3.
        QCOMPARE(grid->cursor().currentCell(), (CellPos {1, 3}));
        QCOMPARE(grid->editor()->text(), QStringLiteral("geladen"));
        QVERIFY(editorStandsOn(1, 3));
        press(QStringLiteral("!"));
        // The "!" is added at the end, so following the row did not select the text anew as
        // arriving by a key does.
        QCOMPARE(table->cellText(1, 3), QStringLiteral("geladen!"));

        // Inside a bracket a write shows only when it closes; a new order shows at once.
        {
            // Closes at the end of the block, when its destructor runs. The checks inside the
            // braces therefore see the open bracket and those after them the closed one.
            FactorTable::UpdateBracket bracket(*table);
            table->permuteRows({0, 1, 3, 2, 4});
            QVERIFY(editorStandsOn(1, 2));
            table->setCell(1, 2, "neu");
            // The table already holds "neu" here. The editor catches up when the bracket closes.
            QCOMPARE(grid->editor()->text(), QStringLiteral("geladen!"));
        }
        QCOMPARE(grid->editor()->text(), QStringLiteral("neu"));
        QVERIFY(editorStandsOn(1, 2));
    }

    void shouldKeepLongAndInvalidTextsWhole()
    {
        // One character short of the limit, which leaves room for the "!" typed below.
        const std::string longText(std::size_t(FactorTable::MaxCellLength) - 1, 'a');
        // These bytes are not valid UTF-8. Converting them to a QString and back would yield
        // different bytes, so the comparison at the end reveals any write from the editor.
        const std::string invalid("\xff\xfe ok");
        table->setCell(1, 2, longText);
        table->setCell(2, 2, invalid);

        press(QStringLiteral("Down"));
        QCOMPARE(grid->editor()->text().size(), qsizetype(longText.size()));
        // Arriving has selected the whole text. End drops the selection first, or the "!" would
        // replace all of it.
        press(QStringLiteral("End !"));
        QCOMPARE(table->cell(1, 2), std::string_view(longText + "!"));

        // Passing over a cell writes nothing into it.
        press(QStringLiteral("Tab Tab"));
        // Compared as raw bytes through cell(), since cellText() would give a converted text and
        // hide a change.
        QCOMPARE(table->cell(2, 2), std::string_view(invalid));
    }

    void shouldRepaintOnceWhenClearingAll()
    {
        table->ensureRowCount(2000);
        // Starts at 0, so the header cell of column 1 is filled as well and clearAll() has every
        // row to empty.
        for (int r = 0; r < 2000; ++r)
            table->setCell(1, r, "Faktor");
        // Lets the paints caused by the filling happen before the counter is installed, so that it
        // counts those of clearAll() alone.
        QCoreApplication::processEvents();
        PaintCounter counter;
        grid->viewport()->installEventFilter(&counter);
        QSignalSpy finished(table, &FactorTable::updateFinished);

        table->clearAll();
        QCoreApplication::processEvents();

        // One signal and one paint for the whole clearing. A notice for each of the 2000 rows
        // would show up in both counts.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(counter.count, 1);
        QCOMPARE(grid->editor()->text(), QString());
        // The caption "Nr." is stored text and goes with the rest, while row numbers come from the
        // position and remain.
        QCOMPARE(grid->displayText(0, 0), QString());
        QCOMPARE(grid->displayText(0, 7), QStringLiteral("7"));
    }

    // The number column takes 34 pixels, the other three share the rest, and the last one gets the
    // remainder. For 692 that leaves 658, or 219 each with 1 over: 219, 219, 220.
    void shouldFillTheClientWidth_data()
    {
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("692") << 692 << QList<int> {34, 219, 219, 220};
        QTest::newRow("1000") << 1000 << QList<int> {34, 322, 322, 322};
        QTest::newRow("1001") << 1001 << QList<int> {34, 322, 322, 323};
    }
    void shouldFillTheClientWidth()
    {
        QFETCH(int, clientWidth);
        QFETCH(QList<int>, widths);
        // The grid fills the window, and its frame takes frameWidth() on each side, so this gives
        // a viewport of exactly clientWidth. At 300 high the five rows fit, so no scroll bar takes
        // width away.
        window->resize(clientWidth + 2 * grid->frameWidth(), 300);
        QCoreApplication::processEvents();
        QCOMPARE(grid->viewport()->width(), clientWidth);
        QVERIFY(!grid->verticalScrollBar()->isVisible());
        for (int c = 0; c < 4; ++c)
            QCOMPARE(grid->cellRect(c, 1).width(), widths[c]);
        // QRect::right() is the last pixel inside the rectangle, hence clientWidth - 1: the
        // columns leave no gap at the right edge.
        QCOMPARE(grid->cellRect(3, 1).right(), clientWidth - 1);

        // A drag on a header border changes nothing for good.
        const QPoint border(grid->cellRect(1, 0).right(), grid->cellRect(1, 0).center().y());
        drag(border, border + QPoint(80, 0));
        for (int c = 0; c < 4; ++c)
            QCOMPARE(grid->cellRect(c, 1).width(), widths[c]);
    }

    void shouldShowTheVerticalScrollBarOnlyWhenNeeded()
    {
        QVERIFY(!grid->verticalScrollBar()->isVisible());
        table->ensureRowCount(200);
        QCoreApplication::processEvents();
        QVERIFY(grid->verticalScrollBar()->isVisible());
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        // The columns fill what the scroll bar leaves.
        QCOMPARE(grid->cellRect(3, 1).right(), grid->viewport()->width() - 1);

        // Ctrl+End scrolls the last row into view, the editor with it.
        press(QStringLiteral("CtrlEnd"));
        QCOMPARE(grid->cursor().currentCell(), (CellPos {1, 199}));
        const QRect last = grid->cellRect(1, 199);
        // In view means below the header, which stays at the top, and above the lower edge of the
        // viewport.
        QVERIFY(last.top() >= grid->cellRect(1, 0).bottom() &&
                last.bottom() < grid->viewport()->height());
        QVERIFY(editorStandsOn(1, 199));

        // Page keys move by the rows in view less one.
        const int page = grid->pageRows();
        // Guards the checks below: a page of very few rows would hardly differ from single steps.
        QVERIFY(page > 3);
        press(QStringLiteral("PgUp"));
        // With a page of 10 this is row 189. PgDn from row 1 then leads to row 11.
        QCOMPARE(grid->cursor().currentCell(), (CellPos {1, 199 - page}));
        press(QStringLiteral("CtrlHome PgDn"));
        QCOMPARE(grid->cursor().currentCell(), (CellPos {1, 1 + page}));

        table->clearAll();
        grid->verticalScrollBar()->setValue(0);
        // Removes rows 199 down to 5, which leaves the five rows the test began with. They fit the
        // viewport, so the scroll bar must go.
        for (int r = 199; r > 4; --r)
            table->removeLastRow();
        QCoreApplication::processEvents();
        QVERIFY(!grid->verticalScrollBar()->isVisible());
    }

    void shouldMoveTheCurrentCellWithTheMouse()
    {
        click(inCell(2, 3));
        QCOMPARE(grid->cursor().currentCell(), (CellPos {2, 3}));
        QVERIFY(editorStandsOn(2, 3));

        // The cell under the pointer at the end counts, not the one where the button went down.
        drag(inCell(1, 2), inCell(3, 4));
        QCOMPARE(grid->cursor().currentCell(), (CellPos {3, 4}));

        // Cells of the number column and the space below the rows do nothing.
        click(inCell(0, 2));
        click(QPoint(inCell(2, 1).x(), grid->cellRect(2, 4).bottom() + 20));
        QCOMPARE(grid->cursor().currentCell(), (CellPos {3, 4}));
    }

    void shouldMoveByTheWheel()
    {
        wheel(-1); // towards the user: down
        QCOMPARE(grid->cursor().currentCell(), (CellPos {1, 2}));
        // With Ctrl the wheel moves across the columns: the row stays 2 and the column goes from 1
        // to 2.
        wheel(-1, Qt::ControlModifier);
        QCOMPARE(grid->cursor().currentCell(), (CellPos {2, 2}));
        // Two notches up from row 2. The first reaches row 1 and the second stops there, because
        // the header cannot be the current cell.
        wheel(2);
        QCOMPARE(grid->cursor().currentCell(), (CellPos {2, 1}));

        // The wheel appends and removes automatic rows like Down and Up.
        table->setCell(2, 4, "x");
        // Three notches go from row 1 to row 4, the fourth appends row 5 below the x, and the
        // fifth stops because row 5 is empty.
        wheel(-5);
        QCOMPARE(current(), QStringLiteral("2,5 rows=6"));
        wheel(1);
        QCOMPARE(current(), QStringLiteral("2,4 rows=5"));
    }

    // Each row gives where the button goes down, where it comes up, and the column that
    // headerClicked should report.
    void shouldReportHeaderClicks_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("column"); // -1: no click

        // The viewport is 698 wide: columns 34 | 221 | 221 | 222, borders at x 254 and 475.
        const int y = 8;
        // Press and release are 2 pixels apart. A small slip within one column is still a click.
        QTest::newRow("Nr.") << QPoint(10, y) << QPoint(12, y) << 0;
        QTest::newRow("Bezeichnung") << QPoint(100, y) << QPoint(100, y) << 1;
        QTest::newRow("Ausrichtung") << QPoint(350, y) << QPoint(360, y) << 2;
        QTest::newRow("Wirkungsgrad") << QPoint(600, y) << QPoint(600, y) << 3;
        // Only 1 pixel into column 1, yet a click: the border beside the number column cannot be
        // grabbed, unlike the one at x 254.
        QTest::newRow("next to the left edge of column 1") << QPoint(35, y) << QPoint(35, y) << 1;
        QTest::newRow("on a column border") << QPoint(254, y) << QPoint(254, y) << -1;
        // 252 is 2 pixels from the border at 254 and so belongs to the grab zone, where a press
        // starts a drag and not a click.
        QTest::newRow("within 3 pixels of a border") << QPoint(252, y) << QPoint(252, y) << -1;
        QTest::newRow("released in another column") << QPoint(100, y) << QPoint(350, y) << -1;
        QTest::newRow("released below the header") << QPoint(100, y) << QPoint(100, 60) << -1;
        QTest::newRow("a number cell below the header") << QPoint(10, 45) << QPoint(10, 45) << -1;
    }
    void shouldReportHeaderClicks()
    {
        // This variable hides the member function press() within the slot, so keys cannot be
        // pressed by that name here.
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(int, column);
        // The x values of the data rows hold for a window 700 wide, so this width is checked
        // first.
        QCOMPARE(grid->viewport()->width(), 700 - 2 * grid->frameWidth());
        QSignalSpy clicks(grid, &FactorGrid::headerClicked);
        drag(press, release);
        QCOMPARE(clicks.count(), column >= 0 ? 1 : 0);
        if (column >= 0)
            QCOMPARE(clicks.at(0).at(0).toInt(), column);
        // A click sorts by its column; anything else leaves the state and the rows alone.
        QCOMPARE(grid->sorter().sortColumn(), column >= 0 ? column : int(ColumnSorter::NoColumn));
        if (column < 0)
            QCOMPARE(grid->cursor().currentCell(), (CellPos {1, 1}));
    }

    // Rows 1 to 4 hold b, A, c and an empty text. Ascending puts the empty text first and A in row
    // 2, where it already stood. Descending puts A in row 3, so the second click shows the editor
    // moving along.
    void shouldSortByAClickedHeaderAndKeepTheEditorWithItsRow()
    {
        const char *texts[] = {"b", "A", "c", ""};
        for (int r = 1; r <= 4; ++r)
            table->setCell(1, r, texts[r - 1]);
        table->setCell(3, 2, "5"); // row "A" carries its strength along
        table->setRowHeight(2, 40);
        press(QStringLiteral("Down")); // the editor stands on row 2, "A"
        QCOMPARE(grid->editor()->text(), QStringLiteral("A"));

        // Reads the table anew at each call, so the same lambda serves before and after the second
        // click.
        const auto column1 = [&] {
            QStringList order;
            for (int r = 1; r <= 4; ++r)
                order << table->cellText(1, r);
            return order.join(QLatin1Char(','));
        };
        click(inCell(1, 0));
        QCOMPARE(column1(), QStringLiteral(",A,b,c"));
        QCOMPARE(table->cellText(3, 2), QStringLiteral("5"));
        QCOMPARE(table->rowHeight(2), 40);
        QCOMPARE(grid->cursor().currentCell(), (CellPos {1, 2}));
        QVERIFY(editorStandsOn(1, 2));
        QCOMPARE(grid->displayText(0, 1), QStringLiteral("1")); // numbers stay 1, 2, 3 from the top

        click(inCell(1, 0)); // the second click sorts descending
        QCOMPARE(column1(), QStringLiteral("c,b,A,"));
        QCOMPARE(grid->cursor().currentCell(), (CellPos {1, 3}));
        QVERIFY(editorStandsOn(1, 3));
        // Down had selected "A" on arrival. The x replaces it, so the selection has lasted through
        // both sorts.
        press(QStringLiteral("x")); // typing goes on in the row's new place
        QCOMPARE(table->cellText(1, 3), QStringLiteral("x"));
    }

    // With the editor closed the current cell shows the highlight with a focus rectangle in
    // another colour, so it stands out as the focus; and the frame is alike on every side.
    void shouldDrawAVisibleFocusRectangleAndAnEvenFrame()
    {
        press(QStringLiteral("abc Esc"));
        QVERIFY(!grid->isEditorOpen());
        // grab() paints the widget at once, with no need to process events. The pixel positions
        // used below are widget coordinates, which fit the picture at a device pixel ratio of 1.
        const QImage shown = grid->viewport()->grab().toImage();
        const QRect cell = grid->cellRect(1, 1);
        const QRgb highlight = grid->palette().color(QPalette::Highlight).rgb();
        const QRgb text = grid->palette().color(QPalette::HighlightedText).rgb();
        // Two pixels below the line of the focus rectangle, which is looked for at top + 1, so
        // this is the plain highlight.
        QCOMPARE(shown.pixel(cell.center().x(), cell.top() + 3), highlight);
        int rectanglePixels = 0;
        // Counts the x positions where the upper and the lower line both show the text colour.
        // More than a quarter of the width is enough, so the line may have gaps: a cell 221 wide
        // needs at least 56.
        for (int x = cell.left(); x < cell.right(); ++x)
            rectanglePixels +=
                shown.pixel(x, cell.top() + 1) == text && shown.pixel(x, cell.bottom() - 2) == text;
        QVERIFY2(rectanglePixels > cell.width() / 4, qPrintable(QString::number(rectanglePixels)));

        const QImage whole = grid->grab().toImage();
        const int middleX = whole.width() / 2;
        const int middleY = whole.height() / 2;
        for (int i = 0; i < 2; ++i) {
            // The i-th ring of the frame: the same colour at the left and right, top and bottom.
            QCOMPARE(whole.pixel(i, middleY), whole.pixel(whole.width() - 2 + i, middleY));
            QCOMPARE(whole.pixel(middleX, i), whole.pixel(middleX, whole.height() - 2 + i));
        }
        // At least one of the two outer pixels must differ from the third, or a grid with no
        // visible frame would pass as even.
        QVERIFY(whole.pixel(0, middleY) != whole.pixel(2, middleY) ||
                whole.pixel(1, middleY) != whole.pixel(2, middleY));
    }

    void shouldDrawAHeaderCellPressedWhileHeld()
    {
        const QPoint at = inCell(2, 0) + QPoint(80, 0); // right of the caption text
        const QImage before = grid->viewport()->grab().toImage();
        // The button stays down while the picture is taken. The release at the same spot follows
        // after it.
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        const QImage held = grid->viewport()->grab().toImage();
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        const QImage after = grid->viewport()->grab().toImage();
        QVERIFY(held.pixel(at) != before.pixel(at));
        QCOMPARE(after.pixel(at), before.pixel(at));
        // Only that cell looks pressed.
        QCOMPARE(held.pixel(inCell(1, 0) + QPoint(80, 0)),
                 before.pixel(inCell(1, 0) + QPoint(80, 0)));
    }

    // Rows are sized by dragging their lower border in column 0. `border` is the last pixel line
    // of row 2 there.
    void shouldSizeRowsInTheNumberColumn()
    {
        const int standard = grid->defaultRowHeight();
        const QPoint border(10, grid->cellRect(0, 2).bottom());

        // Starts from a known shape, so that the change to the split cursor must come from the
        // move.
        grid->viewport()->setCursor(Qt::ArrowCursor);
        mouse(QEvent::MouseMove, border, Qt::NoButton, Qt::NoButton);
        QCOMPARE(grid->viewport()->cursor().shape(), Qt::SplitVCursor);
        mouse(QEvent::MouseMove, inCell(0, 2), Qt::NoButton, Qt::NoButton);
        QCOMPARE(grid->viewport()->cursor().shape(), Qt::ArrowCursor);
        const QPoint columnBorder(grid->cellRect(2, 0).right(), 5);
        mouse(QEvent::MouseMove, columnBorder, Qt::NoButton, Qt::NoButton);
        QCOMPARE(grid->viewport()->cursor().shape(), Qt::SplitHCursor);

        drag(border, border + QPoint(0, 10));
        QCOMPARE(table->rowHeight(2), standard + 10);
        // A press on the border starts sizing and does not count as a click on a cell, so the
        // current cell stays.
        QCOMPARE(grid->cursor().currentCell(), (CellPos {1, 1}));

        // Never below 0; a row of height 0 is passed over by moves.
        const QPoint newBorder(10, grid->cellRect(0, 2).bottom());
        // The border was measured again because row 2 is 10 pixels taller by now. Dragging 500 up
        // would give a negative height, which ends at 0.
        drag(newBorder, newBorder - QPoint(0, 500));
        QCOMPARE(table->rowHeight(2), 0);
        press(QStringLiteral("Down"));
        QCOMPARE(grid->cursor().currentCell(), (CellPos {1, 3}));
        press(QStringLiteral("Up"));
        QCOMPARE(grid->cursor().currentCell(), (CellPos {1, 1}));

        // The border of the hidden row can be pulled open again.
        const QPoint hidden(10, grid->cellRect(0, 1).bottom());
        // With row 2 at height 0 its border lies on that of row 1. The drag must take the hidden
        // row, or it could not be opened again: row 2 becomes 15 and row 1 keeps its default.
        drag(hidden, hidden + QPoint(0, 15));
        QCOMPARE(table->rowHeight(2), 15);
        QCOMPARE(table->rowHeight(1), FactorTable::DefaultHeight);

        // The header row's bottom border cannot be taken.
        const QPoint header(10, grid->cellRect(0, 0).bottom());
        // The header's bottom edge touches row 1, so both heights are checked: the drag must
        // change neither.
        drag(header, header + QPoint(0, 30));
        QCOMPARE(table->rowHeight(0), FactorTable::DefaultHeight);
        QCOMPARE(table->rowHeight(1), FactorTable::DefaultHeight);
    }
};

// Provides main(), which creates the QApplication and runs the slots. The .moc file is included
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestFactorGrid)
#include "tst_factorgrid.moc"
