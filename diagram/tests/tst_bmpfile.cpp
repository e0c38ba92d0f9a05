/*
 * Saves BMP files into temporary folders and checks what is left on disk after success and after
 * failure. The successful cases compare the file with the encoder's output and look at its access
 * rights; the failing ones compare the message and the folder's entries, so that stray files are
 * noticed. The full disk is arranged in a forked child, because its mount or size limit must not
 * affect the test process. The child sends its findings back through a pipe as four lines of text.
 */
#include "BmpReader.h"
#include "common/Failure.h"
#include "diagram/core/BmpFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace zw;

namespace {

// An image of width × height RGB32 pixels in a pattern, for the encoder.
struct Pixels
{
    int width;
    int height;
    std::vector<std::uint32_t> values;

    Pixels(int w, int h) : width(w), height(h), values(std::size_t(w) * std::size_t(h))
    {
        // The OR sets the top byte to 0xFF, so a value equals the opaque pixel that QImage
        // reports: index 0 gives 0xFF000000 and index 1 gives 0xFF9E3779.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
    }
    bmp::PixelRows rows() const
    {
        // Rows follow each other without a gap, and the result points into values, so the Pixels
        // object has to outlive it.
        return {width, height, reinterpret_cast<const unsigned char *>(values.data()), 4 * width};
    }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as one without content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns the message of the Failure that saving threw, or an empty string when the save went
// through.
QString failureOf(const QString &path, const bmp::PixelRows &rows)
{
    try {
        saveBmpFile(path, rows);
    } catch (const Failure &f) {
        return QString::fromStdString(f.message());
    }
    return QString();
}

QStringList entriesOf(const QString &dir)
{
    // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
    // would be seen.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// What a save onto a full disk did, as seen inside the child process that ran it.
struct FullDiskOutcome
{
    QString how;     // "tmpfs" or "file-size limit"
    QString message; // the failure's message
    bool earlierIntact = false;
    QStringList entries; // the folder afterwards
};

// Runs a save in a child process whose disk is full: a private 64 KiB tmpfs where
// mounting works, otherwise a 64 KiB file-size limit with SIGXFSZ ignored, so that
// writing fails with ENOSPC or EFBIG like a full disk. The folder already holds an
// earlier file of the same name.
FullDiskOutcome saveOntoFullDisk(const QString &dir, const QByteArray &earlier,
                                 const bmp::PixelRows &rows)
{
    int channel[2];
    // An outcome with an empty how tells the test that nothing was reported.
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        QString how = QStringLiteral("tmpfs");
        const QByteArray nativeDir = QFile::encodeName(dir);
        // The order matters: the child first gets a mount namespace of its own, then makes its
        // mounts private so that nothing spreads to the parent's, and only then mounts over the
        // folder. Without the needed rights a step fails and the size limit takes over. The tmpfs
        // is visible to the child alone and goes away with its namespace.
        const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                             mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             mount("zwfull", nativeDir.constData(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted) {
            how = QStringLiteral("file-size limit");
            // By default SIGXFSZ ends the process, and the child could then report nothing. Both
            // settings hold for the child only.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit {64 * 1024, 64 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const QString path = dir + QStringLiteral("/Bild.bmp");
        QString report = how;
        // The earlier file is written after the disk is set up, since a tmpfs mounted later would
        // hide it. If this write fails, the report has one line instead of four and the parent
        // discards it.
        if (writeAll(path, earlier)) {
            const QString message = failureOf(path, rows);
            // Line breaks separate the four parts; the entries are joined by a slash, which no
            // file name can contain.
            report += u'\n' + message + u'\n' + (readAll(path) == earlier ? u'1' : u'0') + u'\n' +
                      entriesOf(dir).join(u'/');
        }
        const QByteArray bytes = report.toUtf8();
        [[maybe_unused]] const auto written =
            write(channel[1], bytes.constData(), std::size_t(bytes.size()));
        // _exit() leaves without running destructors or exit handlers, so the child's copy of the
        // caller's QTemporaryDir does not delete the folder that the parent still uses.
        _exit(0);
    }
    // The parent has to close its own writing end, or read() would never see the end of the data.
    close(channel[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    close(channel[0]);
    int status = 0;
    // Waiting comes after reading to the end, so a child blocked on a full pipe cannot stall both
    // processes; it also reaps the child.
    waitpid(child, &status, 0);

    const QStringList parts = QString::fromUtf8(report).split(u'\n');
    FullDiskOutcome outcome;
    if (parts.size() == 4) {
        outcome.how = parts[0];
        outcome.message = parts[1];
        outcome.earlierIntact = parts[2] == QLatin1String("1");
        outcome.entries = parts[3].split(u'/', Qt::SkipEmptyParts);
    }
    return outcome;
}

} // namespace

class TestBmpFile : public QObject
{
    Q_OBJECT

private slots:
    void writesTheWholeFileAndReplacesAnEarlierOne()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Diagramm.bmp"));
        // An earlier file, longer than the new one, must leave nothing of itself behind.
        QVERIFY(writeAll(path, QByteArray(200000, 'x')));

        // The new file has 50 rows of 2092 bytes and the header, 104654 bytes in all, so about
        // half of the earlier 200000 would remain without truncation or replacement.
        const Pixels pixels(697, 50);
        saveBmpFile(path, pixels.rows());

        const QByteArray written = readAll(path);
        QCOMPARE(written, bmp::encodeBmp(pixels.rows()));
        const test::DecodedBmp decoded = test::readBmp(written);
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
        QCOMPARE(decoded.image.pixel(0, 0), QRgb(pixels.values[0]));
        // The folder holds the target alone, so no helper file may survive a successful save.
        QCOMPARE(entriesOf(dir.path()), QStringList {QStringLiteral("Diagramm.bmp")});
    }

    void keepsTheAccessRightsOfAFileAsATruncatingWriteWould()
    {
        QTemporaryDir dir;
        const Pixels pixels(5, 5);
        // A new file gets what any newly created file gets here.
        const QString reference = dir.filePath(QStringLiteral("reference"));
        // The default rights depend on the umask of the process, so they are taken from a plainly
        // written file instead of being fixed here.
        QVERIFY(writeAll(reference, "x"));
        const QString fresh = dir.filePath(QStringLiteral("neu.bmp"));
        saveBmpFile(fresh, pixels.rows());
        QCOMPARE(QFile::permissions(fresh), QFile::permissions(reference));

        // A replaced file keeps its own.
        const QString earlier = dir.filePath(QStringLiteral("alt.bmp"));
        QVERIFY(writeAll(earlier, "x"));
        // On Unix this is mode 0640, which differs from the 0600 typical of temporary files and
        // from the 0644 of a usual umask. Qt reports the owner's rights also as those of the
        // current user, so both sets are needed for the comparison.
        const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                       QFile::WriteUser | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(earlier, own));
        saveBmpFile(earlier, pixels.rows());
        QCOMPARE(QFile::permissions(earlier), own);
        QCOMPARE(readAll(earlier), bmp::encodeBmp(pixels.rows()));
    }

    void reportsAFileThatCannotBeCreated_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder does not exist") << QStringLiteral("fehlt/Bild.bmp");
        QTest::newRow("a folder of that name") << QStringLiteral("Ordner.bmp");
    }
    void reportsAFileThatCannotBeCreated()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The folder is made for both rows of the table: in one it stands in the way of the file,
        // in the other it is the only entry expected afterwards, which shows that "fehlt" was not
        // created.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Ordner.bmp")));
        const QString path = dir.filePath(name);

        const Pixels pixels(3, 2);
        QCOMPARE(failureOf(path, pixels.rows()),
                 QStringLiteral("Unable to create file \"%1\"").arg(path));
        QCOMPARE(entriesOf(dir.path()), QStringList {QStringLiteral("Ordner.bmp")});
    }

    void fullDiskReportsAStreamWriteErrorAndKeepsTheEarlierFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray earlier = "an earlier picture, to be kept byte for byte";
        // 300 × 300 pixels make a file of 270 KiB, more than the disk takes.
        const Pixels pixels(300, 300);

        const FullDiskOutcome outcome = saveOntoFullDisk(dir.path(), earlier, pixels.rows());
        // Besides a failed pipe, this catches a child that could not write the earlier file or
        // that ended before reporting.
        QVERIFY2(!outcome.how.isEmpty(), "the child process reported nothing");
        qInfo("disk made full by: %s", qPrintable(outcome.how));
        // The message has to be the same whether the system reported ENOSPC from the tmpfs or
        // EFBIG from the limit.
        QCOMPARE(outcome.message, QStringLiteral("Stream write error"));
        QVERIFY(outcome.earlierIntact);
        QCOMPARE(outcome.entries, QStringList {QStringLiteral("Bild.bmp")});
    }
};

QTEST_GUILESS_MAIN(TestBmpFile)
#include "tst_bmpfile.moc"
