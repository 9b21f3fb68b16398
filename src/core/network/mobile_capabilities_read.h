#pragma once

#include "core/models/auth_session.h"
#include "core/models/mobile_capabilities.h"
#include "core/network/api_client.h"

#include <QCoroTask>

#include <memory>

namespace vudar {

// "GET /users/me/capabilities" through the signed-in client, bound to `session`'s principal and
// credential generation so that an answer meant for another sign-in is refused. Members of a
// "capabilities" map in the answer win over the top-level ones. Throws what the client throws.
// The capabilities answer as one map: the unwrapped body with the members of its "capabilities"
// map, when it has one, written over the top-level ones.
boost::json::object mergedCapabilitiesMap(const boost::json::value &body);

QCoro::Task<MobileCapabilities> readMobileCapabilities(std::shared_ptr<ApiClient> client, AuthSessionPtr session);

} // namespace vudar
