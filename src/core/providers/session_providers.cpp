/*
 * Builds the REST clients, the local database and the realtime client, and ties the end of each to
 * the disposal of its provider. The signed-in client and the database watch the active principal;
 * the realtime client watches both of them, so it is rebuilt along with them. Signals from the
 * REST clients go to the authentication controller, and each handler first checks that its build
 * is still mounted.
 */
#include "core/providers/session_providers.h"

#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"

namespace vudar {

namespace {

void adoptWhenAttached(const rt::Ref &ref, const CommittedAccessChange &change)
{
    if (!ref.mounted())
        return;
    ref.read(authControllerProvider.notifier())->adoptCommittedAccess(change);
}

// Controller and handler are taken by value, so the coroutine owns them while it waits, even if
// the build that started it is disposed by the expiry.
QCoro::Task<> endMovedWorkspace(std::shared_ptr<AuthController> controller, std::function<void()> handler)
{
    try {
        co_await controller->expireSession();
    } catch (...) {
        // The session is over either way; the handler still learns why.
    }
    // The handler provider yields an empty function unless overridden, and calling an empty
    // std::function throws.
    if (handler)
        handler();
}

// Keeps the client until its close has finished, so the socket is shut down cleanly.
QCoro::Task<> closeThenRelease(std::shared_ptr<RealtimeClient> client)
{
    co_await client->close();
}

} // namespace

std::shared_ptr<ApiClient> build::apiClient(rt::Ref &ref)
{
    const AppConfig config = ref.watch(appConfigProvider);
    const SecureTokenStore store = ref.watch(secureTokenStoreProvider);
    const std::optional<QString> principal = ref.watch(activePrincipalProvider);
    auto client = std::make_shared<ApiClient>(config, store, ApiClientOptions::signedIn(principal));

    // Registered first, so they are cancelled before the client is disposed.
    ref.onDispose(client->committedAccessChanges().listen(
        [ref](const CommittedAccessChange &change) { adoptWhenAttached(ref, change); }));
    ref.onDispose(client->sessionExpired().listen([ref] {
        if (ref.mounted())
            ref.read(authControllerProvider.notifier())->expireSession();
    }));
    ref.onDispose(client->workspaceMoved().listen([ref] {
        // The handler is fetched before the session expires, while this ref is known to be
        // mounted.
        if (ref.mounted())
            endMovedWorkspace(ref.read(authControllerProvider.notifier()), ref.read(workspaceMovedHandlerProvider));
    }));
    ref.onDispose([client] { client->dispose(); });
    return client;
}

std::shared_ptr<ApiClient> build::authApiClient(rt::Ref &ref)
{
    const AppConfig config = ref.watch(appConfigProvider);
    const SecureTokenStore store = ref.watch(secureTokenStoreProvider);
    // No principal is watched here, so signing in or out leaves this client in place. Of the
    // signals, it forwards committed access changes alone.
    auto client = std::make_shared<ApiClient>(config, store, ApiClientOptions::authentication());
    ref.onDispose(client->committedAccessChanges().listen(
        [ref](const CommittedAccessChange &change) { adoptWhenAttached(ref, change); }));
    ref.onDispose([client] { client->dispose(); });
    return client;
}

std::shared_ptr<LocalDatabase> build::localDatabase(rt::Ref &ref)
{
    const SecureTokenStore store = ref.watch(secureTokenStoreProvider);
    const std::optional<QString> principal = ref.watch(activePrincipalProvider);
    auto database = std::make_shared<LocalDatabase>(store, principal);
    // The close runs on after the object is released: pending work keeps its state alive.
    ref.onDispose([database] { database->close(); });
    return database;
}

std::shared_ptr<RealtimeClient> build::realtimeClient(rt::Ref &ref)
{
    const AppConfig config = ref.watch(appConfigProvider);
    const std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
    const SecureTokenStore store = ref.watch(secureTokenStoreProvider);
    const std::shared_ptr<LocalDatabase> database = ref.watch(localDatabaseProvider);
    auto client = std::make_shared<RealtimeClient>(config, api, store, database);
    ref.onDispose([client] { closeThenRelease(client); });
    return client;
}

} // namespace vudar
