// The paint box as a screen reader reads it: a chart named after the diagram it shows, whose
// description follows the drawing.
#include "diagram/gui/DiagramBox.h"
#include "table/core/FactorTable.h"

#include <QAccessible>
#include <QTest>

using namespace zw;

namespace {

void fill(FactorTable &table, const QStringList &rows)
{
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = rows[r].split(QLatin1Char('|'));
        for (int c = 0; c < 3; ++c)
            table.setCellText(c + 1, r + 1, cells.value(c));
    }
}

} // namespace

class TestDiagramBoxAccessible : public QObject
{
    Q_OBJECT

private slots:
    void shouldSayWhatTheLastPaintShowsAndAnnounceChanges()
    {
        FactorTable table;
        DiagramBox box(table);
        box.resize(680, 400);
        fill(table, {"Zeit|pro|3", "Kosten|contra|1", "Umzug|contra|1", "Ruhe|pro|1"});
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Chart);

        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Diagramm: pro (2)"));
        QCOMPARE(iface->text(QAccessible::Description),
                 QStringLiteral(
                     "Zeile 1: Zeit, pro, Wirkungsgrad 3. Zeile 2: Kosten, contra, Wirkungsgrad 1. "
                     "Zeile 3: Umzug, contra, Wirkungsgrad 1. Zeile 4: Ruhe, pro, Wirkungsgrad 1. "
                     "Summe pro: 4, Summe contra: 2. Bilanz: pro (2)."));

        // The words follow the table: a conversion failure carries the message the paint shows.
        table.setCell(DescriptionColumn, 2, "Miete");
        QVERIFY(iface->text(QAccessible::Description)
                    .contains(QStringLiteral("Zeile 2: Miete, contra")));
        table.setCell(StrengthColumn, 1, "drei");
        box.repaint();
        QCOMPARE(iface->text(QAccessible::Name),
                 QStringLiteral("Diagramm: Fehler im Wirkungsgrad, ausgeglichen"));
        QVERIFY(iface->text(QAccessible::Description).contains(conversionFailureMessage()));
        QTest::qWait(20); // the queued messages go out (nobody listens)
    }
};

QTEST_MAIN(TestDiagramBoxAccessible)
#include "tst_diagramboxaccessible.moc"
