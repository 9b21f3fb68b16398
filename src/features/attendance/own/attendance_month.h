#pragma once

// One month view of the attendance page as read from the ERP's answer: permissions, summary,
// request types, the daily records and one page of requests. Lists are read leniently (items
// that are not maps are skipped); each field falls back on its own.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace vudar {

struct AttendanceDailyRecord {
    QString workDate;
    QString userName;
    QString firstCheckin; // "HH:mm" or "—"
    QString lastCheckout;
    double workHours = 0;
    QString statusLabel;
    bool checkinAdjusted = false;
    bool checkoutAdjusted = false;
    bool checkinGpsVerified = false;
    bool checkoutGpsVerified = false;

    static AttendanceDailyRecord fromJson(const boost::json::object &map);
    // The day of a strict wire date, else nothing.
    std::optional<QDate> day() const;
    QString dateLabel() const;
    bool gpsVerified() const
    {
        return (checkinGpsVerified && !checkinAdjusted) || (checkoutGpsVerified && !checkoutAdjusted);
    }
    QString adjustedClockNote() const;
};

struct AttendanceRequestRecord {
    qint64 id = 0;
    QString label;
    QString type;
    QString workDate;
    QString userName;
    QString requestedTime;
    QString status;
    QString reason;
    QString approverName;
    QString approverNote;
    bool canCancel = false;
    bool canDecide = false;

    static AttendanceRequestRecord fromJson(const boost::json::object &map);
    QString statusLabel() const;
    bool open() const { return status == u"pending" || status == u"regional_approved"; }
};

using AttendanceDailyPtr = std::shared_ptr<const AttendanceDailyRecord>;
using AttendanceRequestPtr = std::shared_ptr<const AttendanceRequestRecord>;

struct AttendanceMonthView {
    bool canViewTeam = false;
    bool canCapture = false;
    bool canCreateRequest = false;
    bool canRequestHalfDay = false;
    bool monthLocked = false;
    bool reviewOnly = false;
    bool hasWorkedDays = false;
    qint64 workedDays = 0;
    qint64 records = 0;
    double workHours = 0;
    // The known request types that the month offers, in their fixed order.
    QStringList requestTypes;
    std::vector<AttendanceDailyPtr> daily;
    std::vector<AttendanceRequestPtr> requests;
    qint64 requestTotal = 0;
    qint64 totalPages = 0;

    static AttendanceMonthView fromJson(const boost::json::object &data);
    // The larger of the stated pages and the total at 30 a page.
    qint64 pageCount() const;
    QString summaryLine() const;
    const AttendanceRequestRecord *request(qint64 id) const;
};

// The ten request types in their fixed order, with their labels.
const QList<std::pair<QString, QString>> &attendanceRequestTypes();
QString attendanceRequestTypeLabel(const QString &type);
// "HH:mm" at the start of the value's text, else "—".
QString attendanceClock(const boost::json::value *value);
// Whole numbers without decimals, others with exactly two.
QString attendanceNumber(double value);

} // namespace vudar
