// The real program under Xvfb: typing into the factor table with real key presses, the
// automatic rows, Ctrl+C from the table, and saving through the real "Save file as" dialog.
#include "BmpReader.h"
#include "ProgramSteps.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zw::e2e;

namespace {

const QString Program = QStringLiteral(ZW_PROGRAM);

QByteArray crlfLines(const QStringList &lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// The height of the BMP image on the clipboard; -1 when there is none.
int clipboardBandHeight(E2eSession &session)
{
    const std::optional<QByteArray> image = session.x().clipboard("image/bmp");
    if (!image)
        return -1;
    const zw::test::DecodedBmp band = zw::test::readBmp(*image);
    return band.error.isEmpty() ? band.height : -1;
}

} // namespace

class TestE2eTable : public QObject
{
    Q_OBJECT

private slots:
    void typedRowsAreSavedAsTheyWereTyped()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());

        // The editor stands on (1, 1) at start. Tab and Enter both go on in reading order;
        // Tab at the end of the last row appends a row, which the typing keeps.
        const std::vector<Typed> typing = {
            {"Kosten & Aufwand", "Tab"},
            {"contra", "Tab"},
            {"4", "Tab"},
            {"Schnellere Abläufe", "Return"},
            {"pro", "Return"},
            {"5", "Return"},
            {"Schulung", "Tab"},
            {"PRO", "Tab"},
            {"1", "Tab"},
            {"Umzug", "Tab"},
            {"x", "Tab"},
            {"3", "Tab"}, // this Tab appends row 5
            {"Nachtrag \"neu\" <1>", "Tab"},
            {"contra", "Tab"},
            {"2", ""},
        };
        QVERIFY(typeInTurn(session, typing));

        // Down on the last row, which has text, appends row 6; Up at once removes it again.
        // Ctrl+C in the table leaves the diagram's band alone on the clipboard, 20 x RowCount
        // + 125 pixels high, so the band tells the row count.
        QVERIFY(session.key(QStringLiteral("Down ctrl+c")));
        QTRY_COMPARE(clipboardBandHeight(session), 20 * 7 + 125);
        QVERIFY(session.key(QStringLiteral("Up ctrl+c")));
        QTRY_COMPARE(clipboardBandHeight(session), 20 * 6 + 125);
        const QStringList targets = session.x().clipboardTargets();
        QVERIFY2(!offersText(targets), qPrintable(targets.join(u' ')));
        const zw::test::DecodedBmp band =
            zw::test::readBmp(session.x().clipboard("image/bmp").value_or(QByteArray()));
        QVERIFY2(band.error.isEmpty(), qPrintable(band.error));
        QCOMPARE(band.width, main.paintBoxRight() - main.paintBoxLeft());

        // Datei > Speichern through the real dialog: a name without extension gets ".xml".
        QVERIFY(session.key(QStringLiteral("ctrl+s")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Save file as"),
                                 QStringLiteral("Analyse")));
        const QString saved = QDir(session.workDir()).filePath(QStringLiteral("Analyse.xml"));
        QTRY_VERIFY(QFile::exists(saved));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray expected = crlfLines({
            R"x(<?xml version="1.0" encoding="UTF-8"?>)x",
            R"x(<CONFIG>)x",
            R"x(  <grid version="3">)x",
            R"x(    <saveoptions create="False" position="False" content="True"/>)x",
            R"x(    <content>)x",
            R"x(      <cells cellcount="19">)x",
            R"x(        <cell1 column="0" row="0" text="Nr."/>)x",
            R"x(        <cell2 column="1" row="0" text="Bezeichnung"/>)x",
            R"x(        <cell3 column="1" row="1" text="Kosten &amp; Aufwand"/>)x",
            R"x(        <cell4 column="1" row="2" text="Schnellere Abläufe"/>)x",
            R"x(        <cell5 column="1" row="3" text="Schulung"/>)x",
            R"x(        <cell6 column="1" row="4" text="Umzug"/>)x",
            R"x(        <cell7 column="1" row="5" text="Nachtrag &quot;neu&quot; &lt;1>"/>)x",
            R"x(        <cell8 column="2" row="0" text="Ausrichtung (pro/contra)"/>)x",
            R"x(        <cell9 column="2" row="1" text="contra"/>)x",
            R"x(        <cell10 column="2" row="2" text="pro"/>)x",
            R"x(        <cell11 column="2" row="3" text="PRO"/>)x",
            R"x(        <cell12 column="2" row="4" text="x"/>)x",
            R"x(        <cell13 column="2" row="5" text="contra"/>)x",
            R"x(        <cell14 column="3" row="0" text="Wirkungsgrad (1-6)"/>)x",
            R"x(        <cell15 column="3" row="1" text="4"/>)x",
            R"x(        <cell16 column="3" row="2" text="5"/>)x",
            R"x(        <cell17 column="3" row="3" text="1"/>)x",
            R"x(        <cell18 column="3" row="4" text="3"/>)x",
            R"x(        <cell19 column="3" row="5" text="2"/>)x",
            R"x(      </cells>)x",
            R"x(    </content>)x",
            R"x(  </grid>)x",
            R"x(</CONFIG>)x",
        });
        // Line by line, each with its line end, so that a difference names its line.
        QCOMPARE(file.readAll().split('\n'), expected.split('\n'));
        QCOMPARE(QDir(session.workDir()).entryList(QDir::Files),
                 QStringList {QStringLiteral("Analyse.xml")});

        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    void escWhileEditingACellEndsTheProgram()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());

        // The editor stands open on (1, 1) with the text typed so far.
        QVERIFY(session.type(QStringLiteral("Kosten")));
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }
};

QTEST_GUILESS_MAIN(TestE2eTable)
#include "tst_e2e_table.moc"
