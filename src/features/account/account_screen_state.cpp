/*
 * Feeds the account page from provider values and runs its loads and writes as coroutines. rebuild
 * copies session, capabilities, scope and presence into members, the getters read those members,
 * and changed() makes QML read them again. Device data follows a second rule: it may be shown or
 * revoked only while the current sign-in equals m_deviceOwner, which starting sets. The coroutines
 * hold the page through a QPointer and test it after a co_await, because the page can be destroyed
 * while they wait. Revoking and availability changes also test that the sign-in is still the one
 * they began with.
 */
#include "features/account/account_screen_state.h"

#include "core/network/realtime_event.h"
#include "core/platform/external_browser.h"
#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/realtime_providers.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "core/repositories/repository_providers.h"
#include "runtime/navigator.h"
#include "runtime/provider.h"
#include "runtime/provider_watcher.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

namespace vudar {

namespace json = boost::json;

namespace {

const QUrl accountPage(QStringLiteral("qrc:/qt/qml/Vudar/Account/AccountScreen.qml"));
const QUrl dialogPage(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml"));
// Also stands in for a device without a name in the sign-out question.
const QString appName = QStringLiteral("DEZUR UVODE");

QString failureText(const std::exception_ptr &failure)
{
    return widgets::PanelError::from(failure).message;
}

} // namespace

// Gives nullopt both for no session and for a session whose getters throw rt::Exception. Two such
// results compare equal, so callers must test that an identity is present before comparing.
std::optional<SessionIdentity> SessionIdentity::of(const AuthSessionPtr &session)
{
    if (!session)
        return std::nullopt;
    try {
        return SessionIdentity{session->principalNamespace(), session->credentialGeneration()};
    } catch (const rt::Exception &) {
        return std::nullopt;
    }
}

std::optional<SessionIdentity> SessionIdentity::fromKey(const QString &key)
{
    // The first newline separates the two parts, so the principal must not contain one. "p\n7"
    // splits at 1 into "p" and "7"; "p\n" is refused because 1 is its last index, and a key
    // without a newline is refused through -1.
    const qsizetype split = key.indexOf(u'\n');
    if (split <= 0 || split == key.size() - 1)
        return std::nullopt;
    return SessionIdentity{key.left(split), key.mid(split + 1)};
}

AccountScreenState::AccountScreenState(QObject *parent) : ScreenState(Life{OnNewContainer::Restart}, parent) {}

AccountScreenState::~AccountScreenState() = default;

void AccountScreenState::setDeviceOwnerKey(const QString &key)
{
    if (m_ownerKey == key)
        return;
    // The key is turned into an owner only in starting, and only while no owner is set, so a later
    // change of key does not move the device list to another sign-in.
    m_ownerKey = key;
    emit changed();
}

// A key that fromKey refuses leaves the owner empty instead of falling back to the current
// sign-in; ownsDevices is then false and no devices are loaded.
void AccountScreenState::starting(rt::ProviderContainer &container)
{
    // Set once: the device list opened from a page keeps that page's owner.
    if (!m_deviceOwner)
        m_deviceOwner = m_ownerKey.isEmpty() ? SessionIdentity::of(sessionOf(container.read(authControllerProvider)))
                                             : SessionIdentity::fromKey(m_ownerKey);
}

void AccountScreenState::started()
{
    reloadSessions();
}

std::optional<SessionIdentity> AccountScreenState::currentIdentity() const
{
    rt::ProviderContainer *container = providers();
    return container ? SessionIdentity::of(sessionOf(container->read(authControllerProvider))) : std::nullopt;
}

bool AccountScreenState::ownsDevices() const
{
    const std::optional<SessionIdentity> identity = currentIdentity();
    // The first test matters: without it, a signed-out page with no owner would match, as two
    // empty optionals are equal.
    return identity && identity == m_deviceOwner;
}

bool AccountScreenState::ownerSignedIn() const
{
    return ownsDevices();
}

// Resets the busy flags together with the rows, so revoking() cannot stay true for devices that
// are gone. It does not emit changed(); rebuild and loadSessionsNow do so afterwards.
void AccountScreenState::clearDevices()
{
    m_sessions.setEntries({});
    m_sessionCount = 0;
    m_sessionsLoading = false;
    m_sessionsFailed = false;
    m_revokingOthers = false;
    setRevokingId({});
}

void AccountScreenState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const std::optional<MobileCapabilities> capabilities = w.watch(settledCapabilitiesProvider);
    m_session = session;
    // Nothing of another sign-in's devices stays on screen, so none of it can be signed out.
    if (!ownsDevices())
        clearDevices();

