#pragma once

#include <boost/json/value.hpp>

#include <cstdint>

namespace vudar {

// Lenient integer: a JSON number truncated towards zero (clamped to the 64-bit range), a text
// trimmed and read as a signed decimal or 0x-hexadecimal integer; anything else, or text that
// does not fit in 64 bits, gives `fallback`.
std::int64_t apiInt(const boost::json::value &value, std::int64_t fallback = 0);
// The same for a member that may be absent (nullptr, as from `object::if_contains`).
std::int64_t apiInt(const boost::json::value *value, std::int64_t fallback = 0);

} // namespace vudar
