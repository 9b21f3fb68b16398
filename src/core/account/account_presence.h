#pragma once

#include "runtime/provider.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vudar {

namespace build {
QCoro::Task<std::optional<QString>> accountPresence(rt::Ref ref);
} // namespace build

// The signed-in user's presence ("online", "offline" …), none when signed out. Invalidated and
// awaited to refresh it.
inline const rt::FutureProvider<std::optional<QString>> accountPresenceProvider{build::accountPresence};

} // namespace vudar
