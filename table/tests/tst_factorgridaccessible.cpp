// The grid as a screen reader reads it, on the offscreen platform: the accessible table's
// shape, headers, cells and current cell, the children in view with rows of height 0, the
// bounded cell interfaces at 100,000 rows, the editor's name and the change events.
#include "GridTestSupport.h"
#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"
#include "table/gui/FactorGridAccessible.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTest>

using namespace zw;

namespace {

QString name(QAccessibleInterface *iface)
{
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

} // namespace

class TestFactorGridAccessible : public QObject
{
    Q_OBJECT

    FactorTable *table = nullptr;
    QWidget *window = nullptr;
    FactorGrid *grid = nullptr;

    FactorGridAccessible *accessible() const
    {
        return dynamic_cast<FactorGridAccessible *>(QAccessible::queryAccessibleInterface(grid));
    }
    QAccessibleTableInterface *tableInterface() const { return accessible()->tableInterface(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

private slots:
    void init()
    {
        table = new FactorTable;
        window = new QWidget;
        grid = test::showGrid(*table, *window);
        QVERIFY2(grid, "the grid's window did not become active");
    }

    void cleanup()
    {
        delete window;
        delete table;
        grid = nullptr;
    }

    void shouldReadShapeHeadersAndCellsAsATable()
    {
        QTest::keyClicks(grid->editor(), QStringLiteral("Kosten"));
        press(Qt::Key_Tab);
        QTest::keyClicks(grid->editor(), QStringLiteral("contra"));

        QAccessibleInterface *iface = accessible();
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Table);
        QCOMPARE(iface->text(QAccessible::Name), QString()); // the window names it
        QAccessibleTableInterface *t = tableInterface();
        QCOMPARE(t->rowCount(), 4);
        QCOMPARE(t->columnCount(), 3);
        QCOMPARE(t->columnDescription(2), QStringLiteral("Wirkungsgrad (1-6)"));
        QCOMPARE(t->rowDescription(3), QStringLiteral("4"));

        QAccessibleInterface *cell = t->cellAt(0, 1);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(name(cell), QStringLiteral("contra"));
        QCOMPARE(name(t->cellAt(0, 0)), QStringLiteral("Kosten"));
        QAccessibleTableCellInterface *c = cell->tableCellInterface();
        QVERIFY(c);
        QCOMPARE(c->rowIndex(), 0);
        QCOMPARE(c->columnIndex(), 1);
        QCOMPARE(c->table(), iface);
        QCOMPARE(c->columnHeaderCells().size(), 1);
        QCOMPARE(name(c->columnHeaderCells().first()), QStringLiteral("Ausrichtung (pro/contra)"));
        QCOMPARE(c->columnHeaderCells().first()->role(), QAccessible::ColumnHeader);
        QCOMPARE(name(c->rowHeaderCells().first()), QStringLiteral("1"));
        QCOMPARE(c->rowHeaderCells().first()->role(), QAccessible::RowHeader);
        QVERIFY(!t->cellAt(4, 0));
        QVERIFY(!t->cellAt(0, 3));

        // The current cell is the one selected and, with the editor focused, focused.
        QVERIFY(c->isSelected());
        QVERIFY(cell->state().selected);
        QVERIFY(cell->state().focused);
        QVERIFY(!t->cellAt(0, 0)->state().selected);
        QCOMPARE(t->selectedCells(), QList<QAccessibleInterface *> {cell});
        QCOMPARE(iface->focusChild(), QAccessible::queryAccessibleInterface(grid->editor()));

        // Its rectangle is the one drawn, on the screen.
        const QRect drawn = grid->cellRect(DirectionColumn, 1);
        QCOMPARE(cell->rect(), QRect(grid->viewport()->mapToGlobal(drawn.topLeft()), drawn.size()));
        QCOMPARE(iface->childAt(cell->rect().center().x(), cell->rect().center().y()),
                 QAccessible::queryAccessibleInterface(grid->editor())); // the editor stands on it
        const QRect other = t->cellAt(1, 2)->rect();
        QCOMPARE(iface->childAt(other.center().x(), other.center().y()), t->cellAt(1, 2));
    }

    void shouldNameTheEditorAfterTheCurrentCellAndAnnounceMoves()
    {
        QLineEdit *editor = grid->editor();
        QCOMPARE(editor->accessibleName(), QStringLiteral("Bezeichnung, Zeile 1"));
        press(Qt::Key_Down);
        QCOMPARE(editor->accessibleName(), QStringLiteral("Bezeichnung, Zeile 2"));
        press(Qt::Key_Tab);
        QCOMPARE(editor->accessibleName(), QStringLiteral("Ausrichtung (pro/contra), Zeile 2"));
        QVERIFY(tableInterface()->cellAt(1, 1)->state().selected);

        // A header text that changes renames the editor; an empty one gives the column number.
        table->setCell(DirectionColumn, 0, "Seite");
        QCOMPARE(editor->accessibleName(), QStringLiteral("Seite, Zeile 2"));
        table->clearAll();
        QCOMPARE(editor->accessibleName(), QStringLiteral("Spalte 2, Zeile 2"));
    }

    void shouldReadRowChangesAsTheyHappen()
    {
        // Text in the last row, then Down: the automatic row 5 is appended; Up removes it.
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_Down);
        QTest::keyClicks(grid->editor(), QStringLiteral("x"));
        QAccessibleInterface *iface = accessible();
        QCOMPARE(iface->childCount(), 5 * FactorTable::ColCount + 1);
        press(Qt::Key_Down);
        QCOMPARE(tableInterface()->rowCount(), 5);
        QCOMPARE(iface->childCount(), 6 * FactorTable::ColCount + 1);
        QAccessibleInterface *appended = tableInterface()->cellAt(4, 0);
        QVERIFY(appended->state().selected);
        press(Qt::Key_Up);
        QCOMPARE(tableInterface()->rowCount(), 4);
        QVERIFY(!appended->isValid());
        QVERIFY(!tableInterface()->cellAt(4, 0));

        // Rows put in a new order read in their new places.
        table->setCell(StrengthColumn, 3, "4");
        table->permuteRows({0, 1, 3, 2, 4});
        QCOMPARE(name(tableInterface()->cellAt(1, 2)), QStringLiteral("4"));
        QCOMPARE(name(tableInterface()->cellAt(2, 2)), QString());
    }

