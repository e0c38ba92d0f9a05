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
        QCOMPARE(seen[1], std::string(std::bad_alloc().what()));
        QCOMPARE(seen[2], std::string("Unknown exception"));
    }

    void shouldSurviveAHandlerThatThrows()
    {
        int calls = 0;
        setFailureHandler([&](const std::string &) {
            ++calls;
            throw Failure("again");
        });
        guarded([] { throw Failure("first"); }); // the second throw must not escape
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestCatchPoint)
#include "tst_catchpoint.moc"
