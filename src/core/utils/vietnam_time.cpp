/*
 * Reads the backend's time texts into UTC instants and writes instants as Vietnamese text. Each
 * parseApiTime form trims its text, finds its first blank and hands both to one hand-written
 * reader, over ASCII bytes where the JSON text allows it and over UTF-16 otherwise. The labels
 * work from instants: they shift to wall-clock fields only to format them or to find the calendar
 * day, and they measure elapsed time on the instants themselves. The caller passes `now`, so the
 * labels depend on their arguments alone.
 */
#include "core/utils/vietnam_time.h"

#include "core/utils/json_text.h"

#include <QLocale>

#include <string_view>

namespace vudar {

namespace {

// Our own small ISO-8601 reader: Qt::ISODate accepts and refuses forms that differ between Qt
// versions, and the backend's times must read the same everywhere. It reads exactly
//   yyyy-MM-dd[Tt]HH:mm[:ss[[.,]f+]][ ][Z|z|[+-]hh[:]mm]
// with ASCII digits, by hand: every record carries a few of these times. Over UTF-16 text or
// over ASCII bytes straight from a JSON text, which then needs no conversion.
inline char16_t unit(QChar c)
{
    return c.unicode();
}
inline char16_t unit(char c)
{
    // Through unsigned char, because a plain char may be signed and a byte from 0x80 would widen
    // to a wrong unit.
    return char16_t(static_cast<unsigned char>(c));
}

// A cursor over one text, good for a single read(): the position and the microseconds start at
// zero and are not reset. It holds a view, so the text must outlive the reader.
template <typename View>
class IsoReader {
public:
    // `blank` is the position of a blank that stands for the "T", or -1.
    IsoReader(View text, qsizetype blank) : m_text(text), m_blank(blank) {}

    std::optional<QDateTime> read()
    {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
        if (!digits(4, year) || !take(u'-') || !digits(2, month) || !take(u'-') || !digits(2, day))
            return std::nullopt;
        // The date alone is not enough: "2024-05-01" stops here with no result.
        if (!take(u'T') && !take(u't'))
            return std::nullopt;
        if (!digits(2, hour) || !take(u':') || !digits(2, minute))
            return std::nullopt;
        if (take(u':')) {
            if (!digits(2, second))
                return std::nullopt;
            // A fraction may follow only the seconds, after a dot or a comma.
            if (take(u'.') || take(u',')) {
                // QDateTime keeps milliseconds; the next three digits are kept apart, and finer
                // ones are dropped.
                int count = 0;
                while (isDigit(at(m_pos))) {
                    if (count < 3)
                        msec = msec * 10 + (at(m_pos) - u'0');
                    else if (count < 6)
                        m_microseconds = m_microseconds * 10 + (at(m_pos) - u'0');
                    ++count;
                    ++m_pos;
                }
                // A dot or comma without a digit after it is refused.
                if (count == 0)
                    return std::nullopt;
                // Short fractions are filled up to their full width: ".5" gives 500 ms and 0 µs,
                // ".1234" gives 123 ms and 400 µs. ".1234567" needs no filling and gives 123 and
                // 456.
                for (; count < 3; ++count)
                    msec *= 10;
                for (; count < 6; ++count)
                    m_microseconds *= 10;
            }
        }
        take(u' ');
        qint64 offset = 0;
        if (!take(u'Z') && !take(u'z')) {
            const char16_t sign = at(m_pos);
            if (sign == u'+' || sign == u'-') {
                ++m_pos;
                int hours = 0, minutes = 0;
                if (!digits(2, hours))
                    return std::nullopt;
                take(u':');
                if (!digits(2, minutes))
                    return std::nullopt;
                // digits() checks only that these are digits, so the ranges are checked here.
                if (hours > 23 || minutes > 59)
                    return std::nullopt;
                // Seconds east of UTC, subtracted below: "+07:00" gives 25200, so 08:30+07:00
                // becomes 01:30 UTC.
                offset = (hours * 3600 + minutes * 60) * (sign == u'-' ? -1 : 1);
            }
        }
        // The whole text must be used up, so anything after the zone makes it no time at all.
        if (m_pos != qsizetype(m_text.size()))
            return std::nullopt;
        const QDate date(year, month, day);
        const QTime time(hour, minute, second, msec);
        // Catches what the digit counts let through, such as 30 February, hour 24 or second 60.
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        return QDateTime(date, time, Qt::UTC).addSecs(-offset);
    }

