#pragma once

// The team map of people recently verified inside a workplace area, and the employee's own opt-in
// to appear on it. Every answer has to prove the privacy terms: the area only (never the device's
// position), ten minutes at most per entry, and no live tracking.

#include "core/attendance/attendance_review_branch.h"
#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "core/network/api_client.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar {

struct AttendanceAreaPerson {
    QString employeeId;
    QString displayName;
    qint64 branchId = 0;
    QString branchName;
    // The office area; (branchId, officeId) names it.
    qint64 officeId = 0;
    QString areaName;
    // The area's centre.
    double latitude = 0;
    double longitude = 0;
    QDateTime observedAt;
    QDateTime expiresAt;

    // Nothing for an entry that breaks any rule; such entries are left out silently.
    static std::optional<AttendanceAreaPerson> fromApi(const boost::json::object &item);
    // Hidden from its expiry on, and while stamped more than 15 s ahead of `now`.
    bool isVisibleAt(const QDateTime &now) const;

    bool operator==(const AttendanceAreaPerson &) const = default;
};

struct AttendanceMapBranch {
    qint64 id = 0;
    QString name;
    bool operator==(const AttendanceMapBranch &) const = default;
};

struct AttendanceMapSnapshot {
    bool available = false;
    QList<AttendanceAreaPerson> people;
    QList<AttendanceMapBranch> branches;
    std::optional<QDateTime> generatedAt;
    std::optional<qint64> nextCursor;

    // Throws ApiFailure for an answer that does not prove the privacy terms or is incomplete.
    static AttendanceMapSnapshot fromApi(const boost::json::object &data);

    bool operator==(const AttendanceMapSnapshot &) const = default;
};

struct AttendanceSharingState {
    bool available = false;
    bool enabled = false;
    bool canViewTeamMap = false;

    static AttendanceSharingState fromApi(const boost::json::object &data);

    bool operator==(const AttendanceSharingState &) const = default;
};

// A strict zoned timestamp of a real calendar day, in UTC; nothing otherwise.
std::optional<QDateTime> attendanceMapTimestamp(const boost::json::value *value);

class SmartAttendanceLocationApi {
public:
    SmartAttendanceLocationApi(std::shared_ptr<ApiClient> client, AppConfig config, AttendanceSelectionReader selection);

    // `branchId` is the screen's filter; 100 entries a page.
    QCoro::Task<AttendanceMapSnapshot> map(AuthSessionPtr session, std::optional<qint64> branchId = std::nullopt,
                                           std::optional<qint64> cursor = std::nullopt);
    // Reads the opt-in without a value, changes it with one; the answer is what the server holds.
    QCoro::Task<AttendanceSharingState> sharing(AuthSessionPtr session, std::optional<bool> enabled = std::nullopt);

private:
    std::optional<qint64> reviewBranch(const AuthSessionPtr &session) const;

    std::shared_ptr<ApiClient> m_client;
    AppConfig m_config;
    AttendanceSelectionReader m_selection;
};

using SmartAttendanceLocationApiPtr = std::shared_ptr<SmartAttendanceLocationApi>;

namespace build {
SmartAttendanceLocationApiPtr smartAttendanceLocationApi(rt::Ref &ref);
}
inline const rt::Provider<SmartAttendanceLocationApiPtr> smartAttendanceLocationApiProvider{
    build::smartAttendanceLocationApi};

} // namespace vudar
