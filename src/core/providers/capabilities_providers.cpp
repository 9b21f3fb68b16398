#include "core/providers/capabilities_providers.h"

#include "core/network/mobile_capabilities_read.h"
#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/session_providers.h"

namespace vudar {

namespace {

bool belongsTo(const AuthSession &session, const QString &principal)
{
    try {
        return session.principalNamespace() == principal;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QCoro::Task<MobileCapabilities> build::mobileCapabilities(rt::Ref ref)
{
    const std::optional<QString> principal = ref.watch(activePrincipalProvider);
    if (!principal)
        co_return MobileCapabilities();
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    if (!session || !belongsTo(*session, *principal))
        co_return MobileCapabilities();
    // Bound to this session's principal and generation: an answer for an earlier sign-in is refused.
    const MobileCapabilities capabilities = co_await readMobileCapabilities(ref.watch(apiClientProvider), session);
    co_return capabilities;
}

std::optional<MobileCapabilities> SettledCapabilities::build(rt::Ref &ref)
{
    const rt::AsyncValue<MobileCapabilities> state = ref.watch(mobileCapabilitiesProvider);
    Owner owner{ref.watch(activePrincipalProvider), std::nullopt};
    if (const AuthSessionPtr session = ref.watch(currentSessionProvider); session && owner.principal &&
                                                                          belongsTo(*session, *owner.principal)) {
        try {
            owner.generation = session->credentialGeneration();
        } catch (const std::exception &) {
            owner.principal.reset();
        }
    }
    if (state.hasData()) {
        m_last = state.value();
        m_owner = owner;
    } else if (!state.isLoading() || m_owner != owner) {
        m_last.reset();
        m_owner.reset();
    }
    return m_last;
}

} // namespace vudar
