// Which direction and strength texts the diagram counts other than they read, and what the
// grid then says about them.
#include "diagram/core/FactorReading.h"
#include "diagram/core/ReadingNote.h"
#include "table/core/FactorTable.h"

#include <QTest>

using namespace zw;

// Ties the note's wording to the readers that the diagram uses: the rows fix the exact text, and
// the test then asks readStrength or isProDirection whether that text is true. A change to the
// clamping or to the accepted words therefore has to reach the notes as well.
class TestReadingNote : public QObject
{
    Q_OBJECT

private slots:
    // An empty expected note means that the grid has nothing to say about the cell.
    void shouldNoteTextsThatCountOtherThanTheyRead_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("note");

        const QString contra = QStringLiteral("Z\u00e4hlt als contra.");
        const QString noNumber = QStringLiteral("Keine ganze Zahl: das Diagramm bricht hier ab.");
        // QTest checks the type of each value against its column, which is declared as int, so the
        // column constants pass through int variables.
        const int d = DirectionColumn;
        const int s = StrengthColumn;
        // Directions: the four words in any case, and the empty text, count as they read.
        for (const char *plain :
             {"pro", "PRO", "Pro", "true", "TRUE", "contra", "Contra", "false", "FALSE", ""})
            QTest::newRow(qPrintable(QStringLiteral("direction '%1'").arg(plain)))
                << d << QByteArray(plain) << QString();
        // Each of these counts as contra, and even contra with a trailing blank gets the note,
        // because it isn't exactly one of the four words.
        for (const char *other :
             {"pro ", " pro", "Pro.", "daf\xc3\xbcr", "contra ", "ja", "1", "PR\xc3\x96", "\t"})
            QTest::newRow(
                qPrintable(QStringLiteral("direction '%1'").arg(QString::fromUtf8(other))))
                << d << QByteArray(other) << contra;

        // Strengths.
        for (const char *plain : {"1", "6", "3", " 4", "\t2", "04", ""})
            QTest::newRow(qPrintable(QStringLiteral("strength '%1'").arg(plain)))
                << s << QByteArray(plain) << QString();
        QTest::newRow("blank strength: the diagram's own hint says it")
            << s << QByteArray("  ") << QString();
        // The note names the strength after clamping, here 6 for the 9 in the cell.
        QTest::newRow("9 clamps") << s << QByteArray("9") << QStringLiteral("Z\u00e4hlt als 6.");
        QTest::newRow("0 clamps") << s << QByteArray("0") << QStringLiteral("Z\u00e4hlt als 1.");
        QTest::newRow("huge") << s << QByteArray("99999999999999999999")
                              << QStringLiteral("Z\u00e4hlt als 6.");
        QTest::newRow("sign -3") << s << QByteArray("-3") << QStringLiteral("Z\u00e4hlt als 1.");
        // The value is 3 either way, but the sign is enough for a note, whereas a leading blank or
        // zero, as in 04, is not.
        QTest::newRow("sign +3") << s << QByteArray("+3") << QStringLiteral("Z\u00e4hlt als 3.");
        // $A is hexadecimal 10, clamped to 6; the note gives the final strength, not the 10.
        QTest::newRow("hex $A") << s << QByteArray("$A") << QStringLiteral("Z\u00e4hlt als 6.");
        QTest::newRow("hex x5") << s << QByteArray("x5") << QStringLiteral("Z\u00e4hlt als 5.");
        QTest::newRow("binary %11")
            << s << QByteArray("%11") << QStringLiteral("Z\u00e4hlt als 3.");
        QTest::newRow("trailing blank") << s << QByteArray("4 ") << noNumber;
        QTest::newRow("words") << s << QByteArray("drei") << noNumber;
        QTest::newRow("decimal point") << s << QByteArray("2.5") << noNumber;
        QTest::newRow("sign alone") << s << QByteArray("-") << noNumber;

        // The other columns are read as they are.
        QTest::newRow("description") << int(DescriptionColumn) << QByteArray("pro ") << QString();
        QTest::newRow("number column") << int(NumberColumn) << QByteArray("9") << QString();
    }
    void shouldNoteTextsThatCountOtherThanTheyRead()
    {
        QFETCH(int, col);
        QFETCH(QByteArray, text);
        QFETCH(QString, note);
        const std::string_view bytes(text.constData(), std::size_t(text.size()));
        QCOMPARE(readingNote(col, bytes), note);
        // The note states the diagram's own reading.
        if (col == StrengthColumn && !note.isEmpty()) {
            const std::optional<int> read = readStrength(bytes);
            // Checked both ways: the no-number note appears exactly when the conversion fails, so
            // a failing text can't carry a strength note, nor a readable one this message.
            QCOMPARE(note == QStringLiteral("Keine ganze Zahl: das Diagramm bricht hier ab."),
                     !read.has_value());
            if (read)
                QVERIFY(note.contains(QString::number(*read)));
        }
        // A direction note can only say contra, so the text must not be read as pro.
        if (col == DirectionColumn && !note.isEmpty())
            QVERIFY(!isProDirection(bytes));
    }
};

QTEST_GUILESS_MAIN(TestReadingNote)
#include "tst_readingnote.moc"
