// A table with unsaved changes kept when the program is told to end by a signal, and
// offered again at the next start.
#include "ScriptedDialogs.h"
#include "app/RecoveryFile.h"
#include "app/TerminationSignals.h"
#include "app/unitZugwaage.h"
#include "table/core/FactorTable.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

using namespace zw;
using zw::test::ScopedScriptedDialogs;

// Plays successive program starts as one TfrmZugwaage after another, with the recovery folder as
// the only link between them. One window writes its unsaved table through keepUnsavedTable and is
// destroyed, and a later window finds the file and asks through offerRecoveredTable. The scripted
// dialogs give the answers, which decide whether the file stays, is loaded and removed, or is just
// removed. The tests share m_state as their state folder, and init empties the recovery folder in
// it before each test. The signals that lead to such an ending are tested separately, without a
// window.
class TestRecovery : public QObject
{
    Q_OBJECT

    QTemporaryDir m_state;

    // Masks the file type out of st_mode, leaving permission and special bits. When stat fails the
    // result is 0, so a missing file cannot pass for one with mode 0600.
    static unsigned modeOf(const QString &path)
    {
        struct stat info {};
        return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777u : 0;
    }

    // A folder that does not exist gives an empty list too, so callers need not create it before
    // asking.
    QStringList recoveryFiles() const
    {
        return QDir(RecoveryFile::folder()).entryList({QStringLiteral("recovery-*.xml")}, QDir::Files);
    }

private slots:
    void init()
    {
        // Must be set before the folder is looked up on the next line, or the removal would not be
        // confined to the temporary directory.
        qputenv("XDG_STATE_HOME", m_state.path().toLocal8Bit());
        QDir(RecoveryFile::folder()).removeRecursively();
    }

    void signalsArriveInTheEventLoop()
    {
        // Has to exist before the first raise, because it replaces the default action that would
        // end the process.
        const TerminationSignals termination;
        QSignalSpy received(&termination, &TerminationSignals::received);
        for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
            std::raise(number); // the default action would end this test
            // QSignalSpy::wait counts only what arrives while it runs the event loop, so an
            // emission from inside raise itself would time out here.
            QVERIFY(received.wait(2000));
            // Taking the entry out leaves the spy empty, so the next round sees its own signal
            // number and not this one.
            QCOMPARE(received.takeFirst().at(0).toInt(), number);
        }
    }

    void unsavedTextIsKeptOnlyForTheUserAndOfferedAgain()
    {
        ScopedScriptedDialogs dialogs;
        {
            TfrmZugwaage window;
            window.keepUnsavedTable();
            QVERIFY2(recoveryFiles().isEmpty(), "nothing unsaved, nothing written");
            // The bytes c3 bc are the UTF-8 form of U+00FC; the comparison after recovery checks
            // that the umlaut survives the file.
            window.table().setCell(DescriptionColumn, 1, "Kinder m\xc3\xbcssen die Schule wechseln");
            window.table().setCell(StrengthColumn, 3, "5");
            window.keepUnsavedTable();
        }
        // Counted after the first window is gone: destroying a window must not take its recovery
        // file along.
        QCOMPARE(recoveryFiles().size(), 1);
        const QFileInfo file(RecoveryFile::folder() + u'/' + recoveryFiles().constFirst());
        QCOMPARE(modeOf(file.absoluteFilePath()), 0600u);
        QCOMPARE(modeOf(RecoveryFile::folder()), 0700u);

        // Esc keeps the file for the next start.
        {
            TfrmZugwaage window;
            // No answer is scripted for this question, so it ends as Esc would: neither accepted
            // nor rejected.
            window.offerRecoveredTable();
            QCOMPARE(recoveryFiles().size(), 1);
            QVERIFY(window.table().cellText(DescriptionColumn, 1).isEmpty());
        }
        // Wiederherstellen brings the texts back as unsaved changes and removes the file.
        TfrmZugwaage window;
        dialogs->questionAnswers = {QuestionAnswer::Accept};
        window.offerRecoveredTable();
        // The list also holds the question from the window above, so the last entry is the one
        // meant.
        const zw::test::ScriptedDialogs::Shown &asked = dialogs->shown.back();
        QCOMPARE(asked.kind, zw::test::ScriptedDialogs::Kind::Question);
        // Start and end are compared separately because the text between them is not fixed.
        QVERIFY(asked.text.startsWith(QStringLiteral("Nicht gespeicherte \u00c4nderungen vom ")));
        QVERIFY(asked.text.endsWith(QStringLiteral(" wiederherstellen?")));
        QCOMPARE(asked.question.accept, QStringLiteral("&Wiederherstellen"));
        QCOMPARE(asked.question.reject, QStringLiteral("&Verwerfen"));
        QCOMPARE(window.table().cellText(DescriptionColumn, 1),
                 QStringLiteral("Kinder m\u00fcssen die Schule wechseln"));
        QCOMPARE(window.table().cellText(StrengthColumn, 3), QStringLiteral("5"));
        // The recovered texts are in no file the user has saved, so they must count as unsaved
        // although nobody typed them in this window.
        QVERIFY(window.hasUnsavedChanges());
        QVERIFY(recoveryFiles().isEmpty());
    }

    void verwerfenRemovesTheFileAndLeavesTheTable()
    {
        ScopedScriptedDialogs dialogs;
        {
            TfrmZugwaage window;
            window.table().setCell(DescriptionColumn, 1, "weg");
            window.keepUnsavedTable();
        }
        TfrmZugwaage window;
        dialogs->questionAnswers = {QuestionAnswer::Reject};
        window.offerRecoveredTable();
        QVERIFY(recoveryFiles().isEmpty());
        QVERIFY(window.table().cellText(DescriptionColumn, 1).isEmpty());
        QVERIFY(!window.hasUnsavedChanges());
        // Nothing left: no question at the next start.
        window.offerRecoveredTable();
        // Two offers but one question: the second call found no file to ask about.
        QCOMPARE(dialogs->shown.size(), std::size_t(1));
    }
};

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
