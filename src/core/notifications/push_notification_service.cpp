/*
 * Runs the push runtime as coroutines over one shared state; the public methods mostly just
 * forward to them. Most operations pass through `initialize`, which admits only a stored session
 * that may register and lets concurrent callers share one start. Start-up hooks up listeners that
 * hold the state weakly: a foreground message goes through `dispatch` to a presenter, and a tap
 * becomes an entry on the `targets` stream, in both cases only when it belongs to the stored
 * session. Since the service may stop during any wait, steps test `stopped` again after resuming.
 * Nothing here clears that flag, so a stopped service cannot be started again.
 */
#include "core/notifications/push_notification_service.h"

#include "core/models/notification_session.h"
#include "core/notifications/conversation_push.h"
#include "core/notifications/push_presentation.h"
#include "core/notifications/push_service_state.h"
#include "runtime/timeout.h"

#include <QMetaObject>
#include <QCoreApplication>

namespace vudar {

namespace json = boost::json;

namespace pushservice {

namespace {

// Bounds the read of the stored session in `readStoredOwner`; a slower store counts as holding no
// session, so message handling and start-up cannot hang on it.
constexpr std::chrono::seconds kOwnerLimit{3};

// Runs `step` in a task queued after the current one.
void later(std::function<void()> step)
{
    // A queued call needs the application object and its event loop. Without one the step runs at
    // once, inside the caller.
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(step), Qt::QueuedConnection);
    else
        step();
}

// The flag is tested on both sides of the read, because the service can stop while the store is
// answering. A state that is already gone counts as not owned.
QCoro::Task<bool> stillOwns(std::weak_ptr<PushNotificationService::Impl> weak, AuthSessionPtr session)
{
    PushState d = weak.lock();
    if (!d || d->stopped)
        co_return false;
    const AuthSessionPtr stored = co_await readStoredOwner(d);
    co_return !d->stopped && isSameNotificationSession(stored, session);
}

// Reads the owner anew for each target, so a tap on a notification left by another account is
// dropped. Callers discard the returned task: a QCoro task starts when called, and its frame keeps
// `d` alive until it ends.
QCoro::Task<void> emitTarget(PushState d, PushTarget target)
{
    if (d->stopped)
        co_return;
    const AuthSessionPtr session = co_await readStoredOwner(d);
    if (d->stopped || d->targets.isClosed() || !session || !target.belongsTo(*session))
        co_return;
    d->targets.add(target);
}

void openFirebaseTarget(const PushState &d, const PushMessage &message)
{
    if (const std::optional<PushTarget> target = PushTarget::tryFromNotificationData(message.data))
        emitTarget(d, *target);
}

QCoro::Task<void> dispatch(PushState d, PushMessage message)
{
    const PushTarget target = PushTarget::fromData(message.data);
    // Technical deliveries carry nothing to show and leave before the store is read.
    if (target.isTechnicalDelivery())
        co_return;
    const AuthSessionPtr session = co_await readStoredOwner(d);
    if (d->stopped || !session || !target.belongsTo(*session))
        co_return;
    const std::weak_ptr<PushNotificationService::Impl> weak = d;
    // Given to the presenters so that they can test ownership again after this first check, closer
    // to the moment of display.
    const OwnershipCheck owns = [weak, session] { return stillOwns(weak, session); };
    // The order picks the strictest presenter first. A message with the conversation schema that
    // fails to parse, or that names another session, shows nothing; it does not fall back to the
    // standard notification.
    if (target.branchTaskPush) {
        co_await BranchTaskAlerts::show(d->platform.notifications, message, session, d->client, owns,
                                        d->platform.preferences);
    } else if (ConversationPush::hasSchema(message.data)) {
        const std::optional<ConversationPush> push = ConversationPush::tryParse(message.data);
        if (push && push->belongsTo(*session))
            co_await showRichConversation(d->platform.notifications, *push, owns);
    } else {
        // Without the callback the branch stays empty, and the target's own branch test in the
        // standard presenter decides whether the message may appear.
        const std::optional<qint64> branch =
            d->callbacks.verifiedInternalBranch ? d->callbacks.verifiedInternalBranch(session) : std::nullopt;
        co_await showScopedStandardPushNotification(d->platform.notifications, message, session, branch);
    }
}

// A failure of the facility ends the dispatch; nothing reaches the user.
QCoro::Task<void> showForegroundNotification(PushState d, PushMessage message)
{
    try {
        co_await dispatch(d, std::move(message));
    } catch (...) {
    }
}

// Undoes a start, both after a failure and at the final stop. Clearing `initialization` and
// `runtimeStarted` lets a later `initialize` or `retryInitialization` begin from nothing, unless
// the service is stopped.
void stopRuntimeSubscriptions(PushNotificationService::Impl &d)
{
    d.foregroundSubscription.cancel();
    d.openedSubscription.cancel();
    d.tokenSubscription.cancel();
    d.runtimeStarted = false;
    d.initialization = {};
}

void subscribe(const PushState &d)
{
    // The platform's streams hold these listeners. A shared reference in them could keep the state
    // alive after the service object is gone.
    const std::weak_ptr<PushNotificationService::Impl> weak = d;
    PushMessaging &messaging = *d->platform.messaging;
    // The only caller that passes a token along; the other refreshes here pass an empty one.
    d->tokenSubscription = messaging.tokenRefreshes().listen([weak](const QString &token) {
        if (PushState alive = weak.lock(); alive && !alive->stopped)
            refreshRegistrations(alive, false, token);
    });
    d->foregroundSubscription = messaging.foregroundMessages().listen([weak](const PushMessage &message) {
        if (PushState alive = weak.lock(); alive && !alive->stopped)
            showForegroundNotification(alive, message);
    });
    d->openedSubscription = messaging.openedMessages().listen([weak](const PushMessage &message) {
        if (PushState alive = weak.lock(); alive && !alive->stopped)
            openFirebaseTarget(alive, message);
    });
}

// The order matters: the app is started before other messaging calls, the response callback is in
// place before the launch response is read, and the permission is read before the registrations
// that depend on it. Any exception leaves the cleanup to `initializeRuntime`.
QCoro::Task<bool> runtimeSteps(PushState d)
{
    co_await d->platform.messaging->startApp();
    d->runtimeStarted = true;
    // Captures no state, so the handler does not depend on this service still existing; it works
    // from the default background context.
    d->platform.messaging->setBackgroundHandler([](PushMessage message) {
        return zoviriVudarFirebaseBackgroundHandler(std::move(message));
    });
    const std::weak_ptr<PushNotificationService::Impl> weak = d;
    const LocalNotifications::ResponseCallback onResponse = [weak](const NotificationResponse &response) {
        PushState alive = weak.lock();
        if (!alive)
            return;
        if (auto target = PushTarget::tryFromPayload(response.payload))
            emitTarget(alive, *target);
    };
    const LocalNotificationSettings settings{std::nullopt, true};
    co_await d->platform.notifications->initialize(settings, onResponse);
    const std::optional<NotificationResponse> launch = co_await d->platform.notifications->launchResponse();
    // The launch response, like the initial message below, is a single value and not a stream
    // event. It is read once and handled in a queued step that finds the state again through the
    // weak reference.
    if (launch) {
        if (const std::optional<PushTarget> target = PushTarget::tryFromPayload(launch->payload))
            later([weak, target = *target] {
                if (PushState alive = weak.lock())
                    emitTarget(alive, target);
            });
    }
    // Calls the direct read, because `refreshPermissionStatus` would call `initialize` and wait
    // for the very start this step belongs to.
    co_await refreshPermissionNow(d);
    subscribe(d);
    const std::optional<PushMessage> initial = co_await d->platform.messaging->initialMessage();
    if (initial)
        later([weak, message = *initial] {
            if (PushState alive = weak.lock())
                openFirebaseTarget(alive, message);
        });
    // Not awaited, so the start resolves without waiting for the registrations to finish.
    if (d->permission == PushPermissionStatus::enabled)
        refreshRegistrations(d, false, std::nullopt);
    co_return true;
}

// Turns every failure into false, so those waiting on the shared start never see an exception. The
// status becomes unavailable, not denied, which matters because only a denial revokes the task
// enrolment.
QCoro::Task<bool> initializeRuntime(PushState d)
{
    bool started = false;
    try {
        started = co_await runtimeSteps(d);
    } catch (...) {
        started = false;
    }
    if (!started) {
        d->emitPermissionStatus(PushPermissionStatus::unavailable);
        stopRuntimeSubscriptions(*d);
    }
    co_return started;
}

QCoro::Task<PushPermissionStatus> readSettings(std::shared_ptr<PushMessaging> messaging)
{
    const PushAuthorizationState state = co_await messaging->notificationSettings();
    co_return resolvePushPermissionStatus(state);
}

QCoro::Task<PushPermissionStatus> readPermissionStatus(PushState d, PermissionRead read)
{
    if (d->stopped)
        co_return PushPermissionStatus::unavailable;
    const std::weak_ptr<PushNotificationService::Impl> weak = d;
    // The path by which a fresh status reaches `permission` and its stream. It is weak and tests
    // the flag, so a late result changes nothing after a stop.
    const std::function<void(PushPermissionStatus)> publish = [weak](PushPermissionStatus value) {
        if (PushState alive = weak.lock(); alive && !alive->stopped)
            alive->emitPermissionStatus(value);
    };
    const PushPermissionStatus status = co_await d->probe.refresh(read, publish);
    co_return d->stopped ? PushPermissionStatus::unavailable : status;
}

// Ignores the prompt's own result and reads the settings again, so the status comes from the same
// source as in every other refresh.
QCoro::Task<PushPermissionStatus> askThenRead(PushState d)
{
    co_await d->platform.messaging->requestPermission();
    co_return co_await refreshPermissionNow(d);
}

QCoro::Task<PushPermissionStatus> requestPermission(PushState d)
{
    const bool started = co_await initialize(d);
    if (!started)
        co_return d->permission;
    PushPermissionStatus status = PushPermissionStatus::unavailable;
    bool failed = false;
    try {
        const PermissionRead read = [d] { return refreshPermissionNow(d); };
        const PermissionRead prompt = [d] { return askThenRead(d); };
        status = co_await NotificationPermissionPrompt::shared().request({}, read, prompt);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        d->emitPermissionStatus(PushPermissionStatus::unavailable);
        co_return d->permission;
    }
    if (d->stopped)
        co_return PushPermissionStatus::unavailable;
    // The state's own permission has the last word. If the prompt reports enabled while
    // `permission` is denied, nothing is registered and denied is returned.
    if (status == PushPermissionStatus::enabled) {
        if (d->permission == PushPermissionStatus::enabled)
            refreshRegistrations(d, false, std::nullopt);
        co_return d->permission;
    }
    co_return status;
}

QCoro::Task<PushPermissionStatus> refreshPermissionStatus(PushState d)
{
    const bool started = co_await initialize(d);
    if (!started)
        co_return d->permission;
    co_return co_await refreshPermissionNow(d);
}

// Unlike the refresh at start-up, this one waits for the registrations, so callers resume once the
// attempt is over.
QCoro::Task<void> refreshRegistration(PushState d, bool forceTask)
{
    const bool started = co_await initialize(d);
    if (!started)
        co_return;
    const PushPermissionStatus status = co_await refreshPermissionNow(d);
    if (status == PushPermissionStatus::enabled)
        co_await refreshRegistrations(d, forceTask, std::nullopt);
}

QCoro::Task<PushPermissionStatus> retryInitialization(PushState d)
{
    // With the runtime already up only the registrations are repeated, with the task registration
    // forced; subscribing again is not needed.
    if (d->runtimeStarted) {
        co_await refreshRegistration(d, true);
        co_return d->permission;
    }
    // Forgets the stored start, so that `initialize` begins one instead of joining what was kept.
    d->initialization = {};
    const bool started = co_await initialize(d);
    if (!started)
        co_return d->permission;
    co_return co_await refreshPermissionNow(d);
}

QCoro::Task<bool> showPreview(PushState d)
{
    const bool started = co_await initialize(d);
    if (!started)
        co_return false;
    const PushPermissionStatus status = co_await refreshPermissionStatus(d);
    // The refresh may have waited, so the flag is tested once more before anything is shown.
    if (status != PushPermissionStatus::enabled || d->stopped)
        co_return false;
    LocalNotification preview;
    preview.id = PushNotificationService::previewNotificationId;
    preview.title = QStringLiteral("DEZUR UVODE");
    preview.body = QStringLiteral("Thông báo thử trên thiết bị.");
    preview.style = NotificationStyle::preview;
    co_await d->platform.notifications->show(std::move(preview));
    co_return true;
}

QCoro::Task<void> stopNewRegistrationsAndDrain(PushState d)
{
    // Set before the first wait, so each step that resumes during the drain sees it and gives up.
    d->stopped = true;
    // Both stops begin here and are awaited at the end, so they run while the start settles
    // instead of after it.
    QCoro::Task<void> taskRegistrationStopped = d->taskRegistration->stop();
    QCoro::Task<void> enrollmentStopped = d->taskEnrollment->stop();
    const rt::Shared<bool> running = d->initialization;
    co_await running.settled();
    // Must follow the wait above: a start in flight reaches `subscribe` late and would set up a
    // new token listener after an earlier cancel.
    d->tokenSubscription.cancel();
    co_await d->registration->stop();
    co_await taskRegistrationStopped;
    co_await enrollmentStopped;
}

// The foreground and opened listeners are cancelled last; until then their own test of `stopped`
// ignores what arrives. The streams stay open, unlike after `dispose`.
QCoro::Task<void> stopExpiredGrant(PushState d)
{
    co_await stopNewRegistrationsAndDrain(d);
    stopRuntimeSubscriptions(*d);
}

QCoro::Task<void> dispose(PushState d)
{
    co_await stopExpiredGrant(d);
    // Closed only after the drain, so a state emitted while the registrations wind down still
    // finds an open stream.
    d->registrationStates.close();
    d->targets.close();
    d->permissionStates.close();
}

} // namespace

// An error, a timeout and an empty store all give null, which every caller treats as having no
// owner.
QCoro::Task<AuthSessionPtr> readStoredOwner(PushState d)
{
    try {
        co_return co_await rt::withTimeout(d->store.readSession(), kOwnerLimit);
    } catch (...) {
        co_return AuthSessionPtr();
    }
}

QCoro::Task<AuthSessionPtr> readLegacyPushOwner(PushState d)
{
    const AuthSessionPtr owner = co_await readStoredOwner(d);
    co_return owner && d->allowsLegacyRegistration(owner) ? owner : AuthSessionPtr();
}

// Either right is enough. A branch director refused by the legacy rule can still start the runtime
// when the task enrolment accepts the session.
QCoro::Task<AuthSessionPtr> readPushOwner(PushState d)
{
    const AuthSessionPtr owner = co_await readStoredOwner(d);
    if (owner && (d->allowsLegacyRegistration(owner) || d->taskEnrollment->canRegister(owner)))
        co_return owner;
    co_return AuthSessionPtr();
}

QCoro::Task<bool> initialize(PushState d)
{
    if (d->stopped)
        co_return false;
    // Read before joining a start, so a caller gets false once the stored session no longer
    // qualifies, even while the runtime is up.
    const AuthSessionPtr owner = co_await readPushOwner(d);
    if (!owner || d->stopped)
        co_return false;
    // This coroutine does not suspend between the test and the assignment below, so two calls that
    // resume one after the other share one start.
    if (!d->initialization.isNull()) {
        const rt::Shared<bool> joined = d->initialization;
        co_return co_await joined;
    }
    const rt::Shared<bool> kept(initializeRuntime(d));
    d->initialization = kept;
    const bool started = co_await kept;
    // A failed start already cleared the field, but one that fails without suspending does so
    // before the assignment above, which puts it back. The comparison leaves alone a newer start
    // begun by another caller in the meantime.
    if (!started && d->initialization == kept)
        d->initialization = {};
    co_return started;
}

QCoro::Task<PushPermissionStatus> refreshPermissionNow(PushState d)
{
    const std::shared_ptr<PushMessaging> messaging = d->platform.messaging;
    // Captures the messaging service, not the state, so a read kept by the probe does not prolong
    // the state's life.
    const PermissionRead read = [messaging] { return readSettings(messaging); };
    const PushPermissionStatus status = co_await readPermissionStatus(d, read);
    co_return status;
}

} // namespace pushservice

