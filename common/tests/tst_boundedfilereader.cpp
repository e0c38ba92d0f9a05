// What the bounded file reader reads and what it refuses, by status.

#include "common/BoundedFileReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>

using namespace zw;
using Status = BoundedFileReader::Status;

// Lets the data table below carry Status values in a column of their own; the macro belongs
// outside any namespace, hence its place ahead of the class.
Q_DECLARE_METATYPE(BoundedFileReader::Status)

class TestBoundedFileReader : public QObject
{
    Q_OBJECT

private:
    // One folder serves all tests of the class and goes, with its contents, when the test object
    // does. File names must therefore differ from test to test; mkfifo() in particular fails on a
    // name already taken.
    QTemporaryDir m_dir;

    // Gives the new file's path, or a null string when the file can't be opened or takes fewer
    // bytes than given. The QFile closes on return, which flushes it, so a reader opened
    // afterwards finds the bytes in place.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void shouldReadOnlyWhatItMay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qulonglong>("limit");
        QTest::addColumn<Status>("status");
        QTest::addColumn<int>("size");
        const QString ten = write(QStringLiteral("ten"), QByteArray(10, 'x'));
        const QString empty = write(QStringLiteral("empty"), QByteArray());
        const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
        // Nothing opens the other end of this pipe, so a plain blocking open for reading would
        // hang the test. encodeName() turns the path into the bytes the file system uses.
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // The limit is inclusive: ten bytes pass a limit of 10 here and are refused with a limit
        // of 9 two rows further on.
        QTest::newRow("file") << ten << 10ULL << Status::Read << 10;
        QTest::newRow("empty file") << empty << 10ULL << Status::Read << 0;
        QTest::newRow("file over the limit") << ten << 9ULL << Status::TooLarge << 0;
        QTest::newRow("nothing there")
            << m_dir.filePath(QStringLiteral("nichts")) << 10ULL << Status::Missing << 0;
        // Here a regular file stands where the path needs a folder. The system reports that
        // differently from an absent name, yet both are expected as Missing.
        QTest::newRow("a file on the way")
            << ten + QStringLiteral("/x") << 10ULL << Status::Missing << 0;
        QTest::newRow("folder") << m_dir.path() << 10ULL << Status::Missing << 0;
        QTest::newRow("empty path") << QString() << 10ULL << Status::Missing << 0;
        // A C string ends at the NUL, so a path handed on unchecked would open the existing file
        // "ten" and give Read.
        QTest::newRow("a file's path, a NUL and more")
            << ten + QChar(u'\0') + QStringLiteral(".txt") << 10ULL << Status::Missing << 0;
        QTest::newRow("fifo, which would block") << fifo << 10ULL << Status::Unopenable << 0;
        // Reading /dev/zero never reaches an end. Unopenable, not TooLarge, is expected, so the
        // refusal must come from the kind of file and not from counting its bytes.
        QTest::newRow("device") << QStringLiteral("/dev/zero") << 10ULL << Status::Unopenable << 0;
        // Files of the kernel claim no size: read to their end, or refused past the limit.
        QTest::newRow("file that claims no size")
            << QStringLiteral("/proc/self/maps") << 1000000ULL << Status::Read << -1;
        QTest::newRow("file that claims no size, over the limit")
            << QStringLiteral("/proc/self/maps") << 100ULL << Status::TooLarge << 0;
    }
    void shouldReadOnlyWhatItMay()
    {
        QFETCH(QString, path);
        QFETCH(qulonglong, limit);
        QFETCH(Status, status);
        QFETCH(int, size);
        BoundedFileReader reader(path, limit);
        QCOMPARE(reader.status(), status);
        // Taken for refused files too: their rows expect size 0, so a reader that refuses must not
        // hand out a part of the file.
        const std::string bytes = reader.takeBytes();
        // A size of -1 marks contents whose length isn't known beforehand. More than 100 bytes and
        // a newline at the end show that the text was not cut off within a line.
        if (size >= 0)
            QCOMPARE(int(bytes.size()), size);
        else
            QVERIFY(bytes.size() > 100 && bytes.back() == '\n');
    }

    // A file larger than one read is read in steps, each after a look at the cancel flag:
    // whole while the flag stays clear, not at all once it is set.
    void shouldReadInStepsAndStopOnCancel()
    {
        const QString path = m_dir.filePath(QStringLiteral("gross"));
        QFile file(path);
        // Two full steps and three bytes more, so the reader needs a third, short read to reach
        // the end.
        const qint64 size = qint64(2 * BoundedFileReader::ReadStep) + 3;
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size)); // sparse: zeros
        // The only byte that isn't zero is the last one, so finding it at the back of the result
        // proves that the final short step was read and put in its place.
        QVERIFY(file.seek(size - 1) && file.putChar('z'));
        file.close();

        std::atomic_bool cancel = false;
        // The limit of 2 GiB is out of the way here, leaving the cancel flag as the only thing
        // that differs between the two readers.
        BoundedFileReader whole(path, std::size_t(1) << 31, &cancel);
        QCOMPARE(whole.status(), Status::Read);
        const std::string bytes = whole.takeBytes();
        QCOMPARE(qint64(bytes.size()), size);
        QCOMPARE(bytes.back(), 'z');

        cancel = true;
        BoundedFileReader cancelled(path, std::size_t(1) << 31, &cancel);
        QCOMPARE(cancelled.status(), Status::Cancelled);
        QVERIFY(cancelled.takeBytes().empty());
    }

    // A file that another process appends to while it is read holds more than its size
    // claimed: it is refused as changed, never taken part-way.
    void shouldNoticeAFileThatGrowsWhileItIsRead()
    {
        // 4 MiB make each read long enough for the writer to get its appends in between.
        const QString path = write(QStringLiteral("wachsend"), QByteArray(4 << 20, 'x'));
        QVERIFY(!path.isEmpty());
        std::atomic<bool> stop = false;
        std::thread writer([&] {
            QFile file(path);
            // Unbuffered, so that each 512-byte chunk reaches the file at once instead of waiting
            // in QFile's buffer.
            if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
                return;
            const QByteArray chunk(512, 'y');
            while (!stop)
                file.write(chunk);
        });
        int changed = 0;
        // Whether an append falls within a read is a matter of timing, so a try may also end in
        // Read. Up to 200 tries are made, stopping at the first Changed; any other status fails
        // the test.
        for (int i = 0; i < 200 && changed == 0; ++i) {
            BoundedFileReader reader(path, std::size_t(1) << 31);
            if (reader.status() == Status::Changed) {
                ++changed;
                QVERIFY(reader.takeBytes().empty());
            } else {
                QCOMPARE(reader.status(), Status::Read);
            }
        }
        // The flag has to be set before join(), as the writer's loop ends on nothing else.
        stop = true;
        writer.join();
        QVERIFY(changed > 0);
    }
};

QTEST_GUILESS_MAIN(TestBoundedFileReader)
#include "tst_boundedfilereader.moc"
