/*
 * Lists departments page by page, for one branch or shared by the whole company, and changes them
 * through one dialog at a time. load() is the read path: it drops the page, fetches under a fresh
 * cancel token and takes the branch, the branch list and the page from the answer. Dropping or
 * filling the page moves m_pageSerial; a dialog notes the serial it opened with, and save()
 * refuses once it has moved. rebuild() follows the session, the access revision and connectivity,
 * and closes the screen for good through revoke() when they no longer match.
 */
#include "features/management/organization/organization_departments_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_clock.h"
#include "features/management/management_pages.h"
#include "features/management/organization/organization_routes.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/write_guard.h"

#include <QPointer>

#include <algorithm>

namespace vudar {

namespace {

// Only a settled session counts: one that is loading or failed is none.
AuthSessionPtr settledSession(const rt::AsyncValue<AuthSessionPtr> &state)
{
    return state.isLoading() || state.hasError() ? nullptr : sessionOf(state);
}

std::optional<qint64> displayOrder(const QString &text)
{
    // The length is limited before the conversion, and only the ASCII digits pass: "-1", "+5" and
    // " 7" are refused. Leading zeros are accepted within the limit, so "007" gives 7.
    if (text.isEmpty() || text.size() > ManagementOrganizationState::maxOrderDigits
        || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return text.toLongLong();
}

QString activeText(bool active)
{
    return active ? QStringLiteral("Đang sử dụng") : QStringLiteral("Ngừng sử dụng");
}

} // namespace

rt::Route departmentsRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, bool workspace)
{
    // The screen receives its inputs as properties under these keys. `workspace` also chooses the
    // route name, so the two scopes are told apart by name.
    return rt::Route::page(managementViewUrl("ManagementOrganizationScreen.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("sharedScope"), workspace}},
                           workspace ? QStringLiteral("management/configuration/workspace-departments")
                                     : QStringLiteral("management/configuration/departments"));
}

ManagementOrganizationState::ManagementOrganizationState(QObject *parent)
    : ScreenState(parent)
{
    makeFields();
}

void ManagementOrganizationState::makeFields()
{
    // openDialog() calls this for each editor, so no text or error of an earlier edit carries
    // over. deleteLater() keeps the old field alive until control is back in the event loop, as
    // QML bindings may still refer to it until changed() is handled.
    if (m_name)
        m_name->deleteLater();
    if (m_order)
        m_order->deleteLater();
    m_name = new widgets::FormField(this);
    m_order = new widgets::FormField(this);
    m_name->setValidator([](const QString &text) -> std::optional<QString> {
        return ManagementDepartment::validName(text) ? std::nullopt : std::optional<QString>(QStringLiteral("Nhập tên phòng ban hợp lệ."));
    });
    // Uses the same parser as saveEditor(), so a text that validates also yields a value to send.
    m_order->setValidator([](const QString &text) -> std::optional<QString> {
        return displayOrder(text) ? std::nullopt : std::optional<QString>(QStringLiteral("Nhập thứ tự từ 0 đến 9999."));
    });
}

ManagementOrganizationState::~ManagementOrganizationState()
{
    m_shown = false;
    cancelRead();
}

void ManagementOrganizationState::setSession(AuthSessionPtr session)
{
    // Ignored once the providers are watched, because authorized() measures each later session
    // against m_owner.
    if (watching())
        return;
    m_owner = std::move(session);
    emit inputsChanged();
}

void ManagementOrganizationState::setSharedScope(bool shared)
{
    if (watching() || m_shared == shared)
        return;
    m_shared = shared;
    emit inputsChanged();
}

QString ManagementOrganizationState::title() const
{
    return m_shared ? QStringLiteral("Phòng ban dùng chung") : QStringLiteral("Phòng ban");
}

void ManagementOrganizationState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    // The session is not fetched here: without a setSession() before the start, m_owner stays null
    // and authorized() refuses everything.
    m_clock = c.read(managementClockProvider);
    m_revision = c.read(managementAccessRevisionProvider);
}

void ManagementOrganizationState::started()
{
    load(1);
}

void ManagementOrganizationState::containerGone()
{
    m_shown = false;
    cancelRead();
    emit changed();
}

bool ManagementOrganizationState::authorized(const AuthSessionPtr &session, qint64 revision) const
{
    if (m_closed || revision != m_revision || !m_owner)
        return false;
    // The right needed depends on the scope: workspace administrator for shared departments,
    // department management for those of a branch. It is tested on the owner, and
    // sameWorkerScope() below ties the live session to that owner.
    const bool role = m_shared ? isCompanyWorkspaceAdmin(*m_owner) : canManageOrganizationDepartments(*m_owner);
    // The same owner, role and company role code.
    return role && sameWorkerScope(m_owner, session);
}

bool ManagementOrganizationState::current() const
{
    rt::ProviderContainer *c = providers();
    // Asks the providers directly, because the code after an await may run when m_authorized and
    // m_online no longer tell the present state.
    return m_shown && c && authorized(settledSession(c->read(authControllerProvider)), c->read(managementAccessRevisionProvider))
        && !knownOffline(c->read(connectivityProvider));
}

void ManagementOrganizationState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = settledSession(w.watch(authControllerProvider));
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const rt::AsyncValue<bool> connectivity = w.watch(connectivityProvider);
    m_online = !knownOffline(connectivity);
    // revoke() sets m_closed, so the second authorized() call below gives false without further
    // tests.
    if (m_shown && !authorized(session, revision))
        revoke();
    m_authorized = authorized(session, revision);
    const std::optional<bool> previous = m_connectivity;
    m_connectivity = connectivity.hasData() ? std::optional<bool>(connectivity.value()) : std::nullopt;
    // Both branches act on a change. Unknown or online to offline drops the list; offline to
    // online reloads page 1. Unknown to online, as at the start, does nothing, since started()
    // makes the first load. While a write runs the reload is skipped and left to the end of
    // save().
    if (m_shown && m_connectivity == false && previous != false) {
        wentOffline();
    } else if (m_shown && previous == false && m_connectivity == true && !m_busy) {
        // The branch and the search are kept.
        QPointer<ManagementOrganizationState> self(this);
        // Queued, so that load(), which reads the providers and emits changed() itself, starts
        // after this rebuild has returned.
        QMetaObject::invokeMethod(
            this, [self] { if (self) self->load(1); }, Qt::QueuedConnection);
    }
    emit changed();
}

