#pragma once

#include "core/providers/session_providers.h"
#include "core/repositories/auth_repository.h"
#include "core/repositories/inbox_repository.h"
#include "core/repositories/insights_repository.h"
#include "core/repositories/lead_repository.h"
#include "runtime/provider.h"

#include <QStandardPaths>

namespace vudar {

// Signing in and out; it lives for the whole run, over the authentication client.
inline const rt::Provider<AuthRepository> authRepositoryProvider{[](rt::Ref &ref) {
    return AuthRepository(ref.watch(authApiClientProvider), ref.watch(secureTokenStoreProvider));
}};

// The repositories below belong to the active principal: a new REST client or database rebuilds them.

inline const rt::Provider<InboxRepository> inboxRepositoryProvider{[](rt::Ref &ref) {
    return InboxRepository(ref.watch(apiClientProvider), ref.watch(localDatabaseProvider),
                           ref.watch(secureTokenStoreProvider),
                           QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}};

inline const rt::Provider<LeadRepository> leadRepositoryProvider{[](rt::Ref &ref) {
    return LeadRepository(ref.watch(apiClientProvider), ref.watch(localDatabaseProvider),
                          ref.watch(secureTokenStoreProvider));
}};

inline const rt::Provider<InsightsRepository> insightsRepositoryProvider{[](rt::Ref &ref) {
    return InsightsRepository(ref.watch(apiClientProvider), ref.watch(localDatabaseProvider),
                              ref.watch(secureTokenStoreProvider));
}};

} // namespace vudar
