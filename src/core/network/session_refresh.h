#pragma once

// The exchange of a stored refresh token for a new session behind the REST client's error step.
// One refresh per token runs at a time in the process: every client and request that fails with
// the same token waits for it. The new session is stored only while the stored one is still the
// one refreshed.

#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "core/storage/secure_token_store.h"
#include "runtime/shared.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace vudar {

struct SessionRefreshResult {
    // The server rejected the refresh token and the stored session was cleared.
    bool expired = false;
    // Retry with this session; none: no refresh now, and the stored session stays.
    AuthSessionPtr session;
    // The clearing of a rejected session that outlived the storage limit; it runs on, and the
    // expiry is announced when it lands.
    rt::Shared<bool> lateClearing;
};

// What one refresh works with, taken from the client that starts it.
struct SessionRefreshSettings {
    AppConfig config;
    SecureTokenStore store;
    bool requirePrincipal = false;
    std::optional<QString> expectedPrincipal;
    // Connect, send and receive limit of the refresh request.
    std::chrono::milliseconds refreshTimeout{20000};
    // Bound on every secure-storage operation the refresh awaits.
    std::chrono::milliseconds storageTimeout{6000};
    // Told of every new session the refresh stores, also of one whose write outlived the storage
    // limit and landed later.
    std::function<void(const AuthSession &old, const AuthSession &fresh)> committed;
};

// Joins the refresh of this session's token that any client of the process is running, or
// starts it. The process's refreshes are consulted and filled with no wait in between.
rt::Shared<SessionRefreshResult> sharedSessionRefresh(SessionRefreshSettings settings, AuthSessionPtr session);

} // namespace vudar