// The session must not be null; callers test it first. Accounts other than branch directors pass
// at once. A director needs the company profile on both the session and the configuration, and a
// callback that agrees; a missing callback refuses.
bool PushNotificationService::Impl::allowsLegacyRegistration(const AuthSessionPtr &session) const
{
    if (!session->user().isBranchDirector())
        return true;
    return session->backendProfile() == BackendProfile::company && config.profile() == BackendProfile::company
        && callbacks.branchAttendancePushAllowed && callbacks.branchAttendancePushAllowed(session);
}

void PushNotificationService::Impl::emitRegistrationState()
{
    std::vector<PushRegistrationState> collected;
    if (generalActive)
        collected.push_back(generalState);
    if (taskActive)
        collected.push_back(taskState);
    PushRegistrationState combined = PushRegistrationState::idle;
    if (!collected.empty()) {
        combined = PushRegistrationState::registered;
        // The least settled state wins: general registered with task retrying gives retrying.
        // Registered remains only when none of the four listed states is present, and no active
        // registration at all gives idle.
        for (PushRegistrationState first : {PushRegistrationState::registering, PushRegistrationState::retrying,
                                            PushRegistrationState::unavailable, PushRegistrationState::idle}) {
            if (std::find(collected.begin(), collected.end(), first) != collected.end()) {
                combined = first;
                break;
            }
        }
    }
    // Repeats are not sent, so listeners see changes only.
    if (combined == lastEmitted || registrationStates.isClosed())
        return;
    lastEmitted = combined;
    registrationStates.add(combined);
}

