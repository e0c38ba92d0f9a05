/*
 * Queries and controls windows, keyboard mapping and clipboard of an X server directly through
 * xcb. The public methods check m_connection first and return an empty or failing result without
 * it; atom() and waitForEvent() leave that check to their callers. Queries block until the reply
 * arrives, and a null reply, as for a window that has gone, becomes an empty result.
 * nextMappedWindow() and waitForEvent() read the same event queue and discard what they are not
 * looking for, so a clipboard() call swallows map events that are still queued.
 */
#include "XConnection.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <QDeadlineTimer>
#include <QScopeGuard>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zw::e2e {

namespace {

// Replies of xcb are malloc'ed.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Takes ownership of a reply, which may be null; callers test the pointer before use. The deleter
// is passed explicitly because a function pointer has no useful default.
template<typename T>
Reply<T> own(T *reply)
{
    return Reply<T>(reply, &std::free);
}

} // namespace

XConnection::XConnection(const QString &display)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    // xcb_connect() returns an object even when it fails, so the error has to be queried, and the
    // object still needs xcb_disconnect().
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The display name may select a screen: ":5.1" yields screenNumber 1, so one step. If the
    // server has fewer screens, rem reaches 0 and the connection is given up.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    // Assigned only after all checks, so a failed constructor leaves no half-usable connection
    // behind.
    m_connection = connection;
    m_root = screens.data->root;
    m_screenSize = QSize(screens.data->width_in_pixels, screens.data->height_in_pixels);
}

XConnection::~XConnection()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::uint32_t XConnection::atom(const char *name) const
{
    // The 0 means that a missing atom is created, so XCB_ATOM_NONE comes back only when the
    // request itself failed. Each call costs a round trip.
    auto reply = own(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

std::vector<WindowId> XConnection::visibleTopLevels() const
{
    std::vector<WindowId> windows;
    if (!m_connection)
        return windows;
    auto tree =
        own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return windows;
    // Points into the reply, so tree must outlive every use of children.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // All requests go out before the first reply is read, which costs about one round trip instead
    // of one per window.
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_window_attributes(m_connection, children[i]));
    for (int i = 0; i < count; ++i) {
        auto attributes =
            own(xcb_get_window_attributes_reply(m_connection, cookies[size_t(i)], nullptr));
        // A window destroyed since the tree was read has no attributes and is skipped. The result
        // keeps the server's stacking order, bottom window first.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            windows.push_back(children[i]);
    }
    return windows;
}

bool XConnection::isPopup(WindowId window) const
{
    if (!m_connection)
        return false;
    auto attributes = own(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    // Menus and similar windows set override_redirect to keep a window manager from handling them.
    // A window that has gone counts as no popup.
    return attributes && attributes->override_redirect;
}

QString XConnection::windowName(WindowId window) const
{
    if (!m_connection)
        return {};
    const std::uint32_t utf8 = atom("UTF8_STRING");
    // The UTF-8 title is preferred; the older WM_NAME is read only when the first is missing,
    // empty or not made of bytes.
    for (const std::uint32_t property : {atom("_NET_WM_NAME"), std::uint32_t(XCB_ATOM_WM_NAME)}) {
        auto reply = own(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            nullptr));
        if (!reply || reply->format != 8 || reply->value_len == 0)
            continue;
        const char *bytes = static_cast<const char *>(xcb_get_property_value(reply.get()));
        const int length = xcb_get_property_value_length(reply.get());
        // The type stored with the property decides the decoding, not the property's name, because
        // WM_NAME may hold UTF-8 as well.
        return reply->type == utf8 ? QString::fromUtf8(bytes, length)
                                   : QString::fromLatin1(bytes, length);
    }
    return {};
}

QRect XConnection::geometry(WindowId window) const
{
    if (!m_connection)
        return {};
    auto geometry =
        own(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!geometry)
        return {};
    // xcb_get_geometry() gives a position relative to the parent. Translating the window's own
    // origin to the root yields screen coordinates even when the window is nested.
    auto position = own(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!position)
        return {};
    return QRect(position->dst_x, position->dst_y, geometry->width, geometry->height);
}

qint64 XConnection::windowPid(WindowId window) const
{
    if (!m_connection)
        return -1;
    auto reply = own(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // The property is set by the window's own client and may be absent; -1 then tells "unknown"
    // from a real process id.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return -1;
    return *static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
}

std::vector<QImage> XConnection::windowIcons(WindowId window) const
{
    std::vector<QImage> icons;
    if (!m_connection)
        return icons;
    // The length counts 32-bit units, so up to 64 MiB are read, room for several icon sizes in one
    // property.
    auto reply =
        own(xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, atom("_NET_WM_ICON"),
                                                    XCB_ATOM_CARDINAL, 0, 0x1000000),
                                   nullptr));
    if (!reply || reply->format != 32)
        return icons;
    const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    const std::size_t count = std::size_t(xcb_get_property_value_length(reply.get())) / 4;
    // Each icon: its width, its height, then its pixels row by row as ARGB.
    for (std::size_t at = 0; at + 2 <= count;) {
        const std::uint32_t width = values[at];
        const std::uint32_t height = values[at + 1];
        at += 2;
        // A 16 x 16 icon needs 256 more values after its two size values. The size limits also
        // keep the conversions to int in range. A malformed entry ends the loop, but the icons
        // before it are kept.
        if (width == 0 || height == 0 || width > 4096 || height > 4096 ||
            count - at < std::size_t(width) * height)
            break;
        QImage icon(int(width), int(height), QImage::Format_ARGB32);
        for (int y = 0; y < int(height); ++y)
            for (int x = 0; x < int(width); ++x)
                icon.setPixel(x, y, values[at + std::size_t(y) * width + std::size_t(x)]);
        at += std::size_t(width) * height;
        icons.push_back(icon);
    }
    return icons;
}

