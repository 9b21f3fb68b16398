#pragma once

#include <QtNumeric>

#include <optional>

namespace vudar {

// Sums and products of whole numbers that came in an answer, which may sit at the ends of the
// 64-bit range: none where the true result does not fit.
inline std::optional<qint64> checkedAdd(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (qAddOverflow(a, b, &out))
        return std::nullopt;
    return out;
}

inline std::optional<qint64> checkedMul(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (qMulOverflow(a, b, &out))
        return std::nullopt;
    return out;
}

} // namespace vudar
