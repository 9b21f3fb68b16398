/*
 * Runs the screen of a single worker: it turns the ERP's JSON record into rows, permissions and
 * sections, and opens the editor, identity photos, section pages and status dialog from there. A
 * load goes from startLoad through load and fetch to show, and takes a new serial so that a late
 * answer of an older load is dropped. rebuild compares session, access revision and connection
 * with the values held here and decides when to load again. Actions test canUse when they begin,
 * and work that resumes after a wait checks that the screen still exists. A change of session
 * scope closes the state for good.
 */
#include "features/management/workers/worker_detail_state.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/models/json_readers.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/documents/identity_card_view_route.h"
#include "features/documents/management_file_upload_state.h"
#include "features/management/management_pages.h"
#include "features/management/workers/worker_pages.h"
#include "features/management/workers/worker_status_dialog.h"
#include "features/management/workers/worker_values.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

#include <functional>

namespace vudar {

namespace json = boost::json;

namespace {

// Only the JSON boolean true grants a permission. A missing key, null, the number 1 or the text
// "true" all give false.
bool isTrue(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_bool() && value->get_bool();
}

} // namespace

// Depends on nothing but the record, so show can replace the view and the record together and keep
// them in step.
WorkerDetailView workerDetailView(const json::object &record)
{
    WorkerDetailView view;
    view.name = workerText(record, "full_name");
    const json::object &permissions = workerRecord(record.if_contains("permissions"));
    view.canChangeStatus = isTrue(permissions, "status_update");
    view.canEdit = isTrue(permissions, "edit");
    view.identity = ManagementOfficerIdentity::parseWorker(record);
    QString badge = workerText(record, "factory_badge_code");
    // The worker code stands in when there is no badge code: an empty badge with worker_code "W12"
    // shows W12 in the badge row.
    if (badge.isEmpty())
        badge = workerText(record, "worker_code");
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("Mã thẻ nhà máy"), badge},
        {QStringLiteral("Nhà máy"), workerText(record, "company_name")},
        {QStringLiteral("Người tuyển"), workerText(record, "source_name")},
        {QStringLiteral("Quản lý tiếp nhận"), workerText(record, "manager_name")},
        {QStringLiteral("Số điện thoại"), workerText(record, "phone")},
        {QStringLiteral("Loại lao động"), workerText(record, "worker_type")},
        {QStringLiteral("Trạng thái"), workerText(record, "status")},
        {QStringLiteral("Ngày vào làm"), workerDate(workerText(record, "start_date"))},
    };
    // A row without a value is left out, so no label stands alone; the rest keep the order of the
    // table above.
    for (const auto &row : rows) {
        if (!row.second.isEmpty())
            view.fields.push_back(row);
    }
    const json::value *sections = record.if_contains("sections");
    const json::value *detailed = record.if_contains("detail_sections_v2");
    // The order is that of workerSections(), not of the ERP's answer. A key found in both lists is
    // added once, with detail true; a key in neither is skipped. openSection later hands the
    // detail flag to the route.
    for (const WorkerSection &section : workerSections()) {
        const QString key = QString::fromLatin1(section.key);
        const bool detail = workerHasSection(detailed, key);
        if (detail || workerHasSection(sections, key))
            view.sections.push_back({key, detail});
    }
    return view;
}

ManagementWorkerDetailState::ManagementWorkerDetailState(QObject *parent) : WorkerScreenState(parent) {}

ManagementWorkerDetailState::~ManagementWorkerDetailState()
{
    m_shown = false;
}

// The id is fixed once the state is watching, because loads, the id check in fetch and the opened
// pages all rely on the same worker.
void ManagementWorkerDetailState::setWorkerId(qint64 id)
{
    if (watching())
        return;
    m_workerId = id;
    emit changed();
}

void ManagementWorkerDetailState::setCreated(bool created)
{
    if (watching())
        return;
    m_created = created;
    emit changed();
}

// Takes the starting values that rebuild later compares with, so only a real change after opening
// counts as one.
void ManagementWorkerDetailState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    m_accessRevision = c.read(managementAccessRevisionProvider);
    m_lastSession = c.read(currentSessionProvider);
    m_offline = knownOffline(c.read(connectivityProvider));
    // Opened offline: the first load waits for the connection.
    m_reloadNeeded = m_offline;
    // rebuild puts off a reload while another page is on top. The route change runs it again, so
    // the reload happens on return instead of waiting for the next provider change.
    if (rt::Navigator *navigator = rt::Navigator::of(this))
        connect(navigator, &rt::Navigator::currentRouteChanged, this, [this] { rebuildNow(); });
}

void ManagementWorkerDetailState::started()
{
    // rebuild may already have begun a load, and a second one would only make the first stale.
    // When offline, m_reloadNeeded leaves the first load to rebuild.
    if (!m_offline && !m_loading && !m_record)
        startLoad();
}

