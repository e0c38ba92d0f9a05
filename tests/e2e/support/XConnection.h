#pragma once

#include <QDeadlineTimer>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace zw::e2e {

using WindowId = std::uint32_t;

// A plain X client connection for looking at a display the way a window manager or a
// screenshot tool does: the top-level windows, their names, geometry and owning process,
// their pixels, and the close request of a window's close box. It sends no input; input
// goes through the XTEST extension (see E2eSession).
class XConnection
{
public:
    explicit XConnection(const QString &display);
    ~XConnection();

    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    bool ok() const { return m_connection != nullptr; }
    WindowId root() const { return m_root; }
    QSize screenSize() const { return m_screenSize; }

    // The mapped top-level windows (children of the root), bottom to top.
    std::vector<WindowId> visibleTopLevels() const;
    // Whether the window is a popup (a menu, a completer's list, a tooltip): it bypasses the
    // window manager (override-redirect). Qt gives popups the application's name as their
    // title, so a search by title must pass them over.
    bool isPopup(WindowId window) const;
    // The window's title (_NET_WM_NAME, else WM_NAME); empty when it has none.
    QString windowName(WindowId window) const;
    // The window's area in root coordinates; null when the window is gone.
    QRect geometry(WindowId window) const;
    // The process that owns the window (_NET_WM_PID), or -1.
    qint64 windowPid(WindowId window) const;
    // The icons the window offers the window manager (_NET_WM_ICON), one image per size;
    // empty when it offers none.
    std::vector<QImage> windowIcons(WindowId window) const;
    // The window with the keyboard focus (0 for none, 1 for "whatever is under the pointer").
    WindowId focusedWindow() const;

    // The pixels the window shows, children included, in the part of it given (all of it
    // when the rectangle is null); a null image when that fails.
    QImage grab(WindowId window, const QRect &part = QRect()) const;

    // Sends the window what a window manager sends when the user clicks its close box:
    // a WM_PROTOCOLS client message with WM_DELETE_WINDOW. False when the window does not
    // take part in that protocol.
    bool requestClose(WindowId window) const;

    // Binds each pair of keysyms (unshifted, shifted) to a keycode that has none yet, so
    // that typing them needs no change of the keyboard mapping later, which a program busy
    // reading keys can miss. False when a pair finds no free keycode or the server refuses.
    bool bindKeysyms(const std::vector<std::pair<std::uint32_t, std::uint32_t>> &pairs);

    // The content of the clipboard (the CLIPBOARD selection) converted to the target, as a
    // program pasting it asks for it: "UTF8_STRING" for text, "image/bmp", or "TARGETS" for
    // the list of targets (as atoms; see clipboardTargets). Nothing when no program owns the
    // clipboard, the owner refuses the target or does not answer in time. Large contents
    // sent in pieces (INCR) are joined. Events other than the answer's are dropped meanwhile.
    std::optional<QByteArray> clipboard(const char *target, int timeoutMs = 10000);
    // The names of the targets the clipboard's owner offers; empty when none.
    QStringList clipboardTargets(int timeoutMs = 10000);

    // Reports every top-level window that becomes mapped from now on (see nextMappedWindow).
    void watchMaps();
    // Waits for the next top-level window to be mapped after watchMaps(); 0 on time-out.
    WindowId nextMappedWindow(int timeoutMs);

private:
    std::uint32_t atom(const char *name) const;
    // Waits for the next event of this type (response type without the sent bit) for which
    // accept(event) holds; null on time-out. Other events are dropped.
    struct EventDeleter
    {
        void operator()(void *event) const;
    };
    using Event = std::unique_ptr<void, EventDeleter>;
    template<typename Accept>
    Event waitForEvent(std::uint8_t type, Accept &&accept, const QDeadlineTimer &deadline);

    xcb_connection_t *m_connection = nullptr;
    WindowId m_root = 0;
    QSize m_screenSize;
};

} // namespace zw::e2e
