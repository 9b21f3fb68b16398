#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace vudar {

// Lenient integer: a JSON number truncated towards zero (clamped to the 64-bit range), a text
// trimmed and read as a signed decimal or 0x-hexadecimal integer; anything else, or text that
// does not fit in 64 bits, gives `fallback`.
std::int64_t apiInt(const boost::json::value &value, std::int64_t fallback = 0);
// The same for a member that may be absent (nullptr, as from `object::if_contains`).
std::int64_t apiInt(const boost::json::value *value, std::int64_t fallback = 0);

// Strict integer: a JSON integer (neither a real nor a text) equal to `expected`; false for an
// absent member (nullptr).
bool isJsonIntegerEqual(const boost::json::value *value, std::int64_t expected);

// Lenient truth value: a JSON bool as it is; otherwise the value's text form, trimmed and
// lower-cased, is "1", "true" or "yes". The real 1.0 reads as "1.0" and so is false.
bool apiBool(const boost::json::value &value);
bool apiBool(const boost::json::value *value);

// Lenient number: a finite JSON number, or a trimmed text holding an integer (decimal or 0x) or
// a decimal number with an optional exponent whose value is finite.
std::optional<double> apiNum(const boost::json::value &value);
std::optional<double> apiNum(const boost::json::value *value);

// The objects of a list, or of the first present "data", "items" or "results" member of an
// object when that member is a list; other items are dropped, everything else gives no items.
std::vector<boost::json::object> jsonItems(const boost::json::value &value);
std::vector<boost::json::object> jsonItems(const boost::json::value *value);

} // namespace vudar