// Reads the session at the moment of the call, so a change is noticed even before rebuild has
// handled it.
bool ManagementWorkerDetailState::inScope() const
{
    return providers() && sameWorkerScope(m_session, providers()->read(currentSessionProvider));
}

bool ManagementWorkerDetailState::onlineNow() const
{
    return providers() && !knownOffline(providers()->read(connectivityProvider));
}

qint64 ManagementWorkerDetailState::readRevision() const
{
    return accessRevisionNow(providers());
}

qint64 ManagementWorkerDetailState::readInvalidations() const
{
    return accessInvalidationsNow(providers());
}

// The test before opening anything. The revision must equal the one the last load was started
// under, so permissions shown from an older revision cannot be acted on.
bool ManagementWorkerDetailState::canUse() const
{
    return m_shown && !m_sessionChanged && inScope() && readRevision() == m_accessRevision && onlineNow();
}

// Differs from canUse in comparing the invalidation count the caller noted at its start, not the
// revision, so a long action can outlive a mere revision change.
bool ManagementWorkerDetailState::canUseSince(qint64 invalidations) const
{
    return m_shown && !m_sessionChanged && inScope() && readInvalidations() == invalidations && onlineNow();
}

bool ManagementWorkerDetailState::isCurrent() const
{
    return managementPageOnTop(this);
}

void ManagementWorkerDetailState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    if (session != m_lastSession) {
        m_lastSession = session;
        // A new session object alone is not enough to close the screen: only one that fails the
        // scope comparison with the session it was opened with does.
        if (!m_sessionChanged && !sameWorkerScope(m_session, session)) {
            // For good: nothing shown, loaded or opened any more.
            m_sessionChanged = true;
            // Makes a load still in flight fail its serial check, so its answer cannot fill the
            // cleared screen.
            ++m_serial;
            m_loading = false;
            m_error = nullptr;
            // An empty object rather than no value: started() loads when there is no record, and
            // this keeps it from doing so.
            m_record = json::object();
            m_view = {};
        }
    }
    const bool scope = !m_sessionChanged && sameWorkerScope(m_session, session);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    m_offline = knownOffline(w.watch(connectivityProvider));
    // Remembered past the outage, so coming back online reloads even if the revision did not move.
    if (m_offline)
        m_reloadNeeded = true;
    // While the page is covered, the held revision and the reload flag stay untouched, so the
    // reload remains due. If the revision goes from 4 to 5 under an open editor, 4 is kept, canUse
    // refuses, and the return to this page finds 5 != 4 and loads.
    if (m_shown && scope && !m_offline && isCurrent() && (revision != m_accessRevision || m_reloadNeeded)) {
        m_accessRevision = revision;
        m_reloadNeeded = false;
        startLoad();
        return;
    }
    emit changed();
}

void ManagementWorkerDetailState::refresh()
{
    if (!m_shown || m_sessionChanged || !inScope() || !onlineNow())
        return;
    // Taken over before loading, so rebuild does not load a second time for the same revision.
    m_accessRevision = readRevision();
    startLoad();
}

// The old record stays in place during the load, but body() reports Loading first. The task of
// load is not awaited, which is why load catches every exception itself.
void ManagementWorkerDetailState::startLoad()
{
    if (!container() || !m_session)
        return;
    m_loading = true;
    m_error = nullptr;
    ++m_loads;
    const quint64 serial = ++m_serial;
    emit changed();
    load(serial);
}

// Shared by load and changeStatus. The arguments are taken by value so that they live through the
// wait, and an answer with another id is thrown as a failure, so a different person's record is
// never shown.
QCoro::Task<json::object> ManagementWorkerDetailState::fetch(ErpManagementApiPtr api, AuthSessionPtr session, qint64 workerId)
{
    json::object record = co_await api->workerDetail(session, workerId);
    if (apiInt(record.if_contains("id")) != workerId)
        throw ApiFailure(QStringLiteral("ERP trả về hồ sơ khác với hồ sơ đã chọn."));
    co_return record;
}

QCoro::Task<> ManagementWorkerDetailState::load(quint64 serial)
{
    // The screen can be destroyed during the wait, so after it members are reached only through
    // this pointer, once checked.
    QPointer<ManagementWorkerDetailState> self(this);
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    std::optional<json::object> record;
    std::exception_ptr error;
    try {
        record = co_await fetch(api, m_session, m_workerId);
    } catch (...) {
        // Kept instead of handled here, so the serial check below covers failures too: a late
        // error of an old load cannot wipe a newer record.
        error = std::current_exception();
    }
    // Only the newest load is shown.
    if (!self || !self->m_shown || self->m_serial != serial)
        co_return;
    self->m_loading = false;
    if (error) {
        self->m_error = error;
        // A failed reload also drops the earlier record and view, and with them the permissions to
        // edit or change the status.
        self->m_record.reset();
        self->m_view = {};
        emit self->changed();
        co_return;
    }
    self->show(std::move(*record));
}

