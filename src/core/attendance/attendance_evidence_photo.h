#pragma once

// The check-in and check-out photos the ERP keeps as evidence of an attendance day: who may see
// them, and their bytes, read raw (not through the JSON gateway) with the answer's headers checked.

#include "core/config/app_config.h"
#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "core/network/api_client.h"
#include "runtime/provider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace vudar {

struct AttendancePhotoRef {
    // The employee's branch that day.
    qint64 branch = 0;
    AuthSessionPtr owner;
    // The owner's additional management branch when the screen was opened.
    std::optional<qint64> selectedBranch;
    QString slot; // "checkin" or "checkout"
    SmartAttendanceTarget target;

    bool operator==(const AttendancePhotoRef &other) const
    {
        return branch == other.branch && owner == other.owner && selectedBranch == other.selectedBranch
            && slot == other.slot && target == other.target;
    }
};

struct AttendancePhotoKey {
    AttendancePhotoRef photo;
    bool thumbnail = false;
    bool operator==(const AttendancePhotoKey &) const = default;
};

inline size_t qHash(const AttendancePhotoKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.photo.branch, quintptr(key.photo.owner.get()), key.photo.selectedBranch.value_or(-1),
                      key.photo.slot, key.photo.target.employeeId, key.photo.target.workDate, key.thumbnail);
}

namespace attendancePhoto {
constexpr qint64 thumbnailBytes = 128 * 1024;
constexpr qint64 fullBytes = 8 * 1024 * 1024;

// The request of one photo at one size, as it leaves.
ApiRequest request(const AppConfig &config, const AttendancePhotoKey &key);
// Whether an answer, as far as it has arrived, may still be this photo: the branch echoed, one of
// the three image types exactly, a success status, and not past the size's limit.
bool admits(const AnswerProgress &answer, const AttendancePhotoKey &key);
} // namespace attendancePhoto

namespace build {
QCoro::Task<std::optional<QByteArray>> attendancePhotoBytes(rt::Ref ref, AttendancePhotoKey key);
}

// The bytes of a photo while a view watches it; nothing when it may not be seen or was refused.
inline const auto attendancePhotoBytesProvider
    = rt::FutureProvider<std::optional<QByteArray>>::family<AttendancePhotoKey>(build::attendancePhotoBytes)
          .autoDispose();

} // namespace vudar
