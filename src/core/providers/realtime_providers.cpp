#include "core/providers/realtime_providers.h"

#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/session_providers.h"

namespace vudar {

namespace {

std::optional<RealtimeAudience> companyAudience(const AuthSession &session, const MobileCapabilities &capabilities)
{
    // The company room is reached only from the company's own workspace.
    if (capabilities.viewInternalRoom == true && session.user().workspaceId == u"1")
        return capabilities.viewInbox == true ? RealtimeAudience::crmAndRoom : RealtimeAudience::room;
    if (capabilities.viewInbox == false)
        return std::nullopt;
    return RealtimeAudience::crm;
}

} // namespace

struct RealtimeScopeFollower::State {
    Connect connect;
    Disconnect disconnect;
    StillCurrent stillCurrent;
    // The last disconnection; a later connect waits for it.
    rt::Shared<> disconnection;
};

RealtimeScopeFollower::RealtimeScopeFollower(Connect connect, Disconnect disconnect, StillCurrent stillCurrent)
    : m_state(std::make_shared<State>(State{std::move(connect), std::move(disconnect), std::move(stillCurrent), {}}))
{
}

void RealtimeScopeFollower::follow(std::optional<RealtimeScope> scope)
{
    run(m_state, std::move(scope));
}

QCoro::Task<> RealtimeScopeFollower::run(std::shared_ptr<State> state, std::optional<RealtimeScope> scope)
{
    if (!scope) {
        state->disconnection = rt::Shared<>(state->disconnect());
        co_return;
    }
    const rt::Shared<> before = state->disconnection;
    co_await before.settled();
    // Only the scope that is still current connects: a later change has its own turn.
    const bool current = state->stillCurrent(*scope);
    if (!current)
        co_return;
    co_await state->connect(*scope);
}

std::optional<RealtimeScope> build::realtimeScope(rt::Ref &ref)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    if (!session || session->user().isBranchDirector())
        return std::nullopt;
    RealtimeAudience audience = RealtimeAudience::crm;
    if (session->backendProfile() == BackendProfile::company) {
        const rt::AsyncValue<MobileCapabilities> state = ref.watch(mobileCapabilitiesProvider);
        // An earlier value serves while the same capabilities refresh; one that belonged to the
        // session before a change of account (a reload), or an error, is not used.
        const MobileCapabilities *capabilities = state.valueOrNull();
        if (!capabilities || state.hasError() || state.isReloading())
            return std::nullopt;
        const std::optional<RealtimeAudience> company = companyAudience(*session, *capabilities);
        if (!company)
            return std::nullopt;
        audience = *company;
    }
    try {
        return RealtimeScope::of(*session, audience);
    } catch (const rt::Exception &) {
        return std::nullopt; // no stable principal: nobody to connect for
    }
}

void build::realtimeEvents(rt::Ref &ref, rt::StreamSink<RealtimeEvent> sink)
{
    const std::shared_ptr<RealtimeClient> client = ref.watch(realtimeClientProvider);
    auto follower = std::make_shared<RealtimeScopeFollower>(
        [client](RealtimeScope scope) { return client->connect(std::move(scope)); },
        [client] { return client->disconnect(); },
        [ref](const RealtimeScope &scope) { return ref.mounted() && ref.read(realtimeScopeProvider) == scope; });
    ref.listen(
        realtimeScopeProvider, [follower](const std::optional<RealtimeScope> &scope) { follower->follow(scope); },
        {.fireImmediately = true});
    // Nothing listens any more: the connection goes, without anyone waiting for it.
    ref.onDispose([client] { client->disconnect(); });
    sink.follow(client->events());
}

} // namespace vudar