void ManagementOrganizationState::cancelRead()
{
    // With m_cancel empty, stillAsked() in load() is false for an answer still on its way. The
    // search pause is ended too; otherwise its load(1) would replace the page asked for in the
    // meantime.
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
    m_searchDebounce.cancel();
}

void ManagementOrganizationState::wentOffline()
{
    // Unlike revoke() this can be undone: m_closed stays false, and the next answer fills
    // m_branches again.
    cancelRead();
    m_page.reset();
    ++m_pageSerial;
    m_branches.clear();
}

void ManagementOrganizationState::revoke()
{
    cancelRead();
    m_page.reset();
    ++m_pageSerial;
    m_branches.clear();
    // Not set back anywhere in this class's code here, so the connection returning or the old
    // session coming back does not reopen the screen.
    m_closed = true;
    m_authorized = false;
}

ManagementOrganizationState::Body ManagementOrganizationState::body() const
{
    // The first match wins. Loading means neither a page nor a failure, which includes the pause
    // after typing. NoBranch exists only outside the shared scope, where a page without a branch
    // is normal.
    if (m_closed || !m_authorized)
        return Body::Closed;
    if (!m_online)
        return Body::Offline;
    if (m_failure)
        return Body::Failed;
    if (!m_page)
        return Body::Loading;
    if (!m_shared && !m_page->branchId)
        return Body::NoBranch;
    return m_page->items.isEmpty() ? Body::Empty : Body::List;
}

