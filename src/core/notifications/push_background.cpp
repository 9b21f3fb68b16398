/*
 * Handles a push message that arrives in the background and shows it as an alert if it belongs to
 * the stored session. The handler starts the push app, filters the message, reads profile and
 * session from storage and builds a client for this one message. The display step also receives a
 * check that reads storage afresh, so it can notice a sign-out or switch during its waits.
 */
#include "core/models/notification_session.h"
#include "core/network/api_client.h"
#include "core/notifications/push_notification_service.h"
#include "core/notifications/push_presentation.h"
#include "runtime/timeout.h"

namespace vudar {

namespace {

constexpr std::chrono::seconds kStorageLimit{3};

// An error or timeout counts as no longer holding, so in doubt the session is treated as gone.
QCoro::Task<bool> profileStillHolds(std::shared_ptr<SecureStorage> storage, BackendProfile profile, AuthSessionPtr session)
{
    try {
        const SecureTokenStore selection(storage, profile);
        const std::optional<BackendProfile> selected = co_await rt::withTimeout(selection.selectedProfile(), kStorageLimit);
        // With no profile selected the optional is empty, which also differs from profile.
        if (selected != profile)
            co_return false;
        const AuthSessionPtr stored = co_await rt::withTimeout(selection.readSession(), kStorageLimit);
        co_return isSameNotificationSession(stored, session);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<std::pair<std::optional<BackendProfile>, AuthSessionPtr>> storedSession(std::shared_ptr<SecureStorage> storage)
{
    try {
        // The profile named here serves only to open a store for reading the selection; the
        // session is then read through a second store made for the profile found.
        const SecureTokenStore selection(storage, BackendProfile::zoviri);
        const std::optional<BackendProfile> profile = co_await rt::withTimeout(selection.selectedProfile(), kStorageLimit);
        if (!profile)
            co_return {std::nullopt, AuthSessionPtr()};
        const SecureTokenStore store(storage, *profile);
        co_return {profile, co_await rt::withTimeout(store.readSession(), kStorageLimit)};
    } catch (...) {
        co_return {std::nullopt, AuthSessionPtr()};
    }
}

} // namespace

QCoro::Task<void> zoviriVudarFirebaseBackgroundHandler(PushMessage message, PushBackgroundContext context)
{
    try {
        co_await context.messaging->startApp();
    } catch (...) {
        co_return;
    }
    const PushTarget target = PushTarget::fromData(message.data);
    // A message with a notification part is shown by the platform itself, so going on would show
    // it twice.
    if (message.notification || !target.branchTaskPush || target.isTechnicalDelivery())
        co_return;
    const auto [profile, session] = co_await storedSession(context.storage);
    if (!profile || !session || !target.belongsTo(*session))
        co_return;
    const SecureTokenStore store(context.storage, *profile);
    const auto client = std::make_shared<ApiClient>(context.configFor(*profile), store, ApiClientOptions::background());
    const std::shared_ptr<SecureStorage> storage = context.storage;
    const BackendProfile owner = *profile;
    const AuthSessionPtr ownerSession = session;
    std::exception_ptr failure;
    try {
        const OwnershipCheck stillHolds = [storage, owner, ownerSession] {
            return profileStillHolds(storage, owner, ownerSession);
        };
        co_await BranchTaskAlerts::show(context.notifications, message, session, client, stillHolds, context.preferences);
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the failure is kept, the client
        // disposed, and the error thrown on afterwards.
        failure = std::current_exception();
    }
    co_await client->dispose();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vudar
