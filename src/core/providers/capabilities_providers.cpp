#include "core/providers/capabilities_providers.h"

#include "core/network/api_failure.h"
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

namespace {

// Only the server's refusal ends what was granted; a reload lost to the network or a failing server
// tells nothing new about the grants, so screens keep what they show.
bool withdrawsGrants(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        const std::optional<int> status = failure.statusCode();
        return status && (*status == 401 || *status == 403);
    } catch (...) {
        return false;
    }
}

} // namespace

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
    } else if (m_owner != owner || (state.hasError() && !state.isLoading() && withdrawsGrants(state.error()))) {
        m_last.reset();
        m_owner.reset();
    }
    return m_last;
}

} // namespace vudar
