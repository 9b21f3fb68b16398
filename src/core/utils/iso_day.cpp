/*
 * Reads a day from bytes or UTF-16 text through one template, which checks the shape, then the
 * digits, then the calendar.
 */
#include "core/utils/iso_day.h"

namespace vudar {

namespace {

// Goes through unsigned char so that bytes above 127 do not turn negative.
int unit(char c) { return static_cast<unsigned char>(c); }
int unit(QChar c) { return c.unicode(); }

template<typename Text>
std::optional<QDate> readIsoDay(const Text &text)
{
    // The length test comes first and keeps the fixed indexes below in range.
    if (text.size() != 10 || unit(text[4]) != '-' || unit(text[7]) != '-')
        return std::nullopt;
    int fields[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f) {
        for (int i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            const int c = unit(text[i]);
            if (c < '0' || c > '9')
                return std::nullopt;
            // "2024" builds up as 2, 20, 202, 2024.
            fields[f] = fields[f] * 10 + (c - '0');
        }
    }
    // The first test refuses year 0000, isValid() a day such as 2023-02-29.
    if (fields[0] < 1 || !QDate::isValid(fields[0], fields[1], fields[2]))
        return std::nullopt;
    return QDate(fields[0], fields[1], fields[2]);
}

} // namespace

std::optional<QDate> isoDay(std::string_view text)
{
    return readIsoDay(text);
}

std::optional<QDate> isoDay(QStringView text)
{
    return readIsoDay(text);
}

} // namespace vudar
