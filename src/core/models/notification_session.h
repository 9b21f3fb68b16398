#pragma once

#include "core/models/auth_session.h"

namespace vudar {

// Whether two session values are still the same signed-in session: the same principal namespace,
// credential generation, device id and user role. False when either is absent, and when an
// identity cannot be formed (a user without valid ids is nobody's session). Used before the
// result of an asynchronous step is applied.
bool isSameNotificationSession(const AuthSessionPtr &first, const AuthSessionPtr &second);

} // namespace vudar
