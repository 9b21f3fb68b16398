#pragma once

#include <QtGlobal>

namespace vudar {

// Writes the instant as "yyyy-MM-ddTHH:mm:ss.zzzZ" (UTC, 24 characters, no terminator) into
// `out`. Straight from the epoch milliseconds, without QDate, QTime or printf: every stored row
// carries a few of these. False, with nothing written, outside the years 1 to 9999.
bool writeUtcText(qint64 msecsSinceEpoch, char *out);

} // namespace vudar