void ManagementWorkerDetailState::show(json::object record)
{
    // changeStatus calls this directly after raising the serial. A load overtaken that way returns
    // without clearing the flag, so it has to be cleared here.
    m_loading = false;
    m_error = nullptr;
    // Must come before the move below, which leaves the record's content gone.
    m_view = workerDetailView(record);
    m_record = std::move(record);
    emit changed();
}

// The order of the tests is the priority: a changed session hides everything, offline hides even a
// loaded record, and a running load hides an old one. Having neither record nor error counts as
// loading.
ManagementWorkerDetailState::Body ManagementWorkerDetailState::body() const
{
    if (m_sessionChanged || !inScope())
        return Body::SessionChanged;
    if (m_offline)
        return Body::Offline;
    if (m_loading || (!m_record && !m_error))
        return Body::Loading;
    return m_error ? Body::Failed : Body::Record;
}

bool ManagementWorkerDetailState::locked() const
{
    return workerLoadLocked(m_error);
}

QVariant ManagementWorkerDetailState::error() const
{
    return m_error ? widgets::PanelError::from(m_error).toVariant() : QVariant();
}

// Gives the row numbers that identityRows shows and openSide and uploadSide receive, front before
// back. A side is listed if it has an image or a revision: with an image for the front and only a
// revision for the back, row 1 is the back, not present but writable.
QList<ManagementIdentitySide> ManagementWorkerDetailState::shownSides() const
{
    QList<ManagementIdentitySide> sides;
    if (!m_view.identity)
        return sides;
    for (const ManagementIdentitySide side : {ManagementIdentitySide::front, ManagementIdentitySide::back}) {
        if (m_view.identity->presentSides.contains(side) || m_view.identity->sideRevisions.contains(side))
            sides.push_back(side);
    }
    return sides;
}

QVariantList ManagementWorkerDetailState::identityRows() const
{
    QVariantList rows;
    for (const ManagementIdentitySide side : shownSides()) {
        const QString label = identitySide::label(side).toLower();
        const bool present = m_view.identity->presentSides.contains(side);
        rows.push_back(QVariantMap{{QStringLiteral("side"), identitySide::name(side)},
                                   {QStringLiteral("title"), QStringLiteral("CCCD ") + label},
                                   {QStringLiteral("subtitle"), present ? QStringLiteral("Xem ảnh đã lưu") : QStringLiteral("Chưa có ảnh")},
                                   {QStringLiteral("present"), present},
                                   {QStringLiteral("writable"), m_view.identity->sideRevisions.contains(side)},
                                   {QStringLiteral("uploadTip"), QStringLiteral("Cập nhật ảnh ") + label}});
    }
    return rows;
}

QVariantList ManagementWorkerDetailState::fields() const
{
    QVariantList rows;
    for (const auto &[label, value] : m_view.fields)
        rows.push_back(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    return rows;
}

QVariantList ManagementWorkerDetailState::sections() const
{
    QVariantList rows;
    for (const auto &[key, detail] : m_view.sections)
        rows.push_back(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("title"), workerSectionTitle(key)}});
    return rows;
}

QCoro::Task<QVariant> ManagementWorkerDetailState::push(rt::Route route)
{
    QVariant result = co_await pushManagementPage(this, std::move(route));
    co_return result;
}

// Reloads only when the page returns exactly the expected value; any other result leaves the
// record as it is. refresh then checks scope and connection again.
QCoro::Task<> ManagementWorkerDetailState::pushThenReload(rt::Route route, QVariant reloadOn)
{
    QPointer<ManagementWorkerDetailState> self(this);
    const QVariant result = co_await push(std::move(route));
    if (self && reloadOn.isValid() && result == reloadOn)
        self->refresh();
}

void ManagementWorkerDetailState::edit()
{
    if (!m_view.canEdit || !canUse())
        return;
    // Only a save of this very worker reloads it.
    pushThenReload(workerEditorRoute(container(), m_session, m_workerId), QVariant(m_workerId));
}

void ManagementWorkerDetailState::openSide(int row)
{
    const QList<ManagementIdentitySide> sides = shownSides();
    // The row is checked against a fresh list, as the record may have changed since the rows were
    // drawn. Without an identity the list is empty, so the range test ends here before
    // m_view.identity is dereferenced.
    if (row < 0 || row >= sides.size() || !m_view.identity->presentSides.contains(sides.at(row)) || !canUse())
        return;
    push(identityCardViewRoute(m_session, *m_view.identity, sides.at(row), true));
}

