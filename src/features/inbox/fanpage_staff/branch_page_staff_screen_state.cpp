/*
 * Drives the fanpage permission screen: it loads a branch's fanpages, then one fanpage's staff,
 * and changes a member's reply right. Loads and writes run as coroutines that hold a guarded
 * pointer to the screen and look at it again after each wait. A generation counter per list lets
 * an answer be dropped when a newer load has begun. Work is allowed only while active() holds,
 * which needs the authority that rebuild() records; once that differs from the scope, close() ends
 * the screen's work.
 */
#include "features/inbox/fanpage_staff/branch_page_staff_screen_state.h"

#include "core/branch_crm/branch_crm_variant.h"
#include "core/branch_crm/branch_page_staff.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/write_guard.h"

namespace vudar::inbox {

BranchPageStaffScreenState::BranchPageStaffScreenState(QObject *parent) : ScreenState(parent)
{
}

BranchPageStaffScreenState::~BranchPageStaffScreenState()
{
    // Requests still running share this token, so they are cancelled along with the screen.
    m_cancel.cancel();
}

QVariantMap BranchPageStaffScreenState::scopeMap() const
{
    return m_scope ? branchCrmScopeToVariant(*m_scope) : QVariantMap();
}

void BranchPageStaffScreenState::setScopeMap(const QVariantMap &scope)
{
    // The scope is fixed at the start: the providers watched and the requests sent are all chosen
    // by it.
    if (!m_started)
        m_scope = branchCrmScopeFromVariant(scope);
}

bool BranchPageStaffScreenState::active() const
{
    // The separate test of m_scope matters because two empty optionals compare equal, so without
    // it a screen with neither scope nor authority would pass.
    return watching() && !m_closed && m_scope && m_authority == m_scope;
}

void BranchPageStaffScreenState::starting(rt::ProviderContainer &)
{
    m_started = true;
    if (!m_scope) {
        m_closed = true;
        emit stateChanged();
        return;
    }
    // The first step is skipped only for a positive id in record form with a name that is not
    // blank. Otherwise m_page stays empty and started() loads the list of fanpages.
    if (m_initialPageId > 0 && BranchCrmApi::isRecordId(QString::number(m_initialPageId))
        && !m_initialPageName.trimmed().isEmpty())
        m_page = FanpageIdentity{m_initialPageId, m_initialPageName.trimmed()};
}

void BranchPageStaffScreenState::started()
{
    // The loads below return at once unless active() holds, and m_authority is set only in
    // rebuild(), so rebuild() has to run before this point for the first load to happen.
    if (!m_scope)
        return;
    QPointer<BranchPageStaffScreenState> self(this);
    if (!m_page)
        loadPages(self);
    else
        loadStaff(self, 1);
}

void BranchPageStaffScreenState::containerGone()
{
    m_cancel.cancel();
}

// Opened without a scope, it shows nothing and watches nothing.
void BranchPageStaffScreenState::rebuild(rt::ProviderWatcher &w)
{
    if (!m_scope)
        return;
    m_authority = w.watch(erpPageStaffAuthorityProvider(m_scope->branchId));
    // The value is not used here; api() later reads this same provider with the same branch id.
    w.watch(erpPageStaffApiProvider(m_scope->branchId));
    if (m_authority != m_scope)
        close();
    emit stateChanged();
}

void BranchPageStaffScreenState::close()
{
    // Runs once; later calls change nothing and emit nothing.
    if (m_closed)
        return;
    m_cancel.cancel();
    m_closed = true;
    m_page.reset();
    m_staff.clear();
    m_pages.clear();
    // Raising both counters makes loads that are still waiting find a different generation and
    // drop their answers instead of refilling the cleared lists.
    ++m_staffGeneration;
    ++m_pagesGeneration;
    emit stateChanged();
}

std::shared_ptr<const BranchCrmApi> BranchPageStaffScreenState::api() const
{
    // Gives null without a container or a scope. The coroutines test active() before they call
    // this, which covers the scope.
    if (!container() || !m_scope)
        return nullptr;
    return container()->container().read(erpPageStaffApiProvider(m_scope->branchId));
}

void BranchPageStaffScreenState::snack(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->showText(text);
}

void BranchPageStaffScreenState::openPage(int row)
{
    if (!active() || m_pagesStatus != u"ready" || row < 0 || row >= m_pages.pages().size())
        return;
    // The fanpage is copied out of the model, so it outlives a later reset of the list.
    m_page = m_pages.pages().at(row);
    m_search.clear();
    loadStaff(QPointer<BranchPageStaffScreenState>(this), 1);
}

void BranchPageStaffScreenState::choosePageAgain()
{
    if (!active() || m_busy || !m_page)
        return;
    m_page.reset();
    m_staff.clear();
    // A staff answer still on its way belongs to the fanpage just left, and the new number makes
    // loadStaff() drop it.
    ++m_staffGeneration;
    loadPages(QPointer<BranchPageStaffScreenState>(this));
}

void BranchPageStaffScreenState::refreshPages()
{
    if (!active() || m_busy)
        return;
    loadPages(QPointer<BranchPageStaffScreenState>(this));
}

bool BranchPageStaffScreenState::submitSearch(const QString &text)
{
    if (!active() || m_busy)
        return false;
    const QString trimmed = text.trimmed();
    // The limit is measured after trimming, so surrounding spaces do not count against it.
    if (trimmed.toUtf8().size() > maxSearchBytes) {
        snack(QStringLiteral("Từ khóa nhân viên quá dài."));
        return false;
    }
    m_search = trimmed;
    loadStaff(QPointer<BranchPageStaffScreenState>(this), 1);
    return true;
}

void BranchPageStaffScreenState::showStaffPage(int number)
{
    // Only the lower bound is tested here; loadStaff() itself returns when the screen is inactive
    // or no fanpage is chosen.
    if (m_busy || number < 1)
        return;
    loadStaff(QPointer<BranchPageStaffScreenState>(this), number);
}

void BranchPageStaffScreenState::changeGrant(int row)
{
    if (!active() || m_busy || !m_page || m_staffStatus != u"ready" || row < 0 || row >= m_staff.members().size())
        return;
    const PageStaffMember &member = m_staff.members().at(row);
    if (!member.canManage)
        return;
    // The reference points into m_staff, which a reload clears. changeGrantNow() takes its
    // arguments by value, so its copies last while the dialog is open.
    changeGrantNow(QPointer<BranchPageStaffScreenState>(this), *m_page, member, m_staffGeneration);
}

QCoro::Task<> BranchPageStaffScreenState::loadPages(QPointer<BranchPageStaffScreenState> self)
{
    if (!self || !self->active())
        co_return;
    const std::shared_ptr<const BranchCrmApi> api = self->api();
    const BranchCrmScope scope = *self->m_scope;
    const rt::CancelToken cancel = self->m_cancel;
    // Only the newest load may write its result. If a refresh raises the counter from 1 to 2 while
    // the first load waits, that load comes back with 1, sees 2 and leaves without touching the
    // list or the status.
    const int generation = ++self->m_pagesGeneration;
    self->m_pagesStatus = QStringLiteral("loading");
    self->m_pages.clear();
    emit self->stateChanged();
    try {
        const QList<FanpageIdentity> pages = co_await api->staffPages(scope, cancel);
        if (!self || generation != self->m_pagesGeneration)
            co_return;
        self->m_pages.setPages(pages);
        self->m_pagesStatus = QStringLiteral("ready");
    } catch (const ApiFailure &failure) {
        if (!self || generation != self->m_pagesGeneration)
            co_return;
        self->m_error = failure;
        self->m_pagesStatus = QStringLiteral("error");
    }
    emit self->stateChanged();
}

QCoro::Task<> BranchPageStaffScreenState::loadStaff(QPointer<BranchPageStaffScreenState> self, int number)
{
    if (!self || !self->active() || !self->m_page)
        co_return;
    const std::shared_ptr<const BranchCrmApi> api = self->api();
    const BranchCrmScope scope = *self->m_scope;
    const rt::CancelToken cancel = self->m_cancel;
    // Page id and search text are copied before the wait, so the request keeps its own values even
    // if the screen moves on.
    const qint64 pageId = self->m_page->id;
    const QString search = self->m_search;
    // Set before the answer arrives, so after a failure the pager still names the page that was
    // asked for.
    self->m_pageNumber = number;
    const int generation = ++self->m_staffGeneration;
    self->m_staffStatus = QStringLiteral("loading");
    self->m_staff.clear();
    emit self->stateChanged();
    try {
        const PageStaffPage page = co_await api->pageStaff(scope, pageId, cancel, number, search);
        if (!self || generation != self->m_staffGeneration)
            co_return;
        self->m_staff.setMembers(page.items);
        self->m_totalPages = page.totalPages;
        self->m_staffStatus = QStringLiteral("ready");
    } catch (const ApiFailure &failure) {
        // A failure of an outdated load is dropped as well, so it cannot put an error over newer
        // rows.
        if (!self || generation != self->m_staffGeneration)
            co_return;
        self->m_error = failure;
        self->m_staffStatus = QStringLiteral("error");
    }
    emit self->stateChanged();
}

QCoro::Task<> BranchPageStaffScreenState::changeGrantNow(QPointer<BranchPageStaffScreenState> self, FanpageIdentity page,
                                                         PageStaffMember member, int generation)
{
    QPointer<rt::Navigator> navigator = rt::Navigator::of(self);
    // Leaves before m_busy is set; otherwise nothing would clear it again.
    if (!navigator)
        co_return;
    // Set before the dialog opens, so a second change, a search or a page turn is refused until
    // this one has ended.
    self->m_busy = true;
    emit self->stateChanged();
    const QString label = member.canReply ? QStringLiteral("Thu quyền trả lời") : QStringLiteral("Cấp quyền trả lời");
    rt::Route dialog = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Inbox/BranchPageStaffConfirm.qml")),
                                       {{QStringLiteral("screen"), QVariant::fromValue(self.data())},
                                        {QStringLiteral("generation"), generation},
                                        {QStringLiteral("label"), label},
                                        {QStringLiteral("memberName"), member.name},
                                        {QStringLiteral("pageName"), page.name}});
    const QVariant answer = co_await navigator->showDialog(std::move(dialog));
    if (!self)
        co_return;
    // The page shown when the dialog opened must still be the one on screen.
    const auto unchanged = [&self, &page, generation] {
        return self && self->active() && self->m_page == page && self->m_staffGeneration == generation;
    };
    // A refused or dismissed dialog, a reload and a change of fanpage all end here without a
    // write, and the busy flag is released.
    if (answer.toBool() != true || !unchanged()) {
        self->m_busy = false;
        emit self->stateChanged();
        co_return;
    }
    const std::shared_ptr<const BranchCrmApi> api = self->api();
    try {
        co_await widgets::guardWrite(api->updatePageStaff(*self->m_scope, page.id, member, self->m_cancel));
        if (self && self->active())
            self->snack(QStringLiteral("Đã cập nhật quyền Fanpage."));
    } catch (const ApiFailure &failure) {
        // A 409 is told apart because there the rights on the ERP had already changed; for other
        // failures the text says only that the change was not confirmed.
        if (self && self->active())
            self->snack(failure.statusCode() == 409 ? QStringLiteral("Quyền đã thay đổi trên ERP. Đang tải lại.")
                                                    : QStringLiteral("ERP chưa xác nhận thay đổi. Đang tải lại quyền Fanpage."));
    }
    if (!self)
        co_return;
    // Successful or not, the page is read again: the rights and revisions shown are the ERP's.
    if (self->active() && self->m_page == page)
        loadStaff(self, self->m_pageNumber);
    // The reload is not awaited, but a QCoro task runs at once up to its first wait. The status is
    // therefore already "loading" when the busy flag drops, and changeGrant() refuses rows until
    // the new ones are in.
    self->m_busy = false;
    emit self->stateChanged();
}

} // namespace vudar::inbox
