/*
 * Reads single values out of parsed Boost.JSON and turns them into Qt types for the record
 * parsers. Keyed lookups go through member, which folds null into absence, so a reader needs one
 * pointer check before it tests the kind. Text and numbers are copied out, while member, map and
 * maps hand back pointers or references into the caller's JSON, which must outlive them. The
 * lenient readers answer a wrong kind with an empty value or false; the optional ones answer
 * nullopt, so that a parser can refuse the record.
 */
#include "core/management/management_json.h"

#include "core/utils/iso_day.h"

#include <QSet>

namespace vudar::mjson {

namespace json = boost::json;

const json::value *member(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

std::optional<QString> rawString(const json::object &map, std::string_view key)
{
    const json::value *value = member(map, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

std::optional<bool> boolean(const json::object &map, std::string_view key)
{
    const json::value *value = member(map, key);
    if (!value || !value->is_bool())
        return std::nullopt;
    return value->get_bool();
}

const json::object &map(const json::value *value)
{
    // Static storage keeps the fallback alive after the call, so the returned reference stays
    // valid and lookups can be chained through a missing block.
    static const json::object empty;
    if (value && value->is_object())
        return value->get_object();
    return empty;
}

QString string(const json::value *value)
{
    if (!value || !value->is_string())
        return {};
    const json::string &text = value->get_string();
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
}

QString exactString(const json::value *value)
{
    if (!value || !value->is_string())
        return {};
    const json::string &text = value->get_string();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QList<const json::object *> maps(const json::value *value)
{
    QList<const json::object *> out;
    if (!value || !value->is_array())
        return out;
    for (const json::value &element : value->get_array()) {
        // Skipping shortens the result, so a caller that must refuse a mixed list has to compare
        // its size with that of the source array.
        if (element.is_object())
            out.push_back(&element.get_object());
    }
    return out;
}

namespace {

std::optional<ManagementChoice> choice(const json::object &map)
{
    ManagementChoice c{string(map, "label"), string(map, "value")};
    if (c.label.isEmpty() || c.value.isEmpty())
        return std::nullopt;
    return c;
}

} // namespace

QList<ManagementChoice> statuses(const json::value *value)
{
    QList<ManagementChoice> out;
    for (const json::object *entry : maps(value)) {
        if (std::optional<ManagementChoice> c = choice(*entry))
            out.push_back(std::move(*c));
    }
    return out;
}

QList<ManagementChoice> officerTypeOptions(const json::value *value)
{
    // An empty list is the answer both to a refused value and to an empty array; callers cannot
    // tell the two apart.
    if (!value || !value->is_array() || value->get_array().size() > 3)
        return {};
    QList<ManagementChoice> out;
    QSet<QString> seen;
    for (const json::value &element : value->get_array()) {
        if (!element.is_object())
            return {};
        const std::optional<ManagementChoice> c = choice(element.get_object());
        // Duplicates are judged by value alone: two "vendor" entries with different labels empty
        // the whole list.
        if (!c || seen.contains(c->value)
            || (c->value != u"internal" && c->value != u"vendor" && c->value != u"unclassified"))
            return {};
        seen.insert(c->value);
        out.push_back(*c);
    }
    return out;
}

std::optional<QDate> managementCivilDate(const json::value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return isoDay(std::string_view(value->get_string()));
}

bool validUploadName(const QString &name)
{
    if (name.isEmpty() || name.size() > 240)
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool flag(const json::value *value)
{
    return value && value->is_bool() && value->get_bool();
}

bool permission(const json::object &record, std::string_view key)
{
    return flag(map(record, "permissions"), key);
}

std::optional<qint64> integer(const json::value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    // 9223372036854775807 held as unsigned still converts, but one more gives nullopt instead of
    // wrapping to a negative number. A double falls through to the end, so 1.0 is not an integer
    // here.
    if (value->is_uint64() && value->get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->get_uint64());
    return std::nullopt;
}

bool isHexToken(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

std::optional<QString> hexToken(const json::value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const json::string &raw = value->get_string();
    QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    if (!isHexToken(text))
        return std::nullopt;
    return text;
}

} // namespace vudar::mjson
