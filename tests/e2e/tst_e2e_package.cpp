// The Debian package that CPack makes from the build folder: its dependencies come from the
// program's shared libraries and name the Qt platform plugins; it holds the program with its
// desktop entry, icons, AppStream metadata, MIME type, manual page, copyright and changelog;
// lintian finds nothing in it; its MIME type tells analysis files from other XML by their
// content; and the program unpacked from it starts on an X server and shows its icon.
#include "ProgramSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zw::e2e;

namespace {

// Runs a tool to its end; its standard output, or nothing when it failed.
std::optional<QByteArray> run(const QString &program, const QStringList &arguments,
                              QByteArray *errors = nullptr,
                              const QProcessEnvironment &environment =
                                  QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(5 * 60 * 1000);
    const QByteArray output = process.readAllStandardOutput();
    if (errors)
        *errors = process.readAllStandardError() + output;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return output;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestE2ePackage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_scratch;
    QString m_deb;
    QString m_root; // the package unpacked

    QString installed(const char *file) const { return QDir(m_root).filePath(QLatin1String(file)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        const QString out = m_scratch.filePath(QStringLiteral("out"));
        QByteArray errors;
        QVERIFY2(run(QStringLiteral(ZW_CPACK),
                     {QStringLiteral("--config"), QStringLiteral(ZW_CPACK_CONFIG),
                      QStringLiteral("-B"), out},
                     &errors),
                 errors.constData());
        const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        m_deb = QDir(out).filePath(debs.constFirst());
        m_root = m_scratch.filePath(QStringLiteral("root"));
        QVERIFY(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root}));
    }

