// The real program under Xvfb as a screen reader reads it: its accessibility tree read
// through AT-SPI (python3-pyatspi) on a private D-Bus session, while real keys are pressed.
#include "ProgramSteps.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace zw::e2e;

namespace {

const QString Program = QStringLiteral(ZW_PROGRAM);
const QString TreeReader = QStringLiteral(ZW_TREE_READER);

// A session bus of the test's own: dbus-run-session around a "cat" that lives as long as its
// input is open, so the bus ends with the test however the test ends. The accessibility bus
// launcher is started by that bus when the program first asks for it.
class PrivateSessionBus
{
public:
    PrivateSessionBus()
    {
        m_process.start(QStringLiteral("dbus-run-session"),
                        {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat")});
        if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(10000)) {
            m_error =
                QStringLiteral("cannot start dbus-run-session: %1").arg(m_process.errorString());
            return;
        }
        m_address = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        if (m_address.isEmpty())
            m_error = QStringLiteral("dbus-run-session gave no bus address");
    }
    ~PrivateSessionBus()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString address() const { return m_address; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QString m_address;
    QString m_error;
};

// Reads the program's tree with the reader script; the lines it printed, or one line that
// starts with "error:".
QStringList readTree(const E2eSession &session)
{
    QProcess reader;
    reader.setProcessEnvironment(session.programEnvironment());
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {TreeReader, ApplicationTitle, QStringLiteral("20")});
    if (!reader.waitForFinished(60000)) {
        reader.kill();
        reader.waitForFinished();
        return {QStringLiteral("error: the tree reader did not finish")};
    }
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return {QStringLiteral("error: ") + QString::fromUtf8(reader.readAllStandardError()) + out};
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Lines of the tree with the indentation cut, so they compare whatever their depth.
QStringList trimmed(const QStringList &lines)
{
    QStringList result;
    for (const QString &line : lines)
        result << line.trimmed();
    return result;
}

// Reads the tree until it has every expected line (indentation ignored); the last tree read.
QStringList waitForTree(const E2eSession &session, const QStringList &expected,
                        int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    QStringList tree;
    do {
        tree = readTree(session);
        const QStringList lines = trimmed(tree);
        if (std::all_of(expected.begin(), expected.end(),
                        [&](const QString &line) { return lines.contains(line); }))
            return tree;
        E2eSession::pause(200);
    } while (timer.elapsed() < timeoutMs);
    return tree;
}

// True when the tree has every expected line (indentation ignored); otherwise logs the lines
// it lacks and the whole tree, which a failure message would cut short.
bool treeHas(const QStringList &tree, const QStringList &expected)
{
    QStringList absent;
    const QStringList lines = trimmed(tree);
    for (const QString &line : expected)
        if (!lines.contains(line))
            absent << line;
    if (absent.isEmpty())
        return true;
    qWarning().noquote() << "Missing:\n" + absent.join('\n') + "\nin the tree read:\n" +
                                tree.join('\n');
    return false;
}

} // namespace

class TestE2eAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void aReaderReadsTheTableTheEditorAndTheDiagram()
    {
        PrivateSessionBus bus;
        QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
        // The program and the reader script take the bus from the environment.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        qunsetenv("AT_SPI_BUS_ADDRESS");

        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());

        // At start: the named pages, menu bar and table, the table's size and headers, the
        // editor on (1, 1).
        QStringList expected = {
            R"(filler "Daten" {showing})",
            R"(filler "Diagramm")",
            R"(page tab "Diagramm" {showing})",
            R"(table "Faktoren" {focused,showing})",
            "menu bar \"Hauptmen\u00fc\" {showing}",
            "table rows=4 columns=3",
            "column headers: Bezeichnung | Ausrichtung (pro/contra) | Wirkungsgrad (1-6)",
            R"(row 0 [1]: "" {focused,selected,editable,showing} | "" {editable,showing} | "" {editable,showing})",
            R"(focus: text "Bezeichnung, Zeile 1" {focused,editable,showing})",
        };
        QStringList tree = waitForTree(session, expected);
        QVERIFY2(tree.value(0).startsWith(QStringLiteral("application")),
                 qPrintable(tree.join('\n')));
        QVERIFY(treeHas(tree, expected));

