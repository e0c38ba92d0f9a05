#pragma once

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

namespace zw {

// Reads the text of the X clipboard (the CLIPBOARD selection as UTF8_STRING) over an X
// connection of its own, so that it may run on a worker thread while the GUI thread goes on
// answering; QClipboard::text() transfers the whole text on the GUI thread, which for 50 MB
// left the window unanswered for half a second (zw_ping_probe). Both the plain and the
// incremental (INCR) transfer are read, and no more than limit bytes are kept (more says
// that the text went on): a plain transfer stops there; the further chunks of an
// incremental one are taken and dropped by a detached thread of its own, so that the holder
// finishes while the paste goes on.
//
// Returns nothing when no X server can be reached at display, no program holds the
// clipboard or it offers no UTF8_STRING: then QClipboard is the way. Throws Failure when
// the holder stops handing over the text for TimeoutMs. cancel is looked at every
// PollStepMs; once set, the reading stops and returns what it has.
struct X11ClipboardText
{
    std::string bytes; // UTF-8, as the holder gave it
    bool more = false; // the text went on beyond limit bytes
};

class X11ClipboardReader
{
public:
    static constexpr int TimeoutMs = 5000;
    static constexpr int PollStepMs = 50;

    static std::optional<X11ClipboardText> read(const QByteArray &display, std::size_t limit,
                                                const std::atomic_bool &cancel);
};

} // namespace zw
