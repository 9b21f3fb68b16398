#pragma once

#include <QLoggingCategory>

namespace vudar::app {

// One line for each start-up step that fails: what failed and why, never a stored value.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

} // namespace vudar::app
