/*
 * Implements the value types around the API client: header lookup that ignores case, option
 * presets, and the readers that pull records out of a decoded JSON answer. Headers stay in a plain
 * list searched from the front, so order is kept and a lookup returns the first match. The list
 * readers accept several wrappings of an answer but throw one failure when no list of objects is
 * found.
 */
#include "core/network/api_client.h"

#include "core/network/api_client_core.h"

namespace vudar {

using apiclient::member;

HttpHeaders::HttpHeaders(std::initializer_list<std::pair<QByteArray, QByteArray>> entries)
{
    for (const auto &[name, value] : entries)
        set(name, value);
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    // Replacing in place keeps one entry per name: setting "Accept" and then "accept" leaves a
    // single entry with the first spelling, the first position and the second value.
    for (auto &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({name, value});
}

void HttpHeaders::remove(const QByteArray &name)
{
    m_entries.removeIf([&name](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const
{
    for (const auto &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return std::nullopt;
}

std::optional<QByteArray> ApiResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// The base is initialised before m_error, so fromTransport reads the error while it is still
// intact; only then is it moved.
HttpException::HttpException(HttpError error) : ApiFailure(ApiFailure::fromTransport(error)), m_error(std::move(error))
{
}

ApiClientOptions ApiClientOptions::signedIn(std::optional<QString> activePrincipal)
{
    ApiClientOptions options;
    options.expectedPrincipal = std::move(activePrincipal);
    // Set even when activePrincipal is empty, which keeps this preset distinct from background().
    options.requirePrincipal = true;
    return options;
}

ApiClientOptions ApiClientOptions::authentication()
{
    ApiClientOptions options;
    options.authOnly = true;
    return options;
}

ApiClientOptions ApiClientOptions::notificationAction(QString pushPrincipal)
{
    ApiClientOptions options;
    options.expectedPrincipal = std::move(pushPrincipal);
    options.requirePrincipal = true;
    options.refreshTimeout = std::chrono::seconds(6);
    options.storageTimeout = std::chrono::seconds(3);
    return options;
}

ApiClientOptions ApiClientOptions::background()
{
    return {};
}

// ---- answer bodies ----

boost::json::object ApiClient::unwrap(const boost::json::value &body)
{
    const boost::json::object *map = body.if_object();
    if (!map)
        return {};
    // Unwraps one level only: {"data":{"id":7}} gives {"id":7}, while a "data" that is an array or
    // null leaves the outer object as the result.
    if (const boost::json::value *data = map->if_contains("data"); data && data->is_object())
        return data->as_object();
    return *map;
}

std::vector<boost::json::object> ApiClient::items(const boost::json::value &body)
{
    const boost::json::array &list = itemList(body);
    std::vector<boost::json::object> records;
    records.reserve(list.size());
    for (const boost::json::value &element : list)
        records.push_back(element.as_object());
    return records;
}

const boost::json::array &ApiClient::itemList(const boost::json::value &body)
{
    const boost::json::value *current = &body;
    // Three looks reach a list at most two wrappers deep: {"data":{"items":[...]}} takes "data",
    // then "items", then finds the array. The returned reference points into body, which must
    // outlive it.
    for (int look = 0; look < 3 && current; ++look) {
        if (const boost::json::array *list = current->if_array()) {
            for (const boost::json::value &element : *list) {
                if (!element.is_object())
                    throw ApiFailure::invalidList();
            }
            return *list;
        }
        const boost::json::object *map = current->if_object();
        if (!map)
            break;
        // An explicit false fails the read even if a list sits beside it; a missing or non-boolean
        // "ok" does not.
        if (const boost::json::value *ok = map->if_contains("ok"); ok && ok->is_bool() && !ok->as_bool())
            break;
        current = member(*map, "data");
        if (!current)
            current = member(*map, "items");
        if (!current)
            current = member(*map, "results");
    }
    throw ApiFailure::invalidList();
}

} // namespace vudar
