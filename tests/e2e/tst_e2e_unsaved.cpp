// The real program under Xvfb guarding typed text: Esc, the close box, Öffnen and Schließen
// end or empty at once when nothing is unsaved, and otherwise ask first; Speichern,
// Verwerfen and Abbrechen (also Esc on the question) do what they say, and a failed save
// keeps the program running.
#include "ProgramSteps.h"

#include <QDir>
#include <QTest>

using namespace zw::e2e;

namespace {

const QString Program = QStringLiteral(ZW_PROGRAM);
const QString ShowDialog = QStringLiteral(ZW_SHOW_DIALOG);
const QString Question =
    QStringLiteral("Die Tabelle enth\u00e4lt ungespeicherte \u00c4nderungen. Vor dem %1 speichern?");

// The bytes the program saves for a table with the start's header texts and these factor
// rows ("description|direction|strength"), or for a table without any text.
QByteArray savedTable(const QStringList &rows, bool header = true)
{
    const char *headers[] = {"Nr.", "Bezeichnung", "Ausrichtung (pro/contra)",
                             "Wirkungsgrad (1-6)"};
    QByteArray entries;
    int count = 0;
    const auto entry = [&](int column, int row, const QByteArray &text) {
        if (text.isEmpty())
            return;
        entries += "        <cell" + QByteArray::number(++count) + " column=\"" +
                   QByteArray::number(column) + "\" row=\"" + QByteArray::number(row) +
                   "\" text=\"" + text + "\"/>\r\n";
    };
    for (int c = 0; c < 4; ++c) {
        if (header)
            entry(c, 0, headers[c]);
        for (int r = 0; c > 0 && r < rows.size(); ++r)
            entry(c, r + 1, rows[r].split(u'|').value(c - 1).toUtf8());
    }
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n  <grid "
                       "version=\"3\">\r\n    <saveoptions create=\"False\" position=\"False\" "
                       "content=\"True\"/>\r\n";
    if (count > 0)
        bytes += "    <content>\r\n      <cells cellcount=\"" + QByteArray::number(count) +
                 "\">\r\n" + entries + "      </cells>\r\n    </content>\r\n";
    return bytes + "  </grid>\r\n</CONFIG>\r\n";
}

bool saveAs(E2eSession &session, const MainWindow &main, const QString &path)
{
    return session.key(QStringLiteral("ctrl+s")) &&
           answerFileDialog(session, main, QStringLiteral("Save file as"), path);
}

// Waits for the question, checks it pixel for pixel against the program's own question with
// the words of purpose, and leaves it focused; 0 when it did not come or differs.
WindowId waitForQuestion(E2eSession &session, const MainWindow &main, const QString &purpose)
{
    const WindowId question = waitForDialog(session, main, ApplicationTitle);
    if (!question)
        return 0;
    const QString difference = compareWithOwnDialog(session, ShowDialog, question,
                                                    QStringLiteral("question"), ApplicationTitle,
                                                    Question.arg(purpose));
    if (!difference.isEmpty()) {
        qWarning("%s", qPrintable(difference));
        return 0;
    }
    return question;
}

// Answers the focused question with a key and waits until it has gone.
bool answer(E2eSession &session, WindowId question, const QString &key)
{
    return session.focus(question) && session.key(key) && session.waitForWindowGone(question);
}

// Whether the program is still running a moment after the last step, with its window focused.
bool stillRunning(E2eSession &session, const MainWindow &main)
{
    E2eSession::pause(300);
    return session.isRunning() && session.focus(main.id);
}

} // namespace