QString ManagementOrganizationState::message() const
{
    switch (body()) {
    case Body::Closed:
        return QStringLiteral("Quyền quản lý đã thay đổi. Hãy mở lại từ Cấu hình công ty.");
    case Body::Offline:
        return QStringLiteral("Cần kết nối mạng để xem phòng ban.");
    case Body::Failed:
        return m_failure->message();
    case Body::NoBranch:
        return m_page->branches.isEmpty() ? QStringLiteral("Chưa có chi nhánh đang hoạt động.")
                                          : QStringLiteral("Chọn chi nhánh để xem phòng ban.");
    case Body::Empty:
        return QStringLiteral("Không có phòng ban phù hợp.");
    default:
        return {};
    }
}

QVariantList ManagementOrganizationState::branchOptions() const
{
    QVariantList out;
    // m_branches outlives m_page during a load, so the choice stays filled while the list is
    // Loading or Failed.
    if (body() == Body::Closed || body() == Body::Offline)
        return out;
    for (const ManagementIdName &option : m_branches)
        out.push_back(QVariantMap{{QStringLiteral("id"), option.id}, {QStringLiteral("name"), option.name}});
    return out;
}

int ManagementOrganizationState::branchIndex() const
{
    // With no branch selected the empty optional equals no id, and the result is -1.
    for (qsizetype i = 0; i < m_branches.size(); ++i) {
        if (m_branches.at(i).id == m_selectedBranch)
            return int(i);
    }
    return -1;
}

bool ManagementOrganizationState::branchFieldEnabled() const
{
    // For a branch director the field stays disabled and chooseBranch() refuses as well, so the
    // branch remains the one the answer names.
    return !m_busy && m_owner && !m_owner->user().isBranchDirector();
}

bool ManagementOrganizationState::addShown() const
{
    // Outside the shared scope a new department needs a company from the page, so an empty company
    // list hides the button; a shared department has none to choose.
    return !m_busy && m_page && m_page->canCreate && (m_shared || !m_page->companies.isEmpty()) && body() != Body::Closed
        && body() != Body::Offline;
}

QVariantList ManagementOrganizationState::cards() const
{
    QVariantList out;
    if (!m_page)
        return out;
    for (const ManagementDepartment &d : m_page->items) {
        QStringList subtitle;
        if (d.companyName)
            subtitle << *d.companyName;
        subtitle << activeText(d.active);
        // The subtitle tells the present state and statusAction the change on offer: an active
        // department reads "Đang sử dụng" and offers "Ngừng sử dụng".
        out.push_back(QVariantMap{{QStringLiteral("id"), d.id},
                                  {QStringLiteral("title"), d.name},
                                  {QStringLiteral("subtitle"), subtitle.join(QStringLiteral(" · "))},
                                  {QStringLiteral("statusAction"), d.active ? QStringLiteral("Ngừng sử dụng") : QStringLiteral("Bật lại")}});
    }
    return out;
}

QString ManagementOrganizationState::pageText() const
{
    return m_page ? QStringLiteral("Trang %1/%2").arg(m_page->page).arg(m_page->totalPages) : QString();
}

void ManagementOrganizationState::setSearchText(const QString &text)
{
    if (m_busy || !m_shown || text == m_search)
        return;
    // Kept as typed, spaces included, and trimmed only for the request. The page is dropped at
    // once, so no card of the previous search can be acted on during the pause.
    m_search = text.left(maxSearchLength);
    cancelRead();
    m_page.reset();
    ++m_pageSerial;
    m_failure.reset();
    emit changed();
    if (!m_clock)
        return;
    QPointer<ManagementOrganizationState> self(this);
    // cancelRead() above has ended the timer of the previous keystroke, so only the last one
    // reaches load(1).
    m_searchDebounce = m_clock->singleShot(searchPause, [self] {
        if (self)
            self->load(1);
    });
}

void ManagementOrganizationState::refresh()
{
    if (refreshEnabled())
        load(m_page ? m_page->page : 1);
}

