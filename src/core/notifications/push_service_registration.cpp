/*
 * Connects two PushRegistration loops, one general and one for tasks, to the stored session, the
 * push token and the backend. refreshRegistrations decides which of them the stored owner may use
 * and starts them; their callbacks then load a token through a shared read and register it. The
 * session can change during an await, so the owner is read again before and after the general
 * request, and success is recorded after the last check. The callbacks hold the state weakly
 * because the state owns the loops.
 */
#include "core/models/notification_session.h"
#include "core/notifications/director_attendance_push.h"
#include "core/notifications/push_service_state.h"
#include "runtime/timeout.h"

#include <QSysInfo>

namespace vudar {

namespace json = boost::json;

namespace pushservice {

namespace {

// Limit for one storage read in the grant steps; stillRegisteredForGrant makes two in turn, so it
// can take about 4 seconds.
constexpr std::chrono::seconds kGrantStorageLimit{2};
constexpr qint64 kRecentSeconds = 10 * 60;

using WeakState = std::weak_ptr<PushNotificationService::Impl>;

// Status 403 makes canRetryRegistration give up, unless the failure counts as recoverable, so the
// loop reports unavailable instead of trying again.
ApiFailure notPermitted()
{
    return ApiFailure(QStringLiteral("Thiết bị chưa được cấp quyền Push."), 403);
}

ApiFailure ownerChanged()
{
    return ApiFailure(QStringLiteral("Phiên đăng ký Push đã thay đổi."), 403);
}

// Without an eligible owner or an enabled permission this yields no token, which PushRegistration
// reports as idle without scheduling a retry.
QCoro::Task<std::optional<QString>> loadCurrentToken(PushState d)
{
    if (d->stopped)
        co_return std::nullopt;
    const AuthSessionPtr owner = co_await readPushOwner(d);
    if (!owner)
        co_return std::nullopt;
    const PushPermissionStatus status = co_await refreshPermissionNow(d);
    if (status != PushPermissionStatus::enabled)
        co_return std::nullopt;
    const std::optional<QString> token = co_await d->platform.messaging->currentToken();
    // Thrown rather than returned as none: an exception reaches the retry test, while none would
    // end the attempt as idle with no timer.
    if (!token || token->isEmpty())
        throw rt::StateError(QStringLiteral("FCM_TOKEN_NOT_READY"));
    co_return token;
}

// One read shared by both registrars; forgotten once it ends.
QCoro::Task<std::optional<QString>> acquireCurrentToken(PushState d)
{
    // A read in progress is joined, so two loops starting together share one permission refresh
    // and one token request; a finished read is replaced.
    if (d->tokenRead.isNull() || d->tokenRead.isReady()) {
        const rt::Shared<std::optional<QString>> read(loadCurrentToken(d));
        d->tokenRead = read;
    }
    const rt::Shared<std::optional<QString>> read = d->tokenRead;
    std::exception_ptr failure;
    std::optional<QString> token;
    try {
        token = co_await read;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is held until after this step so the slot is cleared on both outcomes. The
    // comparison leaves a newer read, started by another caller, in place.
    if (d->tokenRead == read)
        d->tokenRead = {};
    if (failure)
        std::rethrow_exception(failure);
    co_return token;
}

// The lock is held for the whole coroutine, so the state stays alive across the awaits; a service
// already gone yields no token.
QCoro::Task<std::optional<QString>> generalToken(WeakState weak)
{
    PushState d = weak.lock();
    if (!d)
        co_return std::nullopt;
    const AuthSessionPtr owner = co_await readLegacyPushOwner(d);
    if (!owner)
        co_return std::nullopt;
    co_return co_await acquireCurrentToken(d);
}

QCoro::Task<std::optional<QString>> taskToken(WeakState weak)
{
    PushState d = weak.lock();
    if (!d)
        co_return std::nullopt;
    const AuthSessionPtr owner = co_await readStoredOwner(d);
    if (!owner || !d->taskEnrollment->canRegister(owner))
        co_return std::nullopt;
    co_return co_await acquireCurrentToken(d);
}

RequestOptions deviceOptions(const AuthSession &owner)
{
    RequestOptions options;
    options.headers.set("X-VUR-Mobile-App", "zoviri-leads");
    if (owner.user().isBranchDirector())
        options.headers.set("X-VUR-Device", owner.deviceId().toUtf8());
    options.expectedPrincipal = owner.principalNamespace();
    options.expectedCredentialGeneration = owner.credentialGeneration();
    return options;
}

// Reads the stored session again and compares it; stopped is tested twice because it can change
// during the read.
QCoro::Task<bool> sameLegacyOwner(WeakState weak, AuthSessionPtr owner)
{
    PushState d = weak.lock();
    if (!d || d->stopped)
        co_return false;
    const AuthSessionPtr again = co_await readLegacyPushOwner(d);
    co_return !d->stopped && isSameNotificationSession(again, owner);
}

QCoro::Task<bool> stillCurrentForAttendance(WeakState weak, AuthSessionPtr owner)
{
    const bool same = co_await sameLegacyOwner(weak, owner);
    PushState d = weak.lock();
    co_return same && d && d->permission == PushPermissionStatus::enabled;
}

QCoro::Task<PushPermissionStatus> freshPermission(WeakState weak)
{
    PushState d = weak.lock();
    if (!d)
        co_return PushPermissionStatus::unavailable;
    co_return co_await refreshPermissionNow(d);
}

// A timeout, a storage failure or a missing selected profile gives false, so doubt counts as no
// longer registered.
QCoro::Task<bool> stillRegisteredForGrant(WeakState weak, AuthSessionPtr session)
{
    PushState d = weak.lock();
    if (!d || d->stopped)
        co_return false;
    try {
        const SecureTokenStore selection(d->store.storage(), session->backendProfile());
        const std::optional<BackendProfile> selected =
            co_await rt::withTimeout(selection.selectedProfile(), kGrantStorageLimit);
        const AuthSessionPtr stored = co_await rt::withTimeout(d->store.readSession(), kGrantStorageLimit);
        co_return !d->stopped && selected == session->backendProfile() && isSameNotificationSession(stored, session);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> refreshActionGrant(PushState d)
{
    try {
        const AuthSessionPtr session = co_await rt::withTimeout(d->store.readSession(), kGrantStorageLimit);
        if (!session || d->stopped)
            co_return;
        const WeakState weak = d;
        const OwnershipCheck stillRegistered = [weak, session] { return stillRegisteredForGrant(weak, session); };
        co_await d->platform.grants.refresh(d->client, session, stillRegistered);
    } catch (...) {
        // The grant is only a fallback for actions; the registration stands without it.
    }
}

json::object registrationBody(const PushNotificationService::Impl &d, const QString &hash, const QString &token)
{
    return json::object{
        {"installation_hash", hash.toStdString()},
        {"token", token.toStdString()},
        {"platform", "android"},
        {"environment", "production"},
        {"version_name", d.config.versionName().toStdString()},
        {"version_code", d.config.versionCode()},
        {"kvo_notification_version", "1"},
        {"os_version", QSysInfo::prettyProductName().toStdString()},
        {"device_model", "Android"},
        {"channel", "production"},
    };
}

QCoro::Task<void> registerDevice(WeakState weak, QString token)
{
    PushState d = weak.lock();
    if (!d)
        throw notPermitted();
    const AuthSessionPtr owner = co_await readLegacyPushOwner(d);
    if (d->stopped || !owner)
        throw notPermitted();
    const QDateTime now = d->platform.clock->now();
    // Recent means the same token, the same session and under 600 seconds since the last success:
    // 599 seconds is recent, 600 is not. A recent non-director ends below as a success without a
    // request; a director goes on, and the flag is passed to the attendance registration.
    const bool recent = d->lastToken == token && isSameNotificationSession(owner, d->lastSession) && d->lastTime
        && d->lastTime->secsTo(now) < kRecentSeconds;
    const bool director = owner->user().isBranchDirector();
    if (recent && !director)
        co_return;
    const QString deviceId = co_await d->store.readOrCreateDeviceId();
    const QString hash = push::sha256Hex(deviceId);
    // Reading or creating the device id can suspend, so the owner is checked again before a
    // request is sent in its name.
    const bool sameBefore = co_await sameLegacyOwner(weak, owner);
    if (!sameBefore)
        throw ownerChanged();
    const json::object body = registrationBody(*d, hash, token);
    const RequestOptions options = deviceOptions(*owner);
    if (director) {
        const PermissionRead permission = [weak] { return freshPermission(weak); };
        const OwnershipCheck stillCurrent = [weak, owner] { return stillCurrentForAttendance(weak, owner); };
        co_await registerDirectorAttendanceDevice(d->client, body, options, permission, recent, stillCurrent);
    } else {
        co_await d->client->post(QStringLiteral("/notifications/devices"), json::value(body), options);
    }
    // If the owner changed while the request ran, the throw skips the record below, so this
    // request does not count as recent for a later attempt.
    const bool sameAfter = co_await sameLegacyOwner(weak, owner);
    if (!sameAfter)
        throw ownerChanged();
    d->lastSession = owner;
    d->lastToken = token;
    // Read anew because the ten minutes count from the end of the request, not from its start.
    d->lastTime = d->platform.clock->now();
    // Awaited as part of the attempt, so the loop reports registered after the grant refresh has
    // ended.
    if (!d->stopped && d->config.profile() == BackendProfile::company && !director)
        co_await refreshActionGrant(d);
}

QCoro::Task<void> registerTask(WeakState weak, QString token)
{
    PushState d = weak.lock();
    if (!d)
        throw notPermitted();
    // Takes the flag and clears it in one step, so one forced request forces one upsert.
    const bool force = std::exchange(d->forceTask, false);
    co_await d->taskEnrollment->upsert(token, force);
}

QCoro::Task<QString> installationHash(SecureTokenStore store)
{
    const QString deviceId = co_await store.readOrCreateDeviceId();
    co_return push::sha256Hex(deviceId);
}

QCoro::Task<AuthSessionPtr> ownerOf(WeakState weak)
{
    PushState d = weak.lock();
    if (!d)
        co_return AuthSessionPtr();
    co_return co_await readStoredOwner(d);
}

// QCoro tasks start when created, so both are already under way here; awaiting them in turn waits
// for both without running them one after the other.
QCoro::Task<void> refreshBoth(std::optional<QCoro::Task<void>> general, std::optional<QCoro::Task<void>> task)
{
    if (general)
        co_await *general;
    if (task)
        co_await *task;
}

} // namespace

void wireRegistrations(const PushState &d)
{
    const WeakState weak = d;
    // One factory serves both loops: true writes generalState, false writes taskState. A report
    // that arrives after the state is gone is dropped.
    const auto sink = [weak](bool general) {
        return [weak, general](PushRegistrationState state) {
            PushState alive = weak.lock();
            if (!alive)
                return;
            (general ? alive->generalState : alive->taskState) = state;
            alive->emitRegistrationState();
        };
    };
    // Must exist before the task loop is first refreshed, as taskToken and registerTask use it
    // without a null check. Its callbacks capture a weak pointer or a copy of the store, since a
    // strong one would make the state own itself.
    d->taskEnrollment = std::make_unique<DirectorTaskPushEnrollment>(
        d->client, [weak] { return ownerOf(weak); }, d->callbacks.directorTaskPushGrant,
        [store = d->store] { return installationHash(store); }, d->platform.taskPlatform,
        DirectorTaskPushEnrollment::defaultVersionCode, d->platform.clock);
    d->registration = std::make_unique<PushRegistration>(
        [weak] { return generalToken(weak); }, [weak](QString token) { return registerDevice(weak, std::move(token)); },
        sink(true), canRetryRegistration, PushRegistration::standardDelays(), d->platform.clock);
    d->taskRegistration = std::make_unique<PushRegistration>(
        [weak] { return taskToken(weak); }, [weak](QString token) { return registerTask(weak, std::move(token)); },
        sink(false), canRetryRegistration, PushRegistration::standardDelays(), d->platform.clock);
}

QCoro::Task<void> refreshRegistrations(PushState d, bool forceTask, std::optional<QString> token)
{
    const AuthSessionPtr owner = co_await readStoredOwner(d);
    if (!owner || d->stopped)
        co_return;
    d->generalActive = d->allowsLegacyRegistration(owner);
    d->taskActive = d->taskEnrollment->canRegister(owner);
    // Set before the task loop is refreshed, so registerTask finds it; a call without force leaves
    // an earlier pending one in place.
    if (d->taskActive && forceTask)
        d->forceTask = true;
    d->emitRegistrationState();
    std::optional<QCoro::Task<void>> general;
    std::optional<QCoro::Task<void>> task;
    if (d->generalActive)
        general.emplace(d->registration->refresh(token));
    if (d->taskActive)
        task.emplace(d->taskRegistration->refresh(token));
    co_await refreshBoth(std::move(general), std::move(task));
}

QCoro::Task<void> reconcileDirectorTaskRegistration(PushState d)
{
    // Reconciling comes first so the receipt test below sees its result; the owner is read
    // afterwards because the session can change meanwhile.
    co_await d->taskEnrollment->reconcile();
    if (d->stopped)
        co_return;
    const AuthSessionPtr owner = co_await readStoredOwner(d);
    if (d->stopped || !owner)
        co_return;
    d->generalActive = d->allowsLegacyRegistration(owner);
    d->taskActive = d->taskEnrollment->canRegister(owner);
    // Without this reset, a registered state whose receipt is not current for this owner would
    // still be reported.
    if (!d->taskEnrollment->receiptIsCurrent(owner))
        d->taskState = PushRegistrationState::idle;
    d->emitRegistrationState();
}

} // namespace pushservice

QCoro::Task<void> PushNotificationService::reconcileDirectorTaskRegistration()
{
    return pushservice::reconcileDirectorTaskRegistration(d);
}

} // namespace vudar
