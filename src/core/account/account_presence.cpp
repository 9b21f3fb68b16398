#include "core/account/account_presence.h"

#include "core/providers/auth_controller.h"

namespace vudar {

QCoro::Task<std::optional<QString>> build::accountPresence(rt::Ref ref)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    if (!session)
        co_return std::nullopt;
    co_return session->user().presence;
}

} // namespace vudar
