#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vudar::widgets {

// The one way a calendar day crosses between C++ and QML: as its "yyyy-MM-dd" text. A QDate that
// reaches QML (a MonthGrid's clicked day, a delegate's model.date) becomes a JavaScript Date at
// UTC midnight, whose local-time getters give the day before west of UTC; these read it in UTC.
// Attendance days are Vietnam's, whatever the machine's zone.
class CalendarDays : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit CalendarDays(QObject *parent = nullptr);

    // The day a grid's date stands for; empty for an invalid date.
    Q_INVOKABLE static QString ofDate(const QDateTime &date);
    // A grid delegate's year, month (0 to 11, as the grid counts) and day.
    Q_INVOKABLE static QString of(int year, int month, int day);
    // The text when it is a day, else empty.
    Q_INVOKABLE static QString ofDay(const QString &day) { return text(date(day)); }
    // Today in Vietnam.
    Q_INVOKABLE static QString today();
    // The year and the month (0 to 11) of a day's text, of today for a text that is no day.
    Q_INVOKABLE static int yearOf(const QString &day);
    Q_INVOKABLE static int monthOf(const QString &day);

    static QString text(const QDate &day);
    // Invalid unless the text is exactly a "yyyy-MM-dd" day.
    static QDate date(const QString &day);
    static QDate dayOf(const QDateTime &date);
};

} // namespace vudar::widgets
