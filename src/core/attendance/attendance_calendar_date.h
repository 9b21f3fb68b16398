#pragma once

// Attendance calendar days: "yyyy-MM-dd" on the wire, "dd/MM/yyyy" on screen.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <boost/json/value.hpp>

#include <optional>

namespace vudar {

// The value's own calendar fields, without a zone conversion.
QString attendanceCalendarDate(const QDate &day);
QString attendanceCalendarDate(const QDateTime &moment);

// The day of a strict wire date, or nothing.
std::optional<QDate> attendanceWireDate(QStringView text);

// "dd/MM/yyyy" of a strict wire date. Nothing for any other text, so that no caller can fail a
// view with it.
std::optional<QString> attendanceCalendarDateLabel(const QString &wireDate);

// A list of strict wire dates, sorted, once each; nothing when the value is not a list or any of
// its items is not one.
std::optional<QStringList> readAttendanceDaysOff(const boost::json::value *value);

// Today in Vietnam, whatever the machine's zone.
QDate attendanceToday(const QDateTime &nowUtc = QDateTime::currentDateTimeUtc());

} // namespace vudar