void ManagementOrganizationState::chooseBranch(int index)
{
    // Picking the selected branch again is ignored and leaves the search and the page as they are;
    // a real change clears the search and starts at page 1.
    if (!branchFieldEnabled() || index < 0 || index >= m_branches.size() || m_branches.at(index).id == m_selectedBranch)
        return;
    m_selectedBranch = m_branches.at(index).id;
    m_search.clear();
    load(1);
}

void ManagementOrganizationState::previousPage()
{
    if (previousEnabled())
        load(m_page->page - 1);
}

void ManagementOrganizationState::nextPage()
{
    if (nextEnabled())
        load(m_page->page + 1);
}

QCoro::Task<> ManagementOrganizationState::load(qint64 page)
{
    if (!current())
        co_return;
    // Comes before the new token is stored, since it cancels and empties m_cancel.
    cancelRead();
    const std::optional<qint64> branch = m_selectedBranch;
    const rt::CancelToken token;
    m_cancel = token;
    m_page.reset();
    ++m_pageSerial;
    m_failure.reset();
    emit changed();
    QPointer<ManagementOrganizationState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    // `self` is tested first because the screen may be deleted during the await. A newer load()
    // has stored another token and cancelRead() none, so an overtaken answer or failure changes
    // nothing.
    const auto stillAsked = [&] { return self && self->current() && self->m_cancel == token; };
    try {
        ManagementOrganizationPage answer = co_await api->organizationDepartments(m_owner, branch, token, page, m_search.trimmed(), m_shared);
        if (!stillAsked())
            co_return;
        m_cancel.reset();
        // The branch of the answer replaces the one asked for: a first load that asks with none
        // ends with the field on the branch the answer names.
        m_selectedBranch = answer.branchId;
        m_branches = answer.branches;
        // Read before `answer` is moved into m_page.
        const qint64 last = answer.totalPages;
        m_page = std::move(answer);
        ++m_pageSerial;
        emit changed();
        // The page asked for no longer exists: asking for page 5 of a list that now has 3 loads
        // page 3.
        if (last < page)
            co_await load(last);
        co_return;
    } catch (const ApiFailure &failure) {
        if (!stillAsked())
            co_return;
        m_cancel.reset();
        // A denial closes the screen for good; another failure shows as Failed until the next
        // load() or search clears it.
        if (isManagementAccessDenied(failure))
            revoke();
        else
            m_failure = failure;
    }
    emit changed();
}

const ManagementDepartment *ManagementOrganizationState::cardAt(int index) const
{
    // The pointer leads into m_page and dies with it, so callers hand openDialog() a copy of the
    // department.
    return m_page && index >= 0 && index < m_page->items.size() ? &m_page->items.at(index) : nullptr;
}

void ManagementOrganizationState::openDialog(Dialog dialog, std::optional<ManagementDepartment> department)
{
    m_dialog = dialog;
    // Ties the dialog to the page on screen. A reload moves the serial twice, from 7 to 8 when the
    // page is dropped and to 9 when the answer arrives, and a save from a dialog that noted 7 is
    // refused.
    m_dialogSerial = m_pageSerial;
    m_dialogDepartment = std::move(department);
    if (dialog == Dialog::Editor) {
        makeFields();
        m_name->setText(m_dialogDepartment ? m_dialogDepartment->name : QString());
        m_order->setText(QString::number(m_dialogDepartment ? m_dialogDepartment->displayOrder : 0));
        m_company.reset();
        m_companyError.clear();
    }
    emit changed();
}

void ManagementOrganizationState::showDetail(int index)
{
    if (const ManagementDepartment *d = cardAt(index); d && mayAct())
        openDialog(Dialog::Detail, *d);
}

void ManagementOrganizationState::edit(int index)
{
    if (const ManagementDepartment *d = cardAt(index); d && mayAct() && m_page->canEdit)
        openDialog(Dialog::Editor, *d);
}

