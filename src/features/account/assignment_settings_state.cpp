/*
 * Loads a page's distribution settings, holds the user's unsaved edits, saves them and follows
 * changes made elsewhere over a live channel. Loads and saves are coroutines that take a new
 * m_generation and check it with current() after waiting, so an answer for an older request,
 * session or branch is not applied. An answer goes through applyPages(), which checks it and may
 * throw, and then through apply(), which replaces the edited state. m_dirty marks edits that a
 * quiet refresh must not overwrite, and m_changePending remembers a channel event until no load or
 * save is running. The channel starts only once a page is selected and its entry is loaded.
 */
#include "features/account/assignment_settings_state.h"

#include "core/account/lead_distribution_realtime.h"
#include "core/branch_crm/branch_page_staff.h"
#include "core/models/json_readers.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/feed_providers.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "core/repositories/inbox_providers.h"
#include "core/repositories/repository_providers.h"
#include "features/account/session_list_model.h"
#include "runtime/app_lifecycle.h"
#include "runtime/navigator.h"
#include "runtime/provider.h"
#include "runtime/provider_watcher.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QTimer>

namespace vudar {

namespace json = boost::json;

namespace {

const QString scopeMessage = QStringLiteral("ERP chưa xác nhận Fanpage hoặc phạm vi phân phối.");
const QString pagesMessage = QStringLiteral("Danh sách Fanpage ngoài phạm vi đang làm việc.");
const QString pageGoneMessage = QStringLiteral("Fanpage đã rời khỏi phạm vi đang làm việc.");

// The company role code wins; the general role's name stands in when there is none. allowed()
// compares the result to notice a role change within the same login.
QString roleCodeOf(const AuthSession &session)
{
    return session.user().companyRoleCode.value_or(session.user().role.name());
}

// Drops elements that are not objects, and reads a missing or non-array value as an empty list, so
// the row models hold only objects.
std::vector<json::object> mapsOf(const json::value *list)
{
    std::vector<json::object> maps;
    if (!list || !list->is_array())
        return maps;
    for (const json::value &item : list->as_array())
        if (item.is_object())
            maps.push_back(item.as_object());
    return maps;
}

// A JSON integer, none for anything else (null included).
std::optional<qint64> integerOf(const json::value *value)
{
    if (value && value->is_int64())
        return value->as_int64();
    // An unsigned value above the qint64 maximum is refused; a cast would turn it into a negative
    // id.
    if (value && value->is_uint64() && value->as_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->as_uint64());
    return std::nullopt;
}

} // namespace

// chooseMode() takes a position in this list and modeLabels() gives the texts in the same order,
// so the two must change together. The strings themselves are sent to the server and compared with
// its answers.
const QStringList AssignmentSettingsState::modes{QStringLiteral("online_only"), QStringLiteral("all_enabled"),
                                                 QStringLiteral("shift_only"), QStringLiteral("least_load")};

AssignmentSettingsState::AssignmentSettingsState(QObject *parent)
    : ScreenState(Life{.onNewContainer = OnNewContainer::Restart, .followsForeground = true}, parent)
{
    // followAuthority() runs on every changed() and can emit it too, so it has to return early
    // once nothing differs.
    connect(this, &AssignmentSettingsState::changed, this, &AssignmentSettingsState::followAuthority);
}

AssignmentSettingsState::~AssignmentSettingsState()
{
    // No channel outlives the screen.
    closeLive();
}

QStringList AssignmentSettingsState::modeLabels() const
{
    return {QStringLiteral("Chỉ nhân viên Online"), QStringLiteral("Round Robin · Mọi người được chọn"),
            QStringLiteral("Trong ca"), QStringLiteral("Ít việc nhất")};
}

// Captures the session, role and director flag that the rest of this run is judged by. allowed()
// compares the session in force with this capture, so without a session here nothing loads.
void AssignmentSettingsState::starting(rt::ProviderContainer &container)
{
    closeLive();
    m_foreground = resumed();
    m_captured = sessionOf(container.read(authControllerProvider));
    m_capturedRoleCode = m_captured ? roleCodeOf(*m_captured) : QString();
    m_director = m_captured && m_captured->user().isBranchDirector();
}

void AssignmentSettingsState::started()
{
    load(false);
}

// The channel was built with objects read from this container and the watcher runs on it, so both
// go with it.
void AssignmentSettingsState::containerGone()
{
    closeLive();
    m_authorityWatcher.reset();
}

void AssignmentSettingsState::rebuild(rt::ProviderWatcher &w)
{
    // The values of these two watches are not used. They make a change of session or capabilities
    // run rebuild() again, which checks allowed() anew below.
    w.watch(currentSessionProvider);
    w.watch(settledCapabilitiesProvider);
    m_access = w.watch(assignmentSettingsAccessProvider);
    const std::optional<BranchCrmScope> scope = m_director ? w.watch(branchCrmScopeProvider) : std::nullopt;
    // The first pass only records the scope; without m_scopeSeen, going from the initial empty
    // value to a real scope would count as a change and reset the screen as it starts.
    const bool scopeChanged = m_scopeSeen && scope != m_scope;
    m_scope = scope;
    m_scopeSeen = true;
    if (scopeChanged) {
        resetForScope();
        if (scope) {
            QPointer<AssignmentSettingsState> self(this);
            // The load waits for the next turn of the event loop, so this rebuild finishes and
            // emits changed() before load() changes the state again.
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->load(false);
            });
        }
    }
    if (!allowed())
        closeLive();
    emit changed();
}

