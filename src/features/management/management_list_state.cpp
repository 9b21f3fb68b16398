/*
 * Turns provider changes, typing and taps into page requests, and the answers into rows, chips and
 * button states for QML. Requests go out through fetch, which reloadPage calls after taking up the
 * pending search text; load awaits the answer and apply stores it, unless a newer request has made
 * it stale. rebuild compares session, access revision and connectivity with the values kept from
 * its last run, then decides whether to fetch again or drop the chosen officers. Coroutines that
 * go on after a wait check that the object still lives and that m_shown is set before they use the
 * result.
 */
#include "features/management/management_list_state.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_clock.h"
#include "features/management/management_design.h"
#include "features/management/management_editor_state.h"
#include "features/management/management_pages.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

#include <QQmlEngine>

namespace vudar {

namespace {

// The label is shown; the value becomes the officerRole filter of the page request. The drop-down
// keeps this order, below its "Tất cả" row.
const ManagementChoice kOfficerRoles[] = {
    {QStringLiteral("Admin tổng"), QStringLiteral("admin")},
    {QStringLiteral("Giám đốc chi nhánh"), QStringLiteral("branch_director")},
    {QStringLiteral("Trưởng phòng"), QStringLiteral("regional_recruitment_head")},
    {QStringLiteral("Quản lý"), QStringLiteral("manager")},
    {QStringLiteral("Nhân viên"), QStringLiteral("recruitment_staff")},
    {QStringLiteral("Vendor"), QStringLiteral("vendor")},
};
const ManagementChoice kAccountStatuses[] = {
    {QStringLiteral("Hoạt động"), QStringLiteral("active")},
    {QStringLiteral("Khóa"), QStringLiteral("locked")},
    {QStringLiteral("Chưa liên kết tài khoản"), QStringLiteral("unlinked")},
};

// N is deduced from the array, so an entry added to either table reaches the sheet with no count
// to update.
template <size_t N>
QList<ManagementChoice> listOf(const ManagementChoice (&choices)[N])
{
    return QList<ManagementChoice>(std::begin(choices), std::end(choices));
}

} // namespace

// Rows.

QList<ManagementListRow> managementListRows(const ManagementPage &page, ManagementModule module)
{
    QList<ManagementListRow> rows;
    rows.reserve(page.items.size());
    for (const ManagementItem &item : page.items) {
        QString status = managementStatusLabel(item.status, page.statuses);
        if (module == ManagementModule::officers)
            status = managementStaffStatusLabel(status);
        QString line = item.subtitle;
        // The separator goes in only between two non-empty parts: "A" and "B" give "A · B", while
        // an empty subtitle leaves the label alone.
        if (!status.isEmpty())
            line = line.isEmpty() ? status : line + QStringLiteral(" · ") + status;
        rows.push_back({item.id, item.title, std::move(line), item.avatarUrl});
    }
    return rows;
}

void ManagementRecordListModel::setRows(QList<ManagementListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ManagementRecordListModel::setSelection(std::function<bool(qint64)> selected, bool full)
{
    m_selected = std::move(selected);
    m_full = full;
    // An empty model has no first or last row, so there is no valid index range to announce.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {SelectedRole, CheckEnabledRole});
}

int ManagementRecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ManagementRecordListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ManagementListRow &row = m_rows.at(index.row());
    // Asked anew on each read, not stored in the row. Until the first setSelection the function is
    // empty, and calling an empty std::function throws.
    const bool selected = m_selected && m_selected(row.id);
    switch (role) {
    case IdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case LineRole:
        return row.line;
    case AvatarRole:
        return row.avatarUrl;
    case SelectedRole:
        return selected;
    case CheckEnabledRole:
        // At the limit a ticked row stays enabled so that it can be unticked; the others are
        // disabled.
        return selected || !m_full;
    default:
        return {};
    }
}

QHash<int, QByteArray> ManagementRecordListModel::roleNames() const
{
    return {{IdRole, "recordId"}, {TitleRole, "title"},         {LineRole, "line"},
            {AvatarRole, "avatarUrl"}, {SelectedRole, "selected"}, {CheckEnabledRole, "checkEnabled"}};
}

// The filter sheet.

ManagementFilterField::ManagementFilterField(QString label, const QList<ManagementChoice> &options, const QString &value,
                                             QObject *parent)
    : QObject(parent), m_label(std::move(label)), m_options(options)
{
    // Row 0 carries an empty value and means no filter, so option i sits at row i + 1.
    QList<widgets::Choice> rows{{QString(), QStringLiteral("Tất cả")}};
    bool known = false;
    for (const ManagementChoice &option : options) {
        rows.push_back({option.value, option.label});
        known = known || option.value == value;
    }
    m_model = new widgets::ChoiceListModel(std::move(rows), this);
    // A value that is not among the options falls back to "Tất cả". If the sheet is then
    // confirmed, applyFilters takes over the empty value and that filter is dropped.
    m_value = known ? value : QString();
}

int ManagementFilterField::currentIndex() const
{
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        if (!m_value.isEmpty() && m_options.at(i).value == m_value)
            return int(i) + 1;
    }
    return 0;
}

