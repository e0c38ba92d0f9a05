// The Debian package that CPack makes from the build folder: its dependencies come from the
// program's shared libraries, it holds the program with its desktop entry, icons and AppStream
// metadata, and the program unpacked from it starts on an X server and shows its icon.
#include "ProgramSteps.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zw::e2e;

namespace {

// Runs a tool to its end; its standard output, or nothing when it failed.
std::optional<QByteArray> run(const QString &program, const QStringList &arguments,
                              QByteArray *errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(5 * 60 * 1000);
    if (errors)
        *errors = process.readAllStandardError() + process.readAllStandardOutput();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace

class TestE2ePackage : public QObject
{
    Q_OBJECT

private slots:
    void packageHoldsTheDesktopApplicationThatRunsFromItsFiles()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString out = scratch.filePath(QStringLiteral("out"));
        QByteArray errors;
        QVERIFY2(run(QStringLiteral(ZW_CPACK),
                     {QStringLiteral("--config"), QStringLiteral(ZW_CPACK_CONFIG),
                      QStringLiteral("-B"), out},
                     &errors),
                 errors.constData());
        const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        const QString deb = QDir(out).filePath(debs.constFirst());

        // The dependencies that dpkg-shlibdeps found in the program file.
        const QByteArray depends =
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")})
                .value_or(QByteArray());
        for (const char *package :
             {"libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libpugixml1v5"})
            QVERIFY2(depends.contains(QByteArray(package) + " ("), depends.constData());

        const QString root = scratch.filePath(QStringLiteral("root"));
        QVERIFY(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root}));
        for (const char *file :
             {"usr/bin/Zugwaage", "usr/share/applications/org.example.zugwaage.desktop",
              "usr/share/metainfo/org.example.zugwaage.metainfo.xml",
              "usr/share/icons/hicolor/scalable/apps/org.example.zugwaage.svg",
              "usr/share/icons/hicolor/16x16/apps/org.example.zugwaage.png",
              "usr/share/icons/hicolor/48x48/apps/org.example.zugwaage.png",
              "usr/share/icons/hicolor/256x256/apps/org.example.zugwaage.png"})
            QVERIFY2(QFile::exists(QDir(root).filePath(QLatin1String(file))), file);
        // The desktop entry starts the installed program by its name, without arguments.
        QFile entry(QDir(root).filePath(
            QStringLiteral("usr/share/applications/org.example.zugwaage.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains("\nExec=Zugwaage\n"));

        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main =
            startProgram(session, QDir(root).filePath(QStringLiteral("usr/bin/Zugwaage")));
        QVERIFY2(main, session.output().constData());
        QVERIFY(!session.x().windowIcons(main.id).empty());
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }
};

QTEST_GUILESS_MAIN(TestE2ePackage)
#include "tst_e2e_package.moc"
