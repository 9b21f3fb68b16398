#include "features/management/workers/worker_editor_state.h"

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

#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;

ManagementWorkerEditorState::ManagementWorkerEditorState(QObject *parent) : WorkerScreenState(parent) {}

ManagementWorkerEditorState::~ManagementWorkerEditorState()
{
    m_shown = false;
}

void ManagementWorkerEditorState::setWorkerIdValue(qint64 id)
{
    if (watching())
        return;
    m_workerId = id >= 1 ? std::optional<qint64>(id) : std::nullopt;
    emit changed();
}

void ManagementWorkerEditorState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    m_lastSession = c.read(currentSessionProvider);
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
    if (session != m_lastSession) {
        m_lastSession = session;
        if (!sameWorkerScope(m_session, session))
            m_sessionChanged = true;
    }
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const qint64 invalidations = accessInvalidationsNow(providers());
    const bool scope = !m_sessionChanged && sameWorkerScope(m_session, session);
    // A plain return to the window keeps what was typed: the form takes the new revision, and the
    // ERP still checks the version it was loaded with. An explicit invalidation loads it again.
    if (m_loadedRevision && m_loadedInvalidation == invalidations && m_loadedRevision != revision && (m_form || m_refused))
        m_loadedRevision = revision;
    if (m_shown && scope && (m_loadedInvalidation != invalidations || m_loadedRevision != revision) && managementPageOnTop(this)) {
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
    ++m_generation;
    m_loading = true;
    m_refused = false;
    m_error = nullptr;
    if (m_form)
        m_form->deleteLater();
    m_form = nullptr;
    emit changed();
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
    m_refused = !(right && right->is_bool() && right->get_bool()) || (!m_workerId && scope == u"branch_contact")
        || (director && scope != u"branch_create" && scope != u"branch_quick_edit" && scope != u"branch_contact");
    if (m_refused) {
        emit changed();
        return;
    }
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
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    m_form = new ManagementQuickWorkerForm(api, m_session, m_workerId, std::move(form), std::move(hooks), this);
    emit changed();
}

bool ManagementWorkerEditorState::formCurrent(int generation) const
{
    return m_shown && !m_sessionChanged && generation == m_generation && providers()
        && sameWorkerScope(m_session, providers()->read(currentSessionProvider))
        && m_loadedInvalidation == accessInvalidationsNow(providers())
        && m_loadedRevision == accessRevisionNow(providers());
}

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