void ManagementWorkerDetailState::uploadSide(int row)
{
    const QList<ManagementIdentitySide> sides = shownSides();
    if (row < 0 || row >= sides.size() || !m_view.identity->sideRevisions.contains(sides.at(row)) || !canUse())
        return;
    const ManagementIdentitySide side = sides.at(row);
    ManagementFileUploadOptions options;
    options.session = m_session;
    options.recordId = m_workerId;
    options.module = ManagementModule::workers;
    options.maxBytes = m_view.identity->maxImageBytes;
    options.identitySide = side;
    // The revision from the loaded record goes along as the expected fingerprint, which is why a
    // side without one cannot be uploaded.
    options.expectedFingerprint = m_view.identity->sideRevisions.value(side);
    // Replacing needs both: a branch director's session and the ERP naming this side as
    // replaceable.
    options.replaceExisting = m_session->user().isBranchDirector() && m_view.identity->replaceableSides.contains(side);
    uploadThenReload(std::move(options));
}

QCoro::Task<> ManagementWorkerDetailState::uploadThenReload(ManagementFileUploadOptions options)
{
    QPointer<ManagementWorkerDetailState> self(this);
    const bool stored = co_await openManagementFileUpload(this, QPointer<rt::ContainerHandle>(container()), std::move(options));
    // Only a confirmed image reloads the record.
    if (self && stored)
        self->refresh();
}

void ManagementWorkerDetailState::openSection(int row)
{
    if (row < 0 || row >= m_view.sections.size() || !canUse())
        return;
    const auto &[key, detail] = m_view.sections.at(row);
    push(workerSectionRoute(container(), m_session, m_workerId, key, detail));
}

void ManagementWorkerDetailState::showSnackBar(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text);
}

void ManagementWorkerDetailState::openStatus()
{
    changeStatus();
}

// Asks the ERP for the allowed statuses, opens the dialog, then reads the record again. The busy
// flag blocks a second run and has to be released on each way out after it is set.
QCoro::Task<> ManagementWorkerDetailState::changeStatus()
{
    if (m_statusBusy || !m_view.canChangeStatus || !canUse() || !container())
        co_return;
    QPointer<ManagementWorkerDetailState> self(this);
    // A plain return to the window while the change runs loses nothing; an explicit invalidation,
    // a change of session or going offline stops it.
    const qint64 invalidations = readInvalidations();
    // Tests the pointer first, so it may be called after the screen is gone. It is asked again
    // after each wait, since anything may have changed meanwhile.
    const auto usable = [self, invalidations] { return self && self->canUseSince(invalidations); };
    m_statusBusy = true;
    emit changed();
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    const QPointer<rt::ContainerHandle> handle(container());
    try {
        const std::optional<ManagementWorkerStatus> choices = co_await api->workerStatus(m_session, m_workerId);
        if (!usable()) {
            if (self) {
                self->m_statusBusy = false;
                emit self->changed();
            }
            co_return;
        }
        // At least one status other than the current one is needed: current "A" with only "A"
        // allowed offers nothing, while "A" and "B" does. No answer at all also counts as nothing
        // to offer.
        bool offers = false;
        if (choices) {
            for (const QString &status : choices->allowedStatuses)
                offers = offers || status != choices->currentStatus;
        }
        if (!offers)
            throw ApiFailure(QStringLiteral("ERP chưa cấp quyền đổi trạng thái hồ sơ này."));
        std::function<bool()> allowed = usable;
        const AuthSessionPtr session = self->m_session;
        const ManagementWorkerStatus offered = *choices;
        const bool saved = co_await openWorkerStatusDialog(self.data(), handle, session, self->m_workerId, offered, allowed);
        if (usable()) {
            if (!saved) {
                self->refresh();
            } else {
                std::optional<json::object> record;
                // A failed reading is kept apart from the save, which has already succeeded: the
                // user is told the ERP received the change instead of seeing an error that looks
                // like a failed change.
                try {
                    record = co_await self->fetch(api, self->m_session, self->m_workerId);
                } catch (const ApiFailure &) {
                }
                if (usable()) {
                    if (record) {
                        // At once, without the loading view.
                        ++self->m_serial;
                        self->show(std::move(*record));
                        self->showSnackBar(QStringLiteral("ERP đã lưu thay đổi trạng thái."));
                    } else {
                        self->refresh();
                        self->showSnackBar(QStringLiteral("ERP đã nhận lượt đổi trạng thái. Hãy tải lại hồ sơ để xem trạng thái mới nhất."));
                    }
                }
            }
        }
    } catch (const ApiFailure &failure) {
        // A failure that arrives after the session, access or connection changed is dropped
        // silently.
        if (usable())
            self->showSnackBar(failure.message());
    } catch (...) {
    }
    // Reached after success and after a caught failure alike, even when usable() is false, so the
    // status button does not stay busy.
    if (self) {
        self->m_statusBusy = false;
        emit self->changed();
    }
}

} // namespace vudar
