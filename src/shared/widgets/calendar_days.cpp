#include "shared/widgets/calendar_days.h"

#include "core/utils/vietnam_time.h"

namespace vudar::widgets {

CalendarDays::CalendarDays(QObject *parent)
    : QObject(parent)
{
}

QDate CalendarDays::dayOf(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    // Qt hands grid days over at UTC midnight; a Date made in QML from local fields is at local
    // midnight instead, which is never a UTC midnight in a zone other than UTC.
    const QDateTime utc = date.toUTC();
    return utc.time() == QTime(0, 0) ? utc.date() : date.toLocalTime().date();
}

QString CalendarDays::ofDate(const QDateTime &date)
{
    return text(dayOf(date));
}

QString CalendarDays::of(int year, int month, int day)
{
    return text(QDate(year, month + 1, day));
}

QString CalendarDays::today()
{
    return text(VietnamTime::wallClock(QDateTime::currentDateTimeUtc()).date());
}

int CalendarDays::yearOf(const QString &day)
{
    const QDate d = date(day);
    return d.isValid() ? d.year() : date(today()).year();
}

int CalendarDays::monthOf(const QString &day)
{
    const QDate d = date(day);
    return (d.isValid() ? d.month() : date(today()).month()) - 1;
}

QString CalendarDays::text(const QDate &day)
{
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

QDate CalendarDays::date(const QString &day)
{
    if (day.size() != 10)
        return {};
    return QDate::fromString(day, Qt::ISODate);
}

} // namespace vudar::widgets
