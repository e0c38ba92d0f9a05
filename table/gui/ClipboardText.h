#pragma once

#include "table/core/ColumnSort.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace zw {

// The clipboard's text for a paste, read beside the window where the platform lets it:
// under X11 through X11ClipboardReader on the runner's worker ("Einfügen …", with its busy
// cursor, progress and cancel), elsewhere and for the program's own clipboard from
// QClipboard on this thread. At most limit UTF-8 bytes of it are read; more says that the
// text went on (QClipboard's text is always whole). Nothing after a cancel.
struct ClipboardText
{
    QString text;
    bool more = false;
};

std::optional<ClipboardText> clipboardText(std::size_t limit, const TaskRunner &runner);

// What a paste's tasks show while they run.
inline QString pasteTaskLabel()
{
    return QStringLiteral("Einfügen \u2026");
}

} // namespace zw
