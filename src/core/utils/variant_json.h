#pragma once

// The standard codec of the platform channels (QVariant maps, lists, texts, numbers, booleans,
// null) against JSON values, for channel arguments that carry JSON data. Boost.JSON keeps
// integers and reals apart, and so does the conversion.

#include <QVariant>
#include <boost/json/value.hpp>

namespace vudar {

// Maps, lists, texts, booleans, integers and reals; bytes as UTF-8 text; anything else is null.
boost::json::value jsonFromVariant(const QVariant &value);
QVariant variantFromJson(const boost::json::value &value);

} // namespace vudar
