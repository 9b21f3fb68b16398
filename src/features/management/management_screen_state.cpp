/*
 * Runs the management home: it fetches the access catalogue for the session held since the start
 * and turns it into tiles and extra entries. rebuild() reacts to session, revision, branch and
 * connectivity changes and decides whether fetch() must run again; load() awaits the answer and
 * layOut() derives what is visible from the catalogue, the query and the current session. m_serial
 * ties these together: it numbers requests, lets load() drop outdated answers and stamps the
 * tiles, so that openModule() can refuse a tap on an old one. m_catalogStale marks a catalogue
 * that must be fetched again before anything is opened from it.
 */
#include "features/management/management_screen_state.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_design.h"
#include "features/management/management_pages.h"
#include "runtime/navigator.h"

namespace vudar {

namespace {

// Fixes the order of the tiles whatever order the catalogue has. layOut() walks this list alone,
// so a module left out of it gets no tile.
const ManagementModule kModuleOrder[] = {ManagementModule::officers,  ManagementModule::companies,
                                         ManagementModule::legalEntities, ManagementModule::contracts,
                                         ManagementModule::contractAppendices, ManagementModule::support,
                                         ManagementModule::workers,   ManagementModule::documentLibrary};

// Only the text is lower-cased here; the caller must pass q already in lower case. An empty q
// matches everything.
bool matches(const QString &text, const QString &q)
{
    return text.toLower().contains(q);
}

} // namespace

bool canViewChannelConnections(const AuthSessionPtr &session, const AuthSessionPtr &current)
{
    // Both the session the page was opened with and the present one must qualify, so a change of
    // owner or role code hides the entry.
    return session && current && isCompanyWorkspaceAdmin(*session) && isCompanyWorkspaceAdmin(*current)
        && sameManagementOwner(*session, current.get())
        && session->user().companyRoleCode == current->user().companyRoleCode;
}

// The tiles.

void ManagementTileModel::setModules(QList<ManagementModule> modules, quint64 stamp)
{
    // The stamp counts as a change too: after a new fetch even identical modules reset the model,
    // so the delegates carry the new stamp.
    if (modules == m_modules && stamp == m_stamp)
        return;
    beginResetModel();
    m_modules = std::move(modules);
    m_stamp = stamp;
    endResetModel();
}

int ManagementTileModel::rowCount(const QModelIndex &parent) const
{
    // Two tiles share a row, rounded up: 5 modules give (5 + 1) / 2 = 3 rows, and none give 0. A
    // valid parent has no children, as the list is flat.
    return parent.isValid() ? 0 : int((m_modules.size() + 1) / 2);
}

QVariant ManagementTileModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qsizetype first = qsizetype(index.row()) * 2;
    // The range test relies on the second tile's roles lying between these two in the enum; a role
    // added elsewhere would read the first tile.
    const bool second = role >= HasSecondRole && role <= SecondAccentRole;
    if (role == HasSecondRole)
        return first + 1 < m_modules.size();
    if (role == StampRole)
        return m_stamp;
    const qsizetype at = second ? first + 1 : first;
    // With 5 modules, row 2 starts at index 4 and its second half would be index 5. That half
    // answers -1 as module and empty text for the rest, and HasSecondRole is false.
    if (at >= m_modules.size())
        return role == SecondModuleRole ? QVariant(-1) : QVariant(QString());
    const ManagementModule module = m_modules.at(at);
    const ManagementModuleDesign design = managementDesign(module);
    switch (role) {
    case FirstModuleRole:
    case SecondModuleRole:
        return int(module);
    case FirstTitleRole:
    case SecondTitleRole:
        return design.title;
    case FirstSubtitleRole:
    case SecondSubtitleRole:
        return design.subtitle;
    case FirstIconRole:
    case SecondIconRole:
        return design.icon;
    case FirstAccentRole:
    case SecondAccentRole:
        return design.accent;
    default:
        return {};
    }
}

