#include "core/models/record_json.h"

#include "core/models/json_readers.h"
#include "core/utils/json_text.h"
#include "core/utils/utc_text.h"

#include <charconv>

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

// ---- TextOut ----

namespace {

// A JSON string as boost::json::serialize writes it: quote, backslash and control characters
// escaped (the short forms where JSON has one), everything else as its UTF-8 bytes.
bool needsEscape(unsigned c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

void appendEscape(std::string &out, unsigned char c)
{
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    default: {
        const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        out.append(escape, sizeof escape);
    }
    }
}

void appendEscaped(std::string &out, const char *data, qsizetype size)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (!needsEscape(c))
            continue;
        out.append(data + run, std::size_t(i - run));
        appendEscape(out, c);
        run = i + 1;
    }
    out.append(data + run, std::size_t(size - run));
}

void appendString(std::string &out, const QString &text)
{
    out += '"';
    const auto *units = text.utf16();
    const qsizetype size = text.size();
    bool plain = true;
    for (qsizetype i = 0; i < size && plain; ++i)
        plain = units[i] < 0x80 && !needsEscape(units[i]);
    if (plain) {
        // Most fields: ASCII with nothing to escape, narrowed in place.
        const std::size_t at = out.size();
        out.resize(at + std::size_t(size));
        char *to = out.data() + at;
        for (qsizetype i = 0; i < size; ++i)
            to[i] = char(units[i]);
    } else {
        // The same conversion as jsonString, so unpaired surrogates come out alike.
        const QByteArray utf8 = text.toUtf8();
        appendEscaped(out, utf8.constData(), utf8.size());
    }
    out += '"';
}

} // namespace

void TextOut::key(std::string_view key)
{
    if (!m_first)
        m_text += ',';
    m_first = false;
    // Keys are the records' own plain names: nothing to escape.
    m_text += '"';
    m_text += key;
    m_text += "\":";
}

void TextOut::text(std::string_view key, const QString &value)
{
    this->key(key);
    appendString(m_text, value);
}

void TextOut::text(std::string_view key, const std::optional<QString> &value)
{
    this->key(key);
    if (value)
        appendString(m_text, *value);
    else
        m_text += "null";
}

void TextOut::textWhenPresent(std::string_view key, const std::optional<QString> &value)
{
    if (value)
        text(key, *value);
}

void TextOut::integer(std::string_view key, qint64 value)
{
    this->key(key);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_text.append(digits, end);
}

void TextOut::boolean(std::string_view key, bool value)
{
    this->key(key);
    m_text += value ? "true" : "false";
}

void TextOut::time(std::string_view key, const std::optional<QDateTime> &value)
{
    this->key(key);
    if (!value || !value->isValid()) {
        m_text += "null";
        return;
    }
    char text[24];
    if (writeUtcText(value->toMSecsSinceEpoch(), text)) {
        m_text += '"';
        m_text.append(text, sizeof text);
        m_text += '"';
        return;
    }
    appendString(m_text, value->toUTC().toString(Qt::ISODateWithMs));
}

std::string TextOut::take()
{
    m_text += '}';
    return std::move(m_text);
}

} // namespace vudar::record