WindowId XConnection::focusedWindow() const
{
    if (!m_connection)
        return 0;
    auto reply =
        own(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // Besides a window, the server may report 0 for no focus or 1 for "follows the pointer";
    // neither is a window id.
    return reply ? reply->focus : 0;
}

QImage XConnection::grab(WindowId window, const QRect &part) const
{
    if (!m_connection)
        return {};
    auto geometry =
        own(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    // The conversion below understands only 24-bit windows, so any other depth gives a null image.
    if (!geometry || geometry->depth != 24)
        return {};
    const QRect whole(0, 0, geometry->width, geometry->height);
    // A null part means the whole window. Otherwise the part, in window coordinates, is clipped,
    // because the server rejects a request that reaches beyond the window.
    const QRect area = part.isNull() ? whole : part.intersected(whole);
    if (area.isEmpty())
        return {};
    auto image = own(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(area.x()),
                      std::int16_t(area.y()), std::uint16_t(area.width()),
                      std::uint16_t(area.height()), ~0u),
        nullptr));
    const int width = area.width();
    const int height = area.height();
    // 24-bit colour comes as 32 bits per pixel, blue-green-red-unused, rows unpadded.
    if (!image || xcb_get_image_data_length(image.get()) < width * height * 4)
        return {};
    const auto *data = reinterpret_cast<const std::uint32_t *>(xcb_get_image_data(image.get()));
    QImage result(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // The fourth byte of each pixel carries no colour, while Format_RGB32 expects 0xff there,
        // so it is replaced.
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (data[size_t(y) * size_t(width) + size_t(x)] & 0x00ffffffu);
    }
    return result;
}

bool XConnection::requestClose(WindowId window) const
{
    if (!m_connection)
        return false;
    const std::uint32_t protocols = atom("WM_PROTOCOLS");
    const std::uint32_t deleteWindow = atom("WM_DELETE_WINDOW");
    auto reply = own(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, protocols, XCB_ATOM_ATOM, 0, 64),
        nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    // A client that does not list WM_DELETE_WINDOW has not agreed to handle this message, so
    // nothing is sent.
    if (std::find(atoms, atoms + count, deleteWindow) == atoms + count)
        return false;

    xcb_client_message_event_t message;
    // The event goes out as raw bytes, so the unused data fields must be zero.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&message));
    // True means that the request was written out, not that the window has closed; the program may
    // still ask a question first.
    return xcb_flush(m_connection) > 0;
}

