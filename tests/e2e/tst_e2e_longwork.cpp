// The real program under Xvfb with work that takes long: a header click on a million rows
// in the order that makes the quicksort slowest, cancelled, keeps the earlier order byte
// for byte; a million rows save and load back; the close box during a save ends the
// program after it; drops during a sort or a save never cut into them; a 50 MB paste leaves
// the window answering.
#include "ProgramSteps.h"
#include "XdndSource.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace zw::e2e;

namespace {

const QString Program = QStringLiteral(ZW_PROGRAM);

// An analysis file exactly as the program saves it: the header texts and rows factor rows
// in column 1 in organ-pipe order, rising to the middle, then falling; each text followed
// by padding.
QByteArray organPipeFile(int rows, const QByteArray &padding = {})
{
    QByteArray entries;
    entries.reserve(rows * 64);
    int number = 0;
    const auto entry = [&](int column, int row, const QByteArray &text) {
        entries += "        <cell" + QByteArray::number(++number) + " column=\"" +
                   QByteArray::number(column) + "\" row=\"" + QByteArray::number(row) +
                   "\" text=\"" + text + "\"/>\r\n";
    };
    entry(0, 0, "Nr.");
    entry(1, 0, "Bezeichnung");
    for (int r = 1; r <= rows; ++r) {
        const int rank = r <= (rows + 1) / 2 ? r : rows + 1 - r;
        entry(1, r, "F" + QByteArray::number(1'000'000 + rank) + padding);
    }
    entry(2, 0, "Ausrichtung (pro/contra)");
    entry(3, 0, "Wirkungsgrad (1-6)");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n  <grid version=\"3\">\r\n"
           "    <saveoptions create=\"False\" position=\"False\" content=\"True\"/>\r\n"
           "    <content>\r\n      <cells cellcount=\"" +
           QByteArray::number(number) + "\">\r\n" + entries +
           "      </cells>\r\n    </content>\r\n  </grid>\r\n</CONFIG>\r\n";
}

// Opens the file and waits until the window stands still with its rows. The file is read
// beside the window, which looks still meanwhile; a read that lasts shows its progress
// dialog after half a second, so the load has ended once no such dialog is left.
bool openFile(E2eSession &session, const MainWindow &main, const QString &path)
{
    if (!session.key(QStringLiteral("ctrl+o")) ||
        !answerFileDialog(session, main, QStringLiteral("Open existing file"), path) ||
        session.waitForStill(main.id, 1500, 180000).isNull())
        return false;
    if (const WindowId progress = waitForDialog(session, main, ApplicationTitle, 1000)) {
        if (!session.waitForWindowGone(progress, 180000))
            return false;
        return !session.waitForStill(main.id, 1500, 180000).isNull();
    }
    return true;
}

bool saveFile(E2eSession &session, const MainWindow &main, const QString &path)
{
    return session.key(QStringLiteral("ctrl+s")) &&
           answerFileDialog(session, main, QStringLiteral("Save file as"), path) &&
           waitForFile(path, 180000);
}

// The point a user drops on: the middle of the window, over the table.
QPoint middle(E2eSession &session, const MainWindow &main)
{
    const QRect area = session.x().geometry(main.id);
    return QPoint(area.width() / 2, area.height() / 2);
}

// A small analysis file in the session's folder, to be dropped.
QString smallFile(const E2eSession &session)
{
    QFile example(QStringLiteral(ZW_TABLE_DATA "/example.xml"));
    if (!example.open(QIODevice::ReadOnly))
        return QString();
    return writeSessionFile(session, QStringLiteral("klein.xml"), example.readAll());
}

} // namespace

class TestE2eLongWork : public QObject
{
    Q_OBJECT

private slots:
    void aCancelledSortKeepsTheEarlierOrderAndAMillionRowsLoadBack()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const QByteArray original = organPipeFile(999'999);
        const QString path = writeSessionFile(session, QStringLiteral("Orgel.xml"), original);
        QVERIFY(!path.isEmpty());
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());

        QVERIFY(openFile(session, main, path));
        // The round trip: the largest table saves to the bytes it was loaded from.
        const QString before = session.workDir() + QStringLiteral("/Vorher.xml");
        QVERIFY(saveFile(session, main, before));
        QVERIFY(readFile(before) == original);

        // A click on the header cell of "Bezeichnung": the sort would take minutes.
        QVERIFY(session.click(
            main.id, QPoint(main.pageControl().left() + 4 + 150, main.pageControl().top() + 34)));
        const WindowId progress = waitForDialog(session, main, ApplicationTitle, 20000);
        QVERIFY2(progress, "no progress dialog within 20 s of the header click");
        QVERIFY(session.key(QStringLiteral("space"))); // its one button, "Abbrechen"
        QVERIFY(session.waitForWindowGone(progress, 20000));
        QVERIFY(session.focus(main.id));

        const QString after = session.workDir() + QStringLiteral("/Nachher.xml");
        QVERIFY(saveFile(session, main, after));
        QVERIFY(readFile(after) == original);

