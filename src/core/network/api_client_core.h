#pragma once

// Helpers shared by the REST client's translation units: its request steps and its session
// refresh.

#include "core/network/api_client.h"

#include <QByteArray>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string_view>

namespace vudar::apiclient {

// The body as JSON; none when it is empty or not JSON. With `intoArena` the whole tree is built
// in one growing arena that it shares: far fewer allocations, and nothing freed piece by piece
// (RequestOptions::decodeIntoArena).
std::optional<boost::json::value> decodeJson(const QByteArray &bytes, bool intoArena = false);

// A member that is present and not null.
inline const boost::json::value *member(const boost::json::object &map, std::string_view key)
{
    const boost::json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

inline QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// Header values built from stored or received data must not be able to end the header line:
// throws rt::FormatException when one would.
void requireHeaderSafe(const HttpHeaders &headers);

} // namespace vudar::apiclient
