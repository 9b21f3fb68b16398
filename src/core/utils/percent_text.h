#pragma once

#include <QString>

#include <algorithm>
#include <cmath>

namespace vudar {

// A percentage worked out from an answer's figures, written with one decimal. It is held to
// 0..1000 %, so that an absurd figure never prints hundreds of digits, "inf" or "nan".
inline QString boundedPercentText(double percent)
{
    constexpr double most = 1000;
    const double held = std::isnan(percent) ? 0 : std::clamp(percent, 0.0, most);
    return QString::number(held, 'f', 1);
}

} // namespace vudar