    m_director = session && session->user().isBranchDirector();
    // Only a branch director has a scope here. A director whose scope is still empty gets no
    // presence section below.
    m_scope = m_director ? w.watch(branchCrmScopeProvider) : std::nullopt;

    const QString code = capabilities && capabilities->roleCode ? capabilities->roleCode->trimmed() : QString();
    // A role code from the capabilities wins over the session's own role label, unless it is
    // missing or blank after trimming.
    m_roleLabel = !code.isEmpty() ? UserRole::labelForCode(code) : session ? session->user().roleLabel() : QString();

    const bool attendance = capabilities && capabilities->branchAttendancePushAllowed();
    const bool taskBranch = capabilities && capabilities->directorTaskPushBranch().has_value();
    // Anyone signed in who is not a director sees the push card, but without the two director
    // options. A director needs at least one of them: with only a task branch, the card is
    // visible, m_pushAttendance is false and m_pushTask is true.
    m_pushCardVisible = session && (!m_director || attendance || taskBranch);
    m_pushAttendance = m_director && attendance;
    m_pushTask = m_director && taskBranch;
    const std::optional<SessionIdentity> identity = SessionIdentity::of(session);
    // The key changes with the sign-in, device, role, attendance permission or task branch. With
    // attendance allowed and branch 12 it ends in "|1|12"; no branch counts as 0. An identity
    // exists only for a non-null session, so the session needs no test of its own here.
    m_pushCardKey = identity ? identity->key() + u'|' + session->deviceId() + u'|' + session->user().role.name() + u'|'
                                   + QString::number(attendance) + u'|'
                                   + QString::number(capabilities ? capabilities->directorTaskPushBranch().value_or(0) : 0)
                             : QString();

