#pragma once

// The ERP's branch attendance settings: read for the branch a user may configure, and written
// with the version token read, accepted only when the reply carries exactly what was sent.

#include "core/attendance/attendance_settings.h"
#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "runtime/provider.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace vudar {

// What a save sends besides the settings it starts from.
struct AttendanceSettingsChanges {
    QList<int> weekdays;
    QList<AttendanceShift> shifts;
    // New areas have no id; areas without both coordinates are not sent.
    QList<AttendanceOffice> offices;
    // By area id, in the order given.
    QList<std::pair<qint64, AttendanceOfficeAction>> officeActions;
    std::optional<std::set<AttendanceNotificationRole>> notificationRoles;
    std::optional<QStringList> daysOff;
};

class SmartAttendanceSettingsApi : public std::enable_shared_from_this<SmartAttendanceSettingsApi> {
public:
    // The additional (not primary) management branch that the session's owner has selected, read
    // afresh at each call.
    using BranchLookup = std::function<std::optional<qint64>(const AuthSessionPtr &)>;

    SmartAttendanceSettingsApi(std::shared_ptr<ApiClient> client, AppConfig config, BranchLookup lookup);

    // Nothing when the user may not configure attendance (not eligible, refused, or the ERP says
    // so). Throws ApiFailure.
    QCoro::Task<std::optional<AttendanceSettings>> read(AuthSessionPtr session, std::optional<qint64> branchId = std::nullopt);
    // The settings of the reply once it confirms what was sent. Throws ApiFailure, or
    // AttendanceSettingsWriteUnverified when the reply does not confirm the write.
    QCoro::Task<AttendanceSettings> save(AuthSessionPtr session, AttendanceSettings current, AttendanceSettingsChanges changes);

    // The request body of a save, after its inputs were checked; throws ApiFailure on a bad input.
    static boost::json::object saveBody(const AttendanceSettings &current, const AttendanceSettingsChanges &changes,
                                        QList<AttendanceOffice> *sentOffices = nullptr);

private:
    std::optional<qint64> lookup(const AuthSessionPtr &session) const;
    void requireSameBranch(const AuthSessionPtr &session, std::optional<qint64> branch) const;
    QCoro::Task<boost::json::object> get(AuthSessionPtr session, std::optional<qint64> target, std::optional<qint64> branch,
                                         bool versioned);

    std::shared_ptr<ApiClient> m_client;
    AppConfig m_config;
    BranchLookup m_lookup;
};

using SmartAttendanceSettingsApiPtr = std::shared_ptr<SmartAttendanceSettingsApi>;

QString attendanceSettingsBranchChangedMessage();

namespace build {
SmartAttendanceSettingsApiPtr smartAttendanceSettingsApi(rt::Ref &ref);
}

inline const rt::Provider<SmartAttendanceSettingsApiPtr> smartAttendanceSettingsApiProvider{build::smartAttendanceSettingsApi};

} // namespace vudar
