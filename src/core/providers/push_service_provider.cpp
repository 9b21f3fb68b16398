/*
 * Builds the push service over the current REST client and answers its questions about a session
 * from the provider graph. The answers are read at the moment of each call and never watched, so
 * new capabilities or a new sign-in do not rebuild the service by that route; a change of
 * configuration, client or token store does. Newly verified capabilities reach the service through
 * a listener that starts a reconciliation of its director task registration.
 */
#include "core/providers/push_service_provider.h"

#include "core/models/notification_session.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/session_providers.h"

namespace vudar {

namespace {

bool isCurrent(const rt::Ref &ref, const AuthSessionPtr &session)
{
    return isSameNotificationSession(session, sessionOf(ref.read(authControllerProvider)));
}

} // namespace

PushSessionQueries pushServiceCallbacks(rt::Ref ref)
{
    PushSessionQueries callbacks;
    callbacks.branchAttendancePushesAllowed = [ref](const AuthSessionPtr &session) {
        // The mounted test comes first and short-circuits, so a late call never reads through a
        // ref whose build is over.
        if (!ref.mounted() || !isCurrent(ref, session))
            return false;
        const std::optional<MobileCapabilities> capabilities = ref.read(verifiedCapabilitiesProvider);
        return capabilities && capabilities->branchAttendancePushAllowed();
    };
    callbacks.directorTaskPushBranch = [ref](const AuthSessionPtr &session) {
        if (!ref.mounted())
            return DirectorTaskPushGrant{std::nullopt, false};
        // Settled, because verifying the capabilities of the present session would give this other
        // session no branch.
        if (!isCurrent(ref, session))
            return DirectorTaskPushGrant{std::nullopt, true};
        const std::optional<MobileCapabilities> capabilities = ref.read(verifiedCapabilitiesProvider);
        if (!capabilities)
            return DirectorTaskPushGrant{std::nullopt, false};
        return DirectorTaskPushGrant{capabilities->directorTaskPushBranch(), true};
    };
    callbacks.verifiedInternalBranch = [ref](const AuthSessionPtr &session) -> std::optional<qint64> {
        if (!ref.mounted() || !isCurrent(ref, session))
            return std::nullopt;
        const std::optional<MobileCapabilities> capabilities = ref.read(verifiedCapabilitiesProvider);
        return capabilities ? capabilities->branchInternalBranchId : std::nullopt;
    };
    return callbacks;
}

PushServicePtr build::pushNotificationService(rt::Ref &ref)
{
    const AppConfig config = ref.watch(appConfigProvider);
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    const SecureTokenStore store = ref.watch(secureTokenStoreProvider);
    PushServicePtr service = createPushService(config, client, store, pushServiceCallbacks(ref));
    // A listener keeps the same service across capability changes, and a change to none starts
    // nothing.
    ref.listen(verifiedCapabilitiesProvider,
               [service](const std::optional<MobileCapabilities> &next) {
                   if (next)
                       reconcilePushDirectorTasks(service);
               });
    ref.onDispose([service] { disposePushService(service); });
    return service;
}

} // namespace vudar