void PushNotificationService::Impl::emitPermissionStatus(PushPermissionStatus status)
{
    // Stored before anything is emitted, so a listener that asks for the current permission
    // already gets the new value. Repeated values are sent again, unlike registration states.
    permission = status;
    // Only a denial withdraws the task enrolment; an unavailable status may come from a failed
    // start and leaves it in place.
    if (status == PushPermissionStatus::denied && taskActive) {
        taskState = PushRegistrationState::idle;
        emitRegistrationState();
        taskEnrollment->revokeInstallation();
    }
    if (!permissionStates.isClosed())
        permissionStates.add(status);
}

PushNotificationService::PushNotificationService(AppConfig config, std::shared_ptr<ApiClient> client,
                                                 SecureTokenStore store, PushServiceCallbacks callbacks,
                                                 PushServicePlatform platform)
    : d(std::make_shared<Impl>(std::move(config), std::move(client), std::move(store), std::move(callbacks),
                             std::move(platform)))
{
    // A caller may pass a platform without a clock; it is filled in before the registrations are
    // wired to the state.
    if (!d->platform.clock)
        d->platform.clock = rt::Clock::system();
    pushservice::wireRegistrations(d);
}

// A destructor cannot wait, so it only sets the flag and neither drains the registrations nor
// closes the streams; `dispose` does both.
PushNotificationService::~PushNotificationService()
{
    // Steps still running hold the state; they see the stop and end without effect.
    d->stopped = true;
}

