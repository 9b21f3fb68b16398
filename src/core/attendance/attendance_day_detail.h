#pragma once

// One employee's attendance day as the ERP verified it, for the viewer and branch it was opened
// for; and the public map link of one of its events.

#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QHashFunctions>
#include <QUrl>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

struct AttendanceDetailKey {
    // The branch the caller expects the day to belong to.
    std::optional<qint64> branchId;
    AuthSessionPtr owner;
    // The owner's additional management branch when the screen was opened.
    std::optional<qint64> selectedBranch;
    SmartAttendanceTarget target;

    bool operator==(const AttendanceDetailKey &other) const
    {
        return branchId == other.branchId && owner == other.owner && selectedBranch == other.selectedBranch
            && target == other.target;
    }
};

inline size_t qHash(const AttendanceDetailKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.branchId.value_or(-1), quintptr(key.owner.get()), key.selectedBranch.value_or(-1),
                      key.target.employeeId, key.target.workDate);
}

// The same signed-in session with the same role code.
bool isCurrentDetailOwner(const AuthSessionPtr &owner, const AuthSessionPtr &current);

// The public map search page of an event's coordinates; none for anything but a real position
// other than (0, 0).
std::optional<QUrl> attendanceMapUrl(const boost::json::value *coordinates);

// Throws "ERP chưa xác nhận được chi tiết này." unless the answer is the key's employee, day and
// (when one is expected) branch.
void requireAttendanceDetailEcho(const boost::json::object &data, const AttendanceDetailKey &key);

namespace build {
QCoro::Task<std::optional<boost::json::object>> attendanceDayDetail(rt::Ref ref, AttendanceDetailKey key);
}

// Nothing for another viewer, offline, or once the branch no longer fits.
inline const auto attendanceDayDetailProvider
    = rt::FutureProvider<std::optional<boost::json::object>>::family<AttendanceDetailKey>(build::attendanceDayDetail)
          .autoDispose();

} // namespace vudar
