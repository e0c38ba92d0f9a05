/*
 * Shortens outside text for messages, by characters or by bytes, cutting only before a character's
 * first byte so that valid UTF-8 stays valid.
 */
#include "common/MessageText.h"

#include "common/Utf8.h"

namespace zw {

std::string messageExcerpt(std::string_view utf8)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8::isContinuation(utf8[i]))
            continue;
        // Reached only at the first byte of character 201, so a text of exactly 200 comes back
        // whole.
        if (characters == MessageExcerptLength)
            return std::string(utf8.substr(0, i)) + "\u2026";
        ++characters;
    }
    return std::string(utf8);
}

std::string messagePath(std::string_view utf8)
{
    if (utf8.size() <= MessagePathBytes)
        return std::string(utf8);
    const std::string_view ellipsis = "\u2026";
    // The ellipsis takes 3 bytes and leaves 4093: 2046 for the head, 2047 for the tail. Adjusting
    // the cuts only drops bytes, so the result never exceeds 4096.
    const std::size_t kept = MessagePathBytes - ellipsis.size();
    // Both cuts on a character's first byte.
    std::size_t headEnd = kept / 2;
    while (headEnd > 0 && utf8::isContinuation(utf8[headEnd]))
        --headEnd;
    std::size_t tailStart = utf8.size() - (kept - kept / 2);
    while (tailStart < utf8.size() && utf8::isContinuation(utf8[tailStart]))
        ++tailStart;
    return std::string(utf8.substr(0, headEnd)) + std::string(ellipsis) +
           std::string(utf8.substr(tailStart));
}

std::string quotedPath(const QString &path)
{
    // A NUL, which no file name holds, would end the message there: it shows as \0.
    QString shown = path;
    shown.replace(QChar(u'\0'), QStringLiteral("\\0"));
    return '"' + messagePath(shown.toStdString()) + '"';
}

} // namespace zw
