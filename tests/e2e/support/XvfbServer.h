#pragma once

#include <QProcess>
#include <QSize>
#include <QString>

namespace zw::e2e {

// An Xvfb X server of its own on a free display number, for the life of the object.
// Xvfb picks the number itself (-displayfd), so servers started side by side, by parallel
// tests or other programs, never collide. There is no window manager on it, and no GLX.
class XvfbServer
{
public:
    // Starts the server with one screen of the given size and 24-bit colour; waits until it
    // accepts connections (at most 15 s). Check ok() afterwards.
    explicit XvfbServer(QSize screen = QSize(1280, 1024));
    ~XvfbServer(); // stops the server

    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    bool ok() const { return !m_display.isEmpty(); }
    QString error() const { return m_error; }
    // The display name, as for DISPLAY: ":7".
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
    QString m_error;
};

} // namespace zw::e2e