QHash<int, QByteArray> ManagementTileModel::roleNames() const
{
    return {{FirstModuleRole, "firstModule"},       {FirstTitleRole, "firstTitle"},   {FirstSubtitleRole, "firstSubtitle"},
            {FirstIconRole, "firstIcon"},           {FirstAccentRole, "firstAccent"}, {HasSecondRole, "hasSecond"},
            {SecondModuleRole, "secondModule"},     {SecondTitleRole, "secondTitle"}, {SecondSubtitleRole, "secondSubtitle"},
            {SecondIconRole, "secondIcon"},         {SecondAccentRole, "secondAccent"}, {StampRole, "stamp"}};
}

// The home.

ManagementScreenState::ManagementScreenState(QObject *parent) : ScreenState(parent) {}

ManagementScreenState::~ManagementScreenState()
{
    m_shown = false;
}

void ManagementScreenState::setActive(bool active)
{
    if (m_active == active)
        return;
    // Every return to the page asks for the catalogue again.
    if (active)
        m_catalogStale = true;
    // Leaving the page also rebuilds, because layOut() shows the configuration entry only while
    // the page is active.
    m_active = active;
    emit activeChanged();
    rebuildNow();
}

void ManagementScreenState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    // This session is kept as the reference for later scope checks; rebuild() updates m_current
    // instead and leaves this one alone.
    m_session = c.read(currentSessionProvider);
    m_accessRevision = c.read(managementAccessRevisionProvider);
    m_watchedRevision = m_accessRevision;
    // The first request is the start's own.
    m_catalogStale = false;
    // Back on top of the navigator: the page may have to ask again.
    if (rt::Navigator *navigator = rt::Navigator::of(this))
        connect(navigator, &rt::Navigator::currentRouteChanged, this, [this] { rebuildNow(); });
}

void ManagementScreenState::started()
{
    fetch();
}

AuthSessionPtr ManagementScreenState::settledSession() const
{
    if (!providers())
        return nullptr;
    const rt::AsyncValue<AuthSessionPtr> value = providers()->read(authControllerProvider);
    // A session still loading or in error counts as none, even if the provider holds an earlier
    // value.
    if (value.isLoading() || value.hasError())
        return nullptr;
    return sessionOf(value);
}

bool ManagementScreenState::inScope() const
{
    return sameWorkerScope(m_session, settledSession());
}

bool ManagementScreenState::onlineNow() const
{
    return providers() && !knownOffline(providers()->read(connectivityProvider));
}

qint64 ManagementScreenState::readRevision() const
{
    return providers() ? providers()->read(managementAccessRevisionProvider) : -1;
}

bool ManagementScreenState::isCurrent() const
{
    return m_active && managementPageOnTop(this);
}

