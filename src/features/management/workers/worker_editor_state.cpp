/*
 * Loads a worker form from the ERP, checks it, and wraps it in a quick form wired to this page
 * through hooks. rebuild() decides when a load is due, startLoad() raises m_generation and clears
 * the last outcome, load() awaits the answer, and accept() refuses it, fails it or builds the
 * form. The generation is passed along that whole path, so an answer or a photo from a superseded
 * load can be recognised and dropped. body() reduces the resulting flags to the one state the page
 * shows.
 */
#include "features/management/workers/worker_editor_state.h"

#include "features/management/workers/worker_cccd_photo.h"
#include "runtime/app_lifecycle.h"
#include "runtime/clock.h"
#include "runtime/shared.h"

#include "core/management/erp_management_api.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/utils/vietnam_time.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_clock.h"
#include "features/management/workers/worker_pages.h"
#include "features/management/workers/worker_values.h"
#include "runtime/navigator.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/sheets/choice_sheet.h"

#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;

namespace {

// How long a photo pick's return to the window is waited for.
constexpr std::chrono::seconds photoReturnLimit{8};

// True at once in front; otherwise once the window comes back, false when the limit passes first.
QCoro::Task<bool> resumedWithin(std::shared_ptr<rt::Clock> clock, std::chrono::milliseconds limit)
{
    if (rt::AppLifecycle::instance().state() == rt::AppLifecycleState::resumed)
        co_return true;
    rt::Completer<bool> done;
    // The listener and the timer are named locals so that they live in the coroutine frame until
    // the result is in; as discarded temporaries they would be gone before the wait began.
    const rt::Subscription listening = rt::AppLifecycle::instance().listen([done](rt::AppLifecycleState state) {
        if (state == rt::AppLifecycleState::resumed)
            done.complete(true);
    });
    const rt::ClockTimer timer = clock->singleShot(limit, [done] { done.complete(false); });
    const bool resumed = co_await done.shared();
    co_return resumed;
}

} // namespace

ManagementWorkerEditorState::ManagementWorkerEditorState(QObject *parent) : WorkerScreenState(parent) {}

ManagementWorkerEditorState::~ManagementWorkerEditorState()
{
    // A QPointer turns null only once ~QObject runs, so until then this flag is what makes
    // formCurrent() and photoScopeCurrent() answer false.
    m_shown = false;
}

void ManagementWorkerEditorState::setWorkerIdValue(qint64 id)
{
    // Ignored once the page is watching, so the id cannot change under a load or a form already
    // made for it.
    if (watching())
        return;
    m_workerId = id >= 1 ? std::optional<qint64>(id) : std::nullopt;
    emit changed();
}

void ManagementWorkerEditorState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    m_lastSession = c.read(currentSessionProvider);
    // rebuild() loads only while this page is on top. A change that arrives while another route
    // covers it stays pending, and no provider would fire again when that route closes, so the
    // route change has to run rebuild() itself.
    if (rt::Navigator *navigator = rt::Navigator::of(this))
        connect(navigator, &rt::Navigator::currentRouteChanged, this, [this] { rebuildNow(); });
}

QString ManagementWorkerEditorState::title() const
{
    return m_workerId ? QStringLiteral("Chỉnh sửa hồ sơ") : QStringLiteral("Thêm lao động");
}

void ManagementWorkerEditorState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    // A new session object of the same worker scope is accepted. Another scope sets
    // m_sessionChanged, which nothing here clears, so going back to the first session does not
    // reopen the page.
    if (session != m_lastSession) {
        m_lastSession = session;
        if (!sameWorkerScope(m_session, session))
            m_sessionChanged = true;
    }
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    // This count is read, not watched; the watch on the revision above is what brings rebuild()
    // back.
    const qint64 invalidations = accessInvalidationsNow(providers());
    const bool scope = !m_sessionChanged && sameWorkerScope(m_session, session);
    // A plain return to the window keeps what was typed: the form takes the new revision, and the
    // ERP still checks the version it was loaded with. An explicit invalidation loads it again.
    if (m_loadedRevision && m_loadedInvalidation == invalidations && m_loadedRevision != revision && (m_form || m_refused))
        m_loadedRevision = revision;
    // Both marks start empty and so differ from any number, which gives the first load. Say a load
    // was made at revision 5: at revision 6 with the same invalidations, a form or a refusal has
    // just moved its mark to 6 and nothing loads, while a failed or still running load keeps 5 and
    // starts again here.
    if (m_shown && scope && (m_loadedInvalidation != invalidations || m_loadedRevision != revision) && managementPageOnTop(this)) {
        // Marked before the load rather than after it, so a rebuild during the request does not
        // start it twice, and a failure waits for reload() or the next change instead of looping.
        m_loadedRevision = revision;
        m_loadedInvalidation = invalidations;
        startLoad();
        return;
    }
    emit changed();
}

