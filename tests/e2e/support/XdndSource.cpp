/*
 * Plays the source side of an XDND drag synchronously, on an XCB connection that only this object
 * uses. drop() encodes the URIs, checks the target's XdndAware property, takes the selection, and
 * then sends each message and waits for its answer before going on. The target fetches the data
 * while drop() is still waiting, so waitForMessage() also serves selection requests out of
 * m_uriList. A failed constructor leaves m_connection null, which drop() checks before it makes
 * any X request.
 */
#include "XdndSource.h"

#include <QDeadlineTimer>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zw::e2e {

namespace {

// The highest version offered; drop() lowers it to the target's version when that is smaller.
constexpr std::uint32_t XdndVersion = 5;

// XCB hands out replies and events as malloc'd memory that the caller must free. A null reply may
// be passed too, since unique_ptr does not call its deleter on null.
template<typename T>
std::unique_ptr<T, decltype(&std::free)> own(T *reply)
{
    return {reply, &std::free};
}

} // namespace

XdndSource::XdndSource(const QString &display)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    // xcb_connect() returns a connection object even when it fails, so the error has to be asked
    // for and the object still has to be released.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks to the screen that the display name selected; rem reaches 0 when the server has fewer
    // screens.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = screens.data->root;
    // The drag's own window: never mapped, it owns the selection and gets the answers.
    m_window = xcb_generate_id(m_connection);
    // An input-only window must have depth 0 and border width 0, or the server refuses it.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1,
                      1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(m_connection);
}

XdndSource::~XdndSource()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Creates the atom if the server does not know it yet, and returns XCB_ATOM_NONE when no reply
// comes. Every call is a round trip; events that arrive meanwhile stay in XCB's queue for
// waitForMessage().
std::uint32_t XdndSource::atom(const char *name) const
{
    auto reply = own(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

void XdndSource::sendMessage(WindowId target, std::uint32_t type, const std::uint32_t (&data)[5])
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = target;
    event.type = type;
    std::copy(std::begin(data), std::end(data), event.data.data32);
    // With an empty event mask the server delivers the event to the client that created the target
    // window, whatever events that client selected.
    xcb_send_event(m_connection, 0, target, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(m_connection);
}

void XdndSource::answerSelectionRequest(const void *raw)
{
    const auto *request = static_cast<const xcb_selection_request_event_t *>(raw);
    const std::uint32_t uriList = atom("text/uri-list");
    const std::uint32_t targets = atom("TARGETS");
    // Older requestors may leave the property unset; by the ICCCM convention the target atom then
    // names the property.
    const std::uint32_t property =
        request->property != XCB_ATOM_NONE ? request->property : request->target;
    xcb_selection_notify_event_t notify {};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    // The property has to be written before the notify goes out, because the requestor reads it as
    // soon as it is notified.
    if (request->target == uriList) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                            uriList, 8, std::uint32_t(m_uriList.size()), m_uriList.constData());
    } else if (request->target == targets) {
        const std::uint32_t offered[] = {targets, uriList};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                            XCB_ATOM_ATOM, 32, 2, offered);
    } else {
        // A notify without a property tells the requestor that the conversion was refused, so it
        // need not wait for a time-out.
        notify.property = XCB_ATOM_NONE;
    }
    xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&notify));
    xcb_flush(m_connection);
}

bool XdndSource::waitForMessage(std::uint32_t type, std::uint32_t (&data)[5], int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Empties XCB's queue before sleeping: events already read from the socket would not wake
        // poll().
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const auto owned = own(event);
            // Events made by SendEvent carry the top bit: a client message, type 33, arrives as
            // 161, and the mask turns it back into 33.
            const std::uint8_t kind = event->response_type & 0x7f;
            if (kind == XCB_SELECTION_REQUEST) {
                answerSelectionRequest(event);
            } else if (kind == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (message->type == type) {
                    std::copy(message->data.data32, message->data.data32 + 5, data);
                    return true;
                }
            }
        }
        if (xcb_connection_has_error(m_connection) || deadline.hasExpired())
            return false;
        // Sleeps at most 100 ms at a time, then looks at the queue, the connection and the
        // deadline again.
        pollfd fd {xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&fd, 1, int(std::min<qint64>(deadline.remainingTime(), 100)));
    }
}