void ManagementScreenState::rebuild(rt::ProviderWatcher &w)
{
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const rt::AsyncValue<AuthSessionPtr> auth = w.watch(authControllerProvider);
    // The value is not used here, but layOut() reads the selection without watching it; this watch
    // is what makes a branch change lay the page out again.
    w.watch(managementBranchSelectionProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    const AuthSessionPtr current = auth.isLoading() || auth.hasError() ? nullptr : sessionOf(auth);
    m_watchedRevision = revision;

    if (current != m_current) {
        m_current = current;
        // The mark outlives a return to the old session: it stays until fetch() clears it, so the
        // catalogue is asked for again.
        if (!sameWorkerScope(m_session, current))
            m_catalogStale = true;
    }
    // Empty before the first rebuild, so only a real move from offline to online, not the first
    // reading, triggers the fetch below.
    const std::optional<bool> wasOffline = std::exchange(m_wasOffline, offline);
    m_offline = offline;
    const bool scope = sameWorkerScope(m_session, current);
    const bool current_ = isCurrent();
    if (current_ && wasOffline && *wasOffline && !offline) {
        // Coming back online asks again even when neither the scope nor the revision has moved.
        fetch();
    } else if (current_ && scope && (m_catalogStale || m_accessRevision != revision)) {
        // Reached only on top of the navigator. If the revision goes from 7 to 8 under another
        // page, this field stays 7, and the rebuild on the route change back finds the difference
        // and fetches.
        m_accessRevision = revision;
        fetch();
    }
    layOut();
}

void ManagementScreenState::fetch()
{
    if (!container() || !m_session)
        return;
    rt::ProviderContainer &c = container()->container();
    const ErpManagementApiPtr api = c.read(managementApiProvider);
    m_accessRevision = c.read(managementAccessRevisionProvider);
    m_catalogStale = false;
    // Each request takes a new number, which outdates both the answers still on their way and the
    // tiles on screen.
    const quint64 serial = ++m_serial;
    m_loading = true;
    m_error = nullptr;
    ++m_requests;
    // Runs before load(), because a QCoro task starts at once: an answer that came without
    // suspending would otherwise be laid out first. With m_loading set, this pass empties the
    // tiles.
    layOut();
    load(serial, api, m_session);
}

QCoro::Task<> ManagementScreenState::load(quint64 serial, ErpManagementApiPtr api, AuthSessionPtr session)
{
    // The page may be destroyed during the await, so members are reached through this pointer
    // afterwards; api and session are held by value in the coroutine.
    QPointer<ManagementScreenState> self(this);
    std::optional<ManagementAccessCatalog> catalog;
    std::exception_ptr error;
    try {
        catalog = co_await api->catalogAccess(session);
    } catch (...) {
        error = std::current_exception();
    }
    // If requests 3 and 4 are both running, m_serial is 4 and the answer to 3 ends here without
    // touching m_loading, which belongs to request 4.
    if (!self || !self->m_shown || self->m_serial != serial)
        co_return;
    self->m_loading = false;
    self->m_catalog = std::move(catalog);
    self->m_error = error;
    if (error)
        self->m_catalog.reset();
    self->layOut();
}

void ManagementScreenState::layOut()
{
    QList<ManagementModule> modules;
    // Everything is worked out from scratch, so while loading or after a failure all three entries
    // stay hidden and the tile list is empty.
    m_configurationShown = m_channelsShown = m_auditShown = false;
    if (!m_loading && m_catalog) {
        const ManagementAccessCatalog &c = *m_catalog;
        const QString q = m_query.toLower();
        const bool scope = sameWorkerScope(m_session, m_current);
        const bool online = !m_offline;
        for (const ManagementModule module : kModuleOrder) {
            if (!c.modules.contains(module) || !scope)
                continue;
            // The library needs more than its catalogue entry: the same owner, the right to manage
            // branch KPI, and a connection not known to be down.
            if (module == ManagementModule::documentLibrary
                && !(m_current && sameManagementOwner(*m_session, m_current.get()) && canManageBranchKpi(*m_current) && online))
                continue;
            const ManagementModuleDesign design = managementDesign(module);
            if (matches(design.title + u' ' + design.subtitle, q))
                modules.push_back(module);
        }
        std::optional<ManagementBranchChoice> selection;
        if (providers())
            selection = providers()->read(managementBranchSelectionProvider.notifier())->forOwner(m_session);
        // No selection counts as the primary branch. For an additional branch the general words
        // lose "kpi thưởng", so a search for "thưởng" finds the entry only if the catalogue grants
        // branchRewardRules.
        const bool additional = selection && !selection->primary;
        const QString general = additional ? QStringLiteral("cấu hình công ty chấm công gps")
                                           : QStringLiteral("cấu hình công ty chấm công gps kpi thưởng");
        // An empty query is contained in the general text, so without a search the entry shows
        // whenever the page is active.
        m_configurationShown = m_active
            && (general.contains(q) || (c.branchKpiTargets && QStringLiteral("chỉ tiêu kpi tuyển dụng").contains(q))
                || (c.branchRewardRules && QStringLiteral("chính sách thưởng chi nhánh").contains(q))
                || (c.organizationDepartments && QStringLiteral("phòng ban theo chi nhánh").contains(q))
                || (c.organizationWorkspaceDepartments && QStringLiteral("phòng ban dùng chung").contains(q))
                || (c.organizationBranches && QStringLiteral("quản lý chi nhánh").contains(q)));
        m_channelsShown = c.channelConnections && canViewChannelConnections(m_session, m_current) && online
            && QStringLiteral("kết nối & tích hợp zalo").contains(q);
        m_auditShown = scope && c.auditLogs && online && QStringLiteral("nhật ký erp hoạt động quản trị").contains(q);
    }
    // The stamp changes with a fetch, not with typing, so filtering leaves the remaining tiles
    // valid for openModule().
    m_tiles.setModules(std::move(modules), m_serial);
    emit changed();
}

ManagementScreenState::Body ManagementScreenState::body() const
{
    if (m_loading)
        return Body::Loading;
    return m_error ? Body::Failed : Body::Catalog;
}

QVariant ManagementScreenState::error() const
{
    return m_error ? widgets::PanelError::from(m_error).toVariant() : QVariant();
}

bool ManagementScreenState::branchSelectorShown() const
{
    return m_session && m_session->user().isBranchDirector() && sameWorkerScope(m_session, m_current);
}

QString ManagementScreenState::emptyMessage() const
{
    // Tells a search without hits from an account without modules; emptyIcon() makes the same
    // choice and has to stay in step.
    return m_catalog && !m_catalog->modules.isEmpty()
        ? QStringLiteral("Không tìm thấy chức năng phù hợp.")
        : QStringLiteral("Tài khoản chưa được cấp quyền sử dụng các chức năng quản lý.");
}

QString ManagementScreenState::emptyIcon() const
{
    return m_catalog && !m_catalog->modules.isEmpty() ? QStringLiteral("search_off") : QStringLiteral("lock");
}

void ManagementScreenState::toggleSearch()
{
    m_searching = !m_searching;
    // Cleared when opening and when closing, so closing the search brings the full list back.
    m_query.clear();
    layOut();
}

void ManagementScreenState::setQuery(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_query)
        return;
    // Stored trimmed, so typing a space after "kpi" changes nothing and causes no new layout.
    m_query = trimmed;
    layOut();
}

