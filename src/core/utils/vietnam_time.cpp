#include "core/utils/vietnam_time.h"

#include "core/utils/json_text.h"

#include <QLocale>
#include <QRegularExpression>

namespace vudar {

namespace {

// Our own small ISO-8601 reader: Qt::ISODate accepts and refuses forms that differ between Qt
// versions, and the backend's times must read the same everywhere.
const QRegularExpression &isoPattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(
            "([0-9]{4})-([0-9]{2})-([0-9]{2})"
            "T([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]+))?)?"
            " ?(?:(Z)|([+-])([0-9]{2}):?([0-9]{2}))?")),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool endsWithZone(const QString &text)
{
    static const QRegularExpression zone(QStringLiteral("(?:Z|[+-][0-9]{2}:?[0-9]{2})\\z"),
                                         QRegularExpression::CaseInsensitiveOption);
    return zone.match(text).hasMatch();
}

int field(const QRegularExpressionMatch &match, int index)
{
    return match.capturedView(index).toInt();
}

std::optional<QDateTime> parseIso(const QString &text)
{
    const QRegularExpressionMatch match = isoPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const QDate date(field(match, 1), field(match, 2), field(match, 3));
    // Finer than milliseconds is dropped: QDateTime keeps no more.
    const QString fraction = match.captured(7).left(3).leftJustified(3, u'0');
    const QTime time(field(match, 4), field(match, 5), field(match, 6), fraction.toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    qint64 offset = 0;
    if (match.hasCaptured(9)) {
        const int hours = field(match, 10);
        const int minutes = field(match, 11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (match.capturedView(9) == u"-" ? -1 : 1);
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

std::optional<QString> recentLabel(const QDateTime &instant, const QDateTime &now)
{
    const qint64 distance = instant.msecsTo(now);
    if (distance < 0 || distance >= 3600 * 1000)
        return std::nullopt;
    const qint64 minutes = distance / 60000;
    if (minutes == 0)
        return QStringLiteral("Vừa xong");
    return QString::number(minutes) + QStringLiteral(" phút trước");
}

} // namespace

std::optional<QDateTime> parseApiTime(const QString &text)
{
    QString normalized = text.trimmed();
    if (normalized.isEmpty())
        return std::nullopt;
    const qsizetype blank = normalized.indexOf(u' ');
    if (blank >= 0)
        normalized[blank] = u'T';
    if (!endsWithZone(normalized))
        normalized += u'Z';
    return parseIso(normalized);
}

std::optional<QDateTime> parseApiTime(const boost::json::value &value)
{
    if (value.is_null())
        return std::nullopt;
    return parseApiTime(jsonTextForm(value));
}

std::optional<QDateTime> parseApiTime(const boost::json::value *value)
{
    if (!value)
        return std::nullopt;
    return parseApiTime(*value);
}

QDateTime VietnamTime::wallClock(const QDateTime &instant)
{
    return instant.toUTC().addSecs(offsetSeconds);
}

QDateTime VietnamTime::calendarDay(const QDateTime &instant)
{
    return QDateTime(wallClock(instant).date(), QTime(0, 0), Qt::UTC);
}

QDateTime VietnamTime::fromWallClock(const QDateTime &fields)
{
    return QDateTime(fields.date(), fields.time(), Qt::UTC).addSecs(-offsetSeconds);
}

QString VietnamTime::format(const QDateTime &instant, const QString &pattern)
{
    // The C locale: the patterns are numeric, and the result must not follow the machine's locale.
    return QLocale::c().toString(wallClock(instant), pattern);
}

QString VietnamTime::formatApi(const boost::json::value &value, const QString &fallback)
{
    const std::optional<QDateTime> instant = parseApiTime(value);
    return instant ? format(*instant, QStringLiteral("dd/MM/yyyy HH:mm")) : fallback;
}

QString VietnamTime::formatApi(const QString &text, const QString &fallback)
{
    const std::optional<QDateTime> instant = parseApiTime(text);
    return instant ? format(*instant, QStringLiteral("dd/MM/yyyy HH:mm")) : fallback;
}

bool VietnamTime::isUnset(const QDateTime &instant)
{
    return !instant.isValid() || instant.toMSecsSinceEpoch() < 1;
}

QString VietnamTime::relative(const QDateTime &instant, const QDateTime &now)
{
    if (isUnset(instant))
        return QStringLiteral("—");
    if (std::optional<QString> recent = recentLabel(instant, now))
        return *recent;
    if (calendarDay(instant) == calendarDay(now))
        return format(instant);
    return dayLabel(instant, now);
}

QString VietnamTime::timelineTime(const QDateTime &instant, const QDateTime &now)
{
    if (isUnset(instant))
        return QStringLiteral("—");
    if (std::optional<QString> recent = recentLabel(instant, now))
        return *recent;
    return format(instant);
}

QString VietnamTime::dayLabel(const QDateTime &instant, const QDateTime &now)
{
    if (isUnset(instant))
        return QStringLiteral("Không rõ ngày");
    const QDate day = calendarDay(instant).date();
    const qint64 days = day.daysTo(calendarDay(now).date());
    if (days == 0)
        return QStringLiteral("Hôm nay");
    if (days == 1)
        return QStringLiteral("Hôm qua");
    if (days >= 2 && days <= 7) {
        switch (day.dayOfWeek()) {
        case Qt::Monday:
            return QStringLiteral("Thứ Hai");
        case Qt::Tuesday:
            return QStringLiteral("Thứ Ba");
        case Qt::Wednesday:
            return QStringLiteral("Thứ Tư");
        case Qt::Thursday:
            return QStringLiteral("Thứ Năm");
        case Qt::Friday:
            return QStringLiteral("Thứ Sáu");
        case Qt::Saturday:
            return QStringLiteral("Thứ Bảy");
        default:
            return QStringLiteral("Chủ Nhật");
        }
    }
    return format(instant, QStringLiteral("dd/MM/yyyy"));
}

} // namespace vudar
