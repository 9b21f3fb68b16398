#pragma once

// Where the recruitment need screens load from: the branch being worked in, whether the device is
// known to be offline, one page of a company's needs and one need. The loads never retry by
// themselves; they run again when a screen invalidates them, the access revision moves or the
// connectivity changes.

#include "core/management/erp_management_api.h"
#include "core/models/auth_session.h"
#include "core/organization/recruitment_needs.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QHashFunctions>

#include <optional>

namespace vudar::recruitment {

struct NeedsKey {
    qint64 company = 0;
    AuthSessionPtr owner;
    // From 1.
    qint64 page = 1;
    bool operator==(const NeedsKey &) const = default;
};

inline size_t qHash(const NeedsKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.company, quintptr(key.owner.get()), key.page);
}

struct NeedKey {
    qint64 company = 0;
    qint64 id = 0;
    AuthSessionPtr owner;
    bool operator==(const NeedKey &) const = default;
};

inline size_t qHash(const NeedKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.company, key.id, quintptr(key.owner.get()));
}

namespace build {
std::optional<qint64> recruitmentBranch(rt::Ref &ref);
bool online(rt::Ref &ref);
QCoro::Task<std::optional<ManagementRecruitmentNeeds>> needs(rt::Ref ref, NeedsKey key);
QCoro::Task<std::optional<ManagementRecruitmentNeed>> need(rt::Ref ref, NeedKey key);
} // namespace build

// The additional branch selected now, none for the home branch or no selection. The screens keep
// the value they opened with and compare with it.
inline const auto recruitmentBranch = rt::Provider<std::optional<qint64>>(build::recruitmentBranch).autoDispose();
// False only while connectivity is known to be lost.
inline const auto online = rt::Provider<bool>(build::online).autoDispose();
// None offline, without asking the server.
inline const auto needs
    = rt::FutureProvider<std::optional<ManagementRecruitmentNeeds>>::family<NeedsKey>(build::needs).autoDispose();
inline const auto need = rt::FutureProvider<std::optional<ManagementRecruitmentNeed>>::family<NeedKey>(build::need).autoDispose();

} // namespace vudar::recruitment
