/*
 * Checks that guarded() and guardedCommand() turn what a callback throws into one message for the
 * handler set with setFailureHandler(). The tests collect or count these messages in local
 * variables that their handlers capture by reference. As the handler outlives a single test,
 * cleanup() replaces it between them.
 */
#include "common/CatchPoint.h"
#include "common/Failure.h"

#include <QTest>

#include <new>
#include <vector>

using namespace zw;

class TestCatchPoint : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function. Without it the handler would keep references to
    // locals that are gone.
    void cleanup() { setFailureHandler({}); }

    void shouldHandEveryKindOfExceptionToTheHandler()
    {
        std::vector<std::string> seen;
        setFailureHandler([&](const std::string &m) { seen.push_back(m); });

        guarded([] { throw Failure("Grid file doesn't exist"); });
        guarded([] { throw std::bad_alloc(); });
        guarded([] { throw 42; });
        bool ran = false;
        guarded([&] { ran = true; });

        QVERIFY(ran);
        QCOMPARE(seen.size(), size_t(3));
        QCOMPARE(seen[0], std::string("Grid file doesn't exist"));
        QCOMPARE(seen[1], std::string("Not enough memory to go on with the last step"));
        QCOMPARE(seen[2], std::string("Unknown exception"));
    }

    void shouldSayWhatACommandHadNoMemoryFor()
    {
        std::vector<std::string> seen;
        setFailureHandler([&](const std::string &m) { seen.push_back(m); });
        guardedCommand("sort the rows", [] { throw std::bad_alloc(); });
        // std::bad_array_new_length derives from std::bad_alloc, so it has to give the same
        // wording.
        guardedCommand("paste", [] { throw std::bad_array_new_length(); });
        // A Failure keeps its own text, even one about memory; the command's name is not worked
        // into it.
        guardedCommand("paste", [] { throw Failure("Not enough memory to read \"a.xml\""); });
        const std::vector<std::string> expected {"Not enough memory to sort the rows",
                                                 "Not enough memory to paste",
                                                 "Not enough memory to read \"a.xml\""};
        QCOMPARE(seen, expected);
    }

    void shouldSurviveAHandlerThatThrows()
    {
        int calls = 0;
        setFailureHandler([&](const std::string &) {
            // Counted before the throw, so a count of 1 also shows that the handler isn't called
            // again for its own exception.
            ++calls;
            throw Failure("again");
        });
        guarded([] { throw Failure("first"); }); // the second throw must not escape
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestCatchPoint)
#include "tst_catchpoint.moc"
