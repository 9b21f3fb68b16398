#include "core/models/record_json.h"

#include "core/models/json_readers.h"
#include "core/utils/json_text.h"
#include "core/utils/utc_text.h"

namespace vudar::record {

namespace json = boost::json;

const json::value *present(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

const json::value *firstOf(const json::object &map, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        if (const json::value *value = present(map, key))
            return value;
    }
    return nullptr;
}

std::optional<QString> text(const json::value *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    return jsonTextForm(*value);
}

QString textOr(const json::value *value, const QString &fallback)
{
    return text(value).value_or(fallback);
}

std::optional<QString> firstNonBlankText(const json::object &map, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        const json::value *value = map.if_contains(key);
        if (!value || !value->is_string())
            continue;
        const QString trimmed = jsonTextForm(*value).trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

std::optional<qint64> integerText(const json::value *value)
{
    const std::optional<QString> t = text(value);
    if (!t)
        return std::nullopt;
    // Read the text form (12.0 is not an integer here), with two fallbacks to tell a parsed 0 or 1
    // from a failure.
    const json::value asText(jsonString(*t));
    const std::int64_t first = apiInt(asText, 0);
    if (first != 0)
        return first;
    return apiInt(asText, 1) == 0 ? std::optional<qint64>(0) : std::nullopt;
}

json::string jsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(utf8.constData(), std::size_t(utf8.size()));
}

json::value jsonText(const std::optional<QString> &text)
{
    return text ? json::value(jsonString(*text)) : json::value(nullptr);
}

json::value jsonTime(const QDateTime &time)
{
    if (!time.isValid())
        return nullptr;
    char text[24];
    if (writeUtcText(time.toMSecsSinceEpoch(), text))
        return json::string(std::string_view(text, sizeof text));
    return jsonString(time.toUTC().toString(Qt::ISODateWithMs));
}

json::value jsonTime(const std::optional<QDateTime> &time)
{
    return time ? jsonTime(*time) : json::value(nullptr);
}

void putWhenPresent(json::object &map, std::string_view key, const std::optional<QString> &text)
{
    if (text)
        map[key] = jsonString(*text);
}

void putWhenPresent(json::object &map, std::string_view key, const std::optional<qint64> &number)
{
    if (number)
        map[key] = *number;
}

} // namespace vudar::record
