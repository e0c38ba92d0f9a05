#include "SortKey.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstring>

namespace zw {

namespace {

// What a character means for the final-sigma rule.
enum class CaseClass : unsigned char {
    Other,
    Cased,     // has case: upper, lower or title case letters and a few symbols
    Ignorable, // skipped when looking for a cased neighbour
};

constexpr char16_t CapitalSigma = 0x3A3;
constexpr char16_t SmallFinalSigma = 0x3C2;
constexpr char16_t SmallSigma = 0x3C3;

CaseClass classify(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return CaseClass::Ignorable;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
        return CaseClass::Cased;
    default:
        break;
    }
    switch (c) {
    // Word-break classes MidLetter, MidNumLet and Single_Quote are case-ignorable too.
    case 0x27: case 0x2E: case 0x3A: case 0xB7: case 0x387: case 0x55F: case 0x5F4:
    case 0x2018: case 0x2019: case 0x2024: case 0x2027: case 0xFE13: case 0xFE52:
    case 0xFE55: case 0xFF07: case 0xFF0E: case 0xFF1A:
        return CaseClass::Ignorable;
    // Other_Lowercase and Other_Uppercase outside the letter and mark categories.
    case 0xAA: case 0xBA:
        return CaseClass::Cased;
    default:
        break;
    }
    if ((c >= 0x2160 && c <= 0x217F) || (c >= 0x24B6 && c <= 0x24E9)
        || (c >= 0x1F130 && c <= 0x1F149) || (c >= 0x1F150 && c <= 0x1F169)
        || (c >= 0x1F170 && c <= 0x1F189))
        return CaseClass::Cased;
    return CaseClass::Other;
}

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Decodes the well-formed UTF-8 sequence at s[0] (n bytes available) into c and returns
// its length, or returns 0 when s[0] does not start one.
std::size_t decode(const unsigned char *s, std::size_t n, char32_t &c)
{
    const unsigned char b0 = s[0];
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    if (b0 < 0xC2)
        return 0;
    if (b0 < 0xE0) {
        if (n < 2 || !isContinuation(s[1]))
            return 0;
        c = char32_t(b0 & 0x1F) << 6 | (s[1] & 0x3F);
        return 2;
    }
    if (b0 < 0xF0) {
        if (n < 3 || !isContinuation(s[2]))
            return 0;
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (s[1] < lo || s[1] > hi)
            return 0;
        c = char32_t(b0 & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
        return 3;
    }
    if (b0 < 0xF5) {
        if (n < 4 || !isContinuation(s[2]) || !isContinuation(s[3]))
            return 0;
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (s[1] < lo || s[1] > hi)
            return 0;
        c = char32_t(b0 & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12
            | char32_t(s[2] & 0x3F) << 6 | (s[3] & 0x3F);
        return 4;
    }
    return 0;
}

// The code point that ends at text[end - 1] (before) or starts at text[at] (after).
char32_t codePointBefore(QStringView text, qsizetype end)
{
    const QChar last = text[end - 1];
    if (last.isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[end - 2], last);
    return last.unicode();
}

char32_t codePointAt(QStringView text, qsizetype at)
{
    const QChar first = text[at];
    if (first.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[at + 1]);
    return first.unicode();
}

qsizetype codePointLength(char32_t c)
{
    return QChar::requiresSurrogates(c) ? 2 : 1;
}

// The final-sigma rule for the capital sigma at text[at]: a cased letter before it, none
// after it, case-ignorable characters skipped. The text's ends count as neither.
bool isFinalSigma(QStringView text, qsizetype at)
{
    bool casedBefore = false;
    for (qsizetype end = at; end > 0;) {
        const char32_t c = codePointBefore(text, end);
        const CaseClass cls = classify(c);
        if (cls != CaseClass::Ignorable) {
            casedBefore = cls == CaseClass::Cased;
            break;
        }
        end -= codePointLength(c);
    }
    if (!casedBefore)
        return false;
    for (qsizetype i = at + 1; i < text.size();) {
        const char32_t c = codePointAt(text, i);
        const CaseClass cls = classify(c);
        if (cls != CaseClass::Ignorable)
            return cls != CaseClass::Cased;
        i += codePointLength(c);
    }
    return true;
}

// Appends the key of well-formed UTF-8: Qt's full lower-case mapping, and the final-sigma
// rule, which Qt leaves out, for each capital sigma.
void appendLowerCaseText(std::string &out, std::string_view utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    QString lower;
    qsizetype start = 0;
    for (qsizetype at = text.indexOf(QChar(CapitalSigma)); at >= 0; at = text.indexOf(QChar(CapitalSigma), start)) {
        lower += QStringView(text).mid(start, at - start).toString().toLower();
        lower += isFinalSigma(text, at) ? QChar(SmallFinalSigma) : QChar(SmallSigma);
        start = at + 1;
    }
    lower += start == 0 ? text.toLower() : QStringView(text).mid(start).toString().toLower();
    const QByteArray bytes = lower.toUtf8();
    out.append(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

void appendLowerCaseUtf8(std::string &out, std::string_view utf8)
{
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.data());
    const std::size_t n = utf8.size();
    if (std::all_of(s, s + n, [](unsigned char b) { return b < 0x80; })) {
        const std::size_t at = out.size();
        out.append(utf8);
        for (std::size_t k = at; k < out.size(); ++k)
            if (out[k] >= 'A' && out[k] <= 'Z')
                out[k] = char(out[k] + ('a' - 'A'));
        return;
    }
    // Each stretch of well-formed UTF-8 goes through QString; a byte that starts no
    // well-formed sequence is kept as it is and, like the text's ends, breaks a word.
    std::size_t i = 0;
    while (i < n) {
        std::size_t end = i;
        char32_t c = 0;
        for (std::size_t len = 0; end < n && (len = decode(s + end, n - end, c)) > 0;)
            end += len;
        if (end > i)
            appendLowerCaseText(out, utf8.substr(i, end - i));
        if (end < n)
            out.push_back(utf8[end++]);
        i = end;
    }
}

int compareBytes(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    if (common != 0) {
        const int r = std::memcmp(a.data(), b.data(), common);
        if (r != 0)
            return r < 0 ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareSortTexts(std::string_view a, std::string_view b)
{
    return compareBytes(lowerCaseUtf8(a), lowerCaseUtf8(b));
}

} // namespace zw
