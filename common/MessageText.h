#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zw {

// Outside text (a name from a file, a path) as a message quotes it: at most
// MessageExcerptLength characters, and "…" after it when it was cut. A message stays short
// enough to show at once, whatever the file holds, and still names what was wrong.
inline constexpr std::size_t MessageExcerptLength = 200;
std::string messageExcerpt(std::string_view utf8);

// A path in double quotes, as an excerpt: "\"/tmp/x.xml\"".
std::string quotedPath(const QString &path);

} // namespace zw
