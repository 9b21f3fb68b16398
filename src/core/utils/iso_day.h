#pragma once

#include <QDate>
#include <QStringView>

#include <optional>
#include <string_view>

namespace vudar {

// A strict "yyyy-MM-dd" calendar day: four-digit year from 0001, nothing around it, and a day the
// calendar has (30 February is not one). Read without a regular expression or a date parser:
// answers carry many of them.
std::optional<QDate> isoDay(std::string_view text);
std::optional<QDate> isoDay(QStringView text);

} // namespace vudar
