#pragma once

#include <QString>
#include <boost/json/value.hpp>

namespace vudar {

// The text a value reads as where the server may send a number or a text for the same member:
// a text as it is, an integer in decimal, a real with its fraction ("17.0"), true/false, null as
// "null", lists and maps as JSON.
QString jsonTextForm(const boost::json::value &value);

} // namespace vudar
