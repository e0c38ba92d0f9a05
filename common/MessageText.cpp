#include "common/MessageText.h"

#include "common/Utf8.h"

namespace zw {

std::string messageExcerpt(std::string_view utf8)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8::isContinuation(utf8[i]))
            continue;
        if (characters == MessageExcerptLength)
            return std::string(utf8.substr(0, i)) + "\u2026";
        ++characters;
    }
    return std::string(utf8);
}

std::string quotedPath(const QString &path)
{
    return '"' + messageExcerpt(path.toStdString()) + '"';
}

} // namespace zw