void ManagementWorkerEditorState::reload()
{
    if (!m_shown || m_sessionChanged)
        return;
    startLoad();
}

void ManagementWorkerEditorState::startLoad()
{
    if (!container() || !m_session)
        return;
    // Makes the answer of any load still running stale, along with the checks held by the previous
    // form's hooks.
    ++m_generation;
    m_loading = true;
    m_refused = false;
    m_error = nullptr;
    // reload() can be called from the form's own onReload hook, so the form must outlive the
    // current call; deleting it directly would destroy the object that is still running.
    if (m_form)
        m_form->deleteLater();
    m_form = nullptr;
    emit changed();
    // Not awaited: a QCoro task runs on after its Task is dropped. Nobody would see an exception
    // from it, which is why load() keeps the request's failure in m_error.
    load(m_generation);
}

QCoro::Task<> ManagementWorkerEditorState::load(int generation)
{
    QPointer<ManagementWorkerEditorState> self(this);
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    std::optional<json::object> form;
    std::exception_ptr error;
    try {
        form = co_await api->workerForm(m_session, m_workerId);
    } catch (...) {
        error = std::current_exception();
    }
    // The page may have been destroyed during the wait, so self is tested before any member. If
    // load 3 answers after load 4 began, it leaves here without touching m_loading, which now
    // belongs to load 4.
    if (!self || !self->m_shown || self->m_generation != generation)
        co_return;
    self->m_loading = false;
    if (error) {
        self->m_error = error;
        emit self->changed();
        co_return;
    }
    self->accept(std::move(*form), generation);
}