void AssignmentSettingsState::resetForScope()
{
    closeLive();
    m_changePending = false;
    m_changedElsewhere = false;
    m_reloadAfterSave = false;
    // Makes a running load or save stale, so its answer for the old scope is not applied and
    // m_saving can be cleared below.
    ++m_generation;
    m_selectedPage.reset();
    m_pages.setEntries({}, !m_director);
    m_saving = false;
    m_dirty = false;
    m_loading = true;
    m_loadError = {};
}

// Only a branch director is tied to a branch. For everyone else this is empty, and applyPages()
// then expects a null branch_id in the answer.
std::optional<qint64> AssignmentSettingsState::branch() const
{
    return m_director && m_scope ? std::optional<qint64>(m_scope->branchId) : std::nullopt;
}

// True while the session is still the captured one, with the same principal, credential generation
// and role, and access is still granted. Logging in again therefore ends this run's rights even
// for the same user.
bool AssignmentSettingsState::allowed() const
{
    rt::ProviderContainer *container = providers();
    if (!container || !m_captured)
        return false;
    const AuthSessionPtr session = sessionOf(container->read(authControllerProvider));
    if (!session)
        return false;
    try {
        if (session->principalNamespace() != m_captured->principalNamespace()
            || session->credentialGeneration() != m_captured->credentialGeneration())
            return false;
    } catch (const rt::Exception &) {
        // The session getters can throw; an identity that can't be read counts as a different one.
        return false;
    }
    return roleCodeOf(*session) == m_capturedRoleCode && container->read(assignmentSettingsAccessProvider);
}

// Tells a coroutine whether its answer still applies. The arguments are the values taken before
// the wait.
bool AssignmentSettingsState::current(quint64 generation, std::optional<qint64> branchId) const
{
    return generation == m_generation && allowed() && branch() == branchId;
}

bool AssignmentSettingsState::live() const
{
    return m_live && m_live->isLive();
}

QString AssignmentSettingsState::staffSummary() const
{
    int online = 0;
    int busy = 0;
    for (const json::object &entry : m_staff.entries()) {
        if (AgentListModel::isBusy(entry))
            ++busy;
        else if (AgentListModel::isOnline(entry))
            ++online;
    }
    // Offline is the remainder, so staff with an unknown presence land here: of 5 people with 2
    // online and 1 busy, 2 count as offline.
    const int offline = staffCount() - online - busy;
    return QString::number(online) + QStringLiteral(" online • ") + QString::number(busy) + QStringLiteral(" bận • ")
           + QString::number(offline) + QStringLiteral(" offline");
}

// Staff without an id are left out, since a selection is kept by id.
QSet<QString> AssignmentSettingsState::selectableIds() const
{
    QSet<QString> ids;
    for (const json::object &entry : m_staff.entries()) {
        const QString id = AgentListModel::userId(entry);
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids;
}

bool AssignmentSettingsState::allSelected() const
{
    const QSet<QString> ids = selectableIds();
    // An empty list is not "all selected". The selection may hold more ids than the list and still
    // pass, as this tests for a superset.
    return !ids.isEmpty() && m_selection.contains(ids);
}

void AssignmentSettingsState::showSnackBar(const QString &text) const
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text);
}

