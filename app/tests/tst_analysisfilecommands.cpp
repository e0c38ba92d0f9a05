/*
 * Tests the open and save commands of the main window from the action or shortcut down to the file
 * on disk. A test queues answers in ScriptedDialogs, triggers commands, then compares the recorded
 * dialogs, the table's cells and the files. Tests that expect a failure dialog also create a
 * FailureHandling, marked as initialised and with exitNow replaced, so that a failure reaches the
 * scripted dialogs and cannot end the test process. The tests share one temporary folder, so a
 * file left by one is still there for the next.
 */
#include "ScriptedDialogs.h"
#include "TableTestSupport.h"
#include "app/FailureHandling.h"
#include "app/unitZugwaage.h"
#include "table/core/AnalysisFileReader.h"
#include "table/core/AnalysisFileWriter.h"
#include "table/core/FactorTable.h"
#include "table/gui/FactorGrid.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>

using namespace zw;
using zw::test::allCells;
using zw::test::ScopedScriptedDialogs;
using zw::test::ScriptedDialogs;

namespace {

// Starts with the full stop that failureDialogText() appends, so an expected message is written
// without one: "Grid file doesn't exist" + FailureTail is the whole dialog text.
const QString FailureTail = QStringLiteral(
    ".\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file dialogs shown so far, in order.
std::vector<FileDialogRequest> fileDialogs(const ScriptedDialogs &dialogs)
{
    std::vector<FileDialogRequest> requests;
    for (const ScriptedDialogs::Shown &shown : dialogs.shown)
        if (shown.kind == ScriptedDialogs::Kind::File)
            requests.push_back(shown.request);
    return requests;
}

} // namespace

class TestAnalysisFileCommands : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The tests look at the results as soon as this returns, so they rely on the command finishing
    // inside trigger(). A failed QVERIFY returns from this helper and not from the calling test,
    // which goes on.
    static void run(TfrmZugwaage &window, const char *command)
    {
        QAction *action = window.findChild<QAction *>(QLatin1String(command));
        QVERIFY(action);
        action->trigger();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void shouldAskWithItsOwnDialogOnCtrlOAndCtrlS()
    {
        ScopedScriptedDialogs dialogs; // both cancelled
        TfrmZugwaage window;
        const QStringList before = allCells(window.table());

        QVERIFY(window.dispatchShortcut(Qt::Key_O, Qt::ControlModifier));
        QVERIFY(window.dispatchShortcut(Qt::Key_S, Qt::ControlModifier));

        const std::vector<FileDialogRequest> shown = fileDialogs(*dialogs);
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown[0].objectName, QStringLiteral("odgOpenFile"));
        QCOMPARE(shown[0].mode, FileDialogRequest::Open);
        QCOMPARE(shown[0].title, QStringLiteral("Open existing file"));
        QCOMPARE(shown[0].nameFilter, QStringLiteral("Derodazuviduvov (*.xml)"));
        QCOMPARE(shown[0].fileName, QString());
        QCOMPARE(shown[1].objectName, QStringLiteral("sdgSaveFile"));
        QCOMPARE(shown[1].mode, FileDialogRequest::Save);
        QCOMPARE(shown[1].title, QStringLiteral("Save file as"));
        QCOMPARE(shown[1].nameFilter, QStringLiteral("Derodazuviduvov (*.xml)"));
        QCOMPARE(shown[1].fileName, QStringLiteral("Derodazuviduvov"));

        QCOMPARE(allCells(window.table()), before);
        QVERIFY(dialogs->failures().isEmpty());
    }

