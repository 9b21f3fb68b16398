#pragma once

#include "core/config/app_config.h"
#include "core/storage/secure_token_store.h"
#include "runtime/provider.h"

namespace vudar {

// The configuration of the process's one backend profile. It has no value of its own: the
// start-up host overrides it when it creates the container.
inline const rt::Provider<AppConfig> appConfigProvider{[](rt::Ref &) -> AppConfig {
    throw rt::StateError(QStringLiteral("AppConfig must be overridden at startup."));
}};

// The token store of the process's backend profile; overridden at start-up with the store of
// the selected profile.
inline const rt::Provider<SecureTokenStore> secureTokenStoreProvider{[](rt::Ref &) {
    return SecureTokenStore(SecureStorage::platform(), BackendProfile::zoviri);
}};

} // namespace vudar