    m_presenceVisible = session && (!m_director || m_scope);
    if (m_presenceVisible) {
        m_presenceValue = w.watch(accountPresenceProvider);
        const std::optional<AccountPresence> *value = m_presenceValue.valueOrNull();
        // A refresh (a return to the window) keeps the presence shown until the answer replaces it.
        m_presence = !m_presenceValue.showsLoading() && !m_presenceValue.hasError() && value ? *value : std::nullopt;
        const QString userId = session->user().id;
        // The user id is captured by value because the callback runs after rebuild has returned. A
        // presence event counts only when it names this user, while "ready" always causes a new
        // read.
        w.listen(realtimeEventsProvider, [this, userId](const auto &, const rt::AsyncValue<RealtimeEvent> &next) {
            if (!next.hasData() || next.isLoading() || !providers())
                return;
            const RealtimeEvent &event = next.value();
            const QString type = event.type().trimmed().toLower();
            const bool mine = type == u"assignment_presence_changed"
                              && jsonText(event.payload().if_contains("user_id")) == userId;
            if (mine || type == u"ready")
                providers()->invalidate(accountPresenceProvider);
        });
    } else {
        // Both are emptied so that a presence from an earlier run cannot reappear when the section
        // is hidden.
        m_presenceValue = {};
        m_presence.reset();
    }
    emit changed();
}

QString AccountScreenState::profileLabel() const
{
    return container() ? container()->container().read(appConfigProvider).profile().label() : QString();
}

QString AccountScreenState::profileAddress() const
{
    if (!container())
        return {};
    QUrl address;
    address.setScheme(QStringLiteral("https"));
    address.setHost(container()->container().read(appConfigProvider).profile().host());
    return address.toString();
}

QString AccountScreenState::userName() const
{
    return m_session ? m_session->user().name : QString();
}

QString AccountScreenState::userEmail() const
{
    return m_session ? m_session->user().email.value_or(QString()) : QString();
}

QString AccountScreenState::avatarUrl() const
{
    return m_session ? m_session->user().avatarUrl.value_or(QString()) : QString();
}

// The order decides the answer: hidden comes before loading, loading before failure. A finished
// read that brought no presence gives None, the same as a hidden section.
AccountScreenState::PresenceState AccountScreenState::presenceState() const
{
    if (!m_presenceVisible)
        return PresenceState::None;
    if (m_presenceValue.showsLoading())
        return PresenceState::Loading;
    if (m_presenceValue.hasError())
        return PresenceState::Failed;
    return m_presence ? PresenceState::Known : PresenceState::None;
}

QString AccountScreenState::availability() const
{
    return m_presence ? availabilityWireValue(m_presence->availability) : QString();
}

// Only "available" and "busy" can be changed by the user; in another state chooseAvailability
// refuses the request.
bool AccountScreenState::availabilityChoosable() const
{
    return m_presence
           && (m_presence->availability == AccountAvailability::available
               || m_presence->availability == AccountAvailability::busy);
}

QString AccountScreenState::availabilityText() const
{
    return m_presence ? availabilityLabel(m_presence->availability) : QString();
}

QString AccountScreenState::sessionsSubtitle() const
{
    if (m_sessionsLoading)
        return QStringLiteral("Đang tải phiên");
    if (m_sessionsFailed)
        return QStringLiteral("Chưa tải được danh sách phiên");
    return QString::number(m_sessionCount) + QStringLiteral(" phiên đang hoạt động");
}

QString AccountScreenState::currentDeviceName() const
{
    const DeviceSession *current = m_sessions.current();
    return current ? current->deviceName : QString();
}

QString AccountScreenState::currentLastSeen() const
{
    const DeviceSession *current = m_sessions.current();
    return current ? current->lastSeen : QString();
}

bool AccountScreenState::accountDeletionVisible() const
{
    return container() && container()->container().read(appConfigProvider).profile() == BackendProfile::company;
}

QString AccountScreenState::versionText() const
{
    if (!container())
        return {};
    const AppConfig config = container()->container().read(appConfigProvider);
    return appName + u' ' + config.versionName() + QStringLiteral(" (") + QString::number(config.versionCode()) + u')';
}

QUrl AccountScreenState::privacyAddress() const
{
    return AppConfig::privacyPolicyUri();
}

QUrl AccountScreenState::accountDeletionAddress() const
{
    return AppConfig::accountDeletionUri();
}

void AccountScreenState::showSnackBar(const QString &text) const
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text);
}

// The page and the list model each keep the id, so changes go through here to keep them equal. An
// empty id means that no single device is being signed out.
void AccountScreenState::setRevokingId(const QString &id)
{
    m_revokingId = id;
    m_sessions.setRevokingId(id);
}

// --- Sessions -------------------------------------------------------------------------------------

void AccountScreenState::reloadSessions()
{
    // A reload during a revoke is dropped, not queued, because revokeNow reads the list again when
    // it finishes.
    if (!providers() || revoking())
        return;
    loadSessionsNow(this);
}

