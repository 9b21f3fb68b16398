/*
 * Reads integers, flags, numbers and item lists from JSON whose values may arrive as numbers or as
 * text, and answers unusable input with a fallback, false or an empty result instead of an error.
 * Numeric text goes through a hand-written integer parser that detects overflow, and apiNum falls
 * back to a decimal pattern after it. The pointer overloads treat a null pointer as a missing
 * member, so the result of a lookup can be passed straight in.
 */
#include "core/models/json_readers.h"

#include "core/utils/json_text.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <limits>
#include <optional>

namespace vudar {

namespace {

constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

// Drops the fraction towards zero, so -2.7 gives -2. Infinities and NaN give nothing. The range is
// tested before the cast because casting a double outside the 64-bit range is undefined behaviour.
std::optional<std::int64_t> truncated(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    const double t = std::trunc(d);
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (t >= 9223372036854775808.0)
        return kMax;
    if (t <= -9223372036854775808.0)
        return kMin;
    return static_cast<std::int64_t>(t);
}

// Gives -1 for anything that is not a digit of the base: "a" is 10 in base 16 but is refused in
// base 10.
int digitValue(QChar c, int base)
{
    const ushort u = c.unicode();
    int v = -1;
    if (u >= '0' && u <= '9')
        v = u - '0';
    else if (u >= 'a' && u <= 'f')
        v = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        v = u - 'A' + 10;
    return v < base ? v : -1;
}

// Signed decimal, or signed 0x hexadecimal, within the 64-bit range.
std::optional<std::int64_t> parseIntegerText(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Reached with nothing left for an empty text, a lone sign or a bare "0x"; without this test
    // they would read as 0.
    if (i >= text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum fits.
    std::int64_t acc = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0)
            return std::nullopt;
        // Tests before multiplying, since signed overflow is undefined. The division rounds
        // towards zero: with acc at -922337203685477580 in base 10, a next digit 8 passes and
        // lands exactly on the minimum, while 9 makes the limit -922337203685477579 and is
        // refused.
        if (acc < (kMin + d) / base)
            return std::nullopt;
        acc = acc * base - d;
    }
    if (negative)
        return acc;
    // The minimum has no positive counterpart, so "9223372036854775808" is refused here while the
    // same digits with a minus sign were accepted above.
    if (acc == kMin)
        return std::nullopt;
    return -acc;
}

QString trimmedText(const boost::json::value &value)
{
    return jsonTextForm(value).trimmed();
}

// Integers go first, which also admits hexadecimal: "0x1F" gives 31. Digits too long for 64 bits
// fail there but match the decimal pattern and become a rounded double. "5.", ".5" and "1e3" are
// accepted; "12px" and "." are not.
std::optional<double> parseNumberText(const QString &text)
{
    if (const auto integer = parseIntegerText(text))
        return static_cast<double>(*integer);
    // Decimal only: no hex floats, no "NaN"/"Infinity" words, no locale separators.
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)")));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

// Numbers and texts differ at the edges: the number 3.7 gives 3 and a too large number is clamped,
// while the text "3.7" or a text beyond 64 bits gives the fallback. Booleans, null, arrays and
// objects give the fallback too.
std::int64_t apiInt(const boost::json::value &value, std::int64_t fallback)
{
    switch (value.kind()) {
    case boost::json::kind::int64:
        return value.get_int64();
    case boost::json::kind::uint64:
        return value.get_uint64() > static_cast<std::uint64_t>(kMax) ? kMax
                                                                    : static_cast<std::int64_t>(value.get_uint64());
    case boost::json::kind::double_:
        return truncated(value.get_double()).value_or(fallback);
    case boost::json::kind::string: {
        const auto &s = value.get_string();
        const QString text = QString::fromUtf8(s.data(), qsizetype(s.size())).trimmed();
        return parseIntegerText(text).value_or(fallback);
    }
    default:
        return fallback;
    }
}

std::int64_t apiInt(const boost::json::value *value, std::int64_t fallback)
{
    return value ? apiInt(*value, fallback) : fallback;
}

// Besides a real boolean, the forms 1, true and yes count, in any case and with spaces around
// them. Everything else is false, the number 2 included.
bool apiBool(const boost::json::value &value)
{
    if (value.is_bool())
        return value.get_bool();
    const QString text = trimmedText(value).toLower();
    return text == u"1" || text == u"true" || text == u"yes";
}

bool apiBool(const boost::json::value *value)
{
    return value && apiBool(*value);
}

// Integers beyond 2^53 may be rounded, as a double cannot hold them all.
std::optional<double> apiNum(const boost::json::value &value)
{
    switch (value.kind()) {
    case boost::json::kind::int64:
        return static_cast<double>(value.get_int64());
    case boost::json::kind::uint64:
        return static_cast<double>(value.get_uint64());
    case boost::json::kind::double_:
        if (!std::isfinite(value.get_double()))
            return std::nullopt;
        return value.get_double();
    case boost::json::kind::null:
        return std::nullopt;
    default:
        return parseNumberText(trimmedText(value));
    }
}

std::optional<double> apiNum(const boost::json::value *value)
{
    return value ? apiNum(*value) : std::nullopt;
}

std::vector<boost::json::object> jsonItems(const boost::json::value &value)
{
    const boost::json::value *list = &value;
    if (const auto *map = value.if_object()) {
        // An object is not a list itself, so it yields nothing unless one of the keys below is
        // non-null. The first such key decides: if "data" holds an object, the result is empty
        // even when "items" holds an array.
        list = nullptr;
        for (const char *key : {"data", "items", "results"}) {
            const auto *member = map->if_contains(key);
            if (member && !member->is_null()) {
                list = member;
                break;
            }
        }
    }
    std::vector<boost::json::object> items;
    if (!list || !list->is_array())
        return items;
    for (const auto &item : list->get_array()) {
        // Elements that are not objects are skipped, so positions in the result need not match
        // those in the array. The objects are copied and do not depend on the source.
        if (const auto *object = item.if_object())
            items.push_back(*object);
    }
    return items;
}

std::vector<boost::json::object> jsonItems(const boost::json::value *value)
{
    return value ? jsonItems(*value) : std::vector<boost::json::object>{};
}

// A strict comparison without conversion: the text "5" and the double 5.0 do not equal 5.
bool isJsonIntegerEqual(const boost::json::value *value, std::int64_t expected)
{
    if (!value)
        return false;
    if (value->is_int64())
        return value->get_int64() == expected;
    // The sign is tested first because -1 cast to unsigned becomes the largest 64-bit value and
    // could match it.
    if (value->is_uint64())
        return expected >= 0 && value->get_uint64() == static_cast<std::uint64_t>(expected);
    return false;
}

} // namespace vudar
