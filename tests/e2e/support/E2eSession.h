#pragma once

// End-to-end test sessions: the real program on an X server of its own, driven by real key
// presses and mouse clicks, observed through its windows and their pixels.
//
//     E2eSession session;                        // starts Xvfb on a free display
//     QVERIFY2(session.ready(), qPrintable(session.error()));
//     QVERIFY(session.start(ZW_PROGRAM));        // the built Zugwaage (path from CMake)
//     const WindowId main = session.waitForWindow("Derodazuviduvov");
//     QVERIFY(main);
//     QVERIFY(session.key("ctrl+s"));            // xdotool key names, to the focused window
//     const WindowId dialog = session.waitForWindow("Save file as");
//     QVERIFY(session.type("/tmp/x/a.xml"));
//     QVERIFY(session.key("Return"));
//     QVERIFY(session.waitForWindowGone(dialog));
//     QVERIFY(session.key("Escape"));
//     QVERIFY(session.waitForExit());
//     QCOMPARE(session.exitCode(), 0);
//
// The X server has no window manager. So nobody gives a new window the keyboard focus:
// waitForWindow() does that, as a window manager would; after a dialog closes, call
// focus() on the window that should get the keys next. focusedWindowName() reads the
// focus directly (there is no "active window" without a window manager).
//
// The keyboard has keys of its own for the German letters, so type() types them as reliably
// as ASCII.
//
// Each session has its own folder (workDir()) that is removed with it; the program runs with
// it as its working directory and XDG_RUNTIME_DIR. The program's stdout and stderr are
// collected (output()). The destructor kills a program that is still running and stops Xvfb.
//
// Tools needed at run time: Xvfb (xvfb) and xdotool.

#include "XConnection.h"
#include "XvfbServer.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace zw::e2e {

class E2eSession
{
public:
    // Time allowed for anything to happen on screen; generous for sanitizer builds.
    static constexpr int DefaultTimeoutMs = 30000;

    explicit E2eSession(QSize screen = QSize(1280, 1024));
    ~E2eSession();

    E2eSession(const E2eSession &) = delete;
    E2eSession &operator=(const E2eSession &) = delete;

    // False when Xvfb or the connection to it failed; error() says why.
    bool ready() const;
    QString error() const { return m_error; }
    QString display() const { return m_server.display(); }
    XConnection &x() { return *m_x; }
    // The session's own folder, removed with the session.
    QString workDir() const { return m_dir.path(); }

    // Starts the program on this display. With asName, copies the program file into
    // workDir() under that name first and starts the copy (the program then calls itself
    // by that name). False when it could not be started.
    bool start(const QString &program, const QString &asName = QString(),
               const QStringList &arguments = {});
    qint64 pid() const { return m_program.processId(); }
    // The environment the program runs in (this display, the session's runtime folder, the
    // variables set below), for other programs a test starts beside it.
    QProcessEnvironment programEnvironment() const;
    // Sets a variable of that environment for the programs started from now on
    // ("HOME", "QT_SCALE_FACTOR").
    void setProgramVariable(const QString &name, const QString &value)
    {
        m_variables.insert(name, value);
    }

    // Waits for a mapped top-level window with exactly this title that is no popup, gives it
    // the keyboard focus and returns it; 0 on time-out.
    WindowId waitForWindow(const QString &title, int timeoutMs = DefaultTimeoutMs);
    // Waits for a mapped top-level window that is not in `before` (a popup menu, say);
    // 0 on time-out. It gets no focus (popups take it themselves).
    WindowId waitForNewWindow(const std::vector<WindowId> &before,
                              int timeoutMs = DefaultTimeoutMs);
    // Waits until the window is no longer mapped.
    bool waitForWindowGone(WindowId window, int timeoutMs = DefaultTimeoutMs);

    // Gives the window the keyboard focus, as a window manager does on activation.
    bool focus(WindowId window);
    // The title of the window with the keyboard focus; empty when none has it.
    QString focusedWindowName() const;

    // Presses keys for real (XTEST through xdotool), to the window with the focus.
    // keys: xdotool key names, several separated by blanks: "F5", "ctrl+o", "ctrl+alt+s",
    // "Escape", "Return", "Down Down Return".
    bool key(const QString &keys);
    // Types the text for real, character by character.
    bool type(const QString &text);
    // Moves a top-level window to the position on the screen, as a user drags it.
    bool moveWindow(WindowId window, QPoint screenPosition);
    // Moves the pointer to the position on the screen.
    bool movePointer(QPoint screenPosition);
    // Moves the pointer to the position inside the window and clicks the button there.
    bool click(WindowId window, QPoint position, int button = 1);

    // The window's pixels now.
    QImage grab(WindowId window) const { return m_x->grab(window); }
    // Waits until the window's pixels differ from `before` and returns them; a null image on
    // time-out.
    QImage waitForChange(WindowId window, const QImage &before, int timeoutMs = DefaultTimeoutMs);
    // Waits until the window shows exactly these pixels. Unlike two images that each stood
    // still for a while, this is not fooled by a blinking text caret, which shows both of
    // its phases in turn.
    bool waitForPixels(WindowId window, const QImage &expected, int timeoutMs = DefaultTimeoutMs);
    // Waits until the window's pixels have stayed the same for quietMs and returns them.
    QImage waitForStill(WindowId window, int quietMs = 300, int timeoutMs = DefaultTimeoutMs);

    // Closes the window by its close box: the request a window manager sends.
    bool requestClose(WindowId window) { return m_x->requestClose(window); }

    // Waits for the program to end. True when it ended by itself (not by a signal) in time.
    bool waitForExit(int timeoutMs = DefaultTimeoutMs);
    int exitCode() const { return m_program.exitCode(); }
    bool isRunning() const { return m_program.state() != QProcess::NotRunning; }
    // What the program wrote to stdout and stderr so far.
    QByteArray output();

    // Lets the test's own event loop run for a while (reads the program's output).
    static void pause(int ms);

private:
    bool runTool(const QString &tool, const QStringList &arguments);

    QTemporaryDir m_dir;
    QProcessEnvironment m_variables;
    XvfbServer m_server;
    std::unique_ptr<XConnection> m_x;
    QProcess m_program;
    QByteArray m_output;
    QString m_error;
};

} // namespace zw::e2e
