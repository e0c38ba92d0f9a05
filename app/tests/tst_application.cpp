// The application object: version, icon, and the catch point around every event delivery.
#include "Application.h"
#include "CatchPoint.h"
#include "Failure.h"
#include "unitZugwaage.h"

#include <QTest>

#include <string>
#include <vector>

using namespace zw;

namespace {

// An object whose handler of one event type fails without catching.
class CarelessReceiver : public QObject
{
public:
    static constexpr QEvent::Type Failing = QEvent::Type(QEvent::User + 1);
    int handled = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != Failing)
            return QObject::event(event);
        ++handled;
        throw Failure("careless handler");
    }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setFailureHandler({}); }

    void programCarriesItsVersionAndIcon()
    {
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("0.1.0.1"));
        QVERIFY(!QApplication::windowIcon().isNull());
        TfrmZugwaage window;
        QCOMPARE(window.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    }

    void failureThatAHandlerLeavesUncaughtReachesTheFailureHandler()
    {
        std::vector<std::string> reported;
        setFailureHandler([&](const std::string &message) { reported.push_back(message); });
        CarelessReceiver receiver;

        QEvent sent(CarelessReceiver::Failing);
        QCOMPARE(QCoreApplication::sendEvent(&receiver, &sent), false);
        QCoreApplication::postEvent(&receiver, new QEvent(CarelessReceiver::Failing));
        QCoreApplication::sendPostedEvents(&receiver);

        QCOMPARE(receiver.handled, 2);
        QCOMPARE(reported, std::vector<std::string>(2, "careless handler"));
    }
};

int main(int argc, char *argv[])
{
    ZugwaageApplication application(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
