// The real program under Xvfb taking a drop from another X client: one local analysis file
// opens, anything else is refused, and typed text is not dropped without the question.
#include "ProgramSteps.h"
#include "XdndSource.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace zw::e2e;

namespace {

const QString Program = QStringLiteral(ZW_PROGRAM);
const QString ShowDialog = QStringLiteral(ZW_SHOW_DIALOG);
const QString Example = QStringLiteral(ZW_TABLE_DATA "/example.xml");

// The example file in a folder of its own in the session's folder: its path.
QString placeExample(const E2eSession &session)
{
    const QString folder = QDir(session.workDir()).filePath(QStringLiteral("Ablage"));
    const QString file = folder + QStringLiteral("/analyse.xml");
    if (!QDir().mkpath(folder) || !QFile::copy(Example, file))
        return QString();
    return file;
}

// The point a user drops on: the middle of the window, over the table.
QPoint middle(E2eSession &session, const MainWindow &main)
{
    const QRect area = session.x().geometry(main.id);
    return QPoint(area.width() / 2, area.height() / 2);
}

// Saves the table under a bare name (the save dialog starts in the dropped file's folder)
// and whether the saved bytes are those of the example; what differs otherwise.
QString savedIsExample(E2eSession &session, const MainWindow &main, const QString &opened)
{
    if (!session.key(QStringLiteral("ctrl+s")) ||
        !answerFileDialog(session, main, QStringLiteral("Save file as"), QStringLiteral("kopie")))
        return QStringLiteral("no save dialog");
    const QString copy = QFileInfo(opened).absolutePath() + QStringLiteral("/kopie.xml");
    QDeadlineTimer deadline(10000);
    while (readFile(copy) != readFile(Example) && !deadline.hasExpired())
        E2eSession::pause(50);
    return readFile(copy) == readFile(Example) ? QString()
                                               : QString::fromUtf8("saved: " + readFile(copy));
}

} // namespace

class TestE2eDrop : public QObject
{
    Q_OBJECT

private slots:
    void oneLocalFileOpensAndAnythingElseIsRefused()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        const QString file = placeExample(session);
        QVERIFY(!file.isEmpty());
        XdndSource source(session.display());
        QVERIFY(source.ok());

        // Refused at once: the status says no, and nothing is dropped.
        const QString other = writeSessionFile(session, QStringLiteral("b.xml"), "<CONFIG/>");
        const QList<QList<QUrl>> refused = {
            {QUrl(QStringLiteral("https://example.org/analyse.xml"))},
            {QUrl::fromLocalFile(QFileInfo(file).absolutePath())},
            {QUrl::fromLocalFile(file), QUrl::fromLocalFile(other)},
        };
        for (const QList<QUrl> &uris : refused) {
            const XdndSource::Outcome outcome = source.drop(main.id, middle(session, main), uris);
            QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
            QVERIFY(outcome.aware);
            QVERIFY2(!outcome.accepted, qPrintable(uris.first().toString()));
        }
        QCOMPARE(waitForDialog(session, main, ApplicationTitle, 300), WindowId(0));

        // The local file: accepted, dropped and opened without a question.
        const XdndSource::Outcome outcome =
            source.drop(main.id, middle(session, main), {QUrl::fromLocalFile(file)});
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QVERIFY(outcome.accepted && outcome.finished);
        QCOMPARE(waitForDialog(session, main, ApplicationTitle, 300), WindowId(0));
        QVERIFY(session.focus(main.id));
        const QString saved = savedIsExample(session, main, file);
        QVERIFY2(saved.isEmpty(), qPrintable(saved));
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    void dropOnTypedTextAsksFirst()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        const QString file = placeExample(session);
        QVERIFY(!file.isEmpty());
        QVERIFY(session.type(QStringLiteral("Kosten")));
        XdndSource source(session.display());
        QVERIFY(source.ok());

        // The drop itself ends at once; the question comes after it.
        const XdndSource::Outcome outcome =
            source.drop(main.id, middle(session, main), {QUrl::fromLocalFile(file)});
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QVERIFY(outcome.accepted && outcome.finished);
        const WindowId question = waitForDialog(session, main, ApplicationTitle);
        QVERIFY2(question, "no question before the dropped file opens");
        const QString difference = compareWithOwnDialog(
            session, ShowDialog, question, QStringLiteral("question"), ApplicationTitle,
            QStringLiteral(
                "Die Tabelle enth\u00e4lt ungespeicherte \u00c4nderungen. Vor dem \u00d6ffnen "
                "speichern?"));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // Verwerfen: the typed text goes, the file opens.
        QVERIFY(session.focus(question) && session.key(QStringLiteral("v")));
        QVERIFY(session.waitForWindowGone(question));
        QVERIFY(session.focus(main.id));
        const QString saved = savedIsExample(session, main, file);
        QVERIFY2(saved.isEmpty(), qPrintable(saved));
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }
};

QTEST_GUILESS_MAIN(TestE2eDrop)
#include "tst_e2e_drop.moc"
