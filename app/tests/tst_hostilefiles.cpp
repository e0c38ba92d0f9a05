// Hostile files and failing targets at the level of the load and the two saves: every
// case ends with a short, clear message, the table as it was, and whatever was at the
// target exactly as it was.

#include "FileTestSupport.h"
#include "TableTestSupport.h"
#include "diagram/core/BmpFile.h"
#include "table/core/AnalysisFileReader.h"
#include "table/core/AnalysisFileWriter.h"
#include "table/core/FactorTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zw;
using zw::test::allCells;
using zw::test::failureOf;
using zw::test::fileUrl;
using zw::test::SanitizerShadowMemory;
using zw::test::ResourceLimit;
using zw::test::writeFile;

namespace {

// A path as a message quotes it: whole, in double quotes.
QString quoted(const QString &path)
{
    return u'"' + path + u'"';
}

// What is at a path, for before-and-after comparisons: its kind and, for a regular file,
// its bytes (for a large one, its size, time of change and inode, not to read gigabytes).
QByteArray whatIsAt(const QString &path)
{
    struct stat info
    { };
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "nothing";
    if (S_ISREG(info.st_mode) && info.st_size > (16 << 20))
        return "large file of " + QByteArray::number(qint64(info.st_size)) + " bytes, changed " +
               QByteArray::number(qint64(info.st_mtim.tv_sec)) + "." +
               QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ", inode " +
               QByteArray::number(qint64(info.st_ino));
    if (S_ISREG(info.st_mode)) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? "file:" + file.readAll() : "unreadable file";
    }
    return "kind " + QByteArray::number(info.st_mode & S_IFMT) + " mode " +
           QByteArray::number(info.st_mode & 07777, 8);
}

long long virtualBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

struct Pixels
{
    std::vector<std::uint32_t> values = std::vector<std::uint32_t>(300 * 300, 0xFF336699u);
    bmp::PixelRows rows() const
    {
        return {300, 300, reinterpret_cast<const unsigned char *>(values.data()), 1200};
    }
};

// A saved analysis file of rows factor rows.
QByteArray analysisFile(int rows)
{
    FactorTable table;
    table.ensureRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        table.setCell(DescriptionColumn, r, "Faktor Nummer " + std::to_string(r));
        table.setCell(DirectionColumn, r, r % 2 ? "pro" : "contra");
        table.setCell(StrengthColumn, r, std::to_string(1 + r % 6));
    }
    const std::string bytes = analysisFileBytes(table);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

class TestHostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void shouldRefuseWithAShortMessageAndLoseNothing_data()
    {
        QTest::addColumn<QString>("operation"); // load, save (the analysis file) or bmp
        QTest::addColumn<QString>("target");    // what prepare() puts at the path
        QTest::addColumn<QString>("message");   // %Q: the quoted path, %URL%: its URL

        const QString create = QStringLiteral("Unable to create file %Q");
        QTest::newRow("load: encoding name of 10 MB")
            << "load"
            << "huge encoding"
            << QStringLiteral("In '%URL%' (line 1 pos 31): Encoding '%1…' is not supported")
                   .arg(QString(200, u'e'));
        QTest::newRow("load: repeated attribute name of 1 MB")
            << "load"
            << "huge attribute"
            << QStringLiteral("In '%URL%' (line 1 pos %1): Duplicate attribute '%2…'")
                   .arg(15 + (1 << 20) + 5)
                   .arg(QString(200, u'a'));
        QTest::newRow("load: sparse file of 3 GiB, address space limited")
            << "load"
            << "sparse" << QStringLiteral("The file %Q is too large to load");
        QTest::newRow("load: no memory for the file's bytes")
            << "load"
            << "no memory for the bytes" << QStringLiteral("Not enough memory to read %Q");
        QTest::newRow("load: no memory for the parser's tree")
            << "load"
            << "no memory for the tree" << QStringLiteral("Not enough memory to read %Q");
        for (const char *operation : {"save", "bmp"}) {
            const auto row = [&](const char *target, const QString &message) {
                QTest::addRow("%s: %s", operation, target)
                    << QString::fromLatin1(operation) << target << message;
            };
            row("fifo", create);
            row("socket", create);
            row("character device", create);
            row("folder", create);
            row("symbolic link to a fifo", create);
            row("name over the file system's limit", create);
            row("file size limit", QString::fromLatin1(operation) == QLatin1String("save")
                                       ? QStringLiteral("Unable to write file %Q: File too large")
                                       : QStringLiteral("Stream write error"));
        }
    }
    void shouldRefuseWithAShortMessageAndLoseNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, target);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = prepare(dir.path(), target);
        if (path.isEmpty() && target == QLatin1String("character device"))
            QSKIP("only root makes device nodes");
        QVERIFY(!path.isEmpty());
        const auto entries = [&dir] {
            return QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QStringList entriesBefore = entries();
        message.replace(QStringLiteral("%Q"), quoted(path))
            .replace(QStringLiteral("%URL%"), fileUrl(path));

        FactorTable table;
        for (int r = 0; r < table.rowCount(); ++r)
            table.setCell(DescriptionColumn, r, "Zeile " + std::to_string(r));
        const QStringList cellsBefore = allCells(table);
        const QByteArray before = whatIsAt(path);
        const Pixels pixels;

        // A limit on the address space shows a read or an allocation that should not be:
        // it fails at once instead of taking the machine's memory.
        // A sanitizer reserves more address space than any limit leaves.
        rlim_t addressSpace = RLIM_INFINITY;
        if (target.startsWith(QLatin1String("no memory")) && SanitizerShadowMemory)
            QSKIP("no address space limit under a sanitizer");
        if ((target == QLatin1String("sparse") || target.startsWith(QLatin1String("no memory"))) &&
            !SanitizerShadowMemory) {
            // The 10 MB file's bytes fit in 16 MB, its tree does not.
            const long long room = target == QLatin1String("sparse")                    ? 512
                                   : target == QLatin1String("no memory for the bytes") ? 4
                                                                                        : 16;
            addressSpace = rlim_t(virtualBytes() + room * 1024 * 1024);
        }
        // Less than either save writes, more than the earlier file.
        const rlim_t fileSize = target == QLatin1String("file size limit") ? 256 : RLIM_INFINITY;

        QString shown;
        QElapsedTimer timer;
        timer.start();
        {
            ResourceLimit memory(RLIMIT_AS, addressSpace);
            ResourceLimit files(RLIMIT_FSIZE, fileSize);
            QVERIFY(memory.active() && files.active());
            shown = failureOf([&] {
                if (operation == QLatin1String("load"))
                    LoadAnalysisFile(table, path);
                else if (operation == QLatin1String("save"))
                    SaveAnalysisFile(table, path);
                else
                    saveBmpFile(path, pixels.rows());
            });
        }
        QCOMPARE(shown, message);
        QVERIFY2(timer.elapsed() < 5000, "refusing took too long");
        QCOMPARE(allCells(table), cellsBefore);
        QCOMPARE(whatIsAt(path), before);
        QCOMPARE(entries(), entriesBefore); // no temporary file left beside the target
    }

    // Memory that runs out after the parse, while the table's rows are built, leaves the
    // table as it was: texts, row count and heights. The file holds two halves of 36 MiB of
    // text each, in rows of texts as long as a cell holds; its parse tree is small, so the
    // heap has little freed memory for the fill to take again. A limit of the file's size and
    // one and a half halves above the present use lets the parse through and stops the fill
    // in the second half. The same file without its content flag, parsed
    // and checked in full but laid over nothing, loads under the limit: the parse fits.
    void shouldLeaveTheTableAsItWasWhenMemoryRunsOutWhileFilling()
    {
        if (SanitizerShadowMemory)
            QSKIP("no address space limit under a sanitizer");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("lang.xml"));
        const QString withoutContent = dir.filePath(QStringLiteral("ohne-inhalt.xml"));
        constexpr std::size_t TextSize = std::size_t(36) << 20;
        constexpr int RowsPerHalf = int(TextSize / FactorTable::MaxCellLength) + 1;
        const auto longText = [](int row) {
            return std::string(std::size_t(FactorTable::MaxCellLength), char('a' + row % 26));
        };
        std::size_t fileSize = 0;
        {
            std::string bytes;
            {
                FactorTable source;
                source.ensureRowCount(2 * RowsPerHalf + 1);
                for (int row = 1; row <= 2 * RowsPerHalf; ++row) {
                    source.setCell(DescriptionColumn, row, longText(row));
                    source.setCell(StrengthColumn, row, "3");
                }
                bytes = analysisFileBytes(source);
            }
            fileSize = bytes.size();
            QVERIFY(writeFile(path, QByteArray::fromRawData(bytes.data(), qsizetype(fileSize))));
            const std::size_t flag = bytes.find("content=\"True\"");
            QVERIFY(flag != std::string::npos);
            bytes.replace(flag, 14, "content=\"False\"");
            QVERIFY(writeFile(withoutContent,
                              QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()))));
        }

        FactorTable table;
        table.ensureRowCount(8);
        for (int r = 1; r < table.rowCount(); ++r) {
            table.setCell(DescriptionColumn, r, "Zeile " + std::to_string(r));
            table.setRowHeight(r, 10 + r);
        }
        table.setRowHeight(4, 0);
        // Each row's height and its cells' beginnings and sizes, short enough to show.
        const auto contents = [&table] {
            QStringList rows;
            for (int r = 0; r < table.rowCount(); ++r) {
                QString row = QString::number(table.rowHeight(r));
                for (int c = 0; c < FactorTable::ColCount; ++c) {
                    const std::string_view text = table.cell(c, r);
                    row += u'|' + QString::fromUtf8(text.substr(0, 20)) + u'(' +
                           QString::number(text.size()) + u')';
                }
                rows << row;
            }
            return rows;
        };
        const QStringList before = contents();

        QSignalSpy appended(&table, &FactorTable::rowsAppended);
        QSignalSpy changed(&table, &FactorTable::cellChanged);
        QSignalSpy finished(&table, &FactorTable::updateFinished);
        QString parsedOnly;
        QString shown;
        {
            ResourceLimit memory(RLIMIT_AS,
                                 rlim_t(virtualBytes()) + fileSize + TextSize + TextSize / 2);
            QVERIFY(memory.active());
            parsedOnly = failureOf([&] { LoadAnalysisFile(table, withoutContent); });
            shown = failureOf([&] { LoadAnalysisFile(table, path); });
        }
        QCOMPARE(parsedOnly, QString());
        QCOMPARE(shown, QStringLiteral("Not enough memory to read %1").arg(quoted(path)));
        QCOMPARE(contents(), before);
        QCOMPARE(appended.count() + changed.count() + finished.count(), 0);

        // Without the limit the same file loads.
        QCOMPARE(failureOf([&] { LoadAnalysisFile(table, path); }), QString());
        QCOMPARE(table.rowCount(), 2 * RowsPerHalf + 1);
        QVERIFY(table.cell(DescriptionColumn, 2) == longText(2));
        QVERIFY(table.cell(DescriptionColumn, 2 * RowsPerHalf) == longText(2 * RowsPerHalf));
        QCOMPARE(table.rowHeight(4), 0);
    }

    // A file whose size claims less than it holds (here one of /proc, which claims 0) is
    // read to its end, and no further than one byte over the limit.
    void shouldReadNoMoreThanTheLimitWhateverTheSizeClaims()
    {
        const QString path = QStringLiteral("/proc/self/maps");
        QCOMPARE(QFileInfo(path).size(), 0);
        const std::string whole = readAnalysisFileBytes(path);
        QVERIFY(whole.size() > 2000);
        QCOMPARE(whole.back(), '\n');
        QCOMPARE(failureOf([&] { readAnalysisFileBytes(path, 1000); }),
                 QStringLiteral("The file %1 is too large to load").arg(quoted(path)));
    }

    void shouldLoadAFileBehindAPathLongerThanPathMax()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Twenty folders of 250 characters, made one below the other.
        const QByteArray folder(250, 'o');
        int at = open(QFile::encodeName(dir.path()).constData(), O_PATH | O_DIRECTORY);
        QString path = dir.path();
        for (int i = 0; i < 20; ++i) {
            QVERIFY(mkdirat(at, folder.constData(), 0700) == 0);
            const int next = openat(at, folder.constData(), O_PATH | O_DIRECTORY);
            close(at);
            at = next;
            path += u'/' + QString::fromLatin1(folder);
        }
        const QByteArray content = analysisFile(3);
        const int file = openat(at, "analyse.xml", O_WRONLY | O_CREAT, 0600);
        close(at);
        QVERIFY(file >= 0);
        QCOMPARE(write(file, content.constData(), std::size_t(content.size())),
                 ssize_t(content.size()));
        close(file);
        path += QStringLiteral("/analyse.xml");
        QVERIFY(path.size() > PATH_MAX);

        FactorTable table;
        QCOMPARE(failureOf([&] { LoadAnalysisFile(table, path); }), QString());
        QCOMPARE(table.cellText(DescriptionColumn, 3), QStringLiteral("Faktor Nummer 3"));
        // The temporary folder's own removal does not reach that deep.
        QProcess::execute(QStringLiteral("rm"),
                          {QStringLiteral("-rf"), dir.path() + u'/' + QString::fromLatin1(folder)});
    }

    // A replaced file keeps its mode, and its owner and group where the process may set
    // them; a second hard link to it keeps the earlier bytes, since the name gets a new file.
    void shouldKeepModeAndOwnerOfAReplacedFile()
    {
        QTemporaryDir dir;
        for (const bool picture : {false, true}) {
            const QString path =
                dir.filePath(picture ? QStringLiteral("bild.bmp") : QStringLiteral("analyse.xml"));
            const QString secondName = path + QStringLiteral(".link");
            QVERIFY(writeFile(path, "earlier"));
            QVERIFY(chmod(QFile::encodeName(path).constData(), 0640) == 0);
            const bool root = geteuid() == 0;
            if (root)
                QVERIFY(chown(QFile::encodeName(path).constData(), 4321, 4322) == 0);
            QVERIFY(link(QFile::encodeName(path).constData(),
                         QFile::encodeName(secondName).constData()) == 0);

            if (picture)
                saveBmpFile(path, Pixels().rows());
            else
                SaveAnalysisFile(FactorTable(), path);

            struct stat info
            { };
            QVERIFY(stat(QFile::encodeName(path).constData(), &info) == 0);
            QCOMPARE(info.st_mode & 07777, 0640u);
            if (root) {
                QCOMPARE(info.st_uid, uid_t(4321));
                QCOMPARE(info.st_gid, gid_t(4322));
            }
            QCOMPARE(info.st_nlink, nlink_t(1));
            QCOMPARE(whatIsAt(secondName), QByteArray("file:earlier"));
            QVERIFY(whatIsAt(path) != QByteArray("file:earlier"));
        }
    }

