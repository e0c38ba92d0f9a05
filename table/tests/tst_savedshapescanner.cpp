// The scanner of saved files: what it takes as the saved shape, what it leaves to the full
// parse, and that it leaves a text it declines exactly as it was. That both ways read the
// same is tst_analysisfile's and the fuzz target's job.

#include "table/core/AnalysisFileWriter.h"
#include "table/core/FactorTable.h"
#include "table/core/SavedShapeScanner.h"

#include <QTest>

#include <string>

using namespace zw;

namespace {

// The head and the entries as "version content cellcount | name column row text | ...",
// or "other shape" after a text is declined; the text must then be as it was.
QByteArray scanned(const QByteArray &document)
{
    // The scanner gets a writable pointer into this copy, so the text has to outlive it and must
    // not be resized meanwhile. The caller's document stays untouched and serves as the reference
    // for the comparison at the end.
    std::string text = document.toStdString();
    SavedShapeScanner scanner(text.data(), text.size());
    SavedShapeScanner::Head head;
    QByteArray out;
    bool taken = scanner.readHead(head);
    if (taken) {
        // The head is turned into text before the first call of next(). A head without a cell
        // count adds an empty string after the last space, so such a result reads "3 True " with
        // the space kept.
        out =
            QByteArray::fromStdString(std::string(head.version) + ' ' + std::string(head.content) +
                                      ' ' + std::string(head.cellCount.value_or("")));
        SavedShapeScanner::Entry entry;
        for (;;) {
            const SavedShapeScanner::Step step = scanner.next(entry);
            if (step == SavedShapeScanner::Step::End)
                break;
            // A text may be declined after some entries were already read. What was gathered in
            // out is then dropped, and the path through restore() is taken just as when readHead
            // declines.
            if (step == SavedShapeScanner::Step::OtherShape) {
                taken = false;
                break;
            }
            out += " | " + QByteArray::fromStdString(std::string(entry.name) + ' ' +
                                                     std::string(entry.column) + ' ' +
                                                     std::string(entry.row) + ' ' + entry.text);
        }
    }
    if (taken)
        return out;
    scanner.restore();
    // The two answers differ so that a failed restore shows up as a mismatch: rows that expect a
    // decline compare with the plain "other shape".
    return text == document.toStdString() ? QByteArray("other shape")
                                          : QByteArray("other shape, text changed");
}

// Stops right after the saveoptions, so that a test can follow it with content or go straight to
// Tail.
const QByteArray Head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n"
    "  <grid version=\"3\">\r\n"
    "    <saveoptions create=\"False\" position=\"False\" content=\"True\"/>\r\n";
const QByteArray Tail = "  </grid>\r\n</CONFIG>\r\n";

// The cell count is 2 however many entries are passed. Rows with a single entry are still expected
// to be taken, because the scanner hands the count out as text and does not hold it against the
// entries.
QByteArray withCells(const QByteArray &entries, const QByteArray &tail = Tail)
{
    return Head + "    <content>\r\n      <cells cellcount=\"2\">\r\n" + entries +
           "      </cells>\r\n    </content>\r\n" + tail;
}

const QByteArray Two = "        <cell1 column=\"1\" row=\"1\" text=\"a &amp; b\"/>\r\n"
                       "        <cell2 column=\"2\" row=\"1\" text=\"\"/>\r\n";
// The text comes out as it stands in the file, with "&amp;" not decoded. The trailing space is the
// separator before the empty text of the second entry.
const QByteArray TwoRead = "3 True 2 | cell1 1 1 a &amp; b | cell2 2 1 ";

} // namespace

class TestSavedShapeScanner : public QObject
{
    Q_OBJECT

private slots:
    void shouldTakeTheSavedShapeAndDeclineEveryOther_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray other = "other shape";

        QTest::newRow("as saved") << withCells(Two) << TwoRead;
        QTest::newRow("no content") << Head + Tail << QByteArray("3 True ");
        // The empty create and position values show that what these two hold does not decide the
        // shape.
        QTest::newRow("no declaration, other whitespace")
            << QByteArray("<CONFIG><grid\tversion=\"3\" ><saveoptions\ncreate=\"\" position=\"\" "
                          "content=\"True\" /><content><cells cellcount=\"2\"><cell1 column=\"1\""
                          "\r\nrow=\"1\"  text=\"a &amp; b\"/><cell2 column=\"2\" row=\"1\" "
                          "text=\"\" /></cells></content></grid></CONFIG>")
            << TwoRead;
        // The entries are plain ASCII, so their bytes are the same under both encodings and the
        // expected result does not change.
        QTest::newRow("Latin-1 declaration")
            << withCells(Two).replace("UTF-8", "ISO-8859-1") << TwoRead;
        // The empty row leaves two spaces in a row in the expected text, one on each side of it. A
        // column of "x" passes too: the scanner does not ask for a number.
        QTest::newRow("values as the parser takes them: '<', '>', line breaks, a lone '&'")
            << withCells("<cell1 column=\"x\" row=\"\" text=\"<a>\r\n&b\t\"/>")
            << QByteArray("3 True 2 | cell1 x  <a>\r\n&b\t");
        QTest::newRow("the name's number is the reader's concern")
            << withCells("<cell column=\"0\" row=\"0\" text=\"t\"/><cell007 column=\"0\" "
                         "row=\"0\" text=\"t\"/>")
            << QByteArray("3 True 2 | cell 0 0 t | cell007 0 0 t");