XdndSource::Outcome XdndSource::drop(WindowId target, QPoint position, const QList<QUrl> &uris,
                                     int timeoutMs)
{
    Outcome outcome;
    if (!m_connection) {
        outcome.error = QStringLiteral("no connection to the display");
        return outcome;
    }
    m_uriList.clear();
    for (const QUrl &uri : uris)
        m_uriList += uri.toEncoded() + "\r\n";

    // The target takes part when its XdndAware property names a version we speak.
    const std::uint32_t awareAtom = atom("XdndAware");
    auto aware = own(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, target, awareAtom, XCB_ATOM_ATOM, 0, 1), nullptr));
    // The length is in bytes, so one 32-bit version number needs 4. A window without the property
    // yields 0 and counts as not aware, with no error set.
    if (!aware || xcb_get_property_value_length(aware.get()) < 4)
        return outcome;
    // A target announcing 4 is spoken to in version 4, one announcing 7 in version 5; one
    // announcing 1 counts as not aware.
    const std::uint32_t version =
        std::min(XdndVersion, *static_cast<std::uint32_t *>(xcb_get_property_value(aware.get())));
    outcome.aware = version >= 2;
    if (!outcome.aware)
        return outcome;

    // Where the pointer is during the drag, in root coordinates.
    auto translated = own(xcb_translate_coordinates_reply(
        m_connection,
        xcb_translate_coordinates(m_connection, target, m_root, std::int16_t(position.x()),
                                  std::int16_t(position.y())),
        nullptr));
    if (!translated) {
        outcome.error = QStringLiteral("the target window is gone");
        return outcome;
    }
    // Packs x into the high and y into the low 16 bits: (400, 300) gives 0x0190012C. The cast to
    // 16 bits keeps a negative y from spreading its sign into the x half.
    const std::uint32_t rootPosition =
        (std::uint32_t(std::uint16_t(translated->dst_x)) << 16) |
        std::uint16_t(translated->dst_y);

    const std::uint32_t selection = atom("XdndSelection");
    const std::uint32_t copy = atom("XdndActionCopy");
    // Ownership comes before XdndEnter, as the target may ask for the data from then on.
    xcb_set_selection_owner(m_connection, m_window, selection, XCB_CURRENT_TIME);
    // The version sits in the top byte of the second word. Bit 0 stays clear, which means that the
    // up to three types offered are all in this message.
    sendMessage(target, atom("XdndEnter"),
                {m_window, version << 24, atom("text/uri-list"), XCB_ATOM_NONE, XCB_ATOM_NONE});
    sendMessage(target, atom("XdndPosition"),
                {m_window, 0, rootPosition, XCB_CURRENT_TIME, copy});
    std::uint32_t status[5] = {};
    // This wait and the one for XdndFinished each get the full timeoutMs, so drop() can take about
    // twice that.
    if (!waitForMessage(atom("XdndStatus"), status, timeoutMs)) {
        outcome.error = QStringLiteral("no XdndStatus came");
        sendMessage(target, atom("XdndLeave"), {m_window, 0, 0, 0, 0});
        return outcome;
    }
    // Bit 0 of the second word says whether the target would take the drop at this position.
    outcome.accepted = (status[1] & 1) != 0;
    if (!outcome.accepted) {
        sendMessage(target, atom("XdndLeave"), {m_window, 0, 0, 0, 0});
        return outcome;
    }
    sendMessage(target, atom("XdndDrop"), {m_window, 0, XCB_CURRENT_TIME, 0, 0});
    std::uint32_t finished[5] = {};
    if (!waitForMessage(atom("XdndFinished"), finished, timeoutMs)) {
        outcome.error = QStringLiteral("no XdndFinished came");
        return outcome;
    }
    outcome.finished = (finished[1] & 1) != 0;
    return outcome;
}

} // namespace zw::e2e
