// The diagram in words: what a screen reader says the picture shows, for the outcomes a paint
// can have.
#include "ListedRows.h"
#include "diagram/core/DiagramDescription.h"

#include <QTest>

using namespace zw;
using zw::test::ListedRows;

// Each input row is written as description|direction|strength. The expected sentences are compared
// whole, so their order is fixed too: factors, failure, sums, balance and then the closing
// message.
class TestDiagramDescription : public QObject
{
    Q_OBJECT

private slots:
    void shouldDescribeWhatThePaintShows_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("details");

        // The third row shows three readings at once: a missing description is spoken as a phrase,
        // TRUE counts as pro whatever its case, and $1 is a hexadecimal 1. The sums are 4 + 1 = 5
        // against 2, which leaves pro (3).
        QTest::newRow("pro wins")
            << QStringList {"Zeit sparen|pro|4", "Kosten|contra|2", "|TRUE|$1"}
            << "Diagramm: pro (3)"
            << "Zeile 1: Zeit sparen, pro, Wirkungsgrad 4. Zeile 2: Kosten, contra, "
               "Wirkungsgrad 2. Zeile 3: ohne Bezeichnung, pro, Wirkungsgrad 1. "
               "Summe pro: 5, Summe contra: 2. Bilanz: pro (3).";
        // Strengths are limited to 1 to 6 before they are summed, so 0 counts as 1 and 99 as 6.
        // The blank after Pro makes that row contra, and 6 - 1 gives contra (5).
        QTest::newRow("contra wins, strengths clamped")
            << QStringList {"a|pro|0", "b|Pro |99"} << "Diagramm: contra (5)"
            << "Zeile 1: a, pro, Wirkungsgrad 1. Zeile 2: b, contra, Wirkungsgrad 6. "
               "Summe pro: 1, Summe contra: 6. Bilanz: contra (5).";
        QTest::newRow("a tie is a result, without a message")
            << QStringList {"a|pro|2", "b|contra|2"} << "Diagramm: ausgeglichen"
            << "Zeile 1: a, pro, Wirkungsgrad 2. Zeile 2: b, contra, Wirkungsgrad 2. "
               "Summe pro: 2, Summe contra: 2. Bilanz: ausgeglichen.";
        // The name is the same as for a real tie. Only the message at the end of the details tells
        // the two apart.
        QTest::newRow("no factor rows: a zero balance with its message")
            << QStringList {} << "Diagramm: ausgeglichen"
            << "Keine Faktoren. Summe pro: 0, Summe contra: 0. Bilanz: ausgeglichen. "
               "Bitte f\u00fcllen Sie die Daten zun\u00e4chst korrekt und vollst\u00e4ndig aus!";
        // Counting stops at the failed row, so the 6 for pro in row 3 is missing from the sums and
        // contra wins with 3 - 0.
        QTest::newRow("a strength that is no number ends the rows drawn")
            << QStringList {"a|contra|3", "b|pro|drei", "c|pro|6"}
            << "Diagramm: Fehler im Wirkungsgrad, contra (3)"
            << "Zeile 1: a, contra, Wirkungsgrad 3. Zeile 2: Wirkungsgrad ist keine Zahl. "
               "Fehler! Der Wirkungsgrad muss mit einer Zahl zwischen 1 und 6 angegeben sein! "
               "Summe pro: 0, Summe contra: 3. Bilanz: contra (3).";
        // With nothing counted before the failure both sums stay 0, so the text carries the
        // failure message and the zero balance message together.
        QTest::newRow("failure in the first row: no factors and a zero balance")
            << QStringList {"a|pro|x"} << "Diagramm: Fehler im Wirkungsgrad, ausgeglichen"
            << "Keine Faktoren. Zeile 1: Wirkungsgrad ist keine Zahl. "
               "Fehler! Der Wirkungsgrad muss mit einer Zahl zwischen 1 und 6 angegeben sein! "
               "Summe pro: 0, Summe contra: 0. Bilanz: ausgeglichen. "
               "Bitte f\u00fcllen Sie die Daten zun\u00e4chst korrekt und vollst\u00e4ndig aus!";
        // A blank strength is not a conversion failure. It replaces the whole description, so
        // neither the valid first row nor any sums are mentioned.
        QTest::newRow("a blank strength: the hint the diagram shows")
            << QStringList {"a|pro|3", "b|pro| \t"} << "Diagramm: Wirkungsgrad fehlt"
            << "Zeile 2: Es fehlt der Wirkungsgrad.";
        QTest::newRow("only empty rows: nothing drawn")
            << QStringList {"||", " |\t|"} << "Diagramm: leer"
            << "Es wird nichts gezeichnet, denn die Tabelle enth\u00e4lt keine Faktoren.";
        // Rows 1, 3 and 5 are skipped, yet the factors are called 2 and 4, so a listener finds
        // them in the table under those numbers.
        QTest::newRow("empty rows take no part; factors keep their row numbers")
            << QStringList {"||", "a|pro|3", " ||", "b|contra|4", "||"} << "Diagramm: contra (1)"
            << "Zeile 2: a, pro, Wirkungsgrad 3. Zeile 4: b, contra, Wirkungsgrad 4. "
               "Summe pro: 3, Summe contra: 4. Bilanz: contra (1).";
        QTest::newRow("a failure after an empty row names its table row")
            << QStringList {"||", "a|pro|x"} << "Diagramm: Fehler im Wirkungsgrad, ausgeglichen"
            << "Keine Faktoren. Zeile 2: Wirkungsgrad ist keine Zahl. "
               "Fehler! Der Wirkungsgrad muss mit einer Zahl zwischen 1 und 6 angegeben sein! "
               "Summe pro: 0, Summe contra: 0. Bilanz: ausgeglichen. "
               "Bitte f\u00fcllen Sie die Daten zun\u00e4chst korrekt und vollst\u00e4ndig aus!";
        // The description is plain text, so &, < and > must come through without being escaped.
        QTest::newRow("texts as typed")
            << QStringList {"Gr\u00f6\u00dfe & <Lage>|contra|1"} << "Diagramm: contra (1)"
            << "Zeile 1: Gr\u00f6\u00dfe & <Lage>, contra, Wirkungsgrad 1. "
               "Summe pro: 0, Summe contra: 1. Bilanz: contra (1).";
    }

    void shouldDescribeWhatThePaintShows()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, name);
        QFETCH(QString, details);
        const ListedRows listed(rows);
        // The scan must come from the same rows as the description, because it supplies the sums
        // and the failed row.
        const DiagramDescription description = describeDiagram(listed, scanRows(listed));
        QCOMPARE(description.name, name);
        QCOMPARE(description.details, details);
    }

    void shouldListTheFirstFactorsAndCountTheOthers()
    {
        QStringList rows;
        // Odd rows are pro and even rows contra, all of strength 1, so 250 rows end in a tie of
        // 125 each.
        for (int i = 1; i <= 250; ++i)
            rows << QStringLiteral("f%1|%2|1").arg(i).arg(i % 2 ? "pro" : "contra");
        const ListedRows listed(rows);
        // The limit of 2 shortens only the list. The remaining 250 - 2 = 248 factors are counted
        // in one sentence, and the sums still cover all 250.
        const DiagramDescription description = describeDiagram(listed, scanRows(listed), 2);
        QCOMPARE(description.details,
                 QStringLiteral("Zeile 1: f1, pro, Wirkungsgrad 1. Zeile 2: f2, contra, "
                                "Wirkungsgrad 1. Dazu 248 weitere Faktoren. "
                                "Summe pro: 125, Summe contra: 125. Bilanz: ausgeglichen."));
        // By default a hundred are listed.
        const QString full = describeDiagram(listed, scanRows(listed)).details;
        QVERIFY(full.contains(QStringLiteral("Zeile 100: f100,")));
        QVERIFY(!full.contains(QStringLiteral("Zeile 101:")));
        QVERIFY(full.contains(QStringLiteral("Dazu 150 weitere Faktoren.")));
    }
};

QTEST_GUILESS_MAIN(TestDiagramDescription)
#include "tst_diagramdescription.moc"
