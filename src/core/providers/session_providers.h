#pragma once

// The clients of the provider graph: the authentication client that lives for the whole run, and
// the signed-in REST client, local database and realtime client of the active principal, which are
// disposed and rebuilt whenever the principal changes.

#include "core/network/api_client.h"
#include "core/network/realtime_client.h"
#include "core/platform/attachment_opener.h"
#include "core/providers/startup_providers.h"
#include "core/storage/local_database.h"
#include "runtime/provider.h"

#include <functional>
#include <memory>

namespace vudar {

namespace build {
std::shared_ptr<ApiClient> apiClient(rt::Ref &ref);
std::shared_ptr<ApiClient> authApiClient(rt::Ref &ref);
std::shared_ptr<LocalDatabase> localDatabase(rt::Ref &ref);
std::shared_ptr<RealtimeClient> realtimeClient(rt::Ref &ref);
} // namespace build

// The REST client of the signed-in principal (bound to none when signed out). Its session-expired,
// workspace-moved and access-change signals are handed to the authentication controller.
inline const rt::Provider<std::shared_ptr<ApiClient>> apiClientProvider{build::apiClient};

// The client of the authentication paths; it belongs to no principal.
inline const rt::Provider<std::shared_ptr<ApiClient>> authApiClientProvider{build::authApiClient};

// The local store of the active principal; it opens on first use and closes with its principal.
inline const rt::Provider<std::shared_ptr<LocalDatabase>> localDatabaseProvider{build::localDatabase};

inline const rt::Provider<std::shared_ptr<RealtimeClient>> realtimeClientProvider{build::realtimeClient};

inline const rt::Provider<AttachmentOpener> attachmentOpenerProvider{[](rt::Ref &ref) {
    return AttachmentOpener::fromApi(ref.watch(apiClientProvider).get());
}};

// Called after the session ended because the user's workspace moved; none unless a screen
// installs one.
inline const rt::Provider<std::function<void()>> workspaceMovedHandlerProvider{
    [](rt::Ref &) { return std::function<void()>(); }};

// What the account screen runs to choose another backend profile; none unless installed.
inline const rt::Provider<std::function<void()>> profileSelectionHandlerProvider{
    [](rt::Ref &) { return std::function<void()>(); }};

} // namespace vudar