void ManagementScreenState::reload()
{
    fetch();
}

bool ManagementScreenState::openModule(int value, quint64 stamp)
{
    const std::optional<ManagementModule> module = managementModuleFromInt(value);
    // Only a tile of the catalogue on screen now, under the revision and scope it was made for.
    if (!module || !m_shown || !isCurrent() || m_loading || stamp != m_serial || m_catalogStale || !m_catalog
        || !m_catalog->modules.contains(*module) || readRevision() != m_accessRevision || !inScope())
        return false;
    const QString title = managementDesign(*module).title;
    if (*module == ManagementModule::workers)
        push(rt::Route::page(managementViewUrl("WorkersPage.qml"),
                             {{QStringLiteral("container"), QVariant::fromValue(container())},
                              {QStringLiteral("session"), QVariant::fromValue(m_session)}},
                             QStringLiteral("management/workers")));
    else if (*module == ManagementModule::documentLibrary)
        push(managementPlaceholderRoute(title, QStringLiteral("management/library")));
    else
        push(rt::Route::page(managementViewUrl("ManagementListPage.qml"),
                             {{QStringLiteral("container"), QVariant::fromValue(container())},
                              {QStringLiteral("session"), QVariant::fromValue(m_session)},
                              {QStringLiteral("module"), value}},
                             QStringLiteral("management/list/") + managementModuleSegment(*module)));
    // True means the push was started; it does not wait for the page to close.
    return true;
}

void ManagementScreenState::openAudit(qint64 revision)
{
    // The caller passes the revision its entry was drawn under; any move since then makes the tap
    // do nothing.
    if (!m_shown || !isCurrent() || !m_catalog || !m_catalog->auditLogs || m_catalogStale || revision != readRevision()
        || !onlineNow() || !inScope())
        return;
    push(managementPlaceholderRoute(QStringLiteral("Nhật ký ERP"), QStringLiteral("management/audit")));
}

void ManagementScreenState::openChannels()
{
    push(managementPlaceholderRoute(QStringLiteral("Kết nối & tích hợp"), QStringLiteral("management/channels")));
}

QCoro::Task<> ManagementScreenState::push(rt::Route route)
{
    // Callers drop the returned task, which QCoro lets run on; pushManagementPage() catches what
    // the navigator throws, so no error is left unhandled here.
    co_await pushManagementPage(this, std::move(route));
}

} // namespace vudar
