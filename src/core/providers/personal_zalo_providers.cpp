/*
 * Both builders watch what they read, so a change of principal, settled capabilities or REST
 * client runs them again.
 */
#include "core/providers/personal_zalo_providers.h"

#include "core/providers/active_principal.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/session_providers.h"

namespace vudar {

std::optional<QString> build::personalZaloPrincipal(rt::Ref &ref)
{
    const std::optional<QString> principal = ref.watch(activePrincipalProvider);
    const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
    if (!principal || !capabilities || !capabilities->personalZaloScopedReplay)
        return std::nullopt;
    // The separator belongs to the prefix, so a profile key that merely begins with the company
    // key does not match.
    if (!principal->startsWith(BackendProfile::company.key() + u'|'))
        return std::nullopt;
    return principal;
}

PersonalZaloRepository build::personalZaloRepository(rt::Ref &ref, QString principal)
{
    return PersonalZaloRepository(ref.watch(apiClientProvider).get(), std::move(principal));
}

} // namespace vudar