void ManagementWorkerEditorState::accept(json::object form, int generation)
{
    const json::object &permissions = workerRecord(form.if_contains("permissions"));
    const json::value *right = permissions.if_contains(m_workerId ? "edit" : "create");
    const QString scope = workerText(form, "scope");
    const bool director = m_session->user().isBranchDirector();
    // The right must be a JSON true; a missing member, a number or a string refuses.
    // "branch_contact" fits only an existing worker, so a director may edit under it but not
    // create, and any scope outside the three listed refuses a director.
    m_refused = !(right && right->is_bool() && right->get_bool()) || (!m_workerId && scope == u"branch_contact")
        || (director && scope != u"branch_create" && scope != u"branch_quick_edit" && scope != u"branch_contact");
    if (m_refused) {
        emit changed();
        return;
    }
    // Only an edit needs a version, as a new worker has no earlier record to compare with. A value
    // of 63 characters, or one with upper-case letters, ends as Failed rather than as a form.
    static const QRegularExpression version(QStringLiteral("^[a-f0-9]{64}$"));
    if (m_workerId && !version.match(workerText(form, "expected_version")).hasMatch()) {
        m_error = std::make_exception_ptr(ApiFailure(QStringLiteral("ERP không trả về phiên bản hồ sơ hợp lệ.")));
        emit changed();
        return;
    }
    QPointer<ManagementWorkerEditorState> self(this);
    ManagementQuickWorkerForm::Hooks hooks;
    hooks.isCurrent = [self, generation] { return self && self->formCurrent(generation); };
    hooks.onReload = [self] {
        if (self)
            self->reload();
    };
    // Closes this page by its own route id, with the saved worker's id as the result for whoever
    // pushed it.
    hooks.onSaved = [self](qint64 id) {
        if (!self)
            return;
        rt::Navigator *navigator = rt::Navigator::of(self);
        const std::optional<rt::RouteId> route = rt::Navigator::routeOf(self);
        if (navigator && route)
            navigator->remove(*route, QVariant::fromValue(id));
    };
    hooks.openWorker = [self](qint64 id) {
        if (self)
            pushManagementPage(self, workerDetailRoute(self->container(), self->m_session, id, false));
    };
    hooks.today = [self] {
        const QDateTime now = self && self->providers() ? self->providers()->read(managementClockProvider)->now()
                                                        : QDateTime::currentDateTimeUtc();
        return VietnamTime::format(now, QStringLiteral("yyyy-MM-dd"));
    };
    // The picker is handed a check it can repeat while it runs, bound to the load that was current
    // when the form was built. An empty result means no photo.
    hooks.pickPhoto = [self, generation](WorkerCccdSource source, QString side) -> QCoro::Task<std::optional<QByteArray>> {
        if (!self || !self->providers())
            co_return std::nullopt;
        const WorkerCccdImagePicker picker = self->providers()->read(workerCccdImagePickerProvider);
        std::function<bool()> current = [self, generation] { return self && self->photoScopeCurrent(generation); };
        QCoro::Task<std::optional<QByteArray>> picking = picker(source, self.data(), self->container(), std::move(side), std::move(current));
        std::optional<QByteArray> bytes = co_await std::move(picking);
        co_return bytes;
    };
    hooks.cropPhoto = [self](QByteArray bytes, QString side) -> QCoro::Task<std::optional<QByteArray>> {
        if (!self)
            co_return std::nullopt;
        QCoro::Task<std::optional<QByteArray>> cropping = cropWorkerCccdPhoto(self.data(), self->container(), std::move(bytes), std::move(side));
        std::optional<QByteArray> cropped = co_await std::move(cropping);
        co_return cropped;
    };
    hooks.choose = [self](QString title, QList<widgets::Choice> rows) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        QCoro::Task<std::optional<QString>> choosing = widgets::chooseInSheet(rt::Navigator::of(self.data()), std::move(title), std::move(rows));
        std::optional<QString> chosen = co_await std::move(choosing);
        co_return chosen;
    };
    hooks.photoCurrent = [self, generation] { return self && self->photoScopeCurrent(generation); };
    // With the 8 second limit, a window back after 3 seconds goes on to the scope check, and one
    // still away at 8 gives false.
    hooks.verifyPhotoReturn = [self, generation]() -> QCoro::Task<bool> {
        if (!self || !self->providers())
            co_return false;
        const std::shared_ptr<rt::Clock> clock = self->providers()->read(managementClockProvider);
        const bool resumed = co_await resumedWithin(clock, photoReturnLimit);
        if (!resumed)
            co_return false;
        // A plain return to the window was taken up by the page; an invalidation, another session
        // or a new load since the pick began refuses the photo.
        co_return self && self->photoScopeCurrent(generation);
    };
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    // Parented to the page, so a form that no later load replaces is destroyed with it.
    m_form = new ManagementQuickWorkerForm(api, m_session, m_workerId, std::move(form), std::move(hooks), this);
    emit changed();
}

bool ManagementWorkerEditorState::photoScopeCurrent(int generation) const
{
    return m_shown && !m_sessionChanged && generation == m_generation && providers()
        && sameWorkerScope(m_session, providers()->read(currentSessionProvider))
        && m_loadedInvalidation == accessInvalidationsNow(providers());
}

// Stricter than photoScopeCurrent() by the revision. Between a move from 5 to 6 and the rebuild()
// that takes it up, this is false while the photo check still holds.
bool ManagementWorkerEditorState::formCurrent(int generation) const
{
    return m_shown && !m_sessionChanged && generation == m_generation && providers()
        && sameWorkerScope(m_session, providers()->read(currentSessionProvider))
        && m_loadedInvalidation == accessInvalidationsNow(providers())
        && m_loadedRevision == accessRevisionNow(providers());
}

// The order is the priority: a changed session hides even a form already loaded, and a running
// load hides the last outcome. With no flag set and no form, the first load has not begun, which
// shows as Loading.
ManagementWorkerEditorState::Body ManagementWorkerEditorState::body() const
{
    if (m_sessionChanged || !providers() || !sameWorkerScope(m_session, providers()->read(currentSessionProvider)))
        return Body::SessionChanged;
    if (m_loading)
        return Body::Loading;
    if (m_error)
        return Body::Failed;
    if (m_refused)
        return Body::Refused;
    return m_form ? Body::Form : Body::Loading;
}

bool ManagementWorkerEditorState::locked() const
{
    return workerLoadLocked(m_error);
}

QVariant ManagementWorkerEditorState::error() const
{
    return m_error ? widgets::PanelError::from(m_error).toVariant() : QVariant();
}

} // namespace vudar