        // Well-formed, but not as saved.
        QTest::newRow("attributes in another order")
            << withCells("<cell1 row=\"1\" column=\"1\" text=\"t\"/>") << other;
        QTest::newRow("an attribute more")
            << withCells("<cell1 column=\"1\" row=\"1\" text=\"t\" x=\"\"/>") << other;
        QTest::newRow("entry without text")
            << withCells("<cell1 column=\"1\" row=\"1\"/>") << other;
        QTest::newRow("single quotes")
            << withCells("<cell1 column='1' row=\"1\" text=\"t\"/>") << other;
        QTest::newRow("space around '='")
            << withCells("<cell1 column = \"1\" row=\"1\" text=\"t\"/>") << other;
        QTest::newRow("an entry with an end tag")
            << withCells("<cell1 column=\"1\" row=\"1\" text=\"t\"></cell1>") << other;
        QTest::newRow("a comment between entries") << withCells(Two + "<!-- x -->") << other;
        QTest::newRow("text between entries") << withCells(Two + "x") << other;
        // The counterpart of "cell007" above: digits may be missing or have leading zeros, but
        // nothing may follow them in the name.
        QTest::newRow("a name going on after its digits")
            << withCells("<cell1x column=\"1\" row=\"1\" text=\"t\"/>") << other;
        QTest::newRow("cells without content")
            << Head + "<cells cellcount=\"1\"></cells>" + Tail << other;
        // The tail closes the first grid and opens another, so the entries before it have already
        // been read when the text is declined.
        QTest::newRow("a second grid")
            << withCells(Two, "</grid><grid version=\"3\"/></CONFIG>") << other;
        QTest::newRow("text after the root") << withCells(Two, Tail + "x") << other;
        QTest::newRow("the root not closed") << withCells(Two, "</grid>") << other;
        // In this document "?>" stands only at the end of the declaration, so the replacement
        // touches nothing else.
        QTest::newRow("a standalone declaration")
            << QByteArray(withCells(Two)).replace("?>", " standalone=\"yes\"?>") << other;
        QTest::newRow("whitespace before the declaration") << " " + withCells(Two) << other;
        // The parser ends the declaration at the first "?>".
        for (const char *encoding : {"UTF<?pi?>-8", "UTF?>-8", "UTF 8", ""})
            QTest::newRow(qPrintable(QStringLiteral("encoding \"%1\"").arg(encoding)))
                << QByteArray(withCells(Two)).replace("UTF-8", encoding) << other;
        // The replacement changes the start tag and the end tag alike, so the tags still match and
        // just the root's name differs.
        QTest::newRow("another root")
            << QByteArray(withCells(Two)).replace("CONFIG", "CONFIX") << other;
        QTest::newRow("a text never closed")
            << Head + "<content><cells cellcount=\"1\"><cell1 column=\"1\" row=\"1\" text=\"t"
            << other;

        // A reference to no character is the full parse's to place.
        for (const char *reference : {"&#0;", "&#xD800;", "&#1114112;", "&#99999999999;"})
            QTest::newRow(reference)
                << withCells(Two + "<cell3 column=\"1\" row=\"1\" text=\"a" + reference + "\"/>")
                << other;
        // Here the reference stands in the saveoptions, ahead of any entry, so the rule covers the
        // head's values as well.
        QTest::newRow("in a value above the entries")
            << QByteArray(withCells(Two)).replace("position=\"False\"", "position=\"&#0;\"")
            << other;
        // 49 and 65 are code points, whereas the 1114112 above is 0x110000, one past the last one.
        // A named reference passes even when its name is unknown, and all of them come out
        // undecoded.
        QTest::newRow("references to characters are taken")
            << withCells("<cell1 column=\"&#49;\" row=\"1\" text=\"&#xA;&#65;&unknown;\"/>")
            << QByteArray("3 True 2 | cell1 &#49; 1 &#xA;&#65;&unknown;");
    }
    void shouldTakeTheSavedShapeAndDeclineEveryOther()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, expected);
        QCOMPARE(scanned(document), expected);
    }

    // Whatever a table holds, what the writer saves is the saved shape.
    void shouldTakeWhatTheWriterSaves()
    {
        FactorTable table;
        table.setCellText(0, 0, QStringLiteral("\"<&>'\r\n\t äöü 😀"));
        // The writer escapes each '&', so this cell is saved as "&amp;#0; &amp;amp;". It holds no
        // reference to character 0 any more and must not be declined.
        table.setCellText(3, 4, QStringLiteral("&#0; &amp;"));
        table.appendRow();
        table.setCellText(1, 5, QStringLiteral("letzte"));
        QByteArray saved = QByteArray::fromStdString(analysisFileBytes(table));
        const QByteArray read = scanned(saved);
        QVERIFY2(read.startsWith("3 True "), read.constData());
        QVERIFY(read.contains("| cell1 0 0 &quot;&lt;&amp;>'\r\n\t äöü 😀 |"));
        // The entry at column 3, row 4 comes last although row 5 holds text in column 1: the
        // writer goes column by column, and by row within a column.
        QVERIFY(read.endsWith(" 3 4 &amp;#0; &amp;amp;"));
        QVERIFY(read.contains("1 5 letzte"));

        table.clearAll();
        saved = QByteArray::fromStdString(analysisFileBytes(table));
        // With no text left the writer saves no cell count, yet the content attribute still says
        // "True".
        QCOMPARE(scanned(saved), QByteArray("3 True "));
    }
};

// This main creates a QCoreApplication and needs no display. The .moc include has to follow the
// class, because a Q_OBJECT class defined in a .cpp file gets its meta-object code that way.
QTEST_GUILESS_MAIN(TestSavedShapeScanner)
#include "tst_savedshapescanner.moc"
