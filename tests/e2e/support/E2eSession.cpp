/*
 * Runs a program on a private X server and drives it from outside, as a user would. The
 * constructor brings up the display and a connection to it, then start() launches the program
 * there. Input goes through xdotool processes started by runTool(), while windows are found and
 * compared over the session's own X connection. The waiting methods poll with pause() in between
 * and look at least once before their deadline counts. A failed setup or start() stays in m_error,
 * which makes ready() false, and later calls then give up early.
 */
#include "E2eSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>

namespace zw::e2e {

E2eSession::E2eSession(QSize screen) : m_server(screen)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    if (!m_server.ok()) {
        m_error = m_server.error();
        return;
    }
    m_x = std::make_unique<XConnection>(m_server.display());
    if (!m_x->ok()) {
        m_error = QStringLiteral("cannot connect to ") + m_server.display();
        return;
    }
    // The German letters get keys of their own before any program starts, so typing them
    // needs no keymap change while the program reads keys (which it can miss under load).
    if (!m_x->bindKeysyms({{0xe4, 0xc4}, {0xf6, 0xd6}, {0xfc, 0xdc}, {0xdf, 0xdf}}))
        m_error = QStringLiteral("cannot give the German letters keys of their own");
}

// The program is killed and waited for while its display still exists, so it does not see the
// server vanish first.
E2eSession::~E2eSession()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
    m_x.reset(); // before the server goes
}

bool E2eSession::ready() const
{
    return m_error.isEmpty() && m_x && m_x->ok();
}

bool E2eSession::start(const QString &program, const QString &asName, const QStringList &arguments)
{
    if (!ready())
        return false;
    QString path = program;
    if (!asName.isEmpty()) {
        path = QDir(workDir()).filePath(asName);
        // QFile::copy() does not overwrite, so a copy left by an earlier start() under the same
        // name has to go first.
        QFile::remove(path);
        if (!QFile::copy(program, path) ||
            !QFile::setPermissions(path, QFile::permissions(program) | QFile::ExeOwner)) {
            m_error = QStringLiteral("cannot copy %1 to %2").arg(program, path);
            return false;
        }
    }
    // m_variables is read here, so a variable set after start() does not reach the running
    // program.
    m_program.setProcessEnvironment(programEnvironment());
    m_program.setWorkingDirectory(workDir());
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.start(path, arguments);
    if (!m_program.waitForStarted(DefaultTimeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(path, m_program.errorString());
        return false;
    }
    return true;
}

QProcessEnvironment E2eSession::programEnvironment() const
{
    const QString runtime = QDir(workDir()).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // Qt expects the runtime folder to be accessible to its owner only.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // These point to the desktop session the test was started from, which the program must not
    // join.
    for (const char *name : {"WAYLAND_DISPLAY", "SESSION_MANAGER", "XAUTHORITY"})
        environment.remove(QLatin1String(name));
    // Inserted last, so a variable set for the program wins over the defaults above, even over
    // DISPLAY.
    for (const QString &name : m_variables.keys())
        environment.insert(name, m_variables.value(name));
    return environment;
}

void E2eSession::pause(int ms)
{
    // The loop runs its body before testing the deadline, so events are processed once even for 0
    // ms. Each sleep is cut to the time left: with 4 ms remaining it sleeps 4, not 10.
    const QDeadlineTimer deadline(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(std::min<qint64>(10, std::max<qint64>(0, deadline.remainingTime())));
    } while (!deadline.hasExpired());
}

// The title must match exactly, and the window counts only once it has taken the focus, so keys
// sent next reach it. If focusing fails, the next round tries again. Returns 0 on timeout.
WindowId E2eSession::waitForWindow(const QString &title, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (ready()) {
        for (WindowId window : m_x->visibleTopLevels()) {
            if (m_x->windowName(window) == title && !m_x->isPopup(window) && focus(window))
                return window;
        }
        if (deadline.hasExpired())
            break;
        pause(20);
    }
    return 0;
}

// The list must be taken before the action that opens the window. Unlike waitForWindow(), this
// accepts popups and leaves the focus alone.
WindowId E2eSession::waitForNewWindow(const std::vector<WindowId> &before, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (ready()) {
        for (WindowId window : m_x->visibleTopLevels())
            if (std::find(before.begin(), before.end(), window) == before.end())
                return window;
        if (deadline.hasExpired())
            break;
        pause(20);
    }
    return 0;
}

// A window that is merely no longer visible counts as gone too. False also comes back when the
// session is not ready.
bool E2eSession::waitForWindowGone(WindowId window, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (ready()) {
        const std::vector<WindowId> windows = m_x->visibleTopLevels();
        if (std::find(windows.begin(), windows.end(), window) == windows.end())
            return true;
        if (deadline.hasExpired())
            break;
        pause(20);
    }
    return false;
}

bool E2eSession::focus(WindowId window)
{
    return runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"),
                                               QStringLiteral("--sync"), QString::number(window)});
}