    void shouldSaveAndOpenThroughTheDialogsEachRememberingItsOwnPath()
    {
        ScopedScriptedDialogs dialogs;
        TfrmZugwaage window;
        FactorTable &table = window.table();
        // The ampersand has to be escaped in XML, so the reload further down also checks that it
        // survives the round trip.
        table.setCell(DescriptionColumn, 1, "Kosten & Aufwand");
        const QString typed = m_dir.filePath(QStringLiteral("Analyse"));
        const QString saved = typed + QStringLiteral(".xml");

        dialogs->fileAnswers = {typed, std::nullopt, std::nullopt};
        run(window, "smnSpeichern"); // "Analyse" is written as "Analyse.xml"
        run(window, "smnSpeichern"); // cancelled
        run(window, "smnOeffnen");   // cancelled
        QCOMPARE(readFile(saved), QByteArray(analysisFileBytes(table).c_str()));
        QVERIFY(!QFile::exists(typed));

        // One cell that the file holds and one that it does not: the load must restore the first
        // and empty the second.
        table.setCell(DescriptionColumn, 1, "geändert");
        table.setCell(DirectionColumn, 3, "bleibt");
        // A name without extension for which a file of exactly that name exists is taken as it is.
        const QString plain = m_dir.filePath(QStringLiteral("ohne"));
        QVERIFY(QFile::copy(saved, plain));
        dialogs->fileAnswers = {typed, plain, std::nullopt, std::nullopt};
        // One answer is enough, as the table just loaded counts as unchanged. A second question
        // would get Cancel from the empty queue, and the list compared below would not match.
        dialogs->saveChangesAnswers = {SaveChangesAnswer::Discard};
        run(window, "smnOeffnen"); // asks about the changes, then loads Analyse.xml
        QCOMPARE(table.cellText(DescriptionColumn, 1), QStringLiteral("Kosten & Aufwand"));
        QCOMPARE(table.cellText(DirectionColumn, 3), QString()); // the file names no such cell
        QCOMPARE(dialogs->saveChangesQuestions().size(), 1);
        run(window, "smnOeffnen");   // loads "ohne"
        run(window, "smnOeffnen");   // cancelled
        run(window, "smnSpeichern"); // cancelled

        QStringList proposed;
        for (const FileDialogRequest &request : fileDialogs(*dialogs))
            proposed << request.objectName + u':' + request.fileName;
        // Seven dialogs, three from the first round and four from the second. Each proposes the
        // name last accepted in a dialog of its own kind, if there is one; cancelling leaves that
        // name as it was.
        QCOMPARE(proposed,
                 (QStringList {
                     QStringLiteral("sdgSaveFile:Derodazuviduvov"),
                     QStringLiteral("sdgSaveFile:") + saved,
                     QStringLiteral("odgOpenFile:"), // a save does not change the open dialog
                     QStringLiteral("odgOpenFile:"), QStringLiteral("odgOpenFile:") + saved,
                     QStringLiteral("odgOpenFile:") + plain,
                     QStringLiteral("sdgSaveFile:") + saved, // nor a load the save dialog
                 }));
        QVERIFY(dialogs->failures().isEmpty());
    }

    // The file's table takes the place of the one shown: eight factors, then a file of three.
    void shouldReplaceTheTableWithTheOpenedFile()
    {
        ScopedScriptedDialogs dialogs;
        FailureHandling failureHandling;
        // Until this is set, handle() writes to stderr and no failure would show up in
        // dialogs->failures().
        failureHandling.setInitialised(true);
        failureHandling.exitNow = [] { QFAIL("the program ended"); };
        const QString threeFactors = m_dir.filePath(QStringLiteral("drei.xml"));
        {
            FactorTable three;
            // Sorted by any other column, the rows would stand in another order.
            const char *rows[][3] = {{"Kosten", "pro", "4"}, {"Zeit", "contra", "5"},
                                     {"Risiko", "pro", "2"}};
            // Row 0 holds the headings and column 0 is left alone, hence the + 1: "Risiko" (r = 2,
            // c = 0) goes to column 1, row 3.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    three.setCell(c + 1, r + 1, rows[r][c]);
            SaveAnalysisFile(three, threeFactors);
        }
        const QString refused = m_dir.filePath(QStringLiteral("kaputt.xml"));
        QFile refusedFile(refused);
        QVERIFY(refusedFile.open(QIODevice::WriteOnly));
        // Well-formed XML, so it is refused for what it holds and not for its syntax.
        refusedFile.write("<?xml version=\"1.0\"?><CONFIG><grid/></CONFIG>");
        refusedFile.close();

        TfrmZugwaage window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        FactorTable &table = window.table();
        auto *grid = window.findChild<FactorGrid *>(QStringLiteral("sgdDaten"));
        QVERIFY(grid);
        TableCursor &cursor = grid->cursor();
        for (int r = 1; r <= 8; ++r) {
            // Row r exists once there are r + 1 rows, because of the heading row; the loop ends
            // with nine.
            table.ensureRowCount(r + 1);
            table.setCellText(DescriptionColumn, r, QStringLiteral("alt %1").arg(r));
            table.setCell(DirectionColumn, r, "pro");
            table.setCell(StrengthColumn, r, "1");
        }
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->cellRect(DescriptionColumn, 0).center());
        QCOMPARE(grid->sorter().sortColumn(), int(DescriptionColumn));
        const SortDirection sortDirection = grid->sorter().direction();
        // Traces of the old table that a load has to clear: a number, a changed heading, two row
        // heights and, below, an appended row that is still pending.
        table.setCell(NumberColumn, 2, "zwei");
        table.setCell(StrengthColumn, 0, "Kopf");
        table.setRowHeight(1, 40);
        table.setRowHeight(7, 0);
        cursor.setCurrentCell({StrengthColumn, 8});
        // Moves from row 8 to the row after the last one, which appends it: nine rows become ten.
        cursor.apply({{StrengthColumn, 9}, CellMove::Rows::Append});
        QVERIFY(cursor.appendedRowPending());
        QCOMPARE(table.rowCount(), 10);
        QVERIFY(window.hasUnsavedChanges());