// --- Loading --------------------------------------------------------------------------------------

void AssignmentSettingsState::reload()
{
    load(false);
}

// A quiet load leaves m_loading and m_loadError alone, so the shown settings stay up and a failure
// goes unreported. Other loads show progress and errors and replace unsaved edits.
void AssignmentSettingsState::load(bool quiet)
{
    if (!allowed())
        return;
    if (m_saving) {
        // A save's answer is never dropped for a refresh: its outcome is shown first.
        if (!quiet)
            m_reloadAfterSave = true;
        return;
    }
    loadNow(this, quiet);
}

// The screen can be destroyed during a wait, so `self` must be tested after each co_await before
// anything is read through it. Branch and page are copied first because both can change meanwhile.
QCoro::Task<> AssignmentSettingsState::loadNow(QPointer<AssignmentSettingsState> self, bool quiet)
{
    const quint64 generation = ++self->m_generation;
    const std::optional<qint64> branchId = self->branch();
    const std::optional<QString> page = self->m_selectedPage;
    if (quiet) {
        self->m_quietLoading = true;
    } else {
        self->m_loading = true;
        self->m_loadError = {};
    }
    emit self->changed();
    const InboxRepository repository = self->providers()->read(inboxRepositoryProvider);
    std::exception_ptr failure;
    try {
        json::object answer = co_await repository.assignmentSettings(branchId, page, true);
        bool stale = !self || !self->current(generation, branchId);
        // The user may have started editing while the request ran. The edits stay, and only the
        // notice of a change elsewhere is raised.
        if (!stale && quiet && self->m_dirty) {
            self->m_changedElsewhere = true;
        } else if (!stale) {
            self->applyPages(answer, branchId, page);
            std::optional<QString> chosen = page;
            // The first answer, asked without a page, carries only the list to pick from. If it
            // holds a single page, say id 7, that page is chosen and its settings are requested at
            // once. With several pages none is chosen, and the user picks one.
            if (!page && self->m_pages.rowCount() == 1) {
                const std::optional<QString> only = jsonText(self->m_pages.entries().front().if_contains("id"));
                answer = co_await repository.assignmentSettings(branchId, only, true);
                stale = !self || !self->current(generation, branchId);
                if (!stale)
                    self->applyPages(answer, branchId, only);
                chosen = only;
            }
            if (!stale) {
                // Set only after applyPages() has accepted the answer for this page, and before
                // startLive(), which needs the selected page.
                self->m_selectedPage = chosen;
                self->apply(answer);
                self->m_loading = false;
                self->startLive();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && !quiet && self->current(generation, branchId)) {
        self->m_loadError = QVariant::fromValue(widgets::PanelError::from(failure));
        self->m_loading = false;
    }
    self->m_quietLoading = false;
    emit self->changed();
    // Picks up a channel event that came during the load. m_quietLoading has to be cleared first,
    // or this call would return at once.
    self->refreshFromSocket();
}

// Checks the whole answer before touching m_pages, so a throw leaves the old list in place. The
// caller catches the ApiFailure and turns it into a message.
void AssignmentSettingsState::applyPages(const json::object &answer, std::optional<qint64> branchId,
                                         std::optional<QString> page)
{
    const json::value *answerBranch = answer.if_contains("branch_id");
    const json::value *channel = answer.if_contains("channel_id");
    const json::value *pages = answer.if_contains("pages");
    const json::value *policy = answer.if_contains("policy");
    // The answer must echo what was asked. For branch 3 and page "12" it needs branch_id 3,
    // channel_id 12 and a policy object; for no branch and no page both ids must be present and
    // null. A missing key is not the same as null and fails.
    const bool branchHolds = answerBranch
                             && (branchId ? integerOf(answerBranch) == branchId : answerBranch->is_null());
    const bool channelHolds = channel && (page ? !channel->is_null() && jsonText(channel) == *page : channel->is_null());
    if (!branchHolds || !channelHolds || !pages || !pages->is_array() || (page && (!policy || !policy->is_object())))
        throw ApiFailure(scopeMessage);

    std::vector<json::object> entries;
    QSet<qint64> ids;
    for (const json::value &item : pages->as_array()) {
        const json::object *entry = item.if_object();
        const std::optional<qint64> id = entry ? integerOf(entry->if_contains("id")) : std::nullopt;
        const json::value *name = entry ? entry->if_contains("name") : nullptr;
        // One bad entry, such as a repeated id or a name that is not a string, rejects the entire
        // list.
        if (!id || !name || !name->is_string() || ids.contains(*id))
            throw ApiFailure(pagesMessage);
        // With a branch asked for, a page from another branch, or one without an integer
        // branch_id, rejects the list too.
        if (branchId && integerOf(entry->if_contains("branch_id")) != branchId)
            throw ApiFailure(pagesMessage);
        ids.insert(*id);
        entries.push_back(*entry);
    }
    // The page can have left the scope since it was chosen, which gets its own message.
    if (page) {
        bool ok = false;
        const qint64 asked = page->toLongLong(&ok);
        if (!ok || !ids.contains(asked))
            throw ApiFailure(pageGoneMessage);
    }
    m_pages.setEntries(std::move(entries), !m_director);
}

// Reads leniently, unlike applyPages(): absent fields become an empty list or an inactive policy.
// What the user edited is replaced, which is why loadNow() looks at m_dirty before a quiet refresh
// gets here.
void AssignmentSettingsState::apply(const json::object &answer)
{
    const json::value *policyValue = answer.if_contains("policy");
    // Static, so the reference below has an empty object to bind to when there is no policy.
    static const json::object none;
    const json::object &policy = policyValue && policyValue->is_object() ? policyValue->as_object() : none;
    std::vector<json::object> staff = mapsOf(policy.if_contains("members"));
    m_history.setEntries(mapsOf(policy.if_contains("history")));
    m_active = truthy(policy.if_contains("is_active"));
    const json::value *mode = policy.if_contains("distribution_mode");
    const QString modeText = mode && mode->is_string() ? jsonText(mode) : QString();
    // An unknown or missing mode falls back to "online_only", so m_mode is always one that
    // chooseMode() knows.
    m_mode = modes.contains(modeText) ? modeText : QStringLiteral("online_only");
    QSet<QString> selection;
    for (const json::object &entry : staff) {
        const QString id = AgentListModel::userId(entry);
        if (!id.isEmpty() && truthy(entry.if_contains("can_receive")))
            selection.insert(id);
    }
    // The move empties `staff`, so the selection had to be gathered from it beforehand.
    m_staff.setEntries(std::move(staff));
    m_selection = selection;
    m_staff.setSelection(m_selection);
    m_dirty = false;
    m_changedElsewhere = false;
}

// --- Editing --------------------------------------------------------------------------------------

void AssignmentSettingsState::choosePage(const QString &pageId)
{
    // Choosing the current page again does nothing, which keeps unsaved edits. During a save the
    // page is fixed, because the answer is checked against it.
    if (m_saving || !m_pages.find(pageId) || m_selectedPage == pageId)
        return;
    // The channel and any pending event belong to the page being left. The load starts a new
    // channel once the new page's answer is in.
    closeLive();
    m_changePending = false;
    m_selectedPage = pageId;
    emit changed();
    load(false);
}

// A zero or negative branch_id counts as no branch.
std::optional<qint64> AssignmentSettingsState::selectedPageBranch() const
{
    const json::object *page = m_selectedPage ? m_pages.find(*m_selectedPage) : nullptr;
    const std::optional<qint64> branch = page ? integerOf(page->if_contains("branch_id")) : std::nullopt;
    return branch && *branch > 0 ? branch : std::nullopt;
}

void AssignmentSettingsState::followAuthority()
{
    const std::optional<qint64> branch = container() && watching() ? selectedPageBranch() : std::nullopt;
    // Ends the recursion through changed(). The same branch without a watcher goes on, so a
    // watcher dropped by containerGone() is built again.
    if (branch == m_authorityBranch && (m_authorityWatcher || !branch))
        return;
    // Stored before any emit: when the branch goes from 3 to none, the nested call finds none
    // equal to none and returns.
    m_authorityBranch = branch;
    m_authority.reset();
    m_authorityWatcher.reset();
    if (!branch) {
        emit changed();
        return;
    }
    m_authorityWatcher = std::make_unique<rt::ProviderWatcher>(container()->container(), [this](rt::ProviderWatcher &w) {
        const std::optional<BranchCrmScope> authority = w.watch(erpPageStaffAuthorityProvider(*m_authorityBranch));
        if (authority == m_authority)
            return;
        m_authority = authority;
        emit changed();
    });
    // Started only after m_authorityWatcher is assigned. If the first pass emits changed(), the
    // nested followAuthority() finds the watcher in place and does not build another.
    m_authorityWatcher->start();
}

void AssignmentSettingsState::openPageStaff()
{
    // pageStaffEnabled() has to imply a selected page and an authority branch, as both are
    // dereferenced below.
    if (!pageStaffEnabled() || !container())
        return;
    const json::object *page = m_pages.find(*m_selectedPage);
    const std::optional<qint64> id = page ? integerOf(page->if_contains("id")) : std::nullopt;
    const json::value *name = page ? page->if_contains("name") : nullptr;
    // Read again: the authority in force now, not the one last shown.
    const std::optional<BranchCrmScope> authority =
        container()->container().read(erpPageStaffAuthorityProvider(*m_authorityBranch));
    // If the authority has moved on from the one shown, the press is ignored.
    if (!id || !name || !name->is_string() || !authority || authority != m_authority)
        return;
    pageStaffNow(this, erpPageStaffScreen(container(), *id, jsonText(name), *authority));
}

QCoro::Task<> AssignmentSettingsState::pageStaffNow(QPointer<AssignmentSettingsState> self, rt::Route route)
{
    QPointer<rt::Navigator> navigator = rt::Navigator::of(self.data());
    if (!navigator)
        co_return;
    const std::optional<QString> page = self->m_selectedPage;
    co_await navigator->push(std::move(route));
    // The staff may have changed on the other screen, so the settings load again, but not over
    // unsaved edits, during a save or after a switch to another page.
    if (self && self->container() && !self->m_dirty && !self->m_saving && self->m_selectedPage == page)
        self->load(false);
}

void AssignmentSettingsState::setActive(bool active)
{
    // Edits are refused while a save runs, because its answer would replace them. Setting the same
    // value does not mark the state dirty.
    if (m_saving || active == m_active)
        return;
    m_active = active;
    m_dirty = true;
    emit changed();
}

void AssignmentSettingsState::chooseMode(int index)
{
    if (m_saving || index < 0 || index >= modes.size() || modes.at(index) == m_mode)
        return;
    m_mode = modes.at(index);
    m_dirty = true;
    emit changed();
}

// The shared end of every selection edit: it keeps the model's copy equal to m_selection and marks
// the state dirty.
void AssignmentSettingsState::updateSelection(QSet<QString> selection)
{
    m_selection = std::move(selection);
    m_staff.setSelection(m_selection);
    m_dirty = true;
    emit changed();
}

void AssignmentSettingsState::setSelected(const QString &userId, bool selected)
{
    if (m_saving || userId.isEmpty() || m_selection.contains(userId) == selected)
        return;
    QSet<QString> selection = m_selection;
    if (selected)
        selection.insert(userId);
    else
        selection.remove(userId);
    updateSelection(std::move(selection));
}

void AssignmentSettingsState::selectAll()
{
    // The union keeps selected ids that the staff list doesn't contain.
    if (!m_saving && !allSelected())
        updateSelection(m_selection | selectableIds());
}

void AssignmentSettingsState::clearSelection()
{
    if (!m_saving && !m_selection.isEmpty())
        updateSelection({});
}

// --- Saving ---------------------------------------------------------------------------------------

void AssignmentSettingsState::save()
{
    if (!allowed() || m_saving || !m_selectedPage)
        return;
    // An active policy needs someone to receive; an inactive one may be saved with nobody
    // selected.
    if (m_active && m_selection.isEmpty()) {
        showSnackBar(QStringLiteral("Hãy chọn ít nhất một nhân viên."));
        return;
    }
    saveNow(this);
}

QCoro::Task<> AssignmentSettingsState::saveNow(QPointer<AssignmentSettingsState> self)
{
    // The new generation makes a running load stale, so its answer can't replace the edits being
    // saved.
    const quint64 generation = ++self->m_generation;
    const std::optional<qint64> branchId = self->branch();
    const std::optional<QString> page = self->m_selectedPage;
    self->m_saving = true;
    emit self->changed();
    const InboxRepository repository = self->providers()->read(inboxRepositoryProvider);
    std::exception_ptr failure;
    bool saved = false;
    try {
        const json::object answer = co_await widgets::guardWrite(
            repository.saveAssignmentSettings(branchId, page, self->m_mode, true, self->m_active, self->m_selection));
        if (self && self->current(generation, branchId)) {
            // The save's answer takes the same path as a load, so the screen shows what the server
            // stored and m_dirty is cleared.
            self->applyPages(answer, branchId, page);
            self->apply(answer);
            saved = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // False when the scope, session or a newer request overtook the save; then neither success nor
    // failure is announced.
    const bool holds = self->current(generation, branchId);
    self->m_saving = false;
    if (holds && saved) {
        self->providers()->invalidate(employeesProvider);
        self->providers()->invalidate(dashboardProvider);
        self->showSnackBar(QStringLiteral("Đã lưu cấu hình phân phối."));
    } else if (holds && failure) {
        // The edits stay for another try.
        self->showSnackBar(widgets::PanelError::from(failure).message);
    }
    // Read and cleared in one step, so a reload requested during this save can't carry over to a
    // later one. It runs only after a successful save, since after a failure it would wipe the
    // edits kept for another try.
    const bool reloadNext = std::exchange(self->m_reloadAfterSave, false);
    emit self->changed();
    if (reloadNext && holds && saved)
        self->load(false);
    else
        self->refreshFromSocket();
}

// --- The live channel -----------------------------------------------------------------------------

void AssignmentSettingsState::foregroundChanged(bool foreground)
{
    // The channel lives only while the app is in the foreground; coming back opens a new one.
    m_foreground = foreground;
    if (foreground)
        startLive();
    else
        closeLive();
    emit changed();
}

void AssignmentSettingsState::startLive()
{
    rt::ProviderContainer *container = providers();
    // An existing channel ends the call here, so each load may call this without opening a second
    // one.
    if (!container || !m_foreground || !m_selectedPage || m_live || !allowed())
        return;
    const json::object *page = m_pages.find(*m_selectedPage);
    if (!page)
        return;
    LeadDistributionTarget target;
    target.client = container->read(apiClientProvider);
    target.config = container->read(appConfigProvider);
    try {
        target.principal = m_captured->principalNamespace();
        target.generation = m_captured->credentialGeneration();
    } catch (const rt::Exception &) {
        return;
    }
    // applyPages() let in only pages with an integer id, so in practice just the branch can fall
    // back to 0.
    target.pageId = integerOf(page->if_contains("id")).value_or(0);
    target.pageBranchId = integerOf(page->if_contains("branch_id")).value_or(0);
    target.scopeBranchId = branch();
    const QString pageText = *m_selectedPage;
    const std::optional<qint64> startBranch = branch();
    QPointer<AssignmentSettingsState> self(this);
    // Repeats the conditions the channel was started under, using copies of the page and branch,
    // so it turns false once either differs, access ends or the screen is gone.
    auto keepRunning = [self, pageText, startBranch] {
        return self && self->m_foreground && self->m_selectedPage == pageText && self->allowed()
               && self->branch() == startBranch;
    };
    auto onChange = [self] {
        if (!self)
            return;
        // Set before the call, because refreshFromSocket() may return early; the flag then waits
        // for the running load or save to finish.
        self->m_changePending = true;
        self->refreshFromSocket();
    };
    m_live = std::make_unique<LeadDistributionRealtime>(std::move(target), keepRunning, onChange,
                                                        container->read(leadDistributionClockProvider));
    m_live->start();
    emit changed();
}

void AssignmentSettingsState::closeLive()
{
    if (!m_live)
        return;
    // Moved out before dispose(), so m_live is already empty if a callback calls closeLive()
    // again.
    std::unique_ptr<LeadDistributionRealtime> channel = std::move(m_live);
    channel->dispose();
    // Its own callbacks may be on the stack.
    channel.release()->deleteLater();
}

// Called by the channel and at the end of loads and saves. With unsaved edits it raises the notice
// once and leaves m_changePending set; a successful save clears m_dirty, and the call that follows
// then does the quiet load.
void AssignmentSettingsState::refreshFromSocket()
{
    if (!m_changePending || m_loading || m_saving || m_quietLoading)
        return;
    if (!m_dirty) {
        // Cleared before the load, which calls this method again when it ends and would otherwise
        // load without end.
        m_changePending = false;
        load(true);
        return;
    }
    if (!m_changedElsewhere) {
        m_changedElsewhere = true;
        emit changed();
    }
}

} // namespace vudar