QCoro::Task<bool> PushNotificationService::initialize() { return pushservice::initialize(d); }
rt::Broadcast<PushTarget> &PushNotificationService::targets() { return d->targets; }
rt::Broadcast<PushPermissionStatus> &PushNotificationService::permissionStates() { return d->permissionStates; }
rt::Broadcast<PushRegistrationState> &PushNotificationService::registrationStates() { return d->registrationStates; }
QCoro::Task<PushPermissionStatus> PushNotificationService::requestPermission() { return pushservice::requestPermission(d); }
QCoro::Task<PushPermissionStatus> PushNotificationService::refreshPermissionStatus()
{
    return pushservice::refreshPermissionStatus(d);
}
QCoro::Task<void> PushNotificationService::refreshRegistration(bool forceTask)
{
    return pushservice::refreshRegistration(d, forceTask);
}
QCoro::Task<PushPermissionStatus> PushNotificationService::retryInitialization()
{
    return pushservice::retryInitialization(d);
}
QCoro::Task<std::optional<bool>> PushNotificationService::checkDeviceOnErp()
{
    // Already resolved, and empty: neither a yes nor a no.
    return rt::Shared<std::optional<bool>>::fromValue(std::nullopt).get();
}
QCoro::Task<bool> PushNotificationService::showLocalNotificationPreview() { return pushservice::showPreview(d); }
QCoro::Task<void> PushNotificationService::stopExpiredGrant() { return pushservice::stopExpiredGrant(d); }
QCoro::Task<void> PushNotificationService::dispose() { return pushservice::dispose(d); }
PushPermissionStatus PushNotificationService::currentPermissionStatus() const { return d->permission; }
PushRegistrationState PushNotificationService::registrationState() const { return d->lastEmitted; }
bool PushNotificationService::isStopped() const { return d->stopped; }

} // namespace vudar
