/*
 * Fetches the signed-in user's capabilities with a request pinned to the session, then flattens
 * the answer into one map before the model parses it.
 */
#include "core/network/mobile_capabilities_read.h"

namespace vudar {

namespace json = boost::json;

QCoro::Task<MobileCapabilities> readMobileCapabilities(std::shared_ptr<ApiClient> client, AuthSessionPtr session)
{
    if (!session)
        throw ApiFailure::principalChanged();
    RequestOptions options;
    options.expectedPrincipal = session->principalNamespace();
    options.expectedCredentialGeneration = session->credentialGeneration();
    const ApiResponse response = co_await client->get(QStringLiteral("/users/me/capabilities"), {}, std::move(options));

    co_return MobileCapabilities::fromJson(mergedCapabilitiesMap(response.data));
}

json::object mergedCapabilitiesMap(const json::value &body)
{
    json::object map = ApiClient::unwrap(body);
    if (const json::value *nested = map.if_contains("capabilities"); nested && nested->is_object()) {
        // Copied because `nested` points into `map`: the inserts below can reallocate its storage,
        // and a member itself named "capabilities" would overwrite the object being read.
        const json::object overlay = nested->as_object();
        for (const auto &member : overlay)
            map[member.key()] = member.value();
    }
    return map;
}

} // namespace vudar
