// Files given from outside: the command line's reading, a file dropped on the window, and
// what opening a given file does to the file dialogs.
#include "ScriptedDialogs.h"
#include "app/CommandLine.h"
#include "app/FailureHandling.h"
#include "common/CatchPoint.h"
#include "app/unitZugwaage.h"
#include "table/core/FactorTable.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace zw;
using zw::test::ScopedScriptedDialogs;

namespace {

// Also compared as it stands with the folder the dialogs start in, so the macro must spell the
// path the way the window reports it, without a slash at the end.
const QString DataDir = QStringLiteral(ZW_TEST_DATA_DIR);

// What a file manager's drag carries: the files as URLs, the paths also as text.
std::unique_ptr<QMimeData> dragOf(const QList<QUrl> &urls)
{
    // The drag events below take only a raw pointer to this data, so the caller must keep the
    // returned owner until they have been delivered.
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

} // namespace

// The window tests bring a path in by different ways: openGivenFile directly, the result of
// readCommandLine, a drop event, or the answer to the dialog of smnOeffnen.
class TestGivenFiles : public QObject
{
    Q_OBJECT

private slots:
    void commandLineIsRead_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The enum travels as an int, which needs no metatype of its own.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("ignored");
        // A relative path is resolved against the current folder, so the expected value is built
        // from it: "a/../b c.xml" loses "a/.." and becomes here + "/b c.xml".
        const QString here = QDir::currentPath();
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList() << int(A::Run) << QString() << QStringList();
        QTest::newRow("relative path")
            << QStringList {"a/../b c.xml"} << int(A::Run) << here + "/b c.xml" << QStringList();
        QTest::newRow("absolute path")
            << QStringList {"/tmp//x/./a.xml"} << int(A::Run) << "/tmp/x/a.xml" << QStringList();
        // The URL is percent-decoded as UTF-8: %C3%84 gives the letter U+00C4 and %20 a space.
        QTest::newRow("file URL") << QStringList {"file:///tmp/%C3%84%20b.xml"} << int(A::Run)
                                  << QString::fromUtf8("/tmp/\u00c4 b.xml") << QStringList();
        // The first file wins and is the only one made into a path; the others come back as they
        // were typed, the URL included.
        QTest::newRow("more files") << QStringList {"/a.xml", "b.xml", "file:///c.xml"} << int(A::Run)
                                    << "/a.xml" << QStringList {"b.xml", "file:///c.xml"};
        QTest::newRow("file named like an option")
            << QStringList {"--", "-x.xml"} << int(A::Run) << here + "/-x.xml" << QStringList();
        QTest::newRow("help") << QStringList {"--help"} << int(A::Help) << QString() << QStringList();
        // Help leaves the file empty even when one is given.
        QTest::newRow("short help") << QStringList {"-h", "a.xml"} << int(A::Help) << QString()
                                    << QStringList();
        // Help also wins over options that would be refused without it.
        QTest::newRow("help among unknown options")
            << QStringList {"-platform", "xcb", "--help"} << int(A::Help) << QString() << QStringList();
        QTest::newRow("version") << QStringList {"--version"} << int(A::Version) << QString()
                                 << QStringList();
        QTest::newRow("short version")
            << QStringList {"-v"} << int(A::Version) << QString() << QStringList();
        QTest::newRow("unknown option")
            << QStringList {"--bogus", "a.xml"} << int(A::Refuse) << QString() << QStringList();
        // Read letter by letter as joined short options, "-stylesheet" would contain -h and bring
        // up the help. It has to be refused as one unknown option, and so has "-reverse" below
        // with its v.
        QTest::newRow("Qt's own option holding an h")
            << QStringList {"-stylesheet", "dunkel.qss"} << int(A::Refuse) << QString()
            << QStringList();
        QTest::newRow("Qt's own option holding a v")
            << QStringList {"-reverse"} << int(A::Refuse) << QString() << QStringList();
        QTest::newRow("unknown short option")
            << QStringList {"-q"} << int(A::Refuse) << QString() << QStringList();
    }

