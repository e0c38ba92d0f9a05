/*
 * Sets the value the diagram counts for a direction or strength text against the plain reading of
 * that text, and words a note only where the two differ. A strength is tested for blank first,
 * then for being a number, and only then compared.
 */
#include "diagram/core/ReadingNote.h"

#include "diagram/core/FactorReading.h"
#include "table/core/FactorTable.h"

#include <optional>

namespace zw {

namespace {

// The value of leading blanks and tabs then decimal digits only, saturated at 7; nothing
// for any other text.
std::optional<int> plainDecimal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i == text.size())
        return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        // Capped at 7, the value cannot overflow and never equals a strength, which is at most 6:
        // "12" gives 7 against 6 and so gets its note.
        value = std::min(value * 10 + (text[i] - '0'), 7);
    }
    return value;
}

} // namespace

QString readingNote(int col, std::string_view text)
{
    if (col == DirectionColumn) {
        for (const std::string_view plain : {"pro", "true", "contra", "false", ""})
            if (detail::equalsAsciiLower(text, plain))
                return {};
        return QStringLiteral("Z\u00e4hlt als contra.");
    }
    if (col == StrengthColumn) {
        if (isBlankStrength(text))
            return {};
        const std::optional<int> strength = readStrength(text);
        if (!strength)
            return QStringLiteral("Keine ganze Zahl: das Diagramm bricht hier ab.");
        const std::optional<int> written = plainDecimal(text);
        // "0" reads as 0 but counts as 1, so it is noted; "+3" is noted too, as plainDecimal
        // refuses the sign.
        if (written && *written == *strength)
            return {};
        return QStringLiteral("Z\u00e4hlt als %1.").arg(*strength);
    }
    return {};
}

} // namespace zw
