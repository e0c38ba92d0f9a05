// The real program under Xvfb told to end by SIGTERM: typed text is kept in a recovery file
// under $XDG_STATE_HOME and offered at the next start; with nothing unsaved nothing is
// written.
#include "ProgramSteps.h"

#include <QDir>
#include <QTest>

#include <csignal>

using namespace zw::e2e;

namespace {

const QString Program = QStringLiteral(ZW_PROGRAM);

QStringList recoveryFiles(const QString &state)
{
    return QDir(state + QStringLiteral("/zugwaage"))
        .entryList({QStringLiteral("recovery-*.xml")}, QDir::Files);
}

} // namespace

class TestE2eRecovery : public QObject
{
    Q_OBJECT

private slots:
    void sigtermKeepsTypedTextForTheNextStart()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const QString state = session.workDir() + QStringLiteral("/state");
        session.setProgramVariable(QStringLiteral("XDG_STATE_HOME"), state);

        // Nothing typed: SIGTERM ends the program and writes nothing.
        MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        QVERIFY(::kill(pid_t(session.pid()), SIGTERM) == 0);
        QVERIFY2(session.waitForExit(), "the program did not end on SIGTERM");
        QVERIFY(recoveryFiles(state).isEmpty());

        // Typed text: kept.
        main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        QVERIFY(typeInTurn(session, {{QStringLiteral("Umzug nach Kiel"), QStringLiteral("Tab")},
                                     {QStringLiteral("pro"), QStringLiteral("Tab")},
                                     {QStringLiteral("4"), QStringLiteral("Tab")}}));
        QVERIFY(::kill(pid_t(session.pid()), SIGTERM) == 0);
        QVERIFY2(session.waitForExit(), "the program did not end on SIGTERM");
        QCOMPARE(session.exitCode(), 0);
        QCOMPARE(recoveryFiles(state).size(), 1);

        // The next start offers it; Enter is Wiederherstellen.
        main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        const WindowId question = waitForDialog(session, main, ApplicationTitle);
        QVERIFY2(question, "no offer of the kept table");
        QVERIFY(session.key(QStringLiteral("Return")));
        QVERIFY(session.waitForWindowGone(question));
        QVERIFY(recoveryFiles(state).isEmpty());
        QVERIFY(session.focus(main.id));
        // The texts are back, as unsaved changes: saved, they are in the file.
        const QString saved = session.workDir() + QStringLiteral("/wieder.xml");
        QVERIFY(session.key(QStringLiteral("ctrl+s")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Save file as"), saved));
        QVERIFY(waitForFile(saved, 30000));
        const QByteArray bytes = readFile(saved);
        for (const char *text : {"\"Umzug nach Kiel\"", "\"pro\"", "\"4\""})
            QVERIFY2(bytes.contains(text), text);
        QVERIFY(session.focus(main.id));
        QVERIFY2(quitWithEscape(session), session.output().constData());
        QVERIFY(recoveryFiles(state).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestE2eRecovery)
#include "tst_e2e_recovery.moc"
