#pragma once

// Field helpers shared by the inbox and lead records. Internal to core/models.

#include <QDateTime>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <initializer_list>
#include <optional>
#include <string_view>

namespace vudar::record {

// A member that is there and not null; nullptr otherwise.
const boost::json::value *present(const boost::json::object &map, std::string_view key);
// The first of the keys, in order, whose value is present.
const boost::json::value *firstOf(const boost::json::object &map, std::initializer_list<std::string_view> keys);

// The value's text: a text as it is, anything else in its text form; nothing for a missing or
// null value.
std::optional<QString> text(const boost::json::value *value);
QString textOr(const boost::json::value *value, const QString &fallback);
// The first of the keys whose value is a text that is not blank, trimmed.
std::optional<QString> firstNonBlankText(const boost::json::object &map, std::initializer_list<std::string_view> keys);

// The value's text read as integer text (the lenient integer reader's rules); nothing when it is not one.
std::optional<qint64> integerText(const boost::json::value *value);

boost::json::string jsonString(const QString &text);
boost::json::value jsonText(const std::optional<QString> &text);
// UTC ISO-8601 with milliseconds; null when absent.
boost::json::value jsonTime(const std::optional<QDateTime> &time);
boost::json::value jsonTime(const QDateTime &time);

// Sets the key only when the field is there.
void putWhenPresent(boost::json::object &map, std::string_view key, const std::optional<QString> &text);
void putWhenPresent(boost::json::object &map, std::string_view key, const std::optional<qint64> &number);

} // namespace vudar::record
