/*
 * Shared tools for reading record members leniently and for writing records as JSON. The readers
 * build on text(), which turns any non-null value into its text form, while the writers either
 * fill a Boost.JSON object or, through TextOut, append straight to one string. Both writing paths
 * must give the same texts for the same values, notably for times and unpaired surrogates. A
 * TextOut is used in order: members first, then take().
 */
#include "core/models/record_json.h"

#include "core/models/json_readers.h"
#include "core/utils/json_text.h"
#include "core/utils/utc_text.h"

#include <charconv>
#include <cstring>

namespace vudar::record {

namespace json = boost::json;

const json::value *present(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

// Skips null members as well as missing ones: {"stage_key": null, "status": "new"} gives the value
// of "status". A present value of the wrong type still ends the search.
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

// Only for JSON strings: a number, which text() would turn into text, gives nothing here.
std::optional<QString> nonBlankText(const json::value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    QString trimmed = jsonTextForm(*value).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> firstNonBlankText(const json::object &map, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys)
        if (std::optional<QString> text = nonBlankText(map.if_contains(key)))
            return text;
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
    // "12" returns at once. "0" gives 0 here and again with fallback 1, so it is a real 0; "abc"
    // gives 0 and then 1, so it is no integer.
    const std::int64_t first = apiInt(asText, 0);
    if (first != 0)
        return first;
    return apiInt(asText, 1) == 0 ? std::optional<qint64>(0) : std::nullopt;
}

// The length is passed explicitly, so a text with an embedded zero character is kept whole.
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
    // Exactly filled by writeUtcText, with no terminating zero, hence the explicit length below.
    // When it answers false, Qt formats the time instead.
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

// Writes the escape of `c` at `to`; answers the end.
char *writeEscape(char *to, unsigned char c)
{
    static constexpr char hex[] = "0123456789abcdef";
    const auto pair = [to](char second) {
        to[0] = '\\';
        to[1] = second;
        return to + 2;
    };
    switch (c) {
    case '"':
        return pair('"');
    case '\\':
        return pair('\\');
    case '\b':
        return pair('b');
    case '\t':
        return pair('t');
    case '\n':
        return pair('n');
    case '\f':
        return pair('f');
    case '\r':
        return pair('r');
    default: {
        const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        std::memcpy(to, escape, sizeof escape);
        return to + sizeof escape;
    }
    }
}

// QString::toUtf8's conversion, written straight into the text instead of into an array of its
// own: an unpaired surrogate becomes '?', as there, so both forms of a record stay alike.
char *writeUtf8(char *to, const char16_t *units, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            if (needsEscape(c))
                to = writeEscape(to, static_cast<unsigned char>(c));
            else
                *to++ = char(c);
        } else if (c < 0x800) {
            *to++ = char(0xc0 | (c >> 6));
            *to++ = char(0x80 | (c & 0x3f));
        } else if (c < 0xd800 || c > 0xdfff) {
            *to++ = char(0xe0 | (c >> 12));
            *to++ = char(0x80 | ((c >> 6) & 0x3f));
            *to++ = char(0x80 | (c & 0x3f));
        } else if (c < 0xdc00 && i + 1 < size && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff) {
            // Joins a surrogate pair: d83d de00 gives 0x10000 + 0xf400 + 0x200 = 0x1f600, written
            // as the four bytes f0 9f 98 80.
            const char32_t point = 0x10000 + ((char32_t(c) - 0xd800) << 10) + (units[i + 1] - 0xdc00);
            *to++ = char(0xf0 | (point >> 18));
            *to++ = char(0x80 | ((point >> 12) & 0x3f));
            *to++ = char(0x80 | ((point >> 6) & 0x3f));
            *to++ = char(0x80 | (point & 0x3f));
            // The pair's second unit is used up; without this step it would be met again alone and
            // add a '?'.
            ++i;
        } else {
            *to++ = '?';
        }
    }
    return to;
}

void appendString(std::string &out, const QString &text)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    bool ascii = true;
    qsizetype escapes = 0;
    // One pass both selects the fast path and counts the escapes that size the buffer of the slow
    // one.
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i] >= 0x80)
            ascii = false;
        else if (needsEscape(units[i]))
            ++escapes;
    }
    const std::size_t at = out.size();
    if (ascii && escapes == 0) {
        // Most fields: ASCII with nothing to escape, narrowed in place.
        out.resize(at + std::size_t(size) + 2);
        // Taken after the resize, which may move the buffer.
        char *to = out.data() + at;
        *to++ = '"';
        for (qsizetype i = 0; i < size; ++i)
            to[i] = char(units[i]);
        to[size] = '"';
        return;
    }
    // At most three bytes a unit, six for an escape.
    out.resize(at + std::size_t(3 * size + 5 * escapes) + 2);
    // The space is an upper bound: "é" and a line break reserve 3*2 + 5*1 + 2 = 13 bytes but fill
    // 6 with the quotes.
    char *to = out.data() + at;
    *to++ = '"';
    to = writeUtf8(to, units, size);
    *to++ = '"';
    // Cuts off the unused tail, which would otherwise stay in the text as zero bytes.
    out.resize(std::size_t(to - out.data()));
}

} // namespace

// Puts the comma before each member but the first, so callers need not know which member is last.
// Each call must be followed by exactly one value.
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
    // Needs this->, because the parameter hides the method of the same name.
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

// Writes nothing at all when absent, whereas text() with an optional writes null.
void TextOut::textWhenPresent(std::string_view key, const std::optional<QString> &value)
{
    if (value)
        text(key, *value);
}

void TextOut::integer(std::string_view key, qint64 value)
{
    this->key(key);
    // Ample room: the longest qint64, the minimum, takes 20 characters, so to_chars cannot run out
    // of space.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_text.append(digits, end);
}

void TextOut::boolean(std::string_view key, bool value)
{
    this->key(key);
    m_text += value ? "true" : "false";
}

// Must follow the same steps as jsonTime, so that a time reads alike in both forms; an absent or
// invalid one is null.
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

// Closes the object and moves the text out, so call it once, after the last member; the writer is
// not to be used afterwards.
std::string TextOut::take()
{
    m_text += '}';
    return std::move(m_text);
}

} // namespace vudar::record