QCoro::Task<> AccountScreenState::loadSessionsNow(QPointer<AccountScreenState> self)
{
    // A QCoro task runs at once up to its first co_await, so the providers() test made by
    // reloadSessions still holds here.
    if (!self->ownsDevices()) {
        self->clearDevices();
        emit self->changed();
        co_return;
    }
    self->m_sessionsLoading = true;
    self->m_sessionsFailed = false;
    emit self->changed();
    std::vector<json::object> entries;
    bool failed = false;
    try {
        const AuthRepository repository = self->providers()->read(authRepositoryProvider);
        entries = co_await repository.sessions();
    } catch (...) {
        // The failure is only noted here, since the page may be gone by now and its members must
        // not be touched before the test below.
        failed = true;
    }
    if (!self || !self->ownsDevices())
        co_return;
    std::vector<DeviceSession> rows;
    rows.reserve(entries.size());
    for (const json::object &entry : entries)
        rows.push_back(DeviceSession::fromJson(entry));
    // After a failed load the earlier rows and count stay; only m_sessionsFailed changes, and the
    // subtitle then reports the failure instead of the count.
    if (!failed) {
        self->m_sessions.setEntries(rows);
        self->m_sessionCount = int(rows.size());
    }
    self->m_sessionsFailed = failed;
    self->m_sessionsLoading = false;
    emit self->changed();
}

void AccountScreenState::openDevices()
{
    if (!providers() || m_devicesOpen || !m_deviceOwner)
        return;
    openDevicesNow(this);
}

QCoro::Task<> AccountScreenState::openDevicesNow(QPointer<AccountScreenState> self)
{
    rt::Navigator *navigator = rt::Navigator::of(self);
    if (!navigator)
        co_return;
    // Set before the wait, so a second tap cannot push a second device list.
    self->m_devicesOpen = true;
    QVariantMap properties;
    properties.insert(QStringLiteral("container"), QVariant::fromValue(self->container()));
    properties.insert(QStringLiteral("devicesOnly"), true);
    // Hands over this page's owner, not the current sign-in, so the list stays empty if the
    // account has changed in between.
    properties.insert(QStringLiteral("deviceOwner"), self->m_deviceOwner->key());
    try {
        co_await navigator->push(rt::Route::page(accountPage, std::move(properties), QStringLiteral("devices")));
    } catch (...) {
    }
    // An exception from push also arrives here, so the flag is cleared and devices can be opened
    // again. The reload picks up devices signed out in the list.
    if (!self)
        co_return;
    self->m_devicesOpen = false;
    self->reloadSessions();
}

// Ignores a row outside the list, a row without an id and the current device, which is left to
// signOut.
void AccountScreenState::revokeAt(int row)
{
    if (row < 0 || size_t(row) >= m_sessions.rows().size())
        return;
    const DeviceSession &entry = m_sessions.rows()[size_t(row)];
    if (entry.id.isEmpty() || entry.current)
        return;
    revokeSessions({entry.id}, entry.deviceName);
}

void AccountScreenState::revokeOthers()
{
    // The missing name is what tells revokeNow to treat this as "all others". An empty name would
    // still mean a single device.
    revokeSessions(m_sessions.otherIds(), std::nullopt);
}

void AccountScreenState::revokeSessions(QStringList ids, std::optional<QString> deviceName)
{
    if (!providers() || ids.isEmpty() || revoking() || !currentIdentity())
        return;
    revokeNow(this, std::move(ids), std::move(deviceName));
}