QString E2eSession::focusedWindowName() const
{
    if (!ready())
        return {};
    const WindowId window = m_x->focusedWindow();
    // X reports 0 for no focus and 1 for focus that follows the pointer; neither is a window with
    // a name.
    return window > 1 ? m_x->windowName(window) : QString();
}

// Keys separated by spaces are pressed one after the other: "Tab F5" is two presses, "ctrl+s" is
// one.
bool E2eSession::key(const QString &keys)
{
    QStringList arguments {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
    arguments += keys.split(u' ', Qt::SkipEmptyParts);
    return runTool(QStringLiteral("xdotool"), arguments);
}

bool E2eSession::type(const QString &text)
{
    // The "--" keeps a text that begins with a dash from being read as an option.
    return runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                               QStringLiteral("20"), QStringLiteral("--"), text});
}

bool E2eSession::moveWindow(WindowId window, QPoint screenPosition)
{
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(window),
                    QString::number(screenPosition.x()), QString::number(screenPosition.y())});
}

bool E2eSession::movePointer(QPoint screenPosition)
{
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                    QString::number(screenPosition.x()), QString::number(screenPosition.y())});
}

// The position is relative to the window. Moving and clicking share one xdotool call, whose --sync
// finishes the move before the button goes down.
bool E2eSession::click(WindowId window, QPoint position, int button)
{
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                    QStringLiteral("--window"), QString::number(window),
                    QString::number(position.x()), QString::number(position.y()),
                    QStringLiteral("click"), QString::number(button)});
}

// Returns the first picture that differs, which may be a half-finished repaint; waitForStill() is
// for the final one. A failed grab is not taken for a change.
QImage E2eSession::waitForChange(WindowId window, const QImage &before, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (ready()) {
        const QImage now = grab(window);
        if (!now.isNull() && now != before)
            return now;
        if (deadline.hasExpired())
            break;
        pause(20);
    }
    return {};
}

bool E2eSession::waitForPixels(WindowId window, const QImage &expected, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (ready()) {
        if (grab(window) == expected)
            return true;
        if (deadline.hasExpired())
            break;
        pause(20);
    }
    return false;
}

// Every change restarts the quiet period: with quietMs 200 and a last change seen at 150 ms, the
// picture is returned at about 350 ms. Something that blinks faster than quietMs therefore runs
// into the timeout and gives a null image.
QImage E2eSession::waitForStill(WindowId window, int quietMs, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QImage last = grab(window);
    QDeadlineTimer quiet(quietMs);
    while (ready() && !deadline.hasExpired()) {
        pause(20);
        const QImage now = grab(window);
        if (now != last) {
            last = now;
            quiet.setRemainingTime(quietMs);
        } else if (quiet.hasExpired()) {
            return last;
        }
    }
    return {};
}

bool E2eSession::waitForExit(int timeoutMs)
{
    // waitForFinished() returns false for a process that has already ended, hence the state check.
    // The exit code is not looked at, only whether the program crashed.
    if (m_program.state() != QProcess::NotRunning && !m_program.waitForFinished(timeoutMs))
        return false;
    return m_program.exitStatus() == QProcess::NormalExit;
}

QByteArray E2eSession::output()
{
    // readAll() empties the process's buffer, so the text is collected here and each call returns
    // everything since the beginning.
    m_output += m_program.readAll();
    return m_output;
}

// A failing tool is logged and reported by the result alone; m_error stays untouched, so the
// session remains usable and callers can retry.
bool E2eSession::runTool(const QString &tool, const QStringList &arguments)
{
    if (!ready())
        return false;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    // This also returns false when the tool could not be started, for instance because it is not
    // installed.
    if (!process.waitForFinished(DefaultTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        qWarning("%s %s did not finish", qPrintable(tool), qPrintable(arguments.join(u' ')));
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(tool), qPrintable(arguments.join(u' ')),
                 process.readAll().constData());
        return false;
    }
    return true;
}

} // namespace zw::e2e