    void commandLineIsRead()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, file);
        QFETCH(QStringList, ignored);
        // The first entry is the program's own name, which must not be taken for a file.
        const CommandLine line = readCommandLine(QStringList {"/usr/bin/Zugwaage"} + arguments);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.file, file);
        QCOMPARE(line.ignoredFiles, ignored);
        // An error text goes with Refuse and with no other action, so it is checked in both
        // directions.
        QCOMPARE(line.error.isEmpty(), line.action != CommandLine::Action::Refuse);
    }

    void helpNamesTheOptionsAndTheFile()
    {
        const QString help = commandLineHelp();
        for (const char *part : {"[options] [FILE]", "-h, --help", "-v, --version", "file:// URL"})
            QVERIFY2(help.contains(QLatin1String(part)), part);
        // The version is written out here, so this line has to change along with it.
        QCOMPARE(versionLine(), QStringLiteral("Zugwaage 0.1.0.1"));
    }

    void givenFileOpensAsOeffnenDoesAndTheFileDialogsStartInItsFolder()
    {
        ScopedScriptedDialogs dialogs;
        FailureHandling failureHandling;
        failureHandling.setInitialised(true);
        TfrmZugwaage window;
        window.openGivenFile(DataDir + QStringLiteral("/example.xml"));
        QVERIFY(dialogs->failures().isEmpty());
        QVERIFY(window.table().rowCount() > 1);
        const QString firstText = window.table().cellText(1, 1);
        // This cell is empty in a fresh window, so text in it shows that the file was loaded.
        QVERIFY(!firstText.isEmpty());

        // The same messages as Öffnen; a refused file leaves the table as it was.
        guarded([&] { window.openGivenFile(DataDir + QStringLiteral("/missing.xml")); });
        QCOMPARE(dialogs->failures().size(), 1);
        QVERIFY(dialogs->failures().constFirst().startsWith(QStringLiteral("Grid file doesn't exist.")));
        QCOMPARE(window.table().cellText(1, 1), firstText);

        // No answers are queued, so each of the three dialogs is cancelled and only its request
        // counts. With the failure above at index 0 the record holds four entries, and the loop
        // below starts at 1.
        for (const char *command : {"smnOeffnen", "smnSpeichern", "smnSave"})
            window.findChild<QAction *>(QLatin1String(command))->trigger();
        QCOMPARE(dialogs->shown.size(), size_t(4));
        for (size_t i = 1; i < 4; ++i)
            QCOMPARE(dialogs->shown[i].request.folder, DataDir);
        // Their proposed names are those they had.
        QCOMPARE(dialogs->shown[1].request.fileName, QString());
        QCOMPARE(dialogs->shown[2].request.fileName, QStringLiteral("Derodazuviduvov"));
    }

    // A NUL ends a name for the system, so "example.xml\0.txt" would open example.xml: every
    // way a path comes in refuses it as a missing file.
    void pathWithANulIsAMissingFile_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : {"command line", "drop", "open dialog"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void pathWithANulIsAMissingFile()
    {
        QFETCH(QString, how);
        ScopedScriptedDialogs dialogs;
        FailureHandling failureHandling;
        failureHandling.setInitialised(true);
        TfrmZugwaage window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // If the file were absent, the failure expected below would prove nothing: a path cut at
        // the NUL has to lead to a file that does open.
        QVERIFY(QFileInfo::exists(DataDir + QStringLiteral("/example.xml")));
        // The ending is added to the finished URL text, since fromLocalFile would encode its
        // percent sign and no NUL would result.
        const QString url = QUrl::fromLocalFile(DataDir).toString() + QStringLiteral("/example.xml%00.txt");

        if (how == QLatin1String("command line")) {
            const CommandLine line = readCommandLine({QStringLiteral("Zugwaage"), url});
            // The NUL has to survive the reading of the command line, so that it is the opening
            // that refuses the path and not a shortened name that slips through.
            QVERIFY(line.file.contains(QChar(u'\0')));
            guarded([&] { window.openGivenFile(line.file); });
        } else if (how == QLatin1String("drop")) {
            const std::unique_ptr<QMimeData> data = dragOf({QUrl(url)});
            const QPoint at(window.width() / 2, window.height() / 2);
            QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            // Sent to the native window's handle and not to a widget, so Qt itself finds the
            // widget that receives the drag.
            QApplication::sendEvent(window.windowHandle(), &enter);
            // The drag is still accepted with this path; the refusal comes only after the drop, as
            // a failure dialog.
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton,
                            Qt::NoModifier);
            QApplication::sendEvent(window.windowHandle(), &drop);
            // Lets the event loop run, so that work the drop has put off is done before the
            // checks.
            QTest::qWait(50);
        } else {
            dialogs->fileAnswers.push_back(DataDir + QStringLiteral("/example.xml") + QChar(u'\0') +
                                           QStringLiteral(".txt"));
            window.findChild<QAction *>(QStringLiteral("smnOeffnen"))->trigger();
        }
        QCOMPARE(dialogs->failures().size(), 1);
        QVERIFY(dialogs->failures().constFirst().startsWith(QStringLiteral("Grid file doesn't exist.")));
        // Still empty, so example.xml was not opened by way of the shortened name.
        QVERIFY(window.table().cellText(1, 1).isEmpty());
    }

    void dropOfOneLocalFileOpensItAndAnythingElseIsRefused_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        const QUrl example = QUrl::fromLocalFile(DataDir + QStringLiteral("/example.xml"));
        QTest::newRow("local file") << QList<QUrl> {example} << QString() << true;
        // The same valid file twice, so that only the number of files can be the reason for
        // refusing.
        QTest::newRow("two files") << QList<QUrl> {example, example} << QString() << false;
        QTest::newRow("folder") << QList<QUrl> {QUrl::fromLocalFile(DataDir)} << QString() << false;
        QTest::newRow("web address") << QList<QUrl> {QUrl(QStringLiteral("https://example.org/a.xml"))}
                                     << QString() << false;
        QTest::newRow("text") << QList<QUrl>() << QStringLiteral("Kosten") << false;
    }

    void dropOfOneLocalFileOpensItAndAnythingElseIsRefused()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        ScopedScriptedDialogs dialogs;
        FailureHandling failureHandling;
        failureHandling.setInitialised(true);
        TfrmZugwaage window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int rowsBefore = window.table().rowCount();

        std::unique_ptr<QMimeData> data = dragOf(urls);
        if (!text.isEmpty())
            data->setText(text);
        // Over the cell editor, which has the focus: the window takes the drag, not the editor.
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor);
        // Positions in the events are relative to the window, so the editor's centre is converted
        // first. The next check makes sure that no other widget covers that point.
        const QPoint at = editor->mapTo(&window, editor->rect().center());
        QVERIFY(window.childAt(at) == editor);
        // Move is offered along with copy, so that ending up with copy is the window's own choice.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.windowHandle(), &enter);
        // Sent even when the drag was refused on entering, so the drop itself must be refused too.
        QDropEvent drop(QPointF(at), offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.windowHandle(), &drop);

        QCOMPARE(drop.isAccepted(), accepted);
        if (accepted)
            QCOMPARE(drop.dropAction(), Qt::CopyAction); // never a move that deletes the file
        QTest::qWait(50);
        // A refused drop is silent: it shows no failure dialog.
        QVERIFY(dialogs->failures().isEmpty());
        // The cell is filled exactly when the drop was accepted, which ties the answer given to
        // the drag to what was really opened.
        QCOMPARE(window.table().cellText(1, 1).isEmpty(), !accepted);
        if (!accepted)
            QCOMPARE(window.table().rowCount(), rowsBefore);
    }
};

QTEST_MAIN(TestGivenFiles)
#include "tst_givenfiles.moc"
