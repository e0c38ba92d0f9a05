/*
 * Reads integers, flags and entry numbers strictly: a text that is not wholly such a value, even
 * by one blank, gives nullopt. Attribute values have their references expanded first, element
 * names are taken as they stand.
 */
#include "table/core/AnalysisFileValues.h"

#include "table/core/CheckedXmlDocument.h"

#include <QByteArrayView>

#include <charconv>

namespace zw {

namespace {

std::optional<int> readInteger(std::string_view text)
{
    const std::size_t digits = text.size() - (text.starts_with('-') ? 1 : 0);
    int value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A lone "-" has no digits and fails. The cap of ten fits 2147483647 but refuses padded forms
    // such as "00000000012", which from_chars alone would accept.
    const bool whole =
        digits > 0 && digits <= 10 && error == std::errc() && stop == text.data() + text.size();
    return whole ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<int> integerValue(std::string_view raw, std::string &scratch)
{
    return readInteger(CheckedXmlDocument::decodedValue(raw, scratch));
}

std::optional<bool> flagValue(std::string_view raw, std::string &scratch)
{
    const QByteArrayView text(CheckedXmlDocument::decodedValue(raw, scratch));
    if (text.compare(QByteArrayView("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QByteArrayView("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

std::optional<int> entryNumber(std::string_view name, int count)
{
    // With '0' and '-' refused here, any number read is at least 1: "cell12" gives 12, "cell012"
    // nothing.
    if (name.substr(0, 4) != "cell" || name.size() == 4 || name[4] == '0' || name[4] == '-')
        return std::nullopt;
    const std::optional<int> number = readInteger(name.substr(4));
    if (!number || *number > count)
        return std::nullopt;
    return number;
}

} // namespace zw
