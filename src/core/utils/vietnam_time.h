#pragma once

#include <QDateTime>
#include <QString>
#include <boost/json/value.hpp>

#include <optional>

namespace vudar {

// The backend's instants. A text without a zone is UTC; a blank may stand for the "T". Gives a
// UTC QDateTime, or nothing for null, an empty text or anything that is not a date with a time.
std::optional<QDateTime> parseApiTime(const QString &text);
std::optional<QDateTime> parseApiTime(const boost::json::value &value); // a non-text reads as its text form
// The same, also giving the microseconds below the millisecond (the fraction's fourth to sixth
// digits, 0 to 999), which a QDateTime cannot hold.
std::optional<QDateTime> parseApiTime(const boost::json::value &value, int *microseconds);
std::optional<QDateTime> parseApiTime(const boost::json::value *value); // absent member: nothing
inline std::optional<QDateTime> parseApiTime(const char *text) { return parseApiTime(QString::fromUtf8(text)); }
// The text ends, exactly, with Z (either case) or an offset of the form +hh:mm, +hhmm, -hh:mm, -hhmm.
bool endsWithTimeZone(QStringView text);
// The same for the text of a JSON string; false for any other value.
bool endsWithTimeZone(const boost::json::value &value);

// Vietnamese wall-clock time is fixed UTC+7 (no daylight saving) and never the machine's own zone.
// Wall-clock values are UTC-flagged QDateTimes shifted by seven hours: they are only formatted or
// split into fields, never compared with instants.
struct VietnamTime {
    static constexpr qint64 offsetSeconds = 7 * 3600;

    static QDateTime wallClock(const QDateTime &instant);
    // UTC midnight carrying the Vietnamese date of the instant.
    static QDateTime calendarDay(const QDateTime &instant);
    // The fields of a picked date and time, read as Vietnamese wall-clock time, as a UTC instant.
    static QDateTime fromWallClock(const QDateTime &fields);

    static QString format(const QDateTime &instant, const QString &pattern = QStringLiteral("HH:mm"));
    // "dd/MM/yyyy HH:mm" of a backend time, or the fallback when it does not parse.
    static QString formatApi(const boost::json::value &value, const QString &fallback = QStringLiteral("—"));
    static QString formatApi(const QString &text, const QString &fallback = QStringLiteral("—"));
    static QString formatApi(const char *text, const QString &fallback = QStringLiteral("—"))
    {
        return formatApi(QString::fromUtf8(text), fallback);
    }

    // List item time: "Vừa xong" / "n phút trước" within the hour, the clock time today, else the day label.
    static QString relative(const QDateTime &instant, const QDateTime &now);
    // Timeline time: the recent label within the hour, else the clock time.
    static QString timelineTime(const QDateTime &instant, const QDateTime &now);
    // "Hôm nay", "Hôm qua", the weekday up to a week back, else the date.
    static QString dayLabel(const QDateTime &instant, const QDateTime &now);

    // Invalid or at/before the epoch: the records' stand-in for "no time".
    static bool isUnset(const QDateTime &instant);
};

} // namespace vudar
