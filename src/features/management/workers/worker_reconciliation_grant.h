#pragma once

// Whether the identity reconciliation list is granted to a session (a company workspace
// administrator still signed in as that session's owner, online, whose ERP has the feature on),
// and the list's pages, each read only once the grant holds.

#include "core/management/management_catalog_provider.h"
#include "runtime/provider.h"

#include <QCoroTask>

namespace vudar {

// The current session is the owner's and a company workspace administrator.
bool sameWorkerReconciliationAdmin(const AuthSessionPtr &owner, const AuthSessionPtr &current);

// One page: before that document id (none for the first), of one kind or of all.
struct WorkerReconciliationKey {
    std::optional<qint64> beforeId;
    std::optional<WorkerIdentityClassification> classification;
    AuthSessionPtr owner;
    bool operator==(const WorkerReconciliationKey &other) const = default;
};

inline size_t qHash(const WorkerReconciliationKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.beforeId.value_or(0), key.classification ? int(*key.classification) : -1,
                      quintptr(key.owner.get()));
}

namespace build {
QCoro::Task<bool> workerReconciliationGrant(rt::Ref ref, ManagementSessionKey key);
QCoro::Task<WorkerIdentityReconciliationPage> workerReconciliationPage(rt::Ref ref, WorkerReconciliationKey key);
}

// Read again when the signed-in session, the connectivity or the access revision changes; it
// never retries by itself.
inline const auto workerReconciliationGrant
    = rt::FutureProvider<bool>::family<ManagementSessionKey>(build::workerReconciliationGrant).autoDispose();

// Fails with 403 "Bạn không có quyền đối soát chi nhánh lao động." unless the grant holds.
inline const auto workerReconciliationPageProvider
    = rt::FutureProvider<WorkerIdentityReconciliationPage>::family<WorkerReconciliationKey>(build::workerReconciliationPage)
          .autoDispose();

} // namespace vudar