    void shouldListOnlyTheCellsInViewSkippingHiddenRows()
    {
        table->ensureRowCount(100000);
        for (int row : {2, 3, 5})
            table->setRowHeight(row, 0);
        FactorGridAccessible *iface = accessible();
        QCOMPARE(tableInterface()->rowCount(), 99999);

        const int count = iface->childCount();
        const int rowsInView =
            (count - 1) / FactorTable::ColCount - 1; // the editor is the last child
        QVERIFY2(rowsInView > 3 && rowsInView < 30, qPrintable(QString::number(rowsInView)));
        QCOMPARE(iface->child(count - 1), QAccessible::queryAccessibleInterface(grid->editor()));
        QCOMPARE(iface->indexOfChild(iface->child(count - 1)), count - 1);
        QStringList rowHeaders;
        for (int index = 0; index < count - 1; ++index) {
            QAccessibleInterface *child = iface->child(index);
            QCOMPARE(iface->indexOfChild(child), index);
            QCOMPARE(child->parent(), iface);
            if (index % FactorTable::ColCount == 0 && index < 6 * FactorTable::ColCount)
                rowHeaders << name(child);
        }
        QCOMPARE(rowHeaders.join(' '), QStringLiteral("Nr. 1 4 6 7 8"));

        // A hidden row's cells are there for the table, invisible, and no child.
        QAccessibleInterface *hidden = tableInterface()->cellAt(2, 0);
        QVERIFY(hidden->state().invisible);
        QCOMPARE(iface->indexOfChild(hidden), -1);
        QVERIFY(!tableInterface()->cellAt(3, 0)->state().invisible);

        // A row far below the view is off screen and no child either.
        QAccessibleInterface *far = tableInterface()->cellAt(90000, 2);
        QCOMPARE(
            name(
                tableInterface()->cellAt(90000, 2)->tableCellInterface()->rowHeaderCells().first()),
            QStringLiteral("90001"));
        QVERIFY(far->state().offscreen);
        QCOMPARE(iface->indexOfChild(far), -1);

        // Scrolled down, the children follow the view.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QCOMPARE(name(iface->child(iface->childCount() - 1 - FactorTable::ColCount)),
                 QStringLiteral("99999"));
    }

    void shouldKeepABoundedNumberOfCellInterfaces()
    {
        table->ensureRowCount(100000);
        FactorGridAccessible *iface = accessible();
        QAccessibleInterface *inView = tableInterface()->cellAt(0, 0);
        const QAccessible::Id inViewId = QAccessible::uniqueId(inView);
        QAccessible::Id farId = 0;
        for (int row = 0; row < 99999; row += 7) {
            QAccessibleInterface *cell = tableInterface()->cellAt(row, row % 3);
            QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
            if (row == 7000)
                farId = QAccessible::uniqueId(cell);
            QVERIFY(iface->cachedCellCount() <= FactorGridAccessible::CellCacheLimit);
        }
        // The cells in view were kept all along; those out of view went.
        QCOMPARE(QAccessible::accessibleInterface(inViewId), inView);
        QVERIFY(!QAccessible::accessibleInterface(farId));

        // The grid's end lets every cell go.
        delete window;
        window = nullptr;
        QVERIFY(!QAccessible::accessibleInterface(inViewId));
    }
};

QTEST_MAIN(TestFactorGridAccessible)
#include "tst_factorgridaccessible.moc"
