#pragma once

// The management access catalogue of a session, for the screens that offer a tool only when the
// ERP grants it.

#include "core/management/erp_management_api.h"
#include "core/models/auth_session.h"
#include "runtime/provider.h"

#include <QCoroTask>

#include <optional>

namespace vudar {

struct ManagementSessionKey {
    AuthSessionPtr session;
    bool operator==(const ManagementSessionKey &other) const { return session == other.session; }
};

inline size_t qHash(const ManagementSessionKey &key, size_t seed = 0) noexcept
{
    return ::qHash(quintptr(key.session.get()), seed);
}

namespace build {
QCoro::Task<std::optional<ManagementAccessCatalog>> managementConfigurationCatalog(rt::Ref ref, ManagementSessionKey key);
}

// None offline, and once the signed-in session is no longer this one's owner, role and company
// role; read again when the access revision, the branch selection, the session or the
// connectivity changes. It never retries by itself.
inline const auto managementConfigurationCatalogProvider
    = rt::FutureProvider<std::optional<ManagementAccessCatalog>>::family<ManagementSessionKey>(
          build::managementConfigurationCatalog)
          .autoDispose();

} // namespace vudar
