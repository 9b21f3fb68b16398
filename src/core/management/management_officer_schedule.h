#pragma once

// The weekly attendance schedule of one officer or of a batch of officers of one branch, as the
// ERP reports it, with the strict readers of its answers and the check that a batch apply took
// effect for everyone. The officer follows the branch's week unless an override is present.

#include "core/attendance/attendance_settings.h"

#include <QList>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

namespace vudar {

struct OfficerWeeklySchedule {
    // 1 = Monday … 7 = Sunday, ascending.
    QList<int> weekdays;
    // In the order given, the texts as received.
    QList<AttendanceShift> shifts;

    // None for anything but a valid schedule object; never throws.
    static std::optional<OfficerWeeklySchedule> parse(const boost::json::value *value);
    bool isValid() const;
    // The same weekday set and the same shifts in the same order.
    bool matches(const OfficerWeeklySchedule &other) const;
    // "weekdays" ascending, then "schedule".
    boost::json::object toJson() const;
    bool operator==(const OfficerWeeklySchedule &) const = default;
};

struct ManagementOfficerAttendanceSchedule {
    qint64 profileId = 0;
    qint64 branchId = 0;
    QString revision;
    OfficerWeeklySchedule branchSchedule;
    std::optional<OfficerWeeklySchedule> overrideSchedule;
    // Present exactly when the override is.
    std::optional<QString> overrideEffectiveDate;
    QString nextEffectiveDate;

    // Reads "officer_attendance_schedule" of the answer's data for that officer.
    static ManagementOfficerAttendanceSchedule parse(const boost::json::object &data, qint64 profileId);
    static ManagementOfficerAttendanceSchedule fromSnapshot(const boost::json::value *snapshot,
                                                            std::optional<qint64> profileId = std::nullopt);
    // The value when it is a strict "yyyy-MM-dd" day.
    static std::optional<QString> date(const boost::json::value *value);
    // Already in the requested state: an override matching `schedule`, or none when following the branch.
    bool holds(const std::optional<OfficerWeeklySchedule> &schedule) const;
    bool operator==(const ManagementOfficerAttendanceSchedule &) const = default;
};

struct ManagementOfficerAttendanceScheduleBatch {
    qint64 branchId = 0;
    QString nextEffectiveDate;
    QList<ManagementOfficerAttendanceSchedule> targets;

    // The first target's; a batch without targets has none to give.
    const OfficerWeeklySchedule &branchSchedule() const;
    QList<qint64> profileIds() const;
    // 1 to 20 distinct ids above 0.
    static bool validIds(const QList<qint64> &ids);
    static ManagementOfficerAttendanceScheduleBatch parse(const boost::json::object &data, const QList<qint64> &ids);
    // On an apply's answer: throws unless every officer of `preview` now carries `schedule` (none:
    // follows the branch) with a new revision where the state changed.
    void verifyApply(const ManagementOfficerAttendanceScheduleBatch &preview,
                     const std::optional<OfficerWeeklySchedule> &schedule) const;
    bool operator==(const ManagementOfficerAttendanceScheduleBatch &) const = default;
};

} // namespace vudar