    void packageHoldsTheDesktopApplicationThatRunsFromItsFiles()
    {
        // The dependencies that dpkg-shlibdeps found in the program file, and the plugins.
        const auto field = [&](const char *name) {
            return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QLatin1String(name)})
                .value_or(QByteArray());
        };
        const QByteArray depends = field("Depends");
        for (const char *package :
             {"libc6 (", "libqt6core6 (", "libqt6gui6 (", "libqt6widgets6 (", "libpugixml1v5 (",
              "qt6-qpa-plugins"})
            QVERIFY2(depends.contains(package), depends.constData());
        QCOMPARE(field("Recommends").trimmed(), QByteArray("qt6-wayland, qt6-translations-l10n"));
        // An extended description below the summary line.
        QVERIFY(field("Description").count('\n') >= 3);

        for (const char *file :
             {"usr/bin/Zugwaage", "usr/share/applications/org.example.zugwaage.desktop",
              "usr/share/metainfo/org.example.zugwaage.metainfo.xml",
              "usr/share/mime/packages/org.example.zugwaage.xml",
              "usr/share/man/man1/Zugwaage.1.gz", "usr/share/doc/zugwaage/copyright",
              "usr/share/doc/zugwaage/changelog.Debian.gz",
              "usr/share/icons/hicolor/scalable/apps/org.example.zugwaage.svg",
              "usr/share/icons/hicolor/16x16/apps/org.example.zugwaage.png",
              "usr/share/icons/hicolor/48x48/apps/org.example.zugwaage.png",
              "usr/share/icons/hicolor/256x256/apps/org.example.zugwaage.png"})
            QVERIFY2(QFile::exists(installed(file)), file);
        // The desktop entry starts the installed program by its name with the file to open,
        // for analysis files, and names the window's class on X11.
        const QByteArray entry = fileBytes(installed("usr/share/applications/org.example.zugwaage.desktop"));
        QVERIFY(entry.contains("\nExec=Zugwaage %f\n"));
        QVERIFY(entry.contains("\nMimeType=application/x-zugwaage+xml;\n"));
        QVERIFY(entry.contains("\nStartupWMClass=Zugwaage\n"));
        QVERIFY(fileBytes(installed("usr/share/metainfo/org.example.zugwaage.metainfo.xml"))
                    .contains("<mediatype>application/x-zugwaage+xml</mediatype>"));
        // The manual page as man shows it.
        const QByteArray page = run(QStringLiteral("man"),
                                    {QStringLiteral("-l"), installed("usr/share/man/man1/Zugwaage.1.gz")})
                                    .value_or(QByteArray());
        for (const char *section : {"SYNOPSIS", "OPTIONS", "FILES", "EXIT STATUS", "--help"})
            QVERIFY2(page.contains(section), section);

        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, installed("usr/bin/Zugwaage"));
        QVERIFY2(main, session.output().constData());
        QVERIFY(!session.x().windowIcons(main.id).empty());
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    void lintianFindsNothing()
    {
#ifdef ZW_SANITIZER_BUILD
        QSKIP("a sanitizer build has no release hardening; lintian runs in the normal build");
#endif
        // Every tag, informational and pedantic ones too; the overrides the package carries
        // (each with its reason) are not shown.
        QByteArray errors;
        const std::optional<QByteArray> report =
            run(QStringLiteral("lintian"),
                {QStringLiteral("--display-info"), QStringLiteral("--pedantic"),
                 QStringLiteral("--display-experimental"), m_deb},
                &errors);
        QVERIFY2(report, errors.constData());
        const QRegularExpression tag(QStringLiteral("^[EWIPXC]: "), QRegularExpression::MultilineOption);
        QVERIFY2(!tag.match(QString::fromUtf8(*report)).hasMatch(), report->constData());
    }

    void mimeTypeTellsAnalysisFilesFromOtherXmlByContent()
    {
        // A MIME database of its own from the package's file and the shared one's base types,
        // built by shared-mime-info's update-mime-database.
        const QString share = m_scratch.filePath(QStringLiteral("share"));
        const QString packages = share + QStringLiteral("/mime/packages");
        QVERIFY(QDir().mkpath(packages));
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"),
                            packages + QStringLiteral("/freedesktop.org.xml")));
        QVERIFY(QFile::copy(installed("usr/share/mime/packages/org.example.zugwaage.xml"),
                            packages + QStringLiteral("/org.example.zugwaage.xml")));
        QByteArray errors;
        QVERIFY2(run(QStringLiteral("update-mime-database"), {share + QStringLiteral("/mime")}, &errors),
                 errors.constData());
        QVERIFY(QFile::exists(share + QStringLiteral("/mime/application/x-zugwaage+xml.xml")));

        // Files under names that say nothing, and under *.xml.
        const QString data = QStringLiteral(ZW_TABLE_DATA);
        const QStringList files = {data + QStringLiteral("/example.xml"),
                                   data + QStringLiteral("/no-grid.xml"),
                                   data + QStringLiteral("/wrong-root.xml"),
                                   data + QStringLiteral("/bom-no-declaration.xml")};
        QStringList arguments;
        for (const QString &file : files) {
            const QString copy = m_scratch.filePath(QFileInfo(file).completeBaseName());
            QVERIFY(QFile::copy(file, copy));
            arguments << copy << file;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), share);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_scratch.filePath(QStringLiteral("home")));
        const std::optional<QByteArray> answer =
            run(QStringLiteral(ZW_MIME_TYPE), arguments, &errors, environment);
        QVERIFY2(answer, errors.constData());
        const QList<QByteArray> lines = answer->split('\n');
        QVERIFY2(lines.size() >= 8, answer->constData());
        // by content, by name, kind of XML: for the bare name, then for the *.xml name
        QCOMPARE(lines[0], QByteArray("application/x-zugwaage+xml application/octet-stream xml"));
        QCOMPARE(lines[1], QByteArray("application/x-zugwaage+xml application/xml xml"));
        // A CONFIG root without grid, a grid under another root: plain XML.
        for (int i = 2; i < 6; ++i)
            QVERIFY2(lines[i].startsWith("application/xml application/"), lines[i].constData());
        // A file that is analysis-shaped but starts with a byte-order mark and no declaration
        // is still told by its content.
        QVERIFY2(lines[6].startsWith("application/x-zugwaage+xml "), answer->constData());
    }
};

QTEST_GUILESS_MAIN(TestE2ePackage)
#include "tst_e2e_package.moc"
