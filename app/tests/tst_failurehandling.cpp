// The failure handling behind the catch point, with scripted dialogs.
#include "ScriptedDialogs.h"
#include "app/ApplicationTitle.h"
#include "app/FailureHandling.h"
#include "common/CatchPoint.h"
#include "common/Failure.h"

#include <QTest>

using namespace zw;
using zw::test::ScopedScriptedDialogs;

// guarded() catches what its lambda throws and passes it to the FailureHandling living in the
// test, which asks the scripted dialogs for an answer.
class TestFailureHandling : public QObject
{
    Q_OBJECT

private slots:
    void okGoesOnAndCancelEndsTheProgram_data()
    {
        QTest::addColumn<FailureAnswer>("answer");
        QTest::addColumn<int>("exits");
        QTest::newRow("OK") << FailureAnswer::Ok << 0;
        QTest::newRow("Cancel, Esc or the close box") << FailureAnswer::Cancel << 1;
    }
    void okGoesOnAndCancelEndsTheProgram()
    {
        QFETCH(FailureAnswer, answer);
        QFETCH(int, exits);
        ScopedScriptedDialogs dialogs;
        // Only one answer is queued. In the OK row the second failure finds none left, and just
        // its being shown is checked.
        dialogs->failureAnswers = {answer};
        FailureHandling handling;
        handling.setInitialised(true);
        int exited = 0;
        // Counting instead of setting a flag keeps the test process alive and would reveal an exit
        // asked for twice.
        handling.exitNow = [&] { ++exited; };

        guarded([] { throw Failure("Unable to create file \"/x/a.xml\""); });

        QCOMPARE(dialogs->shown.size(), size_t(1));
        QCOMPARE(dialogs->shown[0].kind, test::ScriptedDialogs::Kind::Failure);
        QCOMPARE(dialogs->shown[0].title, applicationTitle());
        QCOMPARE(dialogs->shown[0].text, failureDialogText("Unable to create file \"/x/a.xml\""));
        QCOMPARE(exited, exits);

        if (answer == FailureAnswer::Ok) { // the next failure is shown again
            guarded([] { throw Failure("Stream write error"); });
            QCOMPARE(dialogs->failures().size(), 2);
        }
    }

    void failureWhileTheDialogIsUpEndsTheProgramWithoutASecondDialog_data()
    {
        QTest::addColumn<bool>("dialogItselfFails");
        QTest::newRow("another handler fails while it is open") << false;
        QTest::newRow("showing the dialog fails") << true;
    }
    void failureWhileTheDialogIsUpEndsTheProgramWithoutASecondDialog()
    {
        QFETCH(bool, dialogItselfFails);
        ScopedScriptedDialogs dialogs;
        // OK alone would let the program go on, so the one exit expected below must come from the
        // second failure.
        dialogs->failureAnswers = {FailureAnswer::Ok};
        FailureHandling handling;
        handling.setInitialised(true);
        int exited = 0;
        handling.exitNow = [&] { ++exited; };
        // Runs while the first dialog counts as open. A throw from here leaves the showing itself,
        // whereas the nested guarded() catches its own failure and lets the dialog return
        // normally.
        dialogs->whileShowing = [&] {
            if (dialogItselfFails)
                throw Failure("no memory for the dialog");
            guarded([] { throw Failure("second"); });
        };

        guarded([] { throw Failure("first"); });

        QCOMPARE(dialogs->failures().size(), 1);
        // The thrown text has no full stop; the dialog text adds it. The check shows that the
        // recorded failure is the first one, not the one raised during the dialog.
        QVERIFY(dialogs->failures()[0].startsWith(QStringLiteral("first.")));
        QCOMPARE(exited, 1);
    }

    void failureOutsideTheRunIsNotShown_data()
    {
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<bool>("terminated");
        // Each row breaks one condition: not yet initialised, or initialised but already
        // terminated.
        QTest::newRow("before start-up") << false << false;
        QTest::newRow("after the close") << true << true;
    }
    void failureOutsideTheRunIsNotShown()
    {
        QFETCH(bool, initialised);
        QFETCH(bool, terminated);
        ScopedScriptedDialogs dialogs;
        FailureHandling handling;
        handling.setInitialised(initialised);
        handling.setTerminated(terminated);
        int exited = 0;
        handling.exitNow = [&] { ++exited; };

        guarded([] { throw Failure("late"); });

        // The failure is swallowed: no dialog, no exit, and guarded() returns normally.
        QVERIFY(dialogs->shown.empty());
        QCOMPARE(exited, 0);
    }
};

QTEST_MAIN(TestFailureHandling)
#include "tst_failurehandling.moc"
