/*
 * Runs the entry tile and the settings screen: it checks that session, management branch and
 * connection still fit, loads one branch, keeps a form over the result and writes changes back.
 * The screen's rebuild starts the first load, then turns connectivity and access changes into a
 * recheck or a reload. load raises a generation number, and the screen applies an awaited answer
 * only if the number is still the one it started with. syncForm then brings the form in line with
 * m_settings, so it has to follow changes to the settings or to the flags the form shows. Locating
 * an office repeats the access checks around the position lookup.
 */
#include "features/attendance/settings/attendance_settings_screen_state.h"

#include "core/management/management_branch_selection.h"
#include "core/models/notification_session.h"
#include "core/network/api_failure.h"
#include "core/platform/external_browser.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "features/attendance/settings/attendance_settings_form_state.h"
#include "runtime/app_lifecycle.h"
#include "runtime/navigator.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QCoroSignal>
#include <QQuickItem>

namespace vudar {

namespace {

QUrl viewUrl(const char *file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Attendance/") + QString::fromLatin1(file));
}

// The company role code wins when it has a value; otherwise the name of the general role is used.
// sameSettingsSession compares the result, so a changed role counts as a changed session.
QString roleOf(const AuthSession &session)
{
    return session.user().companyRoleCode.value_or(session.user().role.name());
}

// Reads without subscribing. A rebuild that depends on the selection therefore has to watch
// managementBranchSelectionProvider itself.
std::optional<qint64> additionalBranchOf(rt::ProviderContainer &container, const AuthSessionPtr &session)
{
    return additionalManagementBranchId(container.read(managementBranchSelectionProvider.notifier())->forOwner(session));
}

// An empty id becomes an invalid QVariant, which setManagementBranchValue turns back into an empty
// id on the page's side.
QVariant optionalId(const std::optional<qint64> &id)
{
    return id ? QVariant(*id) : QVariant();
}

// 403 is a refusal, while 500 or a failure without any status is not: those may pass, so they must
// not take the settings away.
bool refusal(const ApiFailure &failure)
{
    const std::optional<int> status = failure.statusCode();
    return status && (*status == 401 || *status == 403 || *status == 404);
}

QString scopeChangedNotice()
{
    return QStringLiteral("Quyền hoặc cấu hình đã thay đổi. Đã tải lại từ ERP.");
}

QString fixRefusedText()
{
    return QStringLiteral("Quyền hoặc cấu hình chấm công đã thay đổi.");
}

// Gives a plain function a finished task to return, so the foreground test need not be a coroutine
// itself.
QCoro::Task<bool> answerFalse()
{
    co_return false;
}

// Null while the sign-in state loads or has failed, so the owner checks fail until it has settled.
AuthSessionPtr settledSessionOf(const rt::AsyncValue<AuthSessionPtr> &value)
{
    if (value.isLoading() || value.hasError())
        return nullptr;
    return sessionOf(value);
}

} // namespace

// Eligibility is tested on the current session alone. The tile passes one session twice, which
// leaves in effect a test that it exists and is eligible.
bool sameSettingsSession(const AuthSessionPtr &opened, const AuthSessionPtr &current)
{
    return opened && current && eligibleForAttendanceSettings(current) && isSameNotificationSession(opened, current)
        && roleOf(*opened) == roleOf(*current);
}

// An empty answer is never the same scope. Days off are compared by presence only; a change in the
// days themselves shows up here just as far as the fingerprint reflects it.
bool sameOfficeScope(const AttendanceSettings &current, const std::optional<AttendanceSettings> &fresh)
{
    return fresh && fresh->fingerprint == current.fingerprint && fresh->canToggleOffices == current.canToggleOffices
        && fresh->officeControls == current.officeControls && fresh->daysOff.has_value() == current.daysOff.has_value()
        && fresh->notificationRoles == current.notificationRoles && fresh->branches == current.branches;
}

// Yields the branch id that the ERP names when asked without one, or nothing when offline, signed
// out or answered with an ApiFailure. Other exceptions are not caught and end up in the provider's
// error state.
QCoro::Task<std::optional<qint64>> build::attendanceSettingsAvailability(rt::Ref ref, AttendanceSettingsKey key)
{
    // The value is not used; watching it makes the availability be read again whenever the access
    // revision moves.
    ref.watch(managementAccessRevisionProvider);
    if (knownOffline(ref.watch(connectivityProvider)) || !key.session)
        co_return std::nullopt;
    const SmartAttendanceSettingsApiPtr api = ref.watch(smartAttendanceSettingsApiProvider);
    std::optional<AttendanceSettings> settings;
    try {
        settings = co_await api->read(key.session);
    } catch (const ApiFailure &) {
        co_return std::nullopt;
    }
    if (!settings)
        co_return std::nullopt;
    co_return settings->branchId;
}

// The entry tile.

void SmartAttendanceSettingsEntryState::rebuild(rt::ProviderWatcher &w)
{
    // The tile is the signed-in user's, also while the sign-in state reloads.
    m_session = w.watch(currentSessionProvider);
    // Hidden until proven otherwise, so each condition that fails below leaves the tile out
    // without further code.
    m_shown = false;
    const bool online = !knownOffline(w.watch(connectivityProvider));
    if (online && sameSettingsSession(m_session, m_session)) {
        // Watched for its changes only, because additionalBranchOf merely reads the selection.
        w.watch(managementBranchSelectionProvider);
        const rt::AsyncValue<std::optional<qint64>> available
            = w.watch(attendanceSettingsAvailabilityProvider(AttendanceSettingsKey{m_session}));
        // While a new answer loads, an older value does not count. The pointer tells whether there
        // is a value, the optional behind it whether a branch is available.
        const std::optional<qint64> *branch = available.isLoading() ? nullptr : available.valueOrNull();
        if (branch && *branch) {
            m_shown = true;
            m_branchId = **branch;
            m_managementBranch = additionalBranchOf(w.container(), m_session);
        }
    }
    emit changed();
}

// The returned task is dropped: openNow runs to its first suspension within this call and
// continues by itself.
void SmartAttendanceSettingsEntryState::open()
{
    openNow();
}

QCoro::Task<> SmartAttendanceSettingsEntryState::openNow()
{
    if (!watching() || !m_shown)
        co_return;
    rt::ProviderContainer &c = watcher()->container();
    // Kept as a local copy because m_session may be replaced while the page is open, and the steps
    // after the push need the session it was opened with.
    const AuthSessionPtr session = m_session;
    const AttendanceSettingsKey key{session};
    const auto available = c.read(attendanceSettingsAvailabilityProvider(key));
    const std::optional<qint64> *branch = available.valueOrNull();
    // Checks again what the tile was built from, since things may have moved between the last
    // rebuild and the tap. If the tile holds branch 7 and availability now says 8, nothing opens;
    // an empty optional also compares unequal to the id.
    if (knownOffline(c.read(connectivityProvider)) || available.isLoading() || !branch || *branch != m_branchId
        || additionalBranchOf(c, session) != m_managementBranch
        || !sameSettingsSession(session, settledSessionOf(c.read(authControllerProvider))))
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return;
    QVariantMap properties{{QStringLiteral("container"), QVariant::fromValue(container())},
                           {QStringLiteral("session"), QVariant::fromValue(session)},
                           {QStringLiteral("branchId"), m_branchId},
                           {QStringLiteral("managementBranchId"), optionalId(m_managementBranch)}};
    QPointer<SmartAttendanceSettingsEntryState> self(this);
    rt::Route route = rt::Route::page(viewUrl("AttendanceSettingsPage.qml"), std::move(properties),
                                      QStringLiteral("attendance/settings"));
    // A push that throws is treated like a closed page, so the steps below still run.
    try {
        co_await navigator->push(std::move(route));
    } catch (...) {
    }
    if (!self || !self->m_shown || !self->watching())
        co_return;
    rt::ProviderContainer &after = self->watcher()->container();
    // The page may have changed the settings, so the availability is read anew. settingsChanged
    // follows only if the same user is still signed in.
    after.invalidate(attendanceSettingsAvailabilityProvider(key));
    if (sameSettingsSession(session, after.read(currentSessionProvider)))
        emit self->settingsChanged();
}

// The screen.

AttendanceSettingsScreenState::AttendanceSettingsScreenState(QObject *parent)
    : ScreenState(Life{.guardsPop = true}, parent)
{
}

AttendanceSettingsScreenState::~AttendanceSettingsScreenState()
{
    m_shown = false;
}

void AttendanceSettingsScreenState::setSessionValue(const QVariant &value)
{
    // The opening session is what sameOwner measures against, so it is fixed once watching has
    // begun.
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void AttendanceSettingsScreenState::setBranchId(qint64 id)
{
    // After watching begins, load is what moves the branch.
    if (watching() || m_branchId == id)
        return;
    m_branchId = id;
    emit changed();
}

QVariant AttendanceSettingsScreenState::managementBranchValue() const
{
    return optionalId(m_managementBranch);
}

void AttendanceSettingsScreenState::setManagementBranchValue(const QVariant &value)
{
    if (watching())
        return;
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    // Invalid, null and non-numeric values all give no branch, whereas 0 converts properly and is
    // kept as an id.
    m_managementBranch = value.isValid() && !value.isNull() && ok ? std::optional<qint64>(id) : std::nullopt;
    emit changed();
}

void AttendanceSettingsScreenState::starting(rt::ProviderContainer &)
{
    m_shown = true;
}

void AttendanceSettingsScreenState::containerGone()
{
    m_shown = false;
}

AuthSessionPtr AttendanceSettingsScreenState::settledSession() const
{
    rt::ProviderContainer *c = providers();
    return c ? settledSessionOf(c->read(authControllerProvider)) : nullptr;
}

std::optional<qint64> AttendanceSettingsScreenState::currentManagementBranch() const
{
    rt::ProviderContainer *c = providers();
    return c ? additionalBranchOf(*c, m_session) : std::nullopt;
}

bool AttendanceSettingsScreenState::online() const
{
    rt::ProviderContainer *c = providers();
    return c && !knownOffline(c->read(connectivityProvider));
}

// recheckOfficeMap and confirmScope take this before and after a read; two different numbers mean
// that access changed while the answer was on its way.
qint64 AttendanceSettingsScreenState::accessRevision() const
{
    rt::ProviderContainer *c = providers();
    return c ? c->read(managementAccessRevisionProvider) : -1;
}

qint64 AttendanceSettingsScreenState::explicitInvalidations() const
{
    rt::ProviderContainer *c = providers();
    return c ? c->read(managementAccessRevisionProvider.notifier())->invalidations() : 0;
}

// A branch change is final for this screen: once m_branchChanged is set, returning to the earlier
// selection does not make the owner match again.
bool AttendanceSettingsScreenState::sameOwner() const
{
    return !m_branchChanged && providers() && currentManagementBranch() == m_managementBranch
        && sameSettingsSession(m_session, settledSession());
}

// The gate for awaited answers. If a load starts as generation 4 and another branch is chosen, the
// new load runs as 5 and the answer for 4 is dropped, even when it arrives last.
bool AttendanceSettingsScreenState::accept(qint64 generation, qint64 branchId) const
{
    return m_shown && sameOwner() && online() && generation == m_generation && branchId == m_branchId;
}

// The first match wins, so the order matters: a changed owner hides everything else, and Offline
// applies only without settings, which keeps a loaded draft on screen when the connection drops.
AttendanceSettingsScreenState::Body AttendanceSettingsScreenState::body() const
{
    // Without a container currentManagementBranch() is empty, which must not be taken for a
    // changed branch.
    if (m_branchChanged || (providers() && currentManagementBranch() != m_managementBranch))
        return Body::BranchChanged;
    if (!sameSettingsSession(m_session, settledSession()))
        return Body::SessionChanged;
    if (!online() && !m_settings)
        return Body::Offline;
    if (m_loading)
        return Body::Loading;
    if (m_error.isValid())
        return Body::Failed;
    if (!m_settings)
        return Body::Unavailable;
    return Body::Form;
}

QString AttendanceSettingsScreenState::panelText() const
{
    switch (body()) {
    case Body::BranchChanged:
        return attendanceSettingsBranchChangedMessage();
    case Body::SessionChanged:
        return QStringLiteral("Phiên tài khoản đã thay đổi.");
    case Body::Offline:
        return QStringLiteral("Kết nối Internet để xem và sửa cấu hình chấm công.");
    case Body::Unavailable:
        return QStringLiteral("Cấu hình chấm công chưa khả dụng cho tài khoản này.");
    default:
        return QString();
    }
}

void AttendanceSettingsScreenState::rebuild(rt::ProviderWatcher &w)
{
    w.watch(authControllerProvider);
    w.watch(managementBranchSelectionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    // Both fields are empty on the first run, which is how the first load is told apart from later
    // changes. exchange stores the new value before any handler below can run.
    const std::optional<qint64> lastRevision = std::exchange(m_lastRevision, revision);
    const std::optional<bool> wasOffline = std::exchange(m_wasOffline, offline);

    if (!m_branchChanged && additionalBranchOf(w.container(), m_session) != m_managementBranch) {
        m_branchChanged = true;
        // Raising the generation discards answers still under way for the old selection, and
        // dropping the settings lets syncForm retire the form.
        ++m_generation;
        m_settings.reset();
        syncForm();
    }
    if (!lastRevision) {
        // The starting count against which onAccessRevision judges the first change.
        m_explicitAccessRevision = explicitInvalidations();
        load(m_branchId);
    } else {
        if (wasOffline && *wasOffline != offline)
            onConnectivity(offline);
        if (*lastRevision != revision)
            onAccessRevision();
    }
    emit changed();
}

void AttendanceSettingsScreenState::onConnectivity(bool offline)
{
    if (offline) {
        // A recheck whose answer arrives offline is refused by accept and would leave this flag
        // set.
        m_verifying = false;
        m_notice = QStringLiteral("Mất kết nối. Bản nháp được giữ lại, hãy kết nối để lưu.");
        releaseFocus();
    } else if (!m_settings) {
        // Also picks up a first load that could not start, or whose answer was dropped, while
        // offline.
        load(m_branchId);
    } else if (sameOwner()) {
        recheckOfficeMap(m_settings, true);
    }
    syncForm();
}

void AttendanceSettingsScreenState::onAccessRevision()
{
    const qint64 count = explicitInvalidations();
    // If the revision moves from 5 to 6 while the count of explicit invalidations stays at 2, the
    // change is treated as a return to the foreground. If the count becomes 3, the configuration
    // is loaded again and the draft is lost.
    const bool foreground = count == m_explicitAccessRevision;
    // Stored before the early return, so a change seen while offline does not make a later one
    // look explicit.
    m_explicitAccessRevision = count;
    if (!sameOwner() || !online())
        return;
    if (foreground && m_previewingMap && m_settings) {
        m_previewingMap = false;
        // Back from the map the check is strict: any difference, or a failed read, leads to a
        // reload instead of a kept draft.
        recheckOfficeMap(m_settings, false);
    } else if (foreground && m_locating && m_settings) {
        // Only marks the check as pending: locateOffice is running and confirms the scope itself,
        // which clears the flag.
        m_verifying = true;
    } else if (!foreground || !m_settings) {
        m_notice = QStringLiteral("ERP đã tải lại cấu hình. Hãy nhập lại các thay đổi chưa lưu.");
        load(m_branchId);
    } else {
        recheckOfficeMap(m_settings, true);
    }
    syncForm();
}

QCoro::Task<std::optional<AttendanceSettings>> AttendanceSettingsScreenState::readBranch(qint64 branchId)
{
    rt::ProviderContainer *c = providers();
    if (!c)
        throw rt::StateError("the screen is gone");
    const SmartAttendanceSettingsApiPtr api = c->read(smartAttendanceSettingsApiProvider);
    std::optional<AttendanceSettings> settings = co_await api->read(m_session, branchId);
    co_return settings;
}

QCoro::Task<> AttendanceSettingsScreenState::load(qint64 branchId)
{
    if (!sameOwner() || !online())
        co_return;
    // From here on, answers to earlier loads, rechecks and saves fail accept.
    const qint64 generation = ++m_generation;
    m_branchId = branchId;
    // With no settings the syncForm below retires the form, and its draft goes with it. Whoever
    // wants to keep a draft must not call load.
    m_settings.reset();
    m_loading = true;
    m_draftKept = false;
    m_verifying = false;
    m_error = {};
    syncForm();
    emit changed();
    QPointer<AttendanceSettingsScreenState> self(this);
    std::optional<AttendanceSettings> settings;
    QVariant error;
    try {
        settings = co_await readBranch(branchId);
    } catch (const ApiFailure &failure) {
        error = widgets::PanelError::from(failure).toVariant();
    } catch (...) {
        // Not a refusal: shown as a failed load with a retry, never as "not available".
        error = widgets::PanelError::from(std::current_exception()).toVariant();
    }
    // An answer refused because the connection is gone leaves m_loading set; that is harmless to
    // the display, as Offline ranks before Loading, and reconnecting loads again.
    if (!self || !self->accept(generation, branchId))
        co_return;
    // No settings and no error is a valid result and leads to Body::Unavailable.
    if (settings)
        self->m_settings = std::make_shared<const AttendanceSettings>(std::move(*settings));
    self->m_error = error;
    self->m_loading = false;
    self->syncForm();
    emit self->changed();
}

void AttendanceSettingsScreenState::retry()
{
    load(m_branchId);
}

QCoro::Task<> AttendanceSettingsScreenState::submit(AttendanceSettingsPtr given, AttendanceSettingsChanges changes,
                                                    bool unsaved)
{
    // The form has to be based on the very object held here. A kept draft rests on a configuration
    // that has changed or could not be verified, so it cannot be saved until a reload or a
    // matching recheck clears m_draftKept.
    if (!given || given != m_settings || m_draftKept)
        co_return;
    if (!sameOwner() || !online() || m_saving || m_loading || m_verifying)
        co_return;
    // Saving does not raise the generation, so a different number afterwards shows that a load
    // began in between.
    const qint64 generation = m_generation;
    const qint64 branch = given->branchId;
    m_saving = true;
    m_notice.clear();
    syncForm();
    emit changed();
    enum class Outcome { saved, conflict, unverified, refused, failed, none };
    Outcome outcome = Outcome::none;
    std::optional<AttendanceSettings> saved;
    QString message;
    QPointer<AttendanceSettingsScreenState> self(this);
    try {
        rt::ProviderContainer *c = providers();
        if (!c)
            co_return;
        const SmartAttendanceSettingsApiPtr api = c->read(smartAttendanceSettingsApiProvider);
        saved = co_await widgets::guardWrite(api->save(m_session, *given, std::move(changes)));
        outcome = Outcome::saved;
    } catch (const AttendanceSettingsWriteUnverified &failure) {
        outcome = Outcome::unverified;
        message = failure.message();
    } catch (const ApiFailure &failure) {
        message = failure.message();
        // For example, 409 is a conflict, 403 a refusal, and 500 or a missing status a plain
        // failure that leaves the draft open for another try.
        outcome = failure.statusCode() == 409 ? Outcome::conflict : refusal(failure) ? Outcome::refused : Outcome::failed;
    } catch (...) {
    }
    if (!self || !self->m_shown)
        co_return;
    bool reload = false;
    // A result that no longer fits the screen is not applied, yet m_saving is still cleared below,
    // or the form would stay busy.
    if (self->accept(generation, branch)) {
        switch (outcome) {
        case Outcome::saved:
            // If the answer has a new fingerprint, syncForm builds a new form from it; with the
            // old one the form stays.
            self->m_settings = std::make_shared<const AttendanceSettings>(std::move(*saved));
            self->m_notice = QStringLiteral("ERP đã lưu cấu hình cho chi nhánh.");
            break;
        case Outcome::conflict:
            // With edits to lose, the draft is kept and saving is blocked; without any, the branch
            // is simply loaded again.
            self->m_draftKept = unsaved;
            self->m_notice = unsaved ? QStringLiteral("Cấu hình ERP đã thay đổi. Bản nháp vẫn được giữ.")
                                     : QStringLiteral("Cấu hình đã thay đổi. Đã tải lại từ ERP.");
            reload = !unsaved;
            break;
        case Outcome::unverified:
            self->m_notice = message;
            // It is not known whether the write took effect, so the ERP's state is read back. load
            // leaves m_notice alone, which keeps the message visible.
            reload = true;
            break;
        case Outcome::refused:
            self->m_settings.reset();
            break;
        case Outcome::failed:
            self->m_notice = message;
            break;
        case Outcome::none:
            break;
        }
    }
    self->m_saving = false;
    // A load that began during the save may have read the state from before the write. If the save
    // started at generation 3 and it is now 4, the branch is loaded once more.
    if (self->sameOwner() && self->online() && branch == self->m_branchId
        && (reload || self->m_generation != generation))
        self->load(branch);
    self->syncForm();
    emit self->changed();
}

// Compares the held settings with a fresh read without replacing them. An equal scope unlocks the
// form; otherwise the branch is reloaded or, with preserveDraft, the draft is kept but cannot be
// saved.
QCoro::Task<> AttendanceSettingsScreenState::recheckOfficeMap(AttendanceSettingsPtr settings, bool preserveDraft)
{
    if (!settings)
        co_return;
    const qint64 generation = m_generation;
    const qint64 revision = accessRevision();
    const qint64 branch = settings->branchId;
    m_verifying = true;
    emit changed();
    QPointer<AttendanceSettingsScreenState> self(this);
    std::optional<AttendanceSettings> fresh;
    bool denied = false;
    try {
        fresh = co_await readBranch(branch);
    } catch (const ApiFailure &failure) {
        denied = refusal(failure);
    } catch (...) {
    }
    // If the revision moved during the read, this answer is out of date, and the handler for that
    // change decides instead.
    if (!self || !self->accept(generation, branch) || self->accessRevision() != revision)
        co_return;
    if (sameOfficeScope(*settings, fresh)) {
        self->m_verifying = false;
        if (preserveDraft) {
            self->m_notice.clear();
            self->m_draftKept = false;
        }
    } else if (!preserveDraft || denied
               || (fresh && (fresh->canToggleOffices != settings->canToggleOffices || fresh->branches != settings->branches))) {
        self->m_notice = scopeChangedNotice();
        self->load(branch);
    } else {
        self->m_verifying = false;
        self->m_draftKept = true;
        self->m_notice = fresh ? QStringLiteral("Cấu hình ERP đã thay đổi. Bản nháp vẫn được giữ.")
                               : QStringLiteral("Chưa xác minh được cấu hình ERP. Bản nháp vẫn được giữ.");
    }
    self->syncForm();
    emit self->changed();
}

bool AttendanceSettingsScreenState::canLocate(const AttendanceSettingsPtr &given) const
{
    return m_shown && sameOwner() && online() && given && m_settings == given && !m_loading && !m_saving && !m_draftKept;
}

QCoro::Task<bool> AttendanceSettingsScreenState::previewOfficeMap(QUrl address)
{
    rt::ProviderContainer *c = providers();
    if (!c)
        co_return false;
    // Set before the opener runs, so a revision change on the way back is recognised as a return
    // from the map. It is cleared if nothing opened, because the strict recheck could otherwise
    // cost the draft at some later return.
    m_previewingMap = true;
    bool opened = false;
    try {
        opened = c->read(externalUrlOpenerProvider)(address);
    } catch (...) {
        opened = false;
    }
    if (!opened)
        m_previewingMap = false;
    co_return opened;
}

void AttendanceSettingsScreenState::selectBranch(const AttendanceSettingsPtr &given, qint64 id)
{
    if (!sameOwner() || !online() || !given || given != m_settings)
        return;
    const bool known = std::any_of(given->branches.cbegin(), given->branches.cend(),
                                   [id](const AttendanceSettingsBranch &b) { return b.id == id; });
    if (!known)
        return;
    // load does not clear the notice, so a message about the previous branch would stay.
    m_notice.clear();
    load(id);
}

// Needs settings to know the branch, whereas retry uses m_branchId and works after a failed load
// too.
void AttendanceSettingsScreenState::reloadShown()
{
    if (m_settings)
        load(m_settings->branchId);
}

// Returns true once the scope is confirmed for the current access revision. With noted at 5 and
// the revision at 6 it reads, finds the scope equal, notes 6 and leaves on the next round.
QCoro::Task<bool> AttendanceSettingsScreenState::confirmScope(AttendanceSettingsPtr given, std::function<bool()> active,
                                                             qint64 *noted)
{
    QPointer<AttendanceSettingsScreenState> self(this);
    // `noted` lives in the fix that runs this; the fix outlives every call.
    while (true) {
        if (!self || !active())
            co_return false;
        if (self->accessRevision() == *noted)
            co_return true;
        const qint64 seen = self->accessRevision();
        std::optional<AttendanceSettings> fresh;
        try {
            QCoro::Task<std::optional<AttendanceSettings>> read = self->readBranch(given->branchId);
            fresh = co_await std::move(read);
        } catch (...) {
        }
        if (!self || !active())
            co_return false;
        // Access changed again during the read, so the answer proves nothing about the new
        // revision and is asked for anew.
        if (self->accessRevision() != seen)
            continue;
        if (sameOfficeScope(*given, fresh)) {
            *noted = seen;
            self->m_verifying = false;
            self->syncForm();
            emit self->changed();
            continue;
        }
        // A failed read arrives here as well, since an empty answer does not match: the scope must
        // be proven, not assumed.
        self->m_notice = scopeChangedNotice();
        self->load(given->branchId);
        co_return false;
    }
}

// The foreground test handed to the position source: the area still current, the application in
// the foreground (waiting up to 3 s for it to come back) and the office scope confirmed.
struct AttendanceSettingsScreenState::ForegroundCheck {
    QPointer<AttendanceSettingsScreenState> screen;
    AttendanceSettingsPtr given;
    std::function<bool()> currentDraft;
    std::function<bool()> active;
    // The last revision whose scope was confirmed. It is shared by the repeated tests of one fix,
    // so a revision already confirmed is not read again.
    std::shared_ptr<qint64> noted;
};

namespace {

bool inForeground()
{
    return rt::AppLifecycle::instance().state() == rt::AppLifecycleState::resumed;
}

} // namespace

// The check is passed by value so that the coroutine frame keeps it alive, even if the caller lets
// go of it while this waits.
QCoro::Task<bool> AttendanceSettingsScreenState::authorize(std::shared_ptr<ForegroundCheck> check)
{
    if (!check->currentDraft())
        co_return false;
    if (!inForeground()) {
        // Any state change ends the wait, not just a return to the foreground, hence the second
        // test below.
        co_await qCoro(&rt::AppLifecycle::instance(), &rt::AppLifecycle::stateChanged, std::chrono::seconds(3));
        if (!inForeground())
            co_return false;
    }
    if (!check->screen)
        co_return false;
    QCoro::Task<bool> confirming = check->screen->confirmScope(check->given, check->active, check->noted.get());
    const bool confirmed = co_await std::move(confirming);
    // The read may have taken a while, so the draft and the foreground are tested again after it.
    co_return confirmed && check->currentDraft() && inForeground();
}

// Runs one position lookup at a time and reports refusals as exceptions. The caller gets a
// position only if the foreground test still passes after the lookup.
QCoro::Task<AttendancePositionFix> AttendanceSettingsScreenState::locateOffice(AttendanceSettingsPtr given,
                                                                        std::function<bool()> currentDraft)
{
    if (m_locating || !currentDraft || !currentDraft() || !given)
        throw ApiFailure(fixRefusedText());
    rt::ProviderContainer *c = providers();
    if (!c)
        throw ApiFailure(fixRefusedText());
    const qint64 generation = m_generation;
    auto noted = std::make_shared<qint64>(accessRevision());
    m_locating = true;
    QPointer<AttendanceSettingsScreenState> self(this);
    // Holds while the same settings object is current and no save runs; a load, a branch switch or
    // a lost connection ends it.
    std::function<bool()> active = [self, generation, given] {
        return self && self->accept(generation, given->branchId) && self->m_settings == given && !self->m_saving;
    };
    auto check = std::make_shared<ForegroundCheck>(ForegroundCheck{self, given, currentDraft, active, noted});
    // The lambda is no coroutine on purpose of lifetime: a coroutine lambda reaches its captures
    // through the lambda object, which may be gone on resumption, while authorize keeps its own
    // copy of check.
    ForegroundTest authorizeForeground = [check]() -> QCoro::Task<bool> {
        if (!check->screen)
            return answerFalse();
        return check->screen->authorize(check);
    };
    const OfficeLocator locator = c->read(attendanceOfficeLocationProvider);
    std::exception_ptr failure;
    AttendancePositionFix position;
    try {
        QCoro::Task<AttendancePositionFix> fix = locator(authorizeForeground);
        position = co_await std::move(fix);
    } catch (...) {
        // Stored instead of thrown on, because the cleanup below has to run first and co_await is
        // not allowed inside a handler.
        failure = std::current_exception();
    }
    if (!failure) {
        QCoro::Task<bool> again = authorizeForeground();
        const bool still = co_await std::move(again);
        if (!still)
            failure = std::make_exception_ptr(ApiFailure(fixRefusedText()));
    }
    // onAccessRevision may have marked a check as pending during the lookup. It is settled here,
    // also after a failure, so the flag does not outlast the fix.
    if (self && self->m_shown && self->m_verifying && active()) {
        QCoro::Task<bool> settle = self->confirmScope(given, active, noted.get());
        co_await std::move(settle);
    }
    if (self) {
        // Cleared on success and failure alike; left set, it would refuse every later lookup.
        self->m_locating = false;
        self->syncForm();
        emit self->changed();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return position;
}

// Makes the form match m_settings: none without settings, a new one for another branch or
// fingerprint, otherwise the same one with its draft.
void AttendanceSettingsScreenState::syncForm()
{
    if (!m_settings) {
        if (m_form) {
            m_form->retire();
            m_form = nullptr;
            m_formKey.reset();
            emit formChanged();
        }
        return;
    }
    const std::pair<qint64, QString> key{m_settings->branchId, m_settings->fingerprint};
    if (!m_form || m_formKey != key) {
        if (m_form)
            m_form->retire();
        m_form = new AttendanceSettingsFormState(this, m_settings);
        m_formKey = key;
        emit formChanged();
    } else {
        // The pointer is handed over even when the content is equal, because submit and canLocate
        // compare by identity.
        m_form->setSettings(m_settings);
    }
    m_form->hostChanged();
}

// Gives the focus to the nearest visual ancestor, which takes it from the field being edited;
// without such an ancestor nothing happens.
void AttendanceSettingsScreenState::releaseFocus()
{
    for (QObject *o = parent(); o; o = o->parent())
        if (auto *item = qobject_cast<QQuickItem *>(o)) {
            item->forceActiveFocus();
            return;
        }
}

bool AttendanceSettingsScreenState::mayLeave() const
{
    // Asks the form only while it is the body on display; behind a panel such as a changed session
    // the page closes without a question.
    if (!m_form || body() != Body::Form)
        return true;
    return m_form->mayLeave();
}

void AttendanceSettingsScreenState::requestBack()
{
    if (mayLeave())
        closePage();
}

void AttendanceSettingsScreenState::closePage()
{
    rt::Navigator *navigator = rt::Navigator::of(this);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    // Removes this page's own route by its id, so the result does not depend on what is on top of
    // the navigation.
    if (navigator && route)
        navigator->remove(*route);
}

} // namespace vudar
