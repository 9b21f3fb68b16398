#pragma once

#include <QString>

#include <optional>

namespace vudar {

struct VietnamesePhone {
    // The national ten-digit form ("0" then 3, 5, 7, 8 or 9) of a mobile number typed in any
    // layout, "+84 …" included; nothing when it is not a Vietnamese mobile number.
    static std::optional<QString> normalize(const QString &text);
};

} // namespace vudar