        // Typed text is read back from its cell; a key moves the current cell, and the
        // editor's name says where it now stands.
        QVERIFY(typeInTurn(session, {{"Kosten", "Tab"}, {"contra", "Tab"}, {"3", "Down"}}));
        expected = {
            R"(row 0 [1]: "Kosten" {editable,showing} | "contra" {editable,showing} | "3" {editable,showing})",
            R"(row 1 [2]: "" {editable,showing} | "" {editable,showing} | "" {focused,selected,editable,showing})",
            R"(focus: text "Wirkungsgrad (1-6), Zeile 2" {focused,editable,showing})",
        };
        tree = waitForTree(session, expected);
        QVERIFY(treeHas(tree, expected));
        qInfo().noquote() << "The tree after typing a row and Down:\n" + tree.join('\n');

        // The other three rows; Down from the last one appends the automatic row 5, which the
        // reader sees at once, and Up removes it again.
        QVERIFY(typeInTurn(session, {{"", "Left Left"},
                                     {"Zeit", "Tab"},
                                     {"pro", "Tab"},
                                     {"4", "Tab"},
                                     {"Ruhe", "Tab"},
                                     {"pro", "Tab"},
                                     {"1", "Tab"},
                                     {"Umzug", "Tab"},
                                     {"contra", "Tab"},
                                     {"1", "Down"}}));
        expected = {
            "table rows=5 columns=3",
            R"(row 4 [5]: "" {editable,showing} | "" {editable,showing} | "" {focused,selected,editable,showing})",
            R"(focus: text "Wirkungsgrad (1-6), Zeile 5" {focused,editable,showing})",
        };
        QVERIFY(treeHas(waitForTree(session, expected), expected));
        QVERIFY(session.key(QStringLiteral("Up")));
        expected = {
            "table rows=4 columns=3",
            R"(focus: text "Wirkungsgrad (1-6), Zeile 4" {focused,editable,showing})",
        };
        QVERIFY(treeHas(waitForTree(session, expected), expected));

