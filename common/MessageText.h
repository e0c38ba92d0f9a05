#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zw {

// Outside text read from a file's contents (a name, an encoding) as a message quotes it: at
// most MessageExcerptLength characters, and "…" after it when it was cut. A message stays
// short enough to show at once, whatever the file holds, and still names what was wrong.
inline constexpr std::size_t MessageExcerptLength = 200;
std::string messageExcerpt(std::string_view utf8);

// A path or URL as a message shows it: whole, so the user sees which file it was. The
// system bounds a path at MessagePathBytes (PATH_MAX); a longer one, which only a path
// opened folder by folder can be, is shortened in the middle to that many bytes with "…"
// in place of what was left out, so its start and its file name show.
inline constexpr std::size_t MessagePathBytes = 4096;
std::string messagePath(std::string_view utf8);

// A path in double quotes, as messagePath shows it: "\"/tmp/x.xml\"", a NUL in it as \0.
std::string quotedPath(const QString &path);

} // namespace zw