void ManagementOrganizationState::add()
{
    // Passing no department is what makes the editor an add: dialogTitle(), companyRow() and
    // save() all test for it.
    if (mayAct() && addShown())
        openDialog(Dialog::Editor, std::nullopt);
}

void ManagementOrganizationState::changeStatus(int index)
{
    if (const ManagementDepartment *d = cardAt(index); d && mayAct() && m_page->canEdit)
        openDialog(Dialog::Status, *d);
}

void ManagementOrganizationState::closeDialog()
{
    if (m_dialog == Dialog::None)
        return;
    m_dialog = Dialog::None;
    m_dialogDepartment.reset();
    emit changed();
}

bool ManagementOrganizationState::dialogAllowed() const
{
    // Losing the rights or the connection leaves m_dialog set but turns this false, and both save
    // paths then refuse.
    return m_dialog != Dialog::None && current();
}

QString ManagementOrganizationState::dialogTitle() const
{
    switch (m_dialog) {
    case Dialog::Detail:
        // Only showDetail() opens this dialog, with a department, so the optional is filled here.
        return m_dialogDepartment->name;
    case Dialog::Editor:
        return m_dialogDepartment ? QStringLiteral("Chỉnh sửa phòng ban") : QStringLiteral("Thêm phòng ban");
    case Dialog::Status:
        return statusLabel() + QStringLiteral(" phòng ban?");
    case Dialog::None:
        break;
    }
    return {};
}

QStringList ManagementOrganizationState::detailLines() const
{
    if (m_dialog != Dialog::Detail || !m_dialogDepartment)
        return {};
    const ManagementDepartment &d = *m_dialogDepartment;
    QStringList lines;
    if (d.companyName)
        lines << *d.companyName;
    if (d.shared) {
        lines << QStringLiteral("Dùng chung toàn công ty");
    } else {
        // The name is looked up in the branch list; a branch missing from it, or a list emptied by
        // wentOffline(), leaves the line out.
        for (const ManagementIdName &option : m_branches) {
            if (option.id == d.branchId)
                lines << option.name;
        }
    }
    lines << QStringLiteral("Thứ tự hiển thị ") + QString::number(d.displayOrder) << activeText(d.active);
    return lines;
}

QString ManagementOrganizationState::statusLabel() const
{
    if (!m_dialogDepartment)
        return {};
    return m_dialogDepartment->active ? QStringLiteral("Ngừng sử dụng") : QStringLiteral("Bật lại");
}

ManagementOrganizationState::CompanyRow ManagementOrganizationState::companyRow() const
{
    if (m_shared)
        return CompanyRow::Shared;
    // Only a new department outside the shared scope offers a choice. saveEditor() relies on this
    // to decide whether a company is required and sent.
    return m_dialogDepartment ? CompanyRow::Fixed : CompanyRow::Choice;
}

QString ManagementOrganizationState::companyText() const
{
    if (m_shared)
        return QStringLiteral("Dùng chung toàn công ty");
    return m_dialogDepartment ? m_dialogDepartment->companyName.value_or(QString()) : QString();
}

QStringList ManagementOrganizationState::companyNames() const
{
    QStringList names;
    if (m_page)
        for (const ManagementIdName &option : m_page->companies)
            names << option.name;
    return names;
}

int ManagementOrganizationState::companyIndex() const
{
    if (!m_page || !m_company)
        return -1;
    for (qsizetype i = 0; i < m_page->companies.size(); ++i) {
        if (m_page->companies.at(i).id == *m_company)
            return int(i);
    }
    return -1;
}

void ManagementOrganizationState::chooseCompany(int index)
{
    if (m_dialog != Dialog::Editor || !m_page || index < 0 || index >= m_page->companies.size())
        return;
    m_company = m_page->companies.at(index).id;
    m_companyError.clear();
    emit changed();
}

