#pragma once

// One branch's attendance settings as the ERP stores them (working weekdays, shifts, GPS office
// areas, days off, the roles told of attendance events), read strictly and whole, and the checks
// that the settings form, the attendance page and the management section share.

#include "core/models/auth_session.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <set>
#include <vector>

namespace vudar {

struct AttendanceSettingsBranch {
    qint64 id = 0;
    QString name;
    bool operator==(const AttendanceSettingsBranch &) const = default;
};

// A shift of the branch settings, both ends "HH:mm".
struct AttendanceShift {
    QString start;
    QString end;
    bool operator==(const AttendanceShift &) const = default;
};

struct AttendanceOffice {
    // None for an area not stored yet.
    std::optional<qint64> id;
    // Both none for an area whose position was cleared.
    std::optional<double> latitude;
    std::optional<double> longitude;
    int radius = 0;
    // The largest GPS accuracy radius a check-in in the area may have.
    int accuracy = 0;
    bool enabled = true;
    bool operator==(const AttendanceOffice &) const = default;
};

// In their fixed order: a set of them is sent in this order.
enum class AttendanceNotificationRole { director, recruitmentHead };

QString attendanceNotificationRoleWire(AttendanceNotificationRole role);
QString attendanceNotificationRoleLabel(AttendanceNotificationRole role);
// The roles of a list of their wire texts; none for anything else, an unknown text or a repeat.
std::optional<std::set<AttendanceNotificationRole>> parseAttendanceNotificationRoles(const boost::json::value *value);

enum class AttendanceOfficeAction { clearPosition, archive };

QString attendanceOfficeActionWire(AttendanceOfficeAction action);

struct AttendanceSettings {
    qint64 branchId = 0;
    QList<AttendanceSettingsBranch> branches;
    bool configured = false;
    bool enabled = false;
    QString fingerprint;
    // Sorted, distinct, 1 (Monday) to 7.
    QList<int> weekdays;
    QList<AttendanceShift> shifts;
    // Placed areas first.
    QList<AttendanceOffice> offices;
    // Only where the branch's days off may be set.
    std::optional<QStringList> daysOff;
    bool canToggleOffices = false;
    // Areas may be archived and their positions cleared.
    bool officeControls = false;
    // Accuracy limits of 50 to 200 m are allowed.
    bool extendedAccuracy = false;
    std::optional<std::set<AttendanceNotificationRole>> notificationRoles;

    // Throws ApiFailure "ERP trả về cấu hình chấm công chưa hợp lệ." on any broken rule.
    static AttendanceSettings fromApi(const boost::json::object &data, std::optional<qint64> expectedBranch);
    bool operator==(const AttendanceSettings &) const = default;
};

QString invalidAttendanceSettingsMessage();

bool validOfficeCoordinates(double latitude, double longitude);
bool validOfficeLocation(double latitude, double longitude, int radius, int accuracy);
// 1 to 6 shifts of "HH:mm" times, each starting before it ends and not before the previous one
// ends; none crosses midnight.
bool areValidAttendanceShifts(const QList<AttendanceShift> &shifts);
// A company-profile session of an administrator or a branch director.
bool eligibleForAttendanceSettings(const AuthSessionPtr &session);

} // namespace vudar
