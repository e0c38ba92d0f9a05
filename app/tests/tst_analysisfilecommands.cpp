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

using namespace zw;
using zw::test::allCells;
using zw::test::ScopedScriptedDialogs;
using zw::test::ScriptedDialogs;

namespace {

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
        table.setCell(DescriptionColumn, 1, "Kosten & Aufwand");
        const QString typed = m_dir.filePath(QStringLiteral("Analyse"));
        const QString saved = typed + QStringLiteral(".xml");

        dialogs->fileAnswers = {typed, std::nullopt, std::nullopt};
        run(window, "smnSpeichern"); // "Analyse" is written as "Analyse.xml"
        run(window, "smnSpeichern"); // cancelled
        run(window, "smnOeffnen");   // cancelled
        QCOMPARE(readFile(saved), QByteArray(analysisFileBytes(table).c_str()));
        QVERIFY(!QFile::exists(typed));

        table.setCell(DescriptionColumn, 1, "geändert");
        table.setCell(DirectionColumn, 3, "bleibt");
        // A name without extension for which a file of exactly that name exists is taken as it is.
        const QString plain = m_dir.filePath(QStringLiteral("ohne"));
        QVERIFY(QFile::copy(saved, plain));
        dialogs->fileAnswers = {typed, plain, std::nullopt, std::nullopt};
        run(window, "smnOeffnen"); // loads Analyse.xml
        QCOMPARE(table.cellText(DescriptionColumn, 1), QStringLiteral("Kosten & Aufwand"));
        QCOMPARE(table.cellText(DirectionColumn, 3), QStringLiteral("bleibt"));
        run(window, "smnOeffnen");   // loads "ohne"
        run(window, "smnOeffnen");   // cancelled
        run(window, "smnSpeichern"); // cancelled

        QStringList proposed;
        for (const FileDialogRequest &request : fileDialogs(*dialogs))
            proposed << request.objectName + u':' + request.fileName;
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

    // A load that takes cells ends a pending appended row: Up must not remove the row.
    void shouldEndAPendingAppendedRowOnlyWhenALoadTakesCells()
    {
        const QByteArray head =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG><grid version=\"3\">"
            "<saveoptions create=\"False\" position=\"False\" content=";
        const QString taking = m_dir.filePath(QStringLiteral("taking.xml"));
        const QString notTaking = m_dir.filePath(QStringLiteral("not-taking.xml"));
        QFile takingFile(taking);
        QVERIFY(takingFile.open(QIODevice::WriteOnly));
        takingFile.write(
            head +
            "\"True\"/><content><cells cellcount=\"1\">"
            "<cell1 column=\"1\" row=\"2\" text=\"geladen\"/></cells></content></grid></CONFIG>");
        takingFile.close();
        QFile notTakingFile(notTaking);
        QVERIFY(notTakingFile.open(QIODevice::WriteOnly));
        notTakingFile.write(head + "\"False\"/></grid></CONFIG>");
        notTakingFile.close();
        const QString noEntries = m_dir.filePath(QStringLiteral("no-entries.xml"));
        QFile noEntriesFile(noEntries);
        QVERIFY(noEntriesFile.open(QIODevice::WriteOnly));
        noEntriesFile.write(head + "\"True\"/></grid></CONFIG>");
        noEntriesFile.close();

        ScopedScriptedDialogs dialogs;
        TfrmZugwaage window;
        auto *grid = window.findChild<FactorGrid *>(QStringLiteral("sgdDaten"));
        QVERIFY(grid);
        TableCursor &cursor = grid->cursor();
        window.table().setCell(DescriptionColumn, 4, "x");
        cursor.setCurrentCell({DescriptionColumn, 4});
        cursor.apply({{DescriptionColumn, 5}, CellMove::Rows::Append});
        QVERIFY(cursor.appendedRowPending());

        dialogs->fileAnswers = {notTaking, noEntries, taking};
        run(window, "smnOeffnen");
        QVERIFY(cursor.appendedRowPending());
        run(window, "smnOeffnen");
        QVERIFY(cursor.appendedRowPending());
        run(window, "smnOeffnen");
        QVERIFY(!cursor.appendedRowPending());
        QCOMPARE(window.table().cellText(DescriptionColumn, 2), QStringLiteral("geladen"));

        cursor.apply({{DescriptionColumn, 4}, CellMove::Rows::LeaveAppended});
        QCOMPARE(window.table().rowCount(), 6);
        QVERIFY(dialogs->failures().isEmpty());
    }

    void shouldReportAFailedCommandAndLeaveTheTableUntouched_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");

        const QString missing = m_dir.filePath(QStringLiteral("fehlt.xml"));
        QTest::newRow("open: no such file")
            << QByteArray("smnOeffnen") << missing << QStringLiteral("Grid file doesn't exist");
        const QString empty = m_dir.filePath(QStringLiteral("leer.xml"));
        QVERIFY(QFile(empty).open(QIODevice::WriteOnly));
        QTest::newRow("open: empty file")
            << QByteArray("smnOeffnen") << empty
            << QStringLiteral("In 'file://%1' (line 1 pos 1): Root element is missing")
                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(empty, "!$&'()*+,/:;=@")));
        const QString noFolder = m_dir.filePath(QStringLiteral("fehlt/analyse.xml"));
        QTest::newRow("save: folder missing")
            << QByteArray("smnSpeichern") << noFolder
            << QStringLiteral("Unable to create file \"%1\"").arg(noFolder);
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
        window.table().setCell(DescriptionColumn, 2, "vorher");
        const QStringList before = allCells(window.table());

        dialogs->fileAnswers = {answer};
        run(window, command.constData());

        QCOMPARE(dialogs->failures(), QStringList {message + FailureTail});
        QVERIFY(!ended); // answered with OK
        QCOMPARE(allCells(window.table()), before);
    }
};

QTEST_MAIN(TestAnalysisFileCommands)
#include "tst_analysisfilecommands.moc"
