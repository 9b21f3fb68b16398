/*
 * Turns loosely typed JSON into text and into choices for drop-downs, finds a choice by its value,
 * and closes a page through its navigator. Both list builders take their labels through
 * libraryText, so a label that is null, a list or a map becomes an empty text and its choice stays
 * in the list.
 */
#include "features/management/library/library_values.h"

#include "core/management/management_json.h"
#include "core/models/json_readers.h"
#include "runtime/navigator.h"

namespace vudar {

QString libraryText(const boost::json::value *value)
{
    if (!value)
        return {};
    if (value->is_string())
        return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
    if (value->is_int64() || value->is_uint64())
        return QString::number(apiInt(*value));
    if (value->is_double())
        return QString::number(value->get_double());
    if (value->is_bool())
        return value->get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QVariantMap libraryOption(const QVariant &value, const QString &text)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

QVariantList libraryOptionsOf(const boost::json::object &labels)
{
    QVariantList out;
    for (const auto &entry : labels)
        out.push_back(libraryOption(QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size())), libraryText(&entry.value())));
    return out;
}

// The values are qint64 ids here but string keys in libraryOptionsOf, so a later
// libraryOptionIndex lookup has to pass the matching kind.
QVariantList libraryRowOptions(const QList<const boost::json::object *> &rows)
{
    QVariantList out;
    for (const boost::json::object *row : rows)
        out.push_back(libraryOption(qint64(apiInt(mjson::member(*row, "id"))), libraryText(mjson::member(*row, "name"))));
    return out;
}

int libraryOptionIndex(const QVariantList &options, const QVariant &value)
{
    // Among duplicate values the first one wins.
    for (int i = 0; i < options.size(); ++i)
        if (options.at(i).toMap().value(QStringLiteral("value")) == value)
            return i;
    return -1;
}

void closeLibraryPage(QObject *state, const QVariant &result)
{
    rt::Navigator *navigator = rt::Navigator::of(state);
    // Without a navigator or a route for `state` the call does nothing and the result is dropped.
    if (const std::optional<rt::RouteId> route = rt::Navigator::routeOf(state); navigator && route)
        navigator->remove(*route, result);
}

} // namespace vudar