class TestE2eUnsaved : public QObject
{
    Q_OBJECT

private slots:
    void endsAtOnceWithNothingUnsaved_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Esc") << false;
        QTest::newRow("close box") << true;
    }
    void endsAtOnceWithNothingUnsaved()
    {
        QFETCH(bool, closeBox);
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        // Moves of the current cell change nothing.
        QVERIFY(session.key(QStringLiteral("Down")));
        QVERIFY(session.key(QStringLiteral("Tab")));
        QVERIFY(closeBox ? session.requestClose(main.id) : session.key(QStringLiteral("Escape")));
        QVERIFY2(session.waitForExit(), "the program did not end without a question");
        QCOMPARE(session.exitCode(), 0);
    }

    void asksOnEscAndTheCloseBoxAndEndsOnlyOnVerwerfen()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        QVERIFY(session.type(QStringLiteral("Kosten")));

        // Esc in the open cell editor asks; Esc on the question is Abbrechen.
        QVERIFY(session.key(QStringLiteral("Escape")));
        WindowId question = waitForQuestion(session, main, QStringLiteral("Beenden"));
        QVERIFY2(question, "no question, or another one, after Esc");
        QVERIFY(answer(session, question, QStringLiteral("Escape")));
        QVERIFY2(stillRunning(session, main), session.output().constData());

        // The close box asks the same; A is Abbrechen.
        QVERIFY(session.requestClose(main.id));
        question = waitForQuestion(session, main, QStringLiteral("Beenden"));
        QVERIFY2(question, "no question after the close box");
        QVERIFY(answer(session, question, QStringLiteral("a")));
        QVERIFY2(stillRunning(session, main), session.output().constData());

        // The question's own close box is Abbrechen too.
        QVERIFY(session.requestClose(main.id));
        question = waitForDialog(session, main, ApplicationTitle);
        QVERIFY(question);
        QVERIFY(session.requestClose(question));
        QVERIFY(session.waitForWindowGone(question));
        QVERIFY2(stillRunning(session, main), session.output().constData());

        // Verwerfen ends the program with exit code 0.
        QVERIFY(session.requestClose(main.id));
        question = waitForDialog(session, main, ApplicationTitle);
        QVERIFY(question);
        QVERIFY(session.key(QStringLiteral("v")));
        QVERIFY2(session.waitForExit(), "Verwerfen did not end the program");
        QCOMPARE(session.exitCode(), 0);
    }

    void speichernEndsOnlyOnceTheSaveSucceeded()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        QVERIFY(typeInTurn(session, {{QStringLiteral("Kosten"), QStringLiteral("Tab")},
                                     {QStringLiteral("contra"), QStringLiteral("Tab")},
                                     {QStringLiteral("4"), QString()}}));

        // Speichern (Enter) into a folder that does not exist: the save fails, the failure
        // dialog shows, and Esc on it goes on; the program keeps running with its table.
        QVERIFY(session.key(QStringLiteral("Escape")));
        WindowId question = waitForQuestion(session, main, QStringLiteral("Beenden"));
        QVERIFY(question);
        QVERIFY(answer(session, question, QStringLiteral("Return")));
        const QString noFolder = QDir(session.workDir()).filePath(QStringLiteral("fehlt/a.xml"));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Save file as"), noFolder));
        const WindowId failure = waitForDialog(session, main, ApplicationTitle);
        QVERIFY2(failure, "no failure dialog for the failed save");
        QVERIFY(session.key(QStringLiteral("Escape")));
        QVERIFY(session.waitForWindowGone(failure));
        QVERIFY2(stillRunning(session, main), session.output().constData());

        // Speichern, then Cancel in the save dialog: still running.
        QVERIFY(session.key(QStringLiteral("Escape")));
        question = waitForDialog(session, main, ApplicationTitle);
        QVERIFY(question);
        QVERIFY(answer(session, question, QStringLiteral("s")));
        const WindowId saveDialog = session.waitForWindow(QStringLiteral("Save file as"));
        QVERIFY(saveDialog);
        QVERIFY(session.key(QStringLiteral("Escape")));
        QVERIFY(session.waitForWindowGone(saveDialog));
        QVERIFY2(stillRunning(session, main), session.output().constData());

        // Speichern into a good file: saved, and the program ends.
        QVERIFY(session.key(QStringLiteral("Escape")));
        question = waitForDialog(session, main, ApplicationTitle);
        QVERIFY(question);
        QVERIFY(answer(session, question, QStringLiteral("Return")));
        const QString good = QDir(session.workDir()).filePath(QStringLiteral("Analyse.xml"));
        // The program ends with the dialog, so the step's last part, giving the main window
        // the focus back, cannot succeed; the saved file and the exit show what happened.
        answerFileDialog(session, main, QStringLiteral("Save file as"), good);
        QVERIFY2(session.waitForExit(), "the program did not end after the save");
        QCOMPARE(session.exitCode(), 0);
        QCOMPARE(readFile(good), savedTable({QStringLiteral("Kosten|contra|4")}));
    }

    void oeffnenAsksBeforeItsDialogAndShowsOnlyTheOpenedFile()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        const QByteArray three = savedTable({QStringLiteral("Kosten|contra|4"),
                                             QStringLiteral("Risiko|contra|2"),
                                             QStringLiteral("Zeit|pro|5")});
        const QByteArray one = savedTable({QStringLiteral("Nutzen|pro|6")});
        const QString threeFile = writeSessionFile(session, QStringLiteral("drei.xml"), three);
        const QString oneFile = writeSessionFile(session, QStringLiteral("eins.xml"), one);
        QVERIFY(!threeFile.isEmpty() && !oneFile.isEmpty());

        // Nothing unsaved: the open dialog comes at once.
        QVERIFY(session.key(QStringLiteral("ctrl+o")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Open existing file"), threeFile));
        QCOMPARE(waitForDialog(session, main, ApplicationTitle, 300), WindowId(0));

        // Typed text: Öffnen asks before its dialog; Abbrechen shows no dialog at all.
        QVERIFY(session.key(QStringLiteral("F2")));
        QVERIFY(session.type(QStringLiteral(" neu")));
        QVERIFY(session.key(QStringLiteral("ctrl+o")));
        WindowId question = waitForQuestion(session, main, QStringLiteral("\u00d6ffnen"));
        QVERIFY2(question, "no question before the open dialog");
        QVERIFY(answer(session, question, QStringLiteral("a")));
        QCOMPARE(session.waitForWindow(QStringLiteral("Open existing file"), 500), WindowId(0));
        QVERIFY(session.focus(main.id));

        // Verwerfen, then the one-factor file: the table is that file's and nothing else.
        QVERIFY(session.key(QStringLiteral("ctrl+o")));
        question = waitForDialog(session, main, ApplicationTitle);
        QVERIFY(question);
        QVERIFY(answer(session, question, QStringLiteral("v")));
        QVERIFY(answerFileDialog(session, main, QStringLiteral("Open existing file"), oneFile));
        const QString saved = QDir(session.workDir()).filePath(QStringLiteral("gespeichert.xml"));
        QVERIFY(saveAs(session, main, saved));
        QCOMPARE(readFile(saved), one);

        // Opened and saved: Esc ends at once.
        QVERIFY(session.key(QStringLiteral("Escape")));
        QVERIFY2(session.waitForExit(), "the program asked after a load and a save");
        QCOMPARE(session.exitCode(), 0);
    }

    void schliessenAsksInItsOwnWords()
    {
        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        const QString first = QDir(session.workDir()).filePath(QStringLiteral("a.xml"));
        const QString second = QDir(session.workDir()).filePath(QStringLiteral("b.xml"));

        // Nothing unsaved: Schließen empties the table at once.
        QVERIFY(chooseMenuItem(session, main, 0, 2));
        QCOMPARE(waitForDialog(session, main, ApplicationTitle, 300), WindowId(0));
        QVERIFY(session.focus(main.id));

        // Typed text: Schließen asks; Abbrechen (Esc) keeps the text.
        QVERIFY(session.type(QStringLiteral("Preis")));
        QVERIFY(chooseMenuItem(session, main, 0, 2));
        WindowId question = waitForQuestion(session, main, QStringLiteral("Schlie\u00dfen"));
        QVERIFY2(question, "no question before Schliessen");
        QVERIFY(answer(session, question, QStringLiteral("Escape")));
        QVERIFY(session.focus(main.id));
        QVERIFY(saveAs(session, main, first));
        QCOMPARE(readFile(first), savedTable({QStringLiteral("Preis||")}, false));

        // Typed again: Verwerfen empties it.
        QVERIFY(session.type(QStringLiteral("X")));
        QVERIFY(chooseMenuItem(session, main, 0, 2));
        question = waitForDialog(session, main, ApplicationTitle);
        QVERIFY(question);
        QVERIFY(answer(session, question, QStringLiteral("v")));
        QVERIFY(session.focus(main.id));
        QVERIFY(saveAs(session, main, second));
        QCOMPARE(readFile(second), savedTable({}, false));
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }
};

QTEST_GUILESS_MAIN(TestE2eUnsaved)
#include "tst_e2e_unsaved.moc"