void ManagementOrganizationState::saveEditor()
{
    if (m_dialog != Dialog::Editor || !dialogAllowed())
        return;
    bool valid = m_name->validate();
    // validate() stands first, so the order is checked even when the name has failed and both
    // errors show at once.
    valid = m_order->validate() && valid;
    if (companyRow() == CompanyRow::Choice && !m_company) {
        m_companyError = QStringLiteral("Hãy chọn công ty.");
        valid = false;
    }
    if (!valid) {
        emit changed();
        return;
    }
    // Copied before closeDialog(), which clears m_dialogDepartment. The dialog closes ahead of the
    // write, whose outcome is then told by a snack bar.
    const std::optional<ManagementDepartment> department = m_dialogDepartment;
    const std::optional<qint64> company = companyRow() == CompanyRow::Choice ? m_company : std::nullopt;
    const QString name = m_name->text().trimmed();
    const std::optional<qint64> order = displayOrder(m_order->text());
    const quint64 serial = m_dialogSerial;
    closeDialog();
    save(serial, department, std::nullopt, company, name, order);
}

void ManagementOrganizationState::confirmStatus()
{
    if (m_dialog != Dialog::Status || !dialogAllowed() || !m_dialogDepartment)
        return;
    const ManagementDepartment department = *m_dialogDepartment;
    const quint64 serial = m_dialogSerial;
    closeDialog();
    // Only the flipped state is sent. With no name and no order, save() cannot take this for an
    // edit that changes nothing.
    save(serial, department, !department.active, std::nullopt, std::nullopt, std::nullopt);
}

void ManagementOrganizationState::showSnackBar(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text);
}

QCoro::Task<> ManagementOrganizationState::save(quint64 pageSerial, std::optional<ManagementDepartment> department,
                                                std::optional<bool> active, std::optional<qint64> company,
                                                std::optional<QString> name, std::optional<qint64> order)
{
    // A moved serial means the dialog was opened on a page since dropped or replaced; m_page must
    // be there because it is copied below.
    if (!current() || m_busy || !m_page || pageSerial != m_pageSerial)
        co_return;
    // An edit that changes nothing sends nothing.
    if (department && name && *name == department->name && order && *order == department->displayOrder)
        co_return;
    m_busy = true;
    emit changed();
    // Going offline or being revoked during the write resets m_page, so the copy supplies both the
    // request and the page number to return to.
    const ManagementOrganizationPage page = *m_page;
    QPointer<ManagementOrganizationState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    std::optional<ApiFailure> failure;
    try {
        co_await widgets::guardWrite(api->saveOrganizationDepartment(m_owner, active, company, name, order, department, page));
    } catch (const ApiFailure &e) {
        failure = e;
    }
    // If the rights or the connection went during the write, its outcome is not announced and
    // nothing is reloaded here; only m_busy is released further down.
    if (self && self->current()) {
        if (!failure) {
            self->showSnackBar(QStringLiteral("Đã lưu phòng ban."));
            // An add clears the search and shows page 1; an edit made on page 3 reloads page 3
            // with the search kept.
            if (!department) {
                self->m_search.clear();
                co_await self->load(1);
            } else {
                co_await self->load(page.page);
            }
        } else if (failure->statusCode() == 401 || failure->statusCode() == 403) {
            self->revoke();
        } else {
            // The list is reloaded after these failures too, as the department may have changed or
            // gone elsewhere.
            self->showSnackBar(failure->statusCode() == 404 ? QStringLiteral("Phòng ban đã thay đổi. Đang tải lại danh sách.")
                                                            : failure->message());
            co_await self->load(page.page);
        }
    }
    if (!self || !self->m_shown)
        co_return;
    // Held through the reload above, so no second save, search or branch change comes in between.
    self->m_busy = false;
    emit self->changed();
    // Makes up for a reconnect during the write, when rebuild() skips its own reload because
    // m_busy is set. A read already under way has a token in m_cancel and is left alone.
    if (self->current() && !self->m_page && !self->m_cancel)
        self->load(1);
}

} // namespace vudar
