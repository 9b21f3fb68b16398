#pragma once

// The schedule one officer follows, and the preview of a batch, read for their owner: nothing
// while offline, read again when the access revision moves, never retried by itself.

#include "core/management/erp_management_api.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QMap>

#include <optional>

namespace vudar {

struct OfficerScheduleKey {
    AuthSessionPtr owner;
    qint64 profile = 0;
    bool operator==(const OfficerScheduleKey &) const = default;
};

inline size_t qHash(const OfficerScheduleKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, quintptr(key.owner.get()), key.profile);
}

// The selected officers, by profile id (so the ids come sorted) with their names.
struct OfficerScheduleBatchKey {
    AuthSessionPtr owner;
    QMap<qint64, QString> profiles;
    bool operator==(const OfficerScheduleBatchKey &) const = default;
};

inline size_t qHash(const OfficerScheduleBatchKey &key, size_t seed = 0) noexcept
{
    size_t hash = qHashMulti(seed, quintptr(key.owner.get()));
    for (auto it = key.profiles.cbegin(); it != key.profiles.cend(); ++it)
        hash = qHashMulti(hash, it.key(), it.value());
    return hash;
}

namespace build {
QCoro::Task<std::optional<ManagementOfficerAttendanceSchedule>> officerSchedule(rt::Ref ref, OfficerScheduleKey key);
QCoro::Task<std::optional<ManagementOfficerAttendanceScheduleBatch>> officerScheduleBatch(rt::Ref ref, OfficerScheduleBatchKey key);
} // namespace build

inline const auto officerScheduleProvider
    = rt::FutureProvider<std::optional<ManagementOfficerAttendanceSchedule>>::family<OfficerScheduleKey>(build::officerSchedule)
          .autoDispose();
inline const auto officerScheduleBatchProvider
    = rt::FutureProvider<std::optional<ManagementOfficerAttendanceScheduleBatch>>::family<OfficerScheduleBatchKey>(
          build::officerScheduleBatch)
          .autoDispose();

} // namespace vudar
