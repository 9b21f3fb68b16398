/*
 * Loads one officer's schedule or the preview of a batch through the management API. Both
 * functions look at connectivity first and end with nullopt when it is known to be off; past that
 * they also watch the access revision and the API, so a change in one of these starts the load
 * anew.
 */
#include "features/management/officers/officer_schedule_providers.h"

#include "core/management/management_branch_selection.h"
#include "core/providers/connectivity.h"

namespace vudar {

QCoro::Task<std::optional<ManagementOfficerAttendanceSchedule>> build::officerSchedule(rt::Ref ref, OfficerScheduleKey key)
{
    if (knownOffline(ref.watch(connectivityProvider)))
        co_return std::nullopt;
    // The value goes unused; the watch alone creates the dependency.
    ref.watch(managementAccessRevisionProvider);
    const ErpManagementApiPtr api = ref.watch(managementApiProvider);
    rt::CancelToken cancel;
    ref.onDispose([cancel] { cancel.cancel(); });
    ManagementOfficerAttendanceSchedule schedule = co_await api->officerAttendanceSchedule(key.owner, key.profile, cancel);
    co_return schedule;
}

QCoro::Task<std::optional<ManagementOfficerAttendanceScheduleBatch>> build::officerScheduleBatch(rt::Ref ref,
                                                                                                OfficerScheduleBatchKey key)
{
    if (knownOffline(ref.watch(connectivityProvider)))
        co_return std::nullopt;
    ref.watch(managementAccessRevisionProvider);
    const ErpManagementApiPtr api = ref.watch(managementApiProvider);
    rt::CancelToken cancel;
    ref.onDispose([cancel] { cancel.cancel(); });
    // The map hands out its keys in ascending order, so officers selected as 7, 3, 5 are requested
    // as 3, 5, 7.
    ManagementOfficerAttendanceScheduleBatch batch = co_await api->previewOfficerScheduleBatch(key.owner, key.profiles.keys(), cancel);
    co_return batch;
}

} // namespace vudar