        // F5: the diagram's words name every factor, the sums and the balance; the chart has
        // the focus, so its keys scroll it.
        QVERIFY(session.key(QStringLiteral("F5")));
        const QString chart =
            R"x(chart "Diagramm: pro (1)" [Zeile 1: Kosten, contra, Wirkungsgrad 3. Zeile 2: Zeit, pro, )x"
            R"x(Wirkungsgrad 4. Zeile 3: Ruhe, pro, Wirkungsgrad 1. Zeile 4: Umzug, contra, Wirkungsgrad 1. )x"
            R"x(Summe pro: 5, Summe contra: 4. Bilanz: pro (1).])x";
        expected = {chart + " {focused,showing}", "focus: " + chart + " {focused,showing}"};
        tree = waitForTree(session, expected);
        QVERIFY(treeHas(tree, expected));
        qInfo().noquote() << "The tree after F5:\n" + tree.join('\n');

        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    void qtDialogsSpeakTheDesktopsLanguageAndTheProgramsTextsStay()
    {
        // A German desktop: the locale built into the test's folder, so that no system
        // locale needs to be installed (the package locales has its sources).
        QTemporaryDir locales;
        QVERIFY(locales.isValid());
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("de_DE.UTF-8"))});
        QVERIFY(localedef.waitForFinished(120000));
        QVERIFY2(localedef.exitCode() == 0, localedef.readAllStandardError().constData());

        PrivateSessionBus bus;
        QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        qunsetenv("AT_SPI_BUS_ADDRESS");

        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        session.setProgramVariable(QStringLiteral("LOCPATH"), locales.path());
        session.setProgramVariable(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            session.setProgramVariable(QLatin1String(name), QString());
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        // No complaint about the locale.
        QVERIFY2(!session.output().contains("locale"), session.output().constData());

        // Datei > Öffnen: its title is the program's, its buttons and labels are Qt's German.
        QVERIFY(session.key(QStringLiteral("ctrl+o")));
        const WindowId dialog = waitForDialog(session, main, QStringLiteral("Open existing file"));
        QVERIFY(dialog);
        QStringList tree = readTree(session);
        QElapsedTimer timer;
        timer.start();
        const auto has = [&](const QString &part) { return tree.join('\n').contains(part); };
        while (!(has(QStringLiteral("\"Abbrechen\"")) && has(QStringLiteral("Dateiname"))) &&
               timer.elapsed() < 30000)
            tree = readTree(session);
        QVERIFY2(has(QStringLiteral("\"Abbrechen\"")), qPrintable(tree.join('\n')));
        QVERIFY2(has(QStringLiteral("Dateiname")), qPrintable(tree.join('\n')));
        QVERIFY2(has(QStringLiteral("\"Open existing file\"")), qPrintable(tree.join('\n')));
        QVERIFY2(!has(QStringLiteral("\"Cancel\"")), qPrintable(tree.join('\n')));
        // The menu keeps the program's own texts.
        QVERIFY2(has(QStringLiteral("\"Datei\"")), qPrintable(tree.join('\n')));
        QVERIFY(session.key(QStringLiteral("Escape")));
        QVERIFY(session.waitForWindowGone(dialog));
        QVERIFY(session.focus(main.id));
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }

    // A direction or strength that the diagram counts otherwise than it reads: the reader
    // hears how it counts, as the cell's tooltip says it; a text that counts as it reads has
    // nothing more to say.
    void aReaderHearsHowAMarkedCellCounts()
    {
        PrivateSessionBus bus;
        QVERIFY2(bus.error().isEmpty(), qPrintable(bus.error()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        qunsetenv("AT_SPI_BUS_ADDRESS");

        E2eSession session;
        QVERIFY2(session.ready(), qPrintable(session.error()));
        const MainWindow main = startProgram(session, Program);
        QVERIFY2(main, session.output().constData());
        QVERIFY(typeInTurn(session, {{"Kosten", "Tab"},
                                     {"pro ", "Tab"},
                                     {"9", "Tab"},
                                     {"Zeit", "Tab"},
                                     {"PRO", "Tab"},
                                     {"drei", "Tab"},
                                     {"Ruhe", "Tab"},
                                     {"Pro.", "Tab"},
                                     {"4", "Up"}}));
        const QStringList expected = {
            "row 0 [1]: \"Kosten\" {editable,showing} | "
            "\"pro \" [Z\u00e4hlt als contra.] {editable,showing} | "
            "\"9\" [Z\u00e4hlt als 6.] {editable,showing}",
            "row 1 [2]: \"Zeit\" {editable,showing} | \"PRO\" {editable,showing} | "
            "\"drei\" [Keine ganze Zahl: das Diagramm bricht hier ab.] "
            "{focused,selected,editable,showing}",
            "row 2 [3]: \"Ruhe\" {editable,showing} | "
            "\"Pro.\" [Z\u00e4hlt als contra.] {editable,showing} | "
            "\"4\" {editable,showing}",
        };
        QVERIFY(treeHas(waitForTree(session, expected), expected));

        // The marks on the screen: orange corners, the first one (top, then left) that of
        // "pro ". The pointer resting in that cell brings up its tooltip, which the reader
        // reads too.
        const QImage window = session.grab(main.id);
        QPoint corner(-1, -1);
        for (int y = 0; y < window.height() && corner.x() < 0; ++y)
            for (int x = 0; x < window.width(); ++x)
                if ((window.pixel(x, y) & 0xffffffu) == 0xf06a00u) {
                    corner = QPoint(x, y);
                    break;
                }
        QVERIFY2(corner.x() >= 0, "no mark on the screen");
        const QPoint origin = session.x().geometry(main.id).topLeft();
        QVERIFY(session.movePointer(origin + corner + QPoint(-12, 6)));
        QVERIFY(session.movePointer(origin + corner + QPoint(-10, 7)));
        const QString tip = QStringLiteral("tool tip \"Z\u00e4hlt als contra.\"");
        QStringList tree;
        QElapsedTimer timer;
        timer.start();
        bool found = false;
        while (!found && timer.elapsed() < 20000) {
            tree = readTree(session);
            for (const QString &line : tree)
                found |= line.trimmed().startsWith(tip);
            if (!found)
                E2eSession::pause(300);
        }
        QVERIFY2(found, qPrintable(tree.join('\n')));
        QVERIFY2(quitWithEscape(session), session.output().constData());
    }
};

QTEST_GUILESS_MAIN(TestE2eAccessibility)
#include "tst_e2e_accessibility.moc"
