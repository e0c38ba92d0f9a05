/*
 * Tries a direct X11 read first and falls back to QClipboard when that yields nothing.
 */
#include "table/gui/ClipboardText.h"

#include "table/gui/X11ClipboardReader.h"

#include <QClipboard>
#include <QGuiApplication>

#include <atomic>

namespace zw {

std::optional<ClipboardText> clipboardText(std::size_t limit, const TaskRunner &runner)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !clipboard->ownsClipboard()) {
        const QByteArray display = qgetenv("DISPLAY");
        std::optional<ClipboardText> read; // nothing when the X way is not open
        // Captures locals by reference, so the work must have ended before runTask returns.
        const auto work = [&](const std::atomic_bool &cancel) {
            if (const std::optional<X11ClipboardText> x11 =
                    X11ClipboardReader::read(display, limit, cancel))
                read = ClipboardText {QString::fromUtf8(x11->bytes), x11->more};
        };
        // False ends the paste here, without the fallback; an unset read after a finished task
        // does fall through to QClipboard.
        if (!runTask(runner, pasteTaskLabel(), work))
            return std::nullopt;
        if (read)
            return read;
    }
    return ClipboardText {clipboard->text(), false};
}

} // namespace zw