private:
    // Puts the target of a case at a path in folder and returns the path.
    QString prepare(const QString &folder, const QString &target)
    {
        const QString path = folder + QStringLiteral("/ziel.xml");
        const QByteArray name = QFile::encodeName(path);
        if (target == QLatin1String("huge encoding")) {
            return writeFile(path, "<?xml version=\"1.0\" encoding=\"" + QByteArray(10 << 20, 'e') +
                                       "\"?><CONFIG/>")
                       ? path
                       : QString();
        }
        if (target == QLatin1String("huge attribute")) {
            const QByteArray attribute(1 << 20, 'a');
            return writeFile(path, "<CONFIG><grid " + attribute + "=\"1\" " + attribute +
                                       "=\"2\"/></CONFIG>")
                       ? path
                       : QString();
        }
        if (target == QLatin1String("sparse")) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.resize(qint64(3) << 30) ? path
                                                                                   : QString();
        }
        if (target == QLatin1String("no memory for the bytes"))
            return writeFile(path, analysisFile(70000)) ? path : QString(); // 10 MB
        if (target == QLatin1String("no memory for the tree")) {
            // Not the shape the program saves, so read through the tree, which needs 28 MB.
            QByteArray bytes = analysisFile(70000);
            bytes.insert(bytes.indexOf("<CONFIG>"), "<!-- kein gespeichertes Format -->");
            return writeFile(path, bytes) ? path : QString();
        }
        if (target == QLatin1String("fifo"))
            return mkfifo(name.constData(), 0600) == 0 ? path : QString();
        if (target == QLatin1String("socket")) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            if (std::size_t(name.size()) >= sizeof address.sun_path)
                return QString();
            std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
            const bool bound =
                bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
            close(fd);
            return bound ? path : QString();
        }
        if (target == QLatin1String("character device"))
            return mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0 ? path : QString();
        if (target == QLatin1String("folder"))
            return QDir(folder).mkdir(QStringLiteral("ziel.xml")) ? path : QString();
        if (target == QLatin1String("symbolic link to a fifo")) {
            const QString fifo = folder + QStringLiteral("/fifo");
            return mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 && QFile::link(fifo, path)
                       ? path
                       : QString();
        }
        if (target == QLatin1String("name over the file system's limit"))
            return folder + u'/' + QString(300, u'n') + QStringLiteral(".xml");
        if (target == QLatin1String("file size limit"))
            return writeFile(path, "an earlier file, to be kept byte for byte") ? path : QString();
        return QString();
    }
};

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
