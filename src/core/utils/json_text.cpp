/*
 * Gives a JSON value as text: scalars in plain form, arrays and objects serialised as JSON.
 * Numbers keep their kind visible, so readers of the text can tell an integer from a real.
 */
#include "core/utils/json_text.h"

#include <QLocale>
#include <boost/json/serialize.hpp>

#include <cmath>

namespace vudar {

namespace {

QString realText(double number)
{
    if (std::isnan(number))
        return QStringLiteral("NaN");
    if (std::isinf(number))
        return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // A real stays recognisable as one: 17.0 must not read as the integer 17.
    if (number == std::trunc(number) && std::fabs(number) < 1e21)
        return QString::number(number, 'f', 0) + QStringLiteral(".0");
    // The fewest digits that read back as the same double: 0.1 stays "0.1". Whole numbers from
    // 1e21 up also end here, in exponent form such as "1e+21".
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString jsonTextForm(const boost::json::value &value)
{
    switch (value.kind()) {
    case boost::json::kind::null:
        return QStringLiteral("null");
    case boost::json::kind::bool_:
        return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case boost::json::kind::int64:
        return QString::number(value.get_int64());
    case boost::json::kind::uint64:
        return QString::number(value.get_uint64());
    case boost::json::kind::double_:
        return realText(value.get_double());
    case boost::json::kind::string: {
        // Given without quotes, so the string "17" and the integer 17 yield the same text.
        const boost::json::string &text = value.get_string();
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case boost::json::kind::array:
    case boost::json::kind::object:
        return QString::fromStdString(boost::json::serialize(value));
    }
    return {};
}

} // namespace vudar
