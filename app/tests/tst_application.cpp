// The application object: version, icon, and the catch point around every event delivery.
#include "app/Application.h"
#include "app/unitZugwaage.h"
#include "common/CatchPoint.h"
#include "common/Failure.h"

#include <QIcon>
#include <QImage>
#include <QTest>

#include <string>
#include <vector>

using namespace zw;

namespace {

// An object whose handler of one event type fails without catching.
class CarelessReceiver : public QObject
{
public:
    // Values from QEvent::User on are left to applications, so none of Qt's own events sets off
    // the throw.
    static constexpr QEvent::Type Failing = QEvent::Type(QEvent::User + 1);
    int handled = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != Failing)
            return QObject::event(event);
        // Counted before the throw, or the count would stay at 0.
        ++handled;
        throw Failure("careless handler");
    }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    // The handler set below refers to a vector on its test's stack, so it must be gone before the
    // next test starts.
    void cleanup() { setFailureHandler({}); }

    void programCarriesItsVersionAndIcon()
    {
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("0.1.0.1"));
        // A QIcon of a missing file is not null: the picture itself must be there.
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(icon.availableSizes().contains(QSize(64, 64)));
        const QImage picture = icon.pixmap(QSize(64, 64)).toImage();
        QCOMPARE(picture.size(), QSize(64, 64));
        QCOMPARE(picture.pixelColor(32, 17), QColor(0x2b, 0x57, 0x97)); // the balance's beam
        QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
        TfrmZugwaage window;
        QCOMPARE(window.windowIcon().cacheKey(), icon.cacheKey());
        QVERIFY(!window.windowIcon().availableSizes().isEmpty());
    }

    void failureThatAHandlerLeavesUncaughtReachesTheFailureHandler()
    {
        std::vector<std::string> reported;
        setFailureHandler([&](const std::string &message) { reported.push_back(message); });
        CarelessReceiver receiver;

        QEvent sent(CarelessReceiver::Failing);
        // The failure must end inside sendEvent(); passed on, it would leave this test function
        // before the second delivery.
        QCOMPARE(QCoreApplication::sendEvent(&receiver, &sent), false);
        // postEvent() takes the event over and deletes it after delivery, hence the heap; the one
        // sent above stays on the stack.
        QCoreApplication::postEvent(&receiver, new QEvent(CarelessReceiver::Failing));
        // Delivers the posted event now, with no event loop running.
        QCoreApplication::sendPostedEvents(&receiver);

        QCOMPARE(receiver.handled, 2);
        QCOMPARE(reported, std::vector<std::string>(2, "careless handler"));
    }
};

int main(int argc, char *argv[])
{
    // Built by hand instead of by QTEST_MAIN, which would make a plain QApplication without the
    // catch point.
    ZugwaageApplication application(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
