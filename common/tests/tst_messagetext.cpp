// How messages quote outside text: texts from a file's contents cut, paths whole.

#include "common/AtomicFileWriter.h"
#include "common/Failure.h"
#include "common/MessageText.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zw;

class TestMessageText : public QObject
{
    Q_OBJECT

private slots:
    void shouldCutTextsFromAFileAfter200Characters()
    {
        // The name has 202 characters in 204 bytes. The cut comes after the 200th character, which
        // ends at byte 201, so a limit counted in bytes would split it.
        const std::string name = std::string(199, 'a') + "\xC3\xA4\xC3\xB6z";
        QCOMPARE(messageExcerpt(name), std::string(199, 'a') + "\xC3\xA4\u2026");
        QCOMPARE(messageExcerpt(std::string(200, 'b')), std::string(200, 'b'));
    }

    // A path as the system takes it shows whole; a longer one keeps its start and its file
    // name, cut on whole characters, within the system's bound.
    void shouldShowPathsWholeUpToTheSystemsBound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("whole");
        // The slash in front and the 12 characters of the file name add 13 to length: 278 gives
        // 291 characters, 4083 gives 4,096 bytes, and 2494 two-byte characters give 4988 + 13 =
        // 5,001 bytes.
        const auto path = [](int length, QChar c) {
            return u'/' + QString(length, c) + QStringLiteral("/analyse.xml");
        };
        QTest::newRow("291 characters deep") << path(278, u'v') << true;
        QTest::newRow("4,096 bytes") << path(4083, u'o') << true;
        QTest::newRow("4,097 bytes") << path(4084, u'o') << false;
        QTest::newRow("5,001 bytes of two-byte characters") << path(2494, QChar(0xE4)) << false;
    }
    void shouldShowPathsWholeUpToTheSystemsBound()
    {
        QFETCH(QString, path);
        QFETCH(bool, whole);
        const std::string utf8 = path.toStdString();
        const std::string shown = messagePath(utf8);
        if (whole) {
            QCOMPARE(shown, utf8);
            return;
        }
        QVERIFY(shown.size() <= MessagePathBytes);
        // A character takes at most four bytes, so cutting on whole characters leaves at most
        // three bytes of the bound unused. A larger gap would mean that more was cut than
        // necessary.
        QVERIFY(shown.size() > MessagePathBytes - 4);
        QVERIFY(shown.ends_with("/analyse.xml"));
        QCOMPARE(shown.substr(0, 100), utf8.substr(0, 100));
        QVERIFY(shown.find("\u2026") != std::string::npos);
        // fromStdString() replaces broken sequences, so a path cut within a character would not
        // come back the same.
        QVERIFY(QString::fromStdString(shown).toStdString() == shown); // valid UTF-8
    }

    void shouldNameTheWholePathOfAFileThatCannotBeCreated()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Neither folder exists, so creating the file must fail. The names alone exceed 200
        // characters, which shows that the path isn't cut like an excerpt.
        const QString path = dir.path() + u'/' + QString(250, u'v') + u'/' + QString(40, u'w') +
                             QStringLiteral("/analyse.xml");
        // Stays empty if the writer doesn't throw, and the comparison below then fails.
        QString message;
        try {
            AtomicFileWriter writer(path);
        } catch (const Failure &failure) {
            message = QString::fromStdString(failure.message());
        }
        QCOMPARE(message, QStringLiteral("Unable to create file \"%1\"").arg(path));
    }
};

QTEST_GUILESS_MAIN(TestMessageText)
#include "tst_messagetext.moc"