        // A refused file changes nothing at all.
        dialogs->saveChangesAnswers = {SaveChangesAnswer::Discard, SaveChangesAnswer::Discard};
        // Both opens need a Discard, since the refused file leaves the changes unsaved and the
        // question comes up again.
        dialogs->fileAnswers = {refused, threeFactors};
        const QStringList before = allCells(table);
        const CellPos cellBefore = cursor.currentCell();
        run(window, "smnOeffnen");
        QCOMPARE(dialogs->failures().size(), 1);
        QCOMPARE(allCells(table), before);
        QCOMPARE(cursor.currentCell(), cellBefore);
        QVERIFY(cursor.appendedRowPending());
        QCOMPARE(table.rowHeight(1), 40);
        QVERIFY(window.hasUnsavedChanges());

        run(window, "smnOeffnen");
        // The expected cells come from the same file loaded into a separate, cleared table, so
        // anything left of the old one shows up as a difference.
        FactorTable alone;
        alone.clearAll();
        LoadAnalysisFile(alone, threeFactors);
        QCOMPARE(allCells(table), allCells(alone));
        QCOMPARE(table.rowCount(), FactorTable::MinRowCount);
        QCOMPARE(table.cellText(DescriptionColumn, 3), QStringLiteral("Risiko"));
        QCOMPARE(table.cellText(DescriptionColumn, 4), QString());
        QCOMPARE(table.cellText(NumberColumn, 2), QString());
        QCOMPARE(table.cellText(StrengthColumn, 0), QStringLiteral("Wirkungsgrad (1-6)"));
        for (int r = 0; r < table.rowCount(); ++r)
            QCOMPARE(table.rowHeight(r), FactorTable::DefaultHeight);
        QCOMPARE(cursor.currentCell(), (CellPos {DescriptionColumn, 1}));
        QVERIFY(!cursor.appendedRowPending());
        QCOMPARE(grid->editor()->text(), QStringLiteral("Kosten"));
        QCOMPARE(grid->sorter().sortColumn(), int(DescriptionColumn));
        QVERIFY(grid->sorter().direction() == sortDirection);
        QVERIFY(!window.hasUnsavedChanges());
        // The next click sorts by the file's texts, no key kept from the table before, and the
        // rows move whole.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->cellRect(DescriptionColumn, 0).center());
        QStringList rows;
        // Description and strength are joined, so a strength that stayed behind when its row moved
        // would show.
        for (int r = 1; r < table.rowCount(); ++r)
            rows << table.cellText(DescriptionColumn, r) + u' ' + table.cellText(StrengthColumn, r);
        // Four rows lie below the heading and three are filled; the empty one gives " " and sorts
        // before the others.
        QStringList ascending = {QStringLiteral(" "), QStringLiteral("Kosten 4"),
                                 QStringLiteral("Risiko 2"), QStringLiteral("Zeit 5")};
        // The expected order follows the direction the click left behind, so the test does not
        // depend on whether it was reversed.
        if (grid->sorter().direction() == SortDirection::Descending)
            std::reverse(ascending.begin(), ascending.end());
        QCOMPARE(rows, ascending);
        // Up from row 1 removes nothing: no appended row is pending any more.
        cursor.apply({{DescriptionColumn, 1}, CellMove::Rows::LeaveAppended});
        QCOMPARE(table.rowCount(), FactorTable::MinRowCount);
    }

    // A file that takes no cells still shows what it holds: an empty table.
    void shouldOpenAFileWithoutCellsAsAnEmptyTable()
    {
        const QString noContent = m_dir.filePath(QStringLiteral("ohne-inhalt.xml"));
        QFile file(noContent);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG><grid version=\"3\">"
                   "<saveoptions create=\"False\" position=\"False\" content=\"False\"/>"
                   "</grid></CONFIG>");
        file.close();
        ScopedScriptedDialogs dialogs;
        TfrmZugwaage window;
        window.openAnalysisFile(noContent);
        // Five rows of four columns make 20 cells, the headings included: those are empty as well.
        QCOMPARE(allCells(window.table()), QStringList(QStringList(20, QString())));
        QVERIFY(!window.hasUnsavedChanges());
        QVERIFY(dialogs->shown.empty());
    }

    // Qt Test calls this first and then runs the test once for each row added here. A row names
    // the action, the file name the dialog answers with and the failure message without its full
    // stop.
    void shouldReportAFailedCommandAndLeaveTheTableUntouched_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");

        const QString missing = m_dir.filePath(QStringLiteral("fehlt.xml"));
        QTest::newRow("open: no such file")
            << QByteArray("smnOeffnen") << missing << QStringLiteral("Grid file doesn't exist");
        const QString empty = m_dir.filePath(QStringLiteral("leer.xml"));
        // Opening for writing creates the file with no bytes; the temporary QFile closes it at the
        // end of the statement.
        QVERIFY(QFile(empty).open(QIODevice::WriteOnly));
        // The message gives the path as a URL, so characters outside the unreserved ones and the
        // listed set appear percent-encoded: a space as %20, while "/" stays.
        QTest::newRow("open: empty file")
            << QByteArray("smnOeffnen") << empty
            << QStringLiteral("In 'file://%1' (line 1 pos 1): Root element is missing")
                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(empty, "!$&'()*+,/:;=@")));
        const QString noFolder = m_dir.filePath(QStringLiteral("fehlt/analyse.xml"));
        QTest::newRow("save: folder missing")
            << QByteArray("smnSpeichern") << noFolder
            << QStringLiteral("Unable to create file \"%1\"").arg(noFolder);
        // The system would write analyse.xml, the name up to the NUL.
        const QString nul = m_dir.filePath(QStringLiteral("analyse.xml")) + QChar(u'\0') +
                            QStringLiteral(".txt");
        QTest::newRow("save: a NUL in the name")
            << QByteArray("smnSpeichern") << nul
            << QStringLiteral("Unable to create file \"%1\"")
                   .arg(m_dir.filePath(QStringLiteral("analyse.xml\\0.txt")));
    }
    void shouldReportAFailedCommandAndLeaveTheTableUntouched()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        ScopedScriptedDialogs dialogs;
        FailureHandling failureHandling;
        failureHandling.setInitialised(true);
        bool ended = false;
        failureHandling.exitNow = [&ended] { ended = true; };
        TfrmZugwaage window;
        // Gives the table an unsaved change, which both a failed open and a failed save must leave
        // in place.
        window.table().setCell(DescriptionColumn, 2, "vorher");
        const QStringList before = allCells(window.table());

        dialogs->saveChangesAnswers = {SaveChangesAnswer::Discard};
        dialogs->fileAnswers = {answer};
        run(window, command.constData());

        QCOMPARE(dialogs->failures(), QStringList {message + FailureTail});
        QVERIFY(!ended); // answered with OK
        QCOMPARE(allCells(window.table()), before);
        QVERIFY(window.hasUnsavedChanges());
        // Guards the NUL row, where a name cut at the NUL would create this file. "Analyse.xml"
        // from an earlier test lies in the same folder, so the file system has to tell upper from
        // lower case.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("analyse.xml"))));
    }
};

QTEST_MAIN(TestAnalysisFileCommands)
#include "tst_analysisfilecommands.moc"
