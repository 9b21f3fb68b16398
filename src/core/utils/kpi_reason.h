#pragma once

#include <QString>

#include <optional>

namespace vudar {

// Form validator of the free-text reason that every KPI change carries: the message to show, or
// nothing when the reason is acceptable. A null text counts as empty.
std::optional<QString> validateKpiReason(const QString &text);

} // namespace vudar