QCoro::Task<> AccountScreenState::revokeNow(QPointer<AccountScreenState> self, QStringList ids,
                                            std::optional<QString> deviceName)
{
    // Taken before the question is shown, so the answer can be checked against the sign-in it was
    // asked for.
    const std::optional<SessionIdentity> identity = self->currentIdentity();
    rt::Navigator *navigator = rt::Navigator::of(self);
    if (!navigator)
        co_return;
    const bool others = !deviceName;
    QVariantMap properties;
    if (others) {
        properties.insert(QStringLiteral("title"), QStringLiteral("Đăng xuất các thiết bị khác?"));
        properties.insert(QStringLiteral("text"), QStringLiteral("Các phiên đã liệt kê sẽ ngừng nhận thông báo. Bạn vẫn "
                                                                 "đăng nhập trên thiết bị này."));
    } else {
        const QString name = deviceName->isEmpty() ? appName : *deviceName;
        properties.insert(QStringLiteral("title"), QStringLiteral("Đăng xuất thiết bị?"));
        properties.insert(QStringLiteral("text"),
                          QStringLiteral("Phiên “") + name + QStringLiteral("” sẽ bị thu hồi và ngừng nhận thông báo."));
    }
    properties.insert(QStringLiteral("acceptText"), QStringLiteral("Đăng xuất"));
    properties.insert(QStringLiteral("rejectText"), QStringLiteral("Hủy"));
    properties.insert(QStringLiteral("destructive"), true);
    rt::Route route = rt::Route::page(dialogPage, std::move(properties), QStringLiteral("revokeConfirmation"));
    const QVariant answer = co_await navigator->showDialog(std::move(route));
    // Only a bool that is true counts as consent; a dialog closed with any other value ends here
    // without a change.
    if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool())
        co_return;
    auto unchanged = [&self, &identity] { return self && self->currentIdentity() == identity; };
    // The question can stay open for long, so the sign-in, the owner and a revoke started
    // meanwhile are tested again. Passing also shows that providers() is not null, as
    // currentIdentity would otherwise be empty.
    if (!unchanged() || identity != self->m_deviceOwner || self->revoking())
        co_return;
    if (others)
        self->m_revokingOthers = true;
    else
        self->setRevokingId(ids.first());
    emit self->changed();

    const AuthRepository repository = self->providers()->read(authRepositoryProvider);
    std::exception_ptr failure;
    bool completed = true;
    // The ids are revoked one after another, and the first failure stops the loop. If the second
    // of three fails, the first stays signed out, the third is not tried, and the reload at the
    // end shows what remains.
    for (const QString &id : std::as_const(ids)) {
        // Tested before each write, so that no further id is sent once another sign-in is current.
        if (!unchanged()) {
            completed = false;
            break;
        }
        try {
            co_await widgets::guardWrite(repository.revokeSession(id));
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    // The busy flags are not reset on this path; clearDevices does that when rebuild finds that
    // the devices no longer belong to the sign-in.
    if (!unchanged())
        co_return;
    if (failure)
        self->showSnackBar(failureText(failure));
    else if (completed)
        self->showSnackBar(others ? QStringLiteral("Đã đăng xuất các thiết bị khác.")
                                  : QStringLiteral("Đã đăng xuất thiết bị."));
    // Both flags must be down before reloadSessions, which returns at once while revoking() is
    // true.
    self->m_revokingOthers = false;
    self->setRevokingId({});
    emit self->changed();
    self->reloadSessions();
}

void AccountScreenState::signOut()
{
    if (!providers() || m_signingOut)
        return;
    signOutNow(this);
}

QCoro::Task<> AccountScreenState::signOutNow(QPointer<AccountScreenState> self)
{
    // The controller's one sign-out: it clears the local session even when the server fails.
    const std::shared_ptr<AuthController> auth = self->providers()->read(authControllerProvider.notifier());
    self->m_signingOut = true;
    emit self->changed();
    try {
        co_await auth->logout();
    } catch (...) {
        // A failure of secure storage; the controller has cleaned up what it could.
    }
    if (self) {
        self->m_signingOut = false;
        emit self->changed();
    }
}

// --- Presence -------------------------------------------------------------------------------------

void AccountScreenState::refreshPresence()
{
    // Skipped during an availability change, because setAvailabilityNow reads the presence again
    // itself.
    if (providers() && m_presenceVisible && !m_updatingAvailability)
        providers()->invalidate(accountPresenceProvider);
}

// Checks everything before the first write: an unknown wire value, a change already running, a
// state that cannot be changed or the value already shown all end without a message.
void AccountScreenState::chooseAvailability(const QString &wire)
{
    rt::ProviderContainer *container = providers();
    const std::optional<AccountAvailability> requested = parseAvailability(wire);
    if (!container || !requested || m_updatingAvailability || !m_presence || !availabilityChoosable()
        || *requested == m_presence->availability)
        return;
    // What is shown must still be what holds now: the sign-in, the scope and the presence.
    const AuthSessionPtr session = sessionOf(container->read(authControllerProvider));
    const std::optional<SessionIdentity> identity = SessionIdentity::of(session);
    if (!container->read(activePrincipalProvider) || !identity || identity != SessionIdentity::of(m_session))
        return;
    const bool director = session->user().isBranchDirector();
    const std::optional<BranchCrmScope> scope = director ? container->read(branchCrmScopeProvider) : std::nullopt;
    // The scope must equal the one rebuild saw, and a director without a scope cannot write.
    if (scope != m_scope || (director && !scope))
        return;
    const rt::AsyncValue<std::optional<AccountPresence>> now = container->read(accountPresenceProvider);
    const std::optional<AccountPresence> *value = now.valueOrNull();
    // A presence that is being read again, has failed or differs from the one shown blocks the
    // change, so the user never acts on an outdated state.
    if (now.isLoading() || now.hasError() || !value || *value != m_presence)
        return;
    // Raised before the coroutine starts, so a second choice is refused while this one runs.
    m_updatingAvailability = true;
    emit changed();
    setAvailabilityNow(this, *requested, scope, *identity, director);
}

QCoro::Task<> AccountScreenState::setAvailabilityNow(QPointer<AccountScreenState> self,
                                                     AccountAvailability availability,
                                                     std::optional<BranchCrmScope> scope, SessionIdentity identity,
                                                     bool director)
{
    // True while the page, its container, the sign-in, the director role and, for a director, the
    // scope are as they were at the choice. A missing session fails the identity comparison first,
    // so it is not dereferenced.
    auto contextHolds = [&] {
        rt::ProviderContainer *container = self ? self->providers() : nullptr;
        if (!container)
            return false;
        const AuthSessionPtr session = sessionOf(container->read(authControllerProvider));
        if (SessionIdentity::of(session) != identity || session->user().isBranchDirector() != director)
            return false;
        return !director || container->read(branchCrmScopeProvider) == scope;
    };
    std::optional<AccountPresence> confirmed;
    std::exception_ptr failure;
    try {
        std::shared_ptr<ApiClient> client = self->providers()->read(apiClientProvider);
        confirmed = co_await widgets::guardWrite(updateAccountAvailability(std::move(client), availability, scope));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (contextHolds() && confirmed) {
        // Busy until the presence is read again: the choice shown before the change never shows
        // as current after it.
        try {
            auto reread = self->providers()->refresh(accountPresenceProvider);
            co_await std::move(reread);
        } catch (...) {
        }
        // The second wait needs its own test, as the page may have closed during the new read.
        if (!self)
            co_return;
    }
    // Tested again because the sign-in may have changed during that read; the result is then not
    // announced to another user.
    if (contextHolds()) {
        if (confirmed) {
            self->showSnackBar(availabilityLabel(confirmed->availability));
        } else {
            self->showSnackBar(failureText(failure));
        }
    }
    // Cleared even when the context has changed, otherwise the page would refuse every later
    // choice.
    self->m_updatingAvailability = false;
    emit self->changed();
}

// --- Links ----------------------------------------------------------------------------------------

void AccountScreenState::openExternal(const QUrl &address, const QString &failure)
{
    rt::ProviderContainer *container = providers();
    if (!container)
        return;
    bool opened = false;
    try {
        const ExternalUrlOpener open = container->read(externalUrlOpenerProvider);
        // A missing opener, a false result and an exception all leave opened false, so each ends
        // in the same failure text.
        opened = open && open(address);
    } catch (...) {
    }
    if (!opened)
        showSnackBar(failure);
}

void AccountScreenState::openPrivacy()
{
    openExternal(privacyAddress(), privacyFailure);
}

void AccountScreenState::openAccountDeletion()
{
    // Repeats the visibility test, so a call from QML does nothing outside the company profile.
    if (accountDeletionVisible())
        openExternal(accountDeletionAddress(), deletionFailure);
}

} // namespace vudar