        // The close box during a long save is not lost: the program ends once the file is
        // whole.
        const QString last = session.workDir() + QStringLiteral("/Zuletzt.xml");
        QVERIFY(session.key(QStringLiteral("ctrl+s")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Save file as"), last));
        QVERIFY(session.requestClose(main.id));
        QVERIFY2(session.waitForExit(180000), session.output().constData());
        QCOMPARE(session.exitCode(), 0);
        QVERIFY(readFile(last) == original);
    }

    // While a sort or a save reads the table, nothing else may change it: a drop is refused
    // (or, once the work has ended, opened), and the saved file is the table it had.
    void dropsDuringASortOrASaveNeverCutIntoTheWork()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        // Long texts, so that the save takes the better part of a second.
        const QByteArray original = organPipeFile(999'999, QByteArray(120, 'x'));
        const QString path = writeSessionFile(session, QStringLiteral("Orgel.xml"), original);
        const QString small = smallFile(session);
        QVERIFY(!path.isEmpty() && !small.isEmpty());
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        XdndSource source(session.display());
        QVERIFY(source.ok());
        QVERIFY(openFile(session, main, path));

        // The sort of this order would take minutes: a drop 0.1 s into it is refused.
        QVERIFY(session.click(
            main.id, QPoint(main.pageControl().left() + 4 + 150, main.pageControl().top() + 34)));
        E2eSession::pause(100);
        XdndSource::Outcome outcome =
            source.drop(main.id, middle(session, main), {QUrl::fromLocalFile(small)});
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QVERIFY(outcome.aware);
        QVERIFY2(!outcome.accepted, "a drop was taken while the sort ran");
        const WindowId progress = waitForDialog(session, main, ApplicationTitle, 20000);
        QVERIFY2(progress, "no progress dialog within 20 s of the header click");
        QVERIFY(session.key(QStringLiteral("space"))); // "Abbrechen"
        // Right after the cancel: refused while the sort winds down, opened after it.
        outcome = source.drop(main.id, middle(session, main), {QUrl::fromLocalFile(small)});
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        qInfo("the drop right after the cancel was %s", outcome.accepted ? "taken" : "refused");
        QVERIFY(session.waitForWindowGone(progress, 20000));
        QVERIFY(session.isRunning());
        QVERIFY(session.focus(main.id));
        // A save 0.1 s in: the drop is refused or comes after it, and the file is whole.
        if (outcome.accepted)
            QVERIFY(openFile(session, main, path));
        const QString saved = session.workDir() + QStringLiteral("/Gespeichert.xml");
        // Keys are refused until the sort has wound down: Ctrl+S until the dialog comes.
        QDeadlineTimer windDown(180000);
        do {
            QVERIFY2(!windDown.hasExpired(), "the window took no keys after the cancel");
            QVERIFY(session.focus(main.id) && session.key(QStringLiteral("ctrl+s")));
        } while (!waitForDialog(session, main, QStringLiteral("Save file as"), 2000));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Save file as"), saved));
        E2eSession::pause(100);
        const bool savedBeforeTheDrop = QFileInfo::exists(saved);
        outcome = source.drop(main.id, middle(session, main), {QUrl::fromLocalFile(small)});
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        qInfo("the drop 0.1 s into the save was %s; the file was %s", 
              outcome.accepted ? "taken" : "refused", savedBeforeTheDrop ? "there" : "not there yet");
        QVERIFY(savedBeforeTheDrop || !outcome.accepted);
        QVERIFY(waitForFile(saved, 180000));
        QVERIFY(readFile(saved) == original);
        QVERIFY(session.isRunning());
        QVERIFY(session.focus(main.id));
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    void aFiftyMegabytePasteLeavesTheWindowAnswering()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());

        QProcess xclip;
        xclip.setProcessEnvironment(session.programEnvironment());
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"),
                                              QStringLiteral("clipboard"), QStringLiteral("-i")});
        QVERIFY(xclip.waitForStarted());
        xclip.write(QByteArray(50 << 20, 'x'));
        xclip.closeWriteChannel();
        QVERIFY(xclip.waitForFinished(60000)); // xclip serves the clipboard from its own child

        QVERIFY(session.key(QStringLiteral("ctrl+v")));
        // The cut paste says so in a message box; OK closes it.
        const WindowId message = waitForDialog(session, main, ApplicationTitle, 60000);
        QVERIFY2(message, "no message about the cut paste");
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(message));
        QVERIFY(session.focus(main.id));
        // The window answers a key at once: F5 brings the diagram to the front.
        const QImage shown = session.grab(main.id);
        QElapsedTimer answer;
        answer.start();
        QVERIFY(session.key(QStringLiteral("F5")));
        QVERIFY(!session.waitForChange(main.id, shown, 5000).isNull());
        qInfo("the window answered F5 after %lld ms", answer.elapsed());
        // The cell took the first 32,767 characters, the most it holds.
        QVERIFY(session.key(QStringLiteral("F5")));
        const QString saved = session.workDir() + QStringLiteral("/eingefuegt.xml");
        QVERIFY(saveFile(session, main, saved));
        const QByteArray bytes = readFile(saved);
        QVERIFY(bytes.contains(" text=\"" + QByteArray(32767, 'x') + "\"/>"));
        QVERIFY(!bytes.contains(QByteArray(32768, 'x')));
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }
};

QTEST_GUILESS_MAIN(TestE2eLongWork)
#include "tst_e2e_longwork.moc"
