/*
 * Converts attendance days between dates, wire texts and screen labels, and reads the list of days
 * off from JSON. Texts coming in pass through one strict parser, and a failure gives nothing
 * instead of an exception.
 */
#include "core/attendance/attendance_calendar_date.h"

#include "core/utils/iso_day.h"
#include "core/utils/vietnam_time.h"

#include <boost/json/array.hpp>

#include <QSet>

#include <algorithm>

namespace vudar {

namespace {

// Pads with a zero on the left: 7 becomes "07".
QString two(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString attendanceCalendarDate(const QDate &day)
{
    return QStringLiteral("%1-%2-%3").arg(day.year(), 4, 10, QLatin1Char('0')).arg(two(day.month()), two(day.day()));
}

QString attendanceCalendarDate(const QDateTime &moment)
{
    return attendanceCalendarDate(moment.date());
}

std::optional<QDate> attendanceWireDate(QStringView text)
{
    return isoDay(text);
}

std::optional<QString> attendanceCalendarDateLabel(const QString &wireDate)
{
    const std::optional<QDate> day = attendanceWireDate(wireDate);
    if (!day)
        return std::nullopt;
    // The wire date "2025-03-05" becomes "05/03/2025".
    return QStringLiteral("%1/%2/%3").arg(two(day->day()), two(day->month())).arg(day->year(), 4, 10, QLatin1Char('0'));
}

std::optional<QStringList> readAttendanceDaysOff(const boost::json::value *value)
{
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList days;
    QSet<QString> seen;
    for (const boost::json::value &item : value->get_array()) {
        // One bad item rejects the whole list; an empty array is valid and gives an empty list.
        if (!item.is_string())
            return std::nullopt;
        const QString text = QString::fromUtf8(item.get_string().data(), qsizetype(item.get_string().size()));
        if (!attendanceWireDate(text))
            return std::nullopt;
        if (!seen.contains(text)) {
            seen.insert(text);
            days.append(text);
        }
    }
    // With the year first and fixed widths, text order is date order.
    std::sort(days.begin(), days.end());
    return days;
}

QDate attendanceToday(const QDateTime &nowUtc)
{
    // 18:00 UTC on 5 March is already 01:00 on 6 March in Vietnam, so the result is 6 March.
    return VietnamTime::wallClock(nowUtc).date();
}

} // namespace vudar
