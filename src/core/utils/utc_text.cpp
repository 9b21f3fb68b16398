/*
 * Turns epoch milliseconds into fixed-width UTC text with integer arithmetic alone. The count is
 * split into whole days and the rest within the day, the days become a civil date, and each field
 * is written at its own place in `out`.
 */
#include "core/utils/utc_text.h"

namespace vudar {

bool writeUtcText(qint64 msecsSinceEpoch, char *out)
{
    // Civil date from days after Howard Hinnant's days_from_civil inverse.
    const qint64 msPerDay = 86400000;
    qint64 days = msecsSinceEpoch / msPerDay;
    qint64 dayMs = msecsSinceEpoch % msPerDay;
    // Division rounds toward zero, so an instant before 1970 needs the day below: -1 ms becomes
    // day -1 with 86399999 ms, 1969-12-31T23:59:59.999Z.
    if (dayMs < 0) {
        dayMs += msPerDay;
        --days;
    }
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    // The computed year starts on 1 March, so January and February belong to the next civil year.
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999)
        return false;
    const auto put = [out](int at, qint64 value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            out[at + i] = char('0' + value % 10);
            value /= 10;
        }
    };
    put(0, year, 4);
    out[4] = '-';
    put(5, month, 2);
    out[7] = '-';
    put(8, day, 2);
    out[10] = 'T';
    put(11, dayMs / 3600000, 2);
    out[13] = ':';
    put(14, dayMs / 60000 % 60, 2);
    out[16] = ':';
    put(17, dayMs / 1000 % 60, 2);
    out[19] = '.';
    put(20, dayMs % 1000, 3);
    out[23] = 'Z';
    return true;
}

} // namespace vudar