    // The microseconds below the millisecond of the last read().
    int microseconds() const { return m_microseconds; }

private:
    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
    char16_t at(qsizetype pos) const
    {
        // Past the end reads as 0, which is no digit and none of the expected characters, so
        // callers need no length check of their own.
        if (pos >= qsizetype(m_text.size()))
            return 0;
        return pos == m_blank ? u'T' : unit(m_text[pos]);
    }
    // Moves on only when the character matches, so alternatives can be tried one after another at
    // the same place.
    bool take(char16_t c)
    {
        if (at(m_pos) != c)
            return false;
        ++m_pos;
        return true;
    }
    // Reads exactly `count` digits, adding them to `value`, which must therefore start at 0. A
    // failure may leave the position moved and `value` half filled, so read() gives up at once.
    bool digits(int count, int &value)
    {
        for (int i = 0; i < count; ++i) {
            const char16_t c = at(m_pos);
            if (!isDigit(c))
                return false;
            value = value * 10 + (c - u'0');
            ++m_pos;
        }
        return true;
    }

    View m_text;
    qsizetype m_blank;
    qsizetype m_pos = 0;
    int m_microseconds = 0;
};

// The text of a JSON string when it is all ASCII, which needs no conversion; nothing otherwise.
std::optional<std::string_view> asciiText(const boost::json::value &value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::string_view text = value.get_string();
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
    // The view points into the JSON value and is good only as long as that value lives.
    return text;
}

// As QString::trimmed trims ASCII: blanks and \t to \r.
std::string_view trimmedAscii(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// `blank` is a position within `trimmed` itself. `microseconds` is written only when the text
// parses; otherwise it keeps what the caller had in it.
template <typename View>
std::optional<QDateTime> readTrimmed(View trimmed, qsizetype blank, int *microseconds = nullptr)
{
    if (trimmed.empty())
        return std::nullopt;
    // A time without a zone is UTC; the first blank may stand for the "T".
    IsoReader<View> reader(trimmed, blank);
    std::optional<QDateTime> instant = reader.read();
    if (instant && microseconds)
        *microseconds = reader.microseconds();
    return instant;
}

// Looks at the tail alone and checks no ranges, so it does not tell whether the text parses.
// "2024-05-01" has a "-" six characters from its end, but no ":" third from the end, so its day is
// not taken for an offset.
template <typename View>
bool endsWithZone(View text)
{
    const qsizetype n = qsizetype(text.size());
    if (n >= 1 && (unit(text[n - 1]) == u'Z' || unit(text[n - 1]) == u'z'))
        return true;
    const auto digits = [text](qsizetype from, qsizetype count) {
        for (qsizetype i = from; i < from + count; ++i)
            if (unit(text[i]) < u'0' || unit(text[i]) > u'9')
                return false;
        return true;
    };
    const auto sign = [text](qsizetype at) { return unit(text[at]) == u'+' || unit(text[at]) == u'-'; };
    if (n >= 5 && sign(n - 5) && digits(n - 4, 4))
        return true;
    return n >= 6 && sign(n - 6) && digits(n - 5, 2) && unit(text[n - 3]) == u':' && digits(n - 2, 2);
}

// A label only for the hour before `now`; a future instant or one of an hour or more gives
// nothing. Minutes are rounded down: 59999 ms is still "Vừa xong", 3599999 ms is "59 phút trước".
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

bool endsWithTimeZone(QStringView text)
{
    return endsWithZone(text);
}

bool endsWithTimeZone(const boost::json::value &value)
{
    if (const std::optional<std::string_view> ascii = asciiText(value))
        return endsWithZone(*ascii);
    // Reached by texts with non-ASCII characters, and by non-strings, which are false before any
    // conversion.
    return value.is_string() && endsWithZone(QStringView(jsonTextForm(value)));
}

std::optional<QDateTime> parseApiTime(const QString &text)
{
    // Trimmed before the search, so that a leading blank is not taken for the one between date and
    // time.
    const QStringView trimmed = QStringView(text).trimmed();
    return readTrimmed(trimmed, trimmed.indexOf(u' '));
}

std::optional<QDateTime> parseApiTime(const boost::json::value &value)
{
    return parseApiTime(value, nullptr);
}

std::optional<QDateTime> parseApiTime(const boost::json::value &value, int *microseconds)
{
    // Answered before jsonTextForm, which would give the text "null".
    if (value.is_null())
        return std::nullopt;
    if (const std::optional<std::string_view> ascii = asciiText(value)) {
        const std::string_view trimmed = trimmedAscii(*ascii);
        const std::size_t blank = trimmed.find(' ');
        // No blank is npos here but -1 for the reader, where it matches no position.
        return readTrimmed(trimmed, blank == std::string_view::npos ? qsizetype(-1) : qsizetype(blank), microseconds);
    }
    const QString text = jsonTextForm(value);
    const QStringView trimmed = QStringView(text).trimmed();
    return readTrimmed(trimmed, trimmed.indexOf(u' '), microseconds);
}

std::optional<QDateTime> parseApiTime(const boost::json::value *value)
{
    if (!value)
        return std::nullopt;
    return parseApiTime(*value);
}

QDateTime VietnamTime::wallClock(const QDateTime &instant)
{
    // To UTC first, so that the shift starts from the same fields whatever zone the given
    // QDateTime carries.
    return instant.toUTC().addSecs(offsetSeconds);
}

QDateTime VietnamTime::calendarDay(const QDateTime &instant)
{
    // 18:30 UTC on 1 May is 01:30 on 2 May in Vietnam, so this gives 2 May, 00:00.
    return QDateTime(wallClock(instant).date(), QTime(0, 0), Qt::UTC);
}

QDateTime VietnamTime::fromWallClock(const QDateTime &fields)
{
    // Only the date and time fields count, not the zone that `fields` carries: 08:00 becomes 01:00
    // UTC.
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
    // Validity comes first, since an invalid QDateTime has no meaningful millisecond count.
    return !instant.isValid() || instant.toMSecsSinceEpoch() < 1;
}

QString VietnamTime::relative(const QDateTime &instant, const QDateTime &now)
{
    if (isUnset(instant))
        return QStringLiteral("—");
    // Before the day is compared, so that 23:50 seen at 00:10 reads "20 phút trước" and not "Hôm
    // qua".
    if (std::optional<QString> recent = recentLabel(instant, now))
        return *recent;
    // An instant later today also comes here, as recentLabel gives nothing for the future.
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
    // No date is added, even when the instant lies on another day.
    return format(instant);
}

QString VietnamTime::dayLabel(const QDateTime &instant, const QDateTime &now)
{
    if (isUnset(instant))
        return QStringLiteral("Không rõ ngày");
    const QDate day = calendarDay(instant).date();
    // Counts Vietnamese calendar days, not spans of 24 hours: 22:00 seen at 01:00 the next day is
    // one day back.
    const qint64 days = day.daysTo(calendarDay(now).date());
    if (days == 0)
        return QStringLiteral("Hôm nay");
    if (days == 1)
        return QStringLiteral("Hôm qua");
    // Seven days back still gets its weekday, which is then the same weekday as today.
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
    // Older days, and future ones, whose count is negative.
    return format(instant, QStringLiteral("dd/MM/yyyy"));
}

} // namespace vudar
