// Qt's repeated warnings are counted, not written one by one.
#include "app/RepeatedMessageFilter.h"

#include <QTest>

#include <memory>

using namespace zw;

namespace {
// Collects the messages that get past RepeatedMessageFilter, so the test can compare them with the
// expected list. The handler capture is installed first and the filter on top of it; the filter
// passes on the first of several equal messages and replaces the rest with a count.
QStringList written;
void capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    written << text;
}
} // namespace

class TestRepeatedMessages : public QObject
{
    Q_OBJECT

private slots:
    void shouldCountRepeatsAndWriteEverythingElse()
    {
        const QtMessageHandler before = qInstallMessageHandler(&capture);
        {
            const RepeatedMessageFilter filter;
            qWarning("eins");
            // The first of the 35000 is written and 34999 are counted; the differing "zwei" then
            // brings out the count line.
            for (int i = 0; i < 35'000; ++i)
                qWarning("QImage: out of memory, returning null image");
            qWarning("zwei");
            qWarning("zwei");
        }
        // Sent after the filter has gone, so the count for "zwei" must already be written and
        // capture must be the handler again.
        qWarning("after");
        qInstallMessageHandler(before);
        const QStringList expected {QStringLiteral("eins"),
                                    QStringLiteral("QImage: out of memory, returning null image"),
                                    QStringLiteral("(the last message repeated 34999 more times)"),
                                    QStringLiteral("zwei"),
                                    QStringLiteral("(the last message repeated once more)"),
                                    QStringLiteral("after")};
        QCOMPARE(written, expected);
    }
};

QTEST_GUILESS_MAIN(TestRepeatedMessages)
#include "tst_repeatedmessages.moc"
