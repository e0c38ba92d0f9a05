/*
 * Drives the main window's two picture commands and checks what they leave on the clipboard, on
 * disk and in the scripted dialogs. Each test body builds its own Shell, queues the answers a
 * dialog will need, triggers a command by its object name or shortcut, and then reads the dialogs'
 * record. Pictures are decoded again with readBmp, so sizes are compared and not bytes. The
 * clipboard is shared by the whole process, so the copy test first puts a known text there.
 */
#include "BmpReader.h"
#include "ScriptedDialogs.h"
#include "app/FailureHandling.h"
#include "app/unitZugwaage.h"
#include "diagram/gui/DiagramBox.h"
#include "table/core/FactorTable.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zw;

namespace {

// The main window shown offscreen with scripted dialogs and the failure dialog installed.
struct Shell
{
    // Members are built in this order and destroyed in reverse, so the scripted dialogs are in
    // place before the window exists and until it is gone.
    test::ScopedScriptedDialogs dialogs;
    FailureHandling failureHandling;
    bool exited = false;
    TfrmZugwaage window;

    Shell()
    {
        // Without this flag a failure would not be shown, and failures() would stay empty whatever
        // went wrong.
        failureHandling.setInitialised(true);
        // The lambda keeps this Shell's address, so a Shell must stay where it was built.
        failureHandling.exitNow = [this] { exited = true; };
        window.show();
    }

    void run(const char *command)
    {
        window.findChild<QAction *>(QLatin1String(command))->trigger();
    }
    QSize paintBoxSize()
    {
        return window.findChild<DiagramBox *>(QStringLiteral("pbxDiagramm"))->size();
    }
    QString pageInFront()
    {
        return window.findChild<QTabWidget *>(QStringLiteral("pgcRegisterkarten"))
            ->currentWidget()
            ->objectName();
    }
};

// A file that cannot be opened gives the same empty array as an empty file; the result alone does
// not tell them apart.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestExportCommands : public QObject
{
    Q_OBJECT

private slots:
    void kopierenPutsTheBandDownToBelowTheBalanceOnTheClipboard_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("expectedHeight"); // -1: the whole paint box
        // One more row adds 20 pixels: 225 for 5 rows, 245 for 6. At that rate 40 rows would need
        // 225 + 35 * 20 = 925, so the last case expects the box height instead.
        QTest::newRow("5 rows at start") << 5 << false << 225;
        QTest::newRow("6 rows") << 6 << false << 245;
        QTest::newRow("6 rows by Ctrl+C") << 6 << true << 245;
        QTest::newRow("more rows than the box is high") << 40 << false << -1;
    }
    void kopierenPutsTheBandDownToBelowTheBalanceOnTheClipboard()
    {
        QFETCH(int, rows);
        QFETCH(bool, byKey);
        QFETCH(int, expectedHeight);
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(&shell.window));
        shell.window.table().ensureRowCount(rows);
        const QSize box = shell.paintBoxSize();
        // In a box of 245 or less, the band for 6 rows could not be told from the whole box.
        QVERIFY(box.height() > 245);
        // If the command did nothing, this text would still be there and the comparison of formats
        // would fail.
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));

        if (byKey)
            QVERIFY(shell.window.dispatchShortcut(Qt::Key_C, Qt::ControlModifier));
        else
            shell.run("smnKopieren");

        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        // The list must match exactly, order included, so the earlier text has to be gone as well.
        QCOMPARE(data->formats(),
                 (QStringList {QStringLiteral("image/bmp"), QStringLiteral("image/png")}));
        const test::DecodedBmp decoded = test::readBmp(data->data(QStringLiteral("image/bmp")));
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
        QCOMPARE(decoded.width, box.width());
        QCOMPARE(decoded.height, expectedHeight < 0 ? box.height() : expectedHeight);
        // Nothing else happens: no dialog, no message, no page switch.
        QVERIFY(shell.dialogs->shown.empty());
        QCOMPARE(shell.pageInFront(), QStringLiteral("tbsDaten"));
        QCOMPARE(shell.window.table().rowCount(), rows);
    }

    void speichernAsksForAPictureFileAndWritesTheWholeBox()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Chosen without an extension; the command itself has to add ".bmp".
        const QString chosen = dir.filePath(QStringLiteral("Diagramm"));
        const QString saved = chosen + QStringLiteral(".bmp");
        // An existing file of the final name is replaced without a question.
        QFile earlier(saved);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
        earlier.close();

        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(&shell.window));
        shell.dialogs->fileAnswers.push_back(chosen);
        shell.run("smnSave");

        // The record holds dialogs of every kind, so a count of one also rules out a question
        // about overwriting.
        QCOMPARE(shell.dialogs->shown.size(), 1u);
        const FileDialogRequest &request = shell.dialogs->shown[0].request;
        QCOMPARE(request.objectName, QStringLiteral("spdSavePicture"));
        QCOMPARE(request.mode, FileDialogRequest::Save);
        QCOMPARE(request.title, QStringLiteral("Bild speichern unter "));
        QCOMPARE(request.nameFilter, QStringLiteral("Bitmaps (*.bmp)"));
        QCOMPARE(request.fileName, QStringLiteral("Derodazuviduvov.bmp"));

        const test::DecodedBmp decoded = test::readBmp(readAll(saved));
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
        QCOMPARE(QSize(decoded.width, decoded.height), shell.paintBoxSize());
        // Hidden files are listed too, so a temporary file left behind would show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("Diagramm.bmp")});
        QCOMPARE(shell.dialogs->failures(), QStringList());
        QCOMPARE(shell.pageInFront(), QStringLiteral("tbsDaten"));

        // The next Speichern proposes the path chosen; cancelling it writes nothing.
        QVERIFY(QFile::remove(saved));
        // No second answer was queued, and the scripted dialog takes that as a cancel.
        shell.run("smnSave");
        QCOMPARE(shell.dialogs->shown.size(), 2u);
        QCOMPARE(shell.dialogs->shown[1].request.fileName, saved);
        QVERIFY(!QFile::exists(saved));
        QCOMPARE(shell.dialogs->failures(), QStringList());
        QCOMPARE(shell.dialogs->messages(), QStringList());
    }

    void speichernReportsAFileThatCannotBeCreated()
    {
        QTemporaryDir dir;
        // The folder "fehlt" is never created, so the file cannot be either.
        const QString path = dir.filePath(QStringLiteral("fehlt/Bild.bmp"));
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(&shell.window));
        shell.dialogs->fileAnswers.push_back(path);

        shell.run("smnSave");

        const QStringList failures = shell.dialogs->failures();
        QCOMPARE(failures.size(), 1);
        QVERIFY2(
            failures[0].startsWith(QStringLiteral("Unable to create file \"%1\".\n").arg(path)),
            qPrintable(failures[0]));
        QVERIFY(!shell.exited);
        QVERIFY(QDir(dir.path()).isEmpty());
        // The dialog proposes the path that failed.
        shell.run("smnSave");
        // The failure dialog is recorded in shown as well, so the second request is read from the
        // back.
        QCOMPARE(shell.dialogs->shown.back().request.fileName, path);
    }
};

QTEST_MAIN(TestExportCommands)
#include "tst_exportcommands.moc"
