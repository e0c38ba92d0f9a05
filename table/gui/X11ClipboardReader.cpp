#include "table/gui/X11ClipboardReader.h"

#include "common/Failure.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

namespace zw {

namespace {

using Clock = std::chrono::steady_clock;

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T>
Reply<T> reply(T *p)
{
    return Reply<T>(p, &std::free);
}

// The bytes fetched per request of a property's value: a chunk as holders send them.
constexpr std::uint32_t UnitsPerRequest = 1U << 20; // of four bytes

Failure noHandover()
{
    return Failure("The program that holds the clipboard did not hand over its text");
}

class Transfer
{
public:
    // Takes the connection over.
    Transfer(xcb_connection_t *c, std::size_t limit, const std::atomic_bool &cancel)
        : m_c(c), m_limit(limit), m_cancel(cancel)
    {
    }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    std::optional<X11ClipboardText> run()
    {
        const xcb_atom_t clipboard = atom("CLIPBOARD");
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        m_incr = atom("INCR");
        m_property = atom("ZW_CLIPBOARD_TEXT");
        if (!clipboard || !utf8 || !m_incr || !m_property)
            return std::nullopt;
        const auto owner =
            reply(xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, clipboard), nullptr));
        if (!owner || owner->owner == XCB_NONE)
            return std::nullopt;

        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        xcb_convert_selection(m_c, m_window, clipboard, utf8, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_c);

        const auto notify = waitFor([this](const xcb_generic_event_t *e) {
            return (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
                   reinterpret_cast<const xcb_selection_notify_event_t *>(e)->requestor ==
                       m_window;
        });
        if (!notify)
            return X11ClipboardText {};
        if (reinterpret_cast<const xcb_selection_notify_event_t *>(notify.get())->property ==
            XCB_NONE)
            return std::nullopt; // no UTF8_STRING: QClipboard converts what there is

        if (readProperty() != m_incr)
            return std::move(m_text);
        // Incremental: deleting the property asks for each next chunk; an empty one ends it.
        xcb_delete_property(m_c, m_window, m_property);
        xcb_flush(m_c);
        for (;;) {
            const auto next =
                waitFor([this](const xcb_generic_event_t *e) { return isNewChunk(e); });
            if (!next)
                return std::move(m_text);
            const std::size_t before = m_seen;
            readProperty();
            xcb_flush(m_c);
            if (m_seen == before)
                return std::move(m_text);
            if (m_text.more) {
                // The rest is taken and dropped beside, so that the holder finishes while the
                // paste goes on: a holder left waiting may give up its clipboard.
                std::thread(drain, m_c, std::exchange(m_window, 0), m_property).detach();
                m_c = nullptr;
                return std::move(m_text);
            }
        }
    }

    ~Transfer()
    {
        if (!m_c)
            return;
        if (m_window)
            xcb_destroy_window(m_c, m_window);
        xcb_disconnect(m_c);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        const auto r = reply(xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : XCB_NONE;
    }

    // Whether the event says that the holder has put the next chunk of an incremental
    // transfer into the property.
    bool isNewChunk(const xcb_generic_event_t *e) const
    {
        if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(e);
        return p->window == m_window && p->atom == m_property &&
               p->state == XCB_PROPERTY_NEW_VALUE;
    }

    // Reads the property's whole value, keeps what fits under the limit, deletes it and
    // returns its type.
    xcb_atom_t readProperty()
    {
        xcb_atom_t type = XCB_NONE;
        for (std::uint32_t offset = 0;;) {
            const auto value = reply(xcb_get_property_reply(
                m_c,
                xcb_get_property(m_c, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, offset,
                                 UnitsPerRequest),
                nullptr));
            if (!value)
                throw noHandover();
            type = value->type;
            const auto length = std::size_t(xcb_get_property_value_length(value.get()));
            if (type != m_incr) {
                const auto *bytes = static_cast<const char *>(xcb_get_property_value(value.get()));
                const std::size_t room = m_limit - std::min(m_limit, m_text.bytes.size());
                m_text.bytes.append(bytes, std::min(length, room));
                m_text.more = m_text.more || length > room;
                m_seen += length;
            }
            offset += std::uint32_t(length / 4);
            if (value->bytes_after == 0 || length == 0 || (type != m_incr && m_text.more))
                break;
        }
        xcb_delete_property(m_c, m_window, m_property);
        return type;
    }

    // The next event that `wanted` takes, other events dropped; null after a cancel.
    template<typename Wanted>
    Reply<xcb_generic_event_t> waitFor(const Wanted &wanted)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
                auto owned = reply(event);
                if (wanted(event))
                    return owned;
            }
            if (xcb_connection_has_error(m_c) || Clock::now() >= deadline)
                throw noHandover();
            if (m_cancel.load(std::memory_order_relaxed))
                return reply<xcb_generic_event_t>(nullptr);
            pollfd fd {xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&fd, 1, PollStepMs);
        }
    }

    // Deletes each further chunk of an incremental transfer until the empty one that ends it,
    // or until the holder stops for TimeoutMs; then lets the window and the connection go.
    static void drain(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
    {
        const std::atomic_bool never = false;
        Transfer rest(c, 0, never);
        rest.m_window = window;
        rest.m_property = property;
        try {
            for (;;) {
                const auto next =
                    rest.waitFor([&](const xcb_generic_event_t *e) { return rest.isNewChunk(e); });
                const auto size = reply(xcb_get_property_reply(
                    c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
                    nullptr));
                xcb_delete_property(c, window, property);
                xcb_flush(c);
                if (!next || !size || size->bytes_after == 0)
                    return;
            }
        } catch (...) {
            // The holder stopped: nothing is left to take.
        }
    }

    static constexpr int TimeoutMs = X11ClipboardReader::TimeoutMs;
    static constexpr int PollStepMs = X11ClipboardReader::PollStepMs;

    xcb_connection_t *m_c;
    std::size_t m_limit;
    const std::atomic_bool &m_cancel;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    xcb_window_t m_window = 0;
    X11ClipboardText m_text;
    std::size_t m_seen = 0; // bytes handed over, kept or not
};

} // namespace

std::optional<X11ClipboardText> X11ClipboardReader::read(const QByteArray &display,
                                                         std::size_t limit,
                                                         const std::atomic_bool &cancel)
{
    if (display.isEmpty())
        return std::nullopt;
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    return Transfer(connection, limit, cancel).run();
}

} // namespace zw