void XConnection::watchMaps()
{
    if (!m_connection)
        return;
    // Selected on the root, this reports changes of its direct children, the top-level windows.
    // Windows mapped before the call raise no event, so call it before the action to be observed.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
}

WindowId XConnection::nextMappedWindow(int timeoutMs)
{
    if (!m_connection)
        return 0;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The queue is emptied before polling, because xcb may already have read events from the
        // socket that poll() would no longer announce. Events behind the returned one stay queued
        // for the next call.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            // The top bit marks events sent by another client and is masked off for the
            // comparison.
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const WindowId window =
                mapped ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window : 0;
            std::free(event);
            if (mapped)
                return window;
        }
        if (xcb_connection_has_error(m_connection) || deadline.hasExpired())
            return 0;
        // Sleeps at most 100 ms at a time: with 250 ms left, an idle connection is polled for 100,
        // 100 and 50 ms.
        pollfd fd {xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&fd, 1, int(std::min<qint64>(deadline.remainingTime(), 100)));
    }
}

bool XConnection::bindKeysyms(const std::vector<std::pair<std::uint32_t, std::uint32_t>> &pairs)
{
    if (!m_connection)
        return false;
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const int first = setup->min_keycode;
    // The usual keycodes 8 to 255 give 248, which still fits the 8-bit count of the request.
    const int count = setup->max_keycode - first + 1;
    auto mapping = own(xcb_get_keyboard_mapping_reply(
        m_connection,
        xcb_get_keyboard_mapping(m_connection, xcb_keycode_t(first), std::uint8_t(count)),
        nullptr));
    if (!mapping)
        return false;
    const int perKeycode = mapping->keysyms_per_keycode;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    if (perKeycode < 2 ||
        xcb_get_keyboard_mapping_keysyms_length(mapping.get()) < count * perKeycode)
        return false;

    // Free keycodes from the top down; xdotool's own scratch keycodes come from the same
    // pool, and enough of them stay free.
    int keycode = first + count - 1;
    for (const auto &[unshifted, shifted] : pairs) {
        // Looks at the mapping as it was fetched, which does not show the bindings made in this
        // loop. Stepping keycode down after each pair is what prevents a keycode from being used
        // twice.
        const auto isFree = [&](int code) {
            const xcb_keysym_t *row = keysyms + std::ptrdiff_t(code - first) * perKeycode;
            return std::all_of(row, row + perKeycode,
                               [](xcb_keysym_t keysym) { return keysym == 0; });
        };
        while (keycode >= first && !isFree(keycode))
            --keycode;
        // No free keycode is left. Pairs bound before this point stay bound, as they do after a
        // server error below.
        if (keycode < first)
            return false;
        // Both groups alike, so the binding holds whatever group is active.
        std::vector<xcb_keysym_t> row(std::size_t(perKeycode), 0);
        // Levels come in pairs, unshifted and shifted, one pair per group. With 7 keysyms per
        // keycode the row becomes u s u s 0 0 0; with 2 only the first pair is filled.
        for (int level = 0; level + 1 < perKeycode && level < 4; level += 2) {
            row[std::size_t(level)] = unshifted;
            row[std::size_t(level) + 1] = shifted;
        }
        // The checked form waits for the server's verdict on each pair, so a binding is in force
        // before the next one is made.
        const xcb_void_cookie_t cookie = xcb_change_keyboard_mapping_checked(
            m_connection, 1, xcb_keycode_t(keycode), std::uint8_t(perKeycode), row.data());
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            std::free(error);
            return false;
        }
        --keycode;
    }
    return true;
}

void XConnection::EventDeleter::operator()(void *event) const
{
    std::free(event);
}

// Returns the first event of this type that accept() approves, or null on time-out or a broken
// connection. Rejected events are freed and lost, so accept() must not keep the pointer it gets.
template<typename Accept>
XConnection::Event XConnection::waitForEvent(std::uint8_t type, Accept &&accept,
                                             const QDeadlineTimer &deadline)
{
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            Event owned(event);
            if ((event->response_type & 0x7f) == type && accept(event))
                return owned;
        }
        if (xcb_connection_has_error(m_connection) || deadline.hasExpired())
            return nullptr;
        pollfd fd {xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&fd, 1, int(std::min<qint64>(deadline.remainingTime(), 100)));
    }
}