void ManagementFilterField::select(int index)
{
    // Undoes the offset of one: index 2 reads m_options.at(1). Index 0, a negative index or one
    // past the end picks "Tất cả".
    const QString value = index >= 1 && index <= m_options.size() ? m_options.at(index - 1).value : QString();
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

void ManagementFilterField::clear()
{
    select(0);
}

ManagementOfficerFilterSheet::ManagementOfficerFilterSheet(const QList<ManagementIdName> &branches,
                                                           const QList<ManagementChoice> &statuses, const QString &role,
                                                           std::optional<qint64> branch, const QString &status,
                                                           const QString &account, bool filtered, QObject *parent)
    : QObject(parent), m_branchShown(!branches.isEmpty()), m_resetShown(filtered)
{
    QList<ManagementChoice> branchChoices;
    // Branch ids pass through the drop-down as decimal text: 7 becomes "7", and branchId() parses
    // it back.
    for (const ManagementIdName &b : branches)
        branchChoices.push_back({b.name, QString::number(b.id)});
    m_role = new ManagementFilterField(QStringLiteral("Vai trò"), listOf(kOfficerRoles), role, this);
    m_branch = new ManagementFilterField(QStringLiteral("Chi nhánh"), branchChoices, branch ? QString::number(*branch) : QString(), this);
    m_status = new ManagementFilterField(QStringLiteral("Trạng thái hồ sơ"), statuses, status, this);
    m_account = new ManagementFilterField(QStringLiteral("Trạng thái tài khoản"), listOf(kAccountStatuses), account, this);
}

void ManagementOfficerFilterSheet::reset()
{
    m_role->clear();
    m_branch->clear();
    m_status->clear();
    m_account->clear();
}

std::optional<qint64> ManagementOfficerFilterSheet::branchId() const
{
    bool ok = false;
    // "Tất cả" holds an empty string, which does not parse as a number, so ok is false and there
    // is no branch filter.
    const qint64 id = m_branch->value().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The list.

ManagementListState::ManagementListState(QObject *parent) : ScreenState(parent)
{
    m_chips = new widgets::ChoiceListModel({}, this);
}

ManagementListState::~ManagementListState()
{
    // A QPointer to this object is cleared in the QObject destructor, which runs after this body,
    // so the flag covers the time between.
    m_shown = false;
}

void ManagementListState::setSessionValue(const QVariant &value)
{
    // Once the page watches its providers the session is fixed, because the later scope checks
    // compare against it.
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void ManagementListState::setModuleValue(int value)
{
    if (watching())
        return;
    if (const std::optional<ManagementModule> module = managementModuleFromInt(value))
        m_module = *module;
    emit changed();
}

void ManagementListState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    m_clock = c.read(managementClockProvider);
    // rebuild compares later values with the ones read here, so a revision that moves after this
    // point leads to a new fetch.
    m_accessRevision = c.read(managementAccessRevisionProvider);
    m_invalidations = c.read(managementAccessRevisionProvider.notifier())->invalidations();
    m_lastSession = c.read(currentSessionProvider);
    // Back on top of the navigator: a move of the revision meanwhile reloads.
    if (rt::Navigator *navigator = rt::Navigator::of(this))
        connect(navigator, &rt::Navigator::currentRouteChanged, this, [this] { rebuildNow(); });
}

void ManagementListState::containerGone()
{
    m_shown = false;
    m_searchDebounce.cancel();
}

bool ManagementListState::sameListScope(const AuthSessionPtr &session) const
{
    // The flag wins over the comparison, which is what makes a session change permanent.
    return !m_sessionChanged && sameWorkerScope(m_session, session);
}

// Reads the live provider, not m_lastSession, so a tap that comes before the next rebuild is
// already judged by the new session. Without providers the answer is false.
bool ManagementListState::sameListScopeNow() const
{
    return providers() && sameListScope(providers()->read(currentSessionProvider));
}

bool ManagementListState::onlineNow() const
{
    return providers() && !knownOffline(providers()->read(connectivityProvider));
}

qint64 ManagementListState::readRevision() const
{
    return providers() ? providers()->read(managementAccessRevisionProvider) : -1;
}

bool ManagementListState::isCurrent() const
{
    return managementPageOnTop(this);
}

void ManagementListState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    // A new session value in the same scope passes: m_lastSession moves on, while m_session and
    // the list stay as they are.
    if (session != m_lastSession) {
        m_lastSession = session;
        if (!m_sessionChanged && !sameListScope(session)) {
            // For good, even if the first account comes back.
            m_sessionChanged = true;
            m_searchDebounce.cancel();
            leaveSelection();
        }
    }
    // Empty on the first run, so learning the connectivity for the first time does not count as a
    // change.
    const std::optional<bool> wasOffline = std::exchange(m_wasOffline, offline);
    m_offline = offline;
    if (m_sessionChanged) {
        emit changed();
        return;
    }
    const bool current = isCurrent();
    // While another route is on top the new revision is not recorded. openRow, toggleRow,
    // reviewSelection and openArchive then refuse, because readRevision() differs from
    // m_accessRevision, until the route change runs this again.
    if (current && revision != m_accessRevision) {
        // A plain return to the window keeps the chosen officers; the new answer still decides
        // whether they may be scheduled.
        const qint64 invalidations = w.read(managementAccessRevisionProvider.notifier())->invalidations();
        if (invalidations != m_invalidations)
            leaveSelection();
        m_invalidations = invalidations;
        m_accessRevision = revision;
        // fetch keeps the applied search and lets text still in its pause run on; reloadPage would
        // take that text up at once.
        fetch(m_page);
    }
    // If the revision also moved in this run, the reload here is a second request, and its higher
    // serial makes the first one stale.
    if (wasOffline && *wasOffline != offline) {
        if (offline)
            leaveSelection();
        else if (current)
            reloadPage(m_page);
    }
    syncRows();
    emit changed();
}

void ManagementListState::setSearchText(const QString &text)
{
    // Cut first and trimmed after, so spaces at the front count toward the 120 characters.
    m_pendingQuery = text.left(maxSearchLength).trimmed();
    m_searchDebounce.cancel();
    // Before starting() there is no clock; the text waits in m_pendingQuery for the next
    // reloadPage.
    if (!m_clock)
        return;
    QPointer<ManagementListState> self(this);
    // Each change restarts the pause: text set at 0, 200 and 400 ms sends one request, at about
    // 680 ms.
    m_searchDebounce = m_clock->singleShot(searchPause, [self] {
        if (self)
            self->reloadPage(1);
    });
}

void ManagementListState::reloadPage(qint64 page)
{
    // The pending text is taken up below, so a timer still running would only repeat this request.
    m_searchDebounce.cancel();
    if (!m_shown || !sameListScopeNow())
        return;
    // A new search has its own pages: pressing next on page 4 with unsent text asks for page 1,
    // not 5.
    if (m_query != m_pendingQuery)
        page = 1;
    m_query = m_pendingQuery;
    // previousPage on page 1 arrives as 0 and is raised to 1.
    m_page = std::max<qint64>(1, page);
    fetch(m_page);
}

void ManagementListState::fetch(qint64 page)
{
    if (!container() || !m_session)
        return;
    // load drops an answer whose serial is not the latest: if request 5 starts while 4 is waiting,
    // the answer to 4 is ignored.
    const int serial = ++m_requestSerial;
    // A snapshot, so the fallback request in load repeats the same filters even if the members
    // have changed meanwhile.
    const Filters filters{m_query, m_status, m_officerRole, m_officerAccountStatus, m_officerBranchId};
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    m_loading = true;
    m_error = nullptr;
    emit changed();
    load(serial, page, filters, m_accessRevision, api);
}

QCoro::Task<> ManagementListState::load(int serial, qint64 page, Filters filters, qint64 revision, ErpManagementApiPtr api)
{
    // The coroutine may outlive the page. After a wait it touches members only once self has been
    // checked, and it keeps its own copy of the session.
    QPointer<ManagementListState> self(this);
    const AuthSessionPtr session = m_session;
    std::optional<ManagementPage> answer;
    std::exception_ptr error;
    try {
        answer = co_await api->page(session, m_module, page, filters.query, filters.status, filters.officerRole,
                                    filters.officerAccountStatus, filters.officerBranchId);
        // Asked past the end (records went meanwhile): once, the last page, unless the search moved.
        const bool pastEnd = answer->items.isEmpty() && answer->page == page && answer->totalPages > 0
            && answer->totalPages < page;
        // If page 5 comes back empty with totalPages 3, page 3 is asked for next; with totalPages
        // 0 the empty answer stands. A newer request, or a revision or session that has moved,
        // rules the second request out.
        if (pastEnd && self && self->m_shown && self->m_requestSerial == serial && filters.query == self->m_pendingQuery
            && self->readRevision() == revision && self->sameListScopeNow()) {
            const qint64 last = answer->totalPages;
            answer = co_await api->page(session, m_module, last, filters.query, filters.status, filters.officerRole,
                                        filters.officerAccountStatus, filters.officerBranchId);
        }
    } catch (...) {
        // Kept until the stale check below has passed, so a request that was overtaken shows no
        // error.
        error = std::current_exception();
    }
    // A newer request now owns m_loading and m_error, so this one leaves without touching them.
    if (!self || !self->m_shown || self->m_requestSerial != serial)
        co_return;
    self->m_loading = false;
    if (error) {
        self->m_error = error;
        self->m_shownPage.reset();
        self->syncRows();
        emit self->changed();
        co_return;
    }
    self->apply(std::move(*answer));
}

void ManagementListState::apply(ManagementPage answer)
{
    // An answer without statuses keeps the options of an earlier one, which the chips and the
    // header label still use.
    if (!answer.statuses.isEmpty())
        m_statusOptions = answer.statuses;
    // The page in the answer replaces the one asked for: after a fallback from 5 to 3, previous
    // and next count from 3.
    m_page = answer.page;
    if (officers())
        m_branchOptions = answer.branchOptions;
    m_shownPage = std::move(answer);
    ++m_answerSerial;
    // Must come after m_shownPage is replaced, because canSchedule() reads the permission from it.
    if (!canSchedule())
        leaveSelection();
    QList<ManagementListRow> rows = managementListRows(*m_shownPage, m_module);
    m_rows.setRows(std::move(rows));
    syncRows();
    syncChips();
    emit changed();
}

bool ManagementListState::canSchedule() const
{
    return officers() && m_shownPage && m_shownPage->canBulkManageOfficerAttendanceSchedules && sameListScopeNow()
        && !m_offline;
}

// A failed load leaves no shown page, so this turns false while m_targets is kept. A later answer
// that still permits scheduling brings the choice back.
bool ManagementListState::selecting() const
{
    return canSchedule() && m_selectingScheduleTargets;
}

// Emits no changed() itself; its callers do that when they are done.
void ManagementListState::leaveSelection()
{
    m_selectingScheduleTargets = false;
    m_targets.clear();
    syncRows();
}

void ManagementListState::syncRows()
{
    const bool full = m_targets.size() >= size_t(maxSelection);
    // The predicate reads the live map through this pointer, but views hear of a change only when
    // syncRows runs again. m_targets is declared before m_rows and so outlives it.
    const auto *targets = &m_targets;
    m_rows.setSelection([targets](qint64 id) { return targets->count(id) > 0; }, full);
}

void ManagementListState::syncChips()
{
    QList<widgets::Choice> chips{{QString(), QStringLiteral("Tất cả"), m_status.isEmpty()}};
    for (const ManagementChoice &option : m_statusOptions)
        chips.push_back({option.value, option.label, option.value == m_status});
    // The new model is in place before the old one goes. deleteLater waits for the event loop,
    // since a view may hold the old model until it reads chips again.
    auto *model = new widgets::ChoiceListModel(std::move(chips), this);
    std::swap(model, m_chips);
    model->deleteLater();
}

QString ManagementListState::title() const
{
    return managementDesign(m_module).title;
}

QString ManagementListState::searchHint() const
{
    return officers() ? QStringLiteral("Tìm nhân sự") : QStringLiteral("Tìm kiếm");
}

ManagementListState::Body ManagementListState::body() const
{
    // Loading is tested first: the previous answer stays in m_shownPage during a request, but its
    // rows are not the body then.
    if (m_loading)
        return Body::Loading;
    if (m_error || !m_shownPage)
        return Body::Failed;
    return m_shownPage->items.isEmpty() ? Body::Empty : Body::Rows;
}

QVariant ManagementListState::error() const
{
    return m_error ? widgets::PanelError::from(m_error).toVariant() : QVariant();
}

bool ManagementListState::filtersActive() const
{
    return !m_status.isEmpty() || !m_officerRole.isEmpty() || !m_officerAccountStatus.isEmpty() || m_officerBranchId.has_value();
}

QString ManagementListState::headerText() const
{
    if (!officers() || m_loading || !m_shownPage)
        return {};
    // Without a total in the answer, the items of this page are counted. A total of 45 gives "45
    // hồ sơ", followed by the status label if a status is chosen.
    const qint64 n = m_shownPage->total.value_or(m_shownPage->items.size());
    if (m_status.isEmpty())
        return QString::number(n) + QStringLiteral(" hồ sơ");
    return QString::number(n) + QStringLiteral(" hồ sơ · ")
        + managementStaffStatusLabel(managementStatusLabel(m_status, m_statusOptions));
}

bool ManagementListState::createShown() const
{
    if (m_loading || !m_shownPage || !m_shownPage->canCreate || (officers() && selecting()))
        return false;
    // For support canCreate is not enough: the create options must have come with the answer and
    // be ready.
    if (m_module == ManagementModule::support)
        return m_shownPage->supportCreateOptions && m_shownPage->supportCreateOptions->isReady();
    return true;
}

QString ManagementListState::createText() const
{
    return officers() ? QStringLiteral("Thêm hồ sơ nhân sự") : QStringLiteral("Thêm ") + recordNoun(m_module);
}

bool ManagementListState::scheduleMenuShown() const
{
    return !m_loading && canSchedule() && !selecting();
}

bool ManagementListState::customerArchiveShown() const
{
    // The scope in the answer is matched against the page's own session before the button appears,
    // and openCustomerArchive asks all of this again on the tap.
    return m_module == ManagementModule::companies && !m_loading && m_shownPage && m_shownPage->customerArchiveScope
        && m_session && m_shownPage->customerArchiveScope->isAllowedFor(*m_session) && sameListScopeNow() && !m_offline;
}

bool ManagementListState::officerArchiveShown() const
{
    return officers() && !m_loading && m_shownPage && m_shownPage->officerArchiveAvailable && !selecting()
        && sameListScopeNow() && !m_offline;
}

QString ManagementListState::selectionText() const
{
    // The 20 in this text repeats maxSelection, so the two must change together.
    return QString::number(m_targets.size()) + QStringLiteral("/20 đã chọn");
}

QString ManagementListState::emptyMessage() const
{
    return !m_query.isEmpty() || !m_status.isEmpty() ? QStringLiteral("Không tìm thấy kết quả phù hợp.")
                                                     : QStringLiteral("Chưa có dữ liệu trong phạm vi của bạn.");
}

QString ManagementListState::moduleIcon() const
{
    return managementDesign(m_module).icon;
}

bool ManagementListState::pagerShown() const
{
    return !m_loading && m_shownPage && m_shownPage->totalPages > 1;
}

QString ManagementListState::pageText() const
{
    if (!m_shownPage)
        return {};
    return QStringLiteral("Trang ") + QString::number(m_shownPage->page) + u'/' + QString::number(m_shownPage->totalPages);
}

bool ManagementListState::previousEnabled() const
{
    return m_shownPage && m_shownPage->page >= 2;
}

bool ManagementListState::nextEnabled() const
{
    return m_shownPage && m_shownPage->page < m_shownPage->totalPages;
}

void ManagementListState::chooseStatus(const QString &value)
{
    m_status = value;
    // Rebuilt before the request, so the tapped chip is marked without waiting for the answer.
    syncChips();
    reloadPage(1);
}

void ManagementListState::openRow(int row)
{
    // A tap can come from a view that is behind: the row may be gone, or the revision may have
    // moved since the rows were fetched. Such a tap is ignored.
    if (row < 0 || row >= m_rows.rows().size() || !sameListScopeNow() || readRevision() != m_accessRevision)
        return;
    if (selecting()) {
        toggleRow(row);
        return;
    }
    openDetail(m_module, m_rows.rows().at(row).id);
}

void ManagementListState::toggleRow(int row)
{
    if (row < 0 || row >= m_rows.rows().size() || !selecting() || !sameListScopeNow() || readRevision() != m_accessRevision)
        return;
    const ManagementListRow &r = m_rows.rows().at(row);
    // erase returns 0 when the id was not chosen, which makes this call an addition. With 20
    // chosen, a ticked row can still be removed, leaving 19, while a new one is refused.
    if (m_targets.erase(r.id) == 0) {
        if (m_targets.size() >= size_t(maxSelection))
            return;
        // The choice outlives the page it was made on: turning to page 2 replaces the rows but not
        // this map, so the title is stored with the id.
        m_targets.emplace(r.id, r.title);
    }
    syncRows();
    emit changed();
}

void ManagementListState::startSelection()
{
    if (!canSchedule())
        return;
    m_selectingScheduleTargets = true;
    syncRows();
    emit changed();
}

void ManagementListState::clearSelection()
{
    leaveSelection();
    emit changed();
}

QCoro::Task<QVariant> ManagementListState::push(rt::Route route)
{
    return pushManagementPage(this, std::move(route));
}

QCoro::Task<> ManagementListState::openDetail(ManagementModule module, qint64 id)
{
    Q_UNUSED(id);
    rt::Route route = managementPlaceholderRoute(managementDesign(module).title, QStringLiteral("management/detail"));
    co_await push(std::move(route));
}

void ManagementListState::reviewSelection()
{
    // Things may have changed since the last rebuild, so session, revision and connectivity are
    // read live before the next page opens.
    if (!selecting() || m_targets.empty() || !sameListScopeNow() || readRevision() != m_accessRevision || !onlineNow())
        return;
    emit releaseFocus();
    scheduleTargets();
}

QCoro::Task<> ManagementListState::scheduleTargets()
{
    QPointer<ManagementListState> self(this);
    rt::Route route = managementPlaceholderRoute(QStringLiteral("Áp lịch cho nhiều nhân sự"), QStringLiteral("management/batch-schedule"));
    const QVariant applied = co_await push(std::move(route));
    // Only a schedule that was applied ends the choice.
    if (!self || !self->m_shown || !self->sameListScopeNow() || applied != QVariant(true))
        co_return;
    self->clearSelection();
    self->reloadPage(self->m_page);
}

void ManagementListState::openCustomerArchive()
{
    if (customerArchiveShown())
        openArchive(managementPlaceholderRoute(QStringLiteral("Khách hàng đã ngừng sử dụng"), QStringLiteral("management/customer-archive")));
}

void ManagementListState::openOfficerArchive()
{
    if (officerArchiveShown())
        openArchive(managementPlaceholderRoute(QStringLiteral("Hồ sơ đã lưu trữ"), QStringLiteral("management/officer-archive")));
}

QCoro::Task<> ManagementListState::openArchive(rt::Route route)
{
    if (!sameListScopeNow() || readRevision() != m_accessRevision || !onlineNow())
        co_return;
    emit releaseFocus();
    QPointer<ManagementListState> self(this);
    co_await push(std::move(route));
    // Unlike the schedule page, a return from an archive reloads whatever its result was.
    if (self && self->m_shown && self->sameListScopeNow())
        self->reloadPage(self->m_page);
}

void ManagementListState::showSnackBar(const QString &text, const QString &action, std::function<void()> onAction)
{
    rt::SnackBars *bars = rt::SnackBars::of(this);
    if (!bars)
        return;
    // A bar with an action stays until it is dismissed.
    const std::chrono::milliseconds duration = onAction ? std::chrono::hours(24) : rt::SnackBars::kDefaultDuration;
    bars->show(text, duration, action, std::move(onAction));
}

void ManagementListState::create()
{
    createRecord();
}

QCoro::Task<> ManagementListState::createRecord()
{
    if (!sameListScopeNow() || !m_shownPage || !container())
        co_return;
    // Copied, because m_shownPage can be replaced or reset while the coroutine waits.
    const ManagementPage answer = *m_shownPage;
    QPointer<ManagementListState> self(this);
    std::optional<ManagementContractFormOptions> contractOptions;
    if (m_module == ManagementModule::contracts || m_module == ManagementModule::contractAppendices) {
        // A second call while the form is being fetched does nothing; the same flag turns
        // createEnabled() off.
        if (m_loadingForm)
            co_return;
        m_loadingForm = true;
        emit changed();
        const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
        try {
            contractOptions = co_await api->contractForm(m_session, m_module);
        } catch (const ApiFailure &failure) {
            if (self && self->m_shown && self->sameListScopeNow())
                self->showSnackBar(failure.message());
        } catch (...) {
        }
        if (!self)
            co_return;
        // Cleared after success and failure alike, and before the scope checks, so the create
        // button is enabled again in each case.
        self->m_loadingForm = false;
        emit self->changed();
        if (!contractOptions || !self->m_shown || !self->sameListScopeNow())
            co_return;
    }
    // The editor's callbacks write here. Shared ownership keeps both slots valid even if a
    // callback runs after this coroutine has ended.
    auto createdOfficer = std::make_shared<std::optional<qint64>>();
    auto createdSupport = std::make_shared<std::optional<qint64>>();
    ManagementEditorOptions options = managementCreateOptions(m_module, answer, contractOptions);
    options.onAccountCreatable = [createdOfficer](qint64 id) { *createdOfficer = id; };
    options.onSupportCreated = [createdSupport](qint64 id) { *createdSupport = id; };
    const QPointer<rt::ContainerHandle> handle(container());
    const bool saved = co_await openManagementEditor(this, handle, m_session, std::move(options));
    if (!saved || !self || !self->m_shown || !self->sameListScopeNow())
        co_return;
    self->reloadPage(1);
    if (*createdOfficer) {
        co_await self->openDetail(ManagementModule::officers, **createdOfficer);
        co_return;
    }
    if (self->m_module != ManagementModule::support)
        co_return;
    // The bar can stay up for hours, so its action compares this revision with the current one and
    // repeats the other checks when it is pressed.
    const qint64 revision = self->readRevision();
    if (!*createdSupport) {
        self->showSnackBar(QStringLiteral("ERP đã nhận yêu cầu hỗ trợ."));
        co_return;
    }
    const qint64 id = **createdSupport;
    self->showSnackBar(QStringLiteral("ERP đã nhận yêu cầu hỗ trợ."), QStringLiteral("Xem yêu cầu"), [self, revision, id] {
        if (self && self->m_shown && self->sameListScopeNow() && self->readRevision() == revision && self->onlineNow()
            && self->isCurrent())
            self->openDetail(ManagementModule::support, id);
    });
}

void ManagementListState::openFilters()
{
    filterOfficers();
}

QCoro::Task<> ManagementListState::filterOfficers()
{
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator || !officers())
        co_return;
    QPointer<ManagementListState> self(this);
    // The sheet has no parent and belongs to the QML engine, which may collect it during the wait;
    // the QPointer tells afterwards.
    QPointer<ManagementOfficerFilterSheet> sheet = new ManagementOfficerFilterSheet(
        m_branchOptions, m_statusOptions, m_officerRole, m_officerBranchId, m_status, m_officerAccountStatus, filtersActive());
    QQmlEngine::setObjectOwnership(sheet, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(managementViewUrl("ManagementOfficerFilterSheet.qml"),
                                      {{QStringLiteral("sheet"), QVariant::fromValue(sheet.data())}},
                                      QStringLiteral("management/officer-filters"));
    rt::SheetOptions options;
    options.heightFraction = 0;
    QVariant result;
    try {
        result = co_await navigator->showModalBottomSheet(std::move(route), options);
    } catch (...) {
    }
    // A dismissed sheet or an exception leaves a result other than true, and the filters stay as
    // they were.
    if (!self || !self->m_shown || !sheet || result != QVariant(true))
        co_return;
    self->applyFilters(*sheet);
}

void ManagementListState::applyFilters(const ManagementOfficerFilterSheet &sheet)
{
    // All four filters are set before the single reload, so one request carries them together.
    m_officerRole = sheet.role()->value();
    m_officerBranchId = sheet.branchId();
    m_status = sheet.status()->value();
    m_officerAccountStatus = sheet.account()->value();
    reloadPage(1);
}

} // namespace vudar
