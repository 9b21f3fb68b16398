#pragma once

// Small helpers of the record tests.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <optional>

namespace vudar::testing {

template <typename Record>
Record parseRecord(const QByteArray &json)
{
    return Record::fromJson(boost::json::parse(json.toStdString()).as_object());
}

// An absent field as an invalid QVariant, so table rows can expect "nothing".
inline QVariant opt(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

template <typename T>
QVariant optValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

inline QVariant optTime(const std::optional<QDateTime> &time)
{
    return time ? QVariant(time->toUTC().toString(Qt::ISODateWithMs)) : QVariant();
}

inline QString serialized(const boost::json::value &value)
{
    return QString::fromStdString(boost::json::serialize(value));
}

} // namespace vudar::testing