std::optional<QByteArray> XConnection::clipboard(const char *target, int timeoutMs)
{
    if (!m_connection)
        return std::nullopt;
    // One deadline covers the whole transfer, including all pieces of an incremental one.
    const QDeadlineTimer deadline(timeoutMs);
    const std::uint32_t clipboardAtom = atom("CLIPBOARD");
    const std::uint32_t targetAtom = atom(target);
    const std::uint32_t property = atom("ZW_E2E_CLIPBOARD");
    const std::uint32_t incr = atom("INCR");

    // A window of our own that receives the answer in its property.
    const xcb_window_t window = xcb_generate_id(m_connection);
    // Property changes matter only for incremental transfers, but must be selected before the
    // request so that none is missed.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // Removes the window on every way out, time-outs included.
    const auto destroy = qScopeGuard([&] {
        xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
    });
    xcb_convert_selection(m_connection, window, clipboardAtom, targetAtom, property,
                          XCB_CURRENT_TIME);
    xcb_flush(m_connection);

    const Event notified = waitForEvent(
        XCB_SELECTION_NOTIFY,
        [&](xcb_generic_event_t *event) {
            return reinterpret_cast<xcb_selection_notify_event_t *>(event)->requestor == window;
        },
        deadline);
    // A notification without a property means that the clipboard has no owner or that the owner
    // cannot supply this target.
    if (!notified ||
        static_cast<xcb_selection_notify_event_t *>(notified.get())->property == XCB_ATOM_NONE)
        return std::nullopt;

    // Reads and deletes the property; deleting it asks an INCR sender for the next piece.
    const auto take = [&](std::uint32_t *type) -> std::optional<QByteArray> {
        auto reply =
            own(xcb_get_property_reply(m_connection,
                                       xcb_get_property(m_connection, 1, window, property,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff),
                                       nullptr));
        xcb_flush(m_connection);
        if (!reply)
            return std::nullopt;
        *type = reply->type;
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    };
    std::uint32_t type = 0;
    std::optional<QByteArray> data = take(&type);
    // Ordinary answers are complete after one read. The type INCR instead announces pieces, and
    // the deletion in take() has just told the sender to begin.
    if (!data || type != incr)
        return data;

    QByteArray joined;
    for (;;) {
        // Only new values count, since our own deletions raise the same event type. The event for
        // the INCR announcement itself came before the selection notification and was dropped by
        // the earlier wait; taken here, it would lead to an empty read and end the transfer early.
        const Event changed = waitForEvent(
            XCB_PROPERTY_NOTIFY,
            [&](xcb_generic_event_t *event) {
                const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
                return notify->window == window && notify->atom == property &&
                       notify->state == XCB_PROPERTY_NEW_VALUE;
            },
            deadline);
        if (!changed)
            return std::nullopt;
        const std::optional<QByteArray> piece = take(&type);
        if (!piece)
            return std::nullopt;
        // An empty piece marks the end: "abc", "de" and "" give "abcde". A time-out before it
        // discards what was collected, so a partial text is never returned.
        if (piece->isEmpty())
            return joined;
        joined += *piece;
    }
}

QStringList XConnection::clipboardTargets(int timeoutMs)
{
    QStringList names;
    const std::optional<QByteArray> atoms = clipboard("TARGETS", timeoutMs);
    if (!atoms)
        return names;
    const auto *list = reinterpret_cast<const std::uint32_t *>(atoms->constData());
    // The answer is a plain array of 32-bit atoms: 20 bytes hold 5 targets. Atoms whose name
    // cannot be fetched are left out.
    const int count = int(atoms->size() / 4);
    for (int i = 0; i < count; ++i) {
        auto reply = own(xcb_get_atom_name_reply(
            m_connection, xcb_get_atom_name(m_connection, list[i]), nullptr));
        if (reply)
            names << QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                         xcb_get_atom_name_name_length(reply.get()));
    }
    return names;
}

} // namespace zw::e2e
