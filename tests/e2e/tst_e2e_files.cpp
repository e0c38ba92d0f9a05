// The real program under Xvfb with hostile files and a failing disk: a file whose
// encoding name is 10 MB long shows its failure at once, and a save under a file size
// limit (ulimit -f) reports its failure instead of ending the program.
#include "ProgramSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/resource.h>

using namespace zw::e2e;

namespace {

const QString Program = QStringLiteral(ZW_PROGRAM);
const QString ShowDialog = QStringLiteral(ZW_SHOW_DIALOG);
// It starts with a blank line because both tests append it directly to their message to form the
// full expected dialog text.
const QString FailureFooter = QStringLiteral(
    "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.");

// An analysis file of rows factor rows, as the program saves it.
QByteArray analysisFile(int rows)
{
    // The entries are built before the header text because cellcount must state their final
    // number. The counter is raised before use, so cells are numbered from 1. Rows from 1000 on
    // take 62 bytes each, so 3000 rows come to about 180 KB.
    QByteArray entries;
    int count = 0;
    for (int r = 1; r <= rows; ++r)
        entries += "        <cell" + QByteArray::number(++count) + " column=\"1\" row=\"" +
                   QByteArray::number(r) + "\" text=\"Faktor " + QByteArray::number(r) + "\"/>\r\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n  <grid version=\"3\">\r\n"
           "    <saveoptions create=\"False\" position=\"False\" content=\"True\"/>\r\n"
           "    <content>\r\n      <cells cellcount=\"" +
           QByteArray::number(count) + "\">\r\n" + entries +
           "      </cells>\r\n    </content>\r\n  </grid>\r\n</CONFIG>\r\n";
}

// The file size limit of this process while it lives; the program started meanwhile
// inherits it, with SIGXFSZ as this process has it (not ignored).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Only the soft limit changes. The hard limit stays as it was, so the destructor can raise
        // the soft one again without privileges. A hard limit below the requested bytes makes
        // setrlimit fail, which active() reports.
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // This also runs when a failing QVERIFY returns early, so later tests don't inherit the limit.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_previous); }
    bool active() const { return m_active; }

private:
    rlimit m_previous {};
    bool m_active = false;
};

} // namespace

// Qt Test runs each private slot as a test function. Both start their own session and program, so
// neither depends on what the other left behind.
class TestE2eFiles : public QObject
{
    Q_OBJECT

private slots:
    void aHugeEncodingNameShowsItsFailureAtOnce()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        // The name is 10 << 20 = 10,485,760 bytes of 'e'.
        const QString path = writeSessionFile(session, QStringLiteral("Fremd.xml"),
                                              "<?xml version=\"1.0\" encoding=\"" +
                                                  QByteArray(10 << 20, 'e') + "\"?><CONFIG/>");
        QVERIFY(!path.isEmpty());

        QVERIFY(session.key(QStringLiteral("ctrl+o")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Open existing file"), path));
        // Laid out, a message of 10 MB keeps the program busy for minutes.
        const WindowId failure = waitForDialog(session, main, QStringLiteral("Zugwaage"), 2000);
        QVERIFY2(failure, "no failure dialog within two seconds");
        // The text before the name, from "<?xml" to the opening quote of the encoding, is 30
        // characters long, so the name starts at position 31. The message is expected to show only
        // its first 200 characters and an ellipsis.
        const QString message =
            QStringLiteral("In '%1' (line 1 pos 31): Encoding '%2…' is not supported.")
                .arg(fileUrl(path), QString(200, u'e'));
        const QString difference =
            compareWithOwnDialog(session, ShowDialog, failure, QStringLiteral("failure"),
                                 QStringLiteral("Zugwaage"), message + FailureFooter);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(failure));
        QVERIFY(session.isRunning());
        QVERIFY(session.focus(main.id));
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    // A write past the limit raises SIGXFSZ, whose default action ends the process. Only if the
    // program survives that signal does the write return EFBIG, the "File too large" expected
    // below.
    void aSaveUnderAFileSizeLimitFailsAndTheProgramGoesOn()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        // Both files are written before the limit is set, as this one alone is larger than 64 KB
        // and the limit would bind this process too.
        const QString large =
            writeSessionFile(session, QStringLiteral("Gross.xml"), analysisFile(3000));
        const QByteArray earlier = "an earlier file, to be kept byte for byte";
        const QString target = writeSessionFile(session, QStringLiteral("Ziel.xml"), earlier);
        QVERIFY(!large.isEmpty() && !target.isEmpty());
        QVERIFY(QFileInfo(large).size() > 64 * 1024);

        // Declared outside the block because it is needed after the limit has gone. The started
        // program keeps the limit it inherited; restoring this process's own doesn't lift it.
        MainWindow main;
        {
            FileSizeLimit limit(64 * 1024);
            QVERIFY(limit.active());
            main = startProgram(session, Program);
        }
        QVERIFY2(main, session.output().constData());
        QVERIFY(session.key(QStringLiteral("ctrl+o")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Open existing file"), large));
        // Reading is not bound by the limit, so the load must bring up no dialog. One left open
        // here could be taken for the save's failure below.
        QCOMPARE(waitForDialog(session, main, QStringLiteral("Zugwaage"), 300), WindowId(0));

        QVERIFY(session.key(QStringLiteral("ctrl+s")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Save file as"), target));
        const WindowId failure = waitForDialog(session, main, QStringLiteral("Zugwaage"));
        QVERIFY2(failure,
                 qPrintable(QStringLiteral("no failure dialog; program running: %1, output: %2")
                                .arg(session.isRunning())
                                .arg(QString::fromLocal8Bit(session.output()))));
        const QString difference = compareWithOwnDialog(
            session, ShowDialog, failure, QStringLiteral("failure"), QStringLiteral("Zugwaage"),
            QStringLiteral("Unable to write file \"%1\": File too large.").arg(target) +
                FailureFooter);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // Compared while the failure dialog is still open: the failed save must not have truncated
        // or replaced the target.
        QCOMPARE(readFile(target), earlier);
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(failure));
        QVERIFY(session.isRunning());
        QVERIFY(session.focus(main.id));
        QVERIFY2(quitWithEscape(session), session.output().constData());
        // A partial file left beside the target under an .xml name would show up here. QDir sorts
        // by name by default, hence this order.
        QCOMPARE(QDir(session.workDir()).entryList({QStringLiteral("*.xml")}, QDir::Files),
                 QStringList({QStringLiteral("Gross.xml"), QStringLiteral("Ziel.xml")}));
    }
};

QTEST_GUILESS_MAIN(TestE2eFiles)
#include "tst_e2e_files.moc"
