/*
 * Drives the archived customer page from its first read to a finished restore. Reads go through
 * load and read; a new search, a page turn or a lost scope cancels the read before it, and an
 * answer counts only while its own token is still in m_readToken. A restore goes from restore,
 * which opens the confirmation, through answerRestore, which checks that the list has not moved,
 * to runRestore, which writes and then reads the page again. Both coroutines ask isCurrent again
 * after waiting, since session, revision and connection can move meanwhile.
 */
#include "features/management/customers/customer_archive_state.h"

#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/utils/vietnam_time.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_clock.h"
#include "features/management/management_pages.h"
#include "runtime/snack_bars.h"

#include <QPointer>

namespace vudar {

CustomerArchiveState::CustomerArchiveState(QObject *parent) : ScreenState(parent) {}

CustomerArchiveState::~CustomerArchiveState()
{
    m_searchDebounce.cancel();
    cancelRead();
}

void CustomerArchiveState::setSessionValue(const QVariant &value)
{
    // The session is fixed once the page watches its providers; hasScope compares the current
    // session with it from then on.
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

QVariant CustomerArchiveState::scopeBranchValue() const
{
    return m_scope.branchId ? QVariant(*m_scope.branchId) : QVariant();
}

void CustomerArchiveState::setScopeBranchValue(const QVariant &value)
{
    if (watching())
        return;
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    // An invalid, null or non-numeric value leaves no branch. A 0 converts, so it is kept as
    // branch 0 and not taken for "none".
    m_scope.branchId = value.isValid() && !value.isNull() && ok ? std::optional<qint64>(id) : std::nullopt;
    emit changed();
}

void CustomerArchiveState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    // Kept as a member because setSearchText needs it for its timer and starts none without it.
    m_clock = c.read(managementClockProvider);
    // Fixed for the page's life: any later move ends it.
    m_revision = c.read(managementAccessRevisionProvider);
}

void CustomerArchiveState::containerGone()
{
    m_shown = false;
    m_searchDebounce.cancel();
    cancelRead();
}

bool CustomerArchiveState::hasScope(const AuthSessionPtr &session, qint64 revision) const
{
    // m_scopeLost comes first and is never taken back, so a session or revision that returns to
    // its old value does not revive the page.
    return !m_scopeLost && revision == m_revision && sameWorkerScope(m_session, session);
}

bool CustomerArchiveState::knownOfflineNow() const
{
    return providers() && knownOffline(providers()->read(connectivityProvider));
}

qint64 CustomerArchiveState::readRevision() const
{
    return providers() ? providers()->read(managementAccessRevisionProvider) : -1;
}

bool CustomerArchiveState::isCurrent() const
{
    return m_shown && providers() && hasScope(providers()->read(currentSessionProvider), readRevision()) && !knownOfflineNow();
}

void CustomerArchiveState::cancelRead()
{
    // Emptying the member matters as much as cancelling: a read that still answers finds its token
    // gone and drops the answer.
    if (m_readToken)
        m_readToken->cancel();
    m_readToken.reset();
}

void CustomerArchiveState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    // The first loss of scope also takes the rows away, so that none stay in memory for a session
    // that may no longer see them.
    if (!m_scopeLost && !hasScope(session, revision)) {
        m_scopeLost = true;
        m_searchDebounce.cancel();
        cancelRead();
        m_page.reset();
    }
    // On the first run wasOffline is empty: starting offline clears the list, while starting
    // online loads nothing here, since started() does that. Later only a change of state acts, for
    // example true to false loads page 1.
    const std::optional<bool> wasOffline = std::exchange(m_lastOffline, offline);
    if (offline && wasOffline != offline) {
        m_searchDebounce.cancel();
        cancelRead();
        m_page.reset();
    } else if (!offline && wasOffline == true && !m_restoring) {
        load(1);
    }
    emit changed();
}

void CustomerArchiveState::setSearchText(const QString &text)
{
    if (m_restoring || !m_shown)
        return;
    // Cut first, trimmed second: three blanks followed by 130 letters leave 117 letters, not 120.
    m_query = text.left(maxSearchLength).trimmed();
    m_searchDebounce.cancel();
    cancelRead();
    // With page and failure both gone, results() says Loading through the pause, so rows of the
    // old search never stand under the new text.
    m_page.reset();
    m_failure.reset();
    emit changed();
    if (!m_clock)
        return;
    // The timer may outlive the page, hence the weak pointer. The text itself is not captured;
    // read takes m_query when it runs.
    QPointer<CustomerArchiveState> self(this);
    m_searchDebounce = m_clock->singleShot(searchPause, [self] {
        if (self)
            self->load(1);
    });
}

void CustomerArchiveState::previousPage()
{
    if (previousEnabled())
        load(m_page->page - 1);
}

void CustomerArchiveState::nextPage()
{
    if (nextEnabled())
        load(m_page->page + 1);
}

void CustomerArchiveState::load(qint64 page)
{
    if (!isCurrent())
        return;
    read(page);
}

// Reads one page and shows it, or its failure. The newest call wins, because each one cancels the
// read before it and puts its own token in m_readToken.
QCoro::Task<> CustomerArchiveState::read(qint64 page)
{
    if (!isCurrent())
        co_return;
    cancelRead();
    const rt::CancelToken token;
    m_readToken = token;
    m_page.reset();
    m_failure.reset();
    emit changed();
    QPointer<CustomerArchiveState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    std::optional<ManagementCustomerArchivePage> answer;
    std::optional<ApiFailure> failure;
    try {
        answer = co_await api->archivedCustomers(m_session, token, page, m_scope, m_query);
    } catch (const ApiFailure &f) {
        failure = f;
    } catch (const rt::CancelledException &) {
        // Nothing to tidy up: cancelRead has already emptied m_readToken, and whoever called it
        // has set the state that follows.
        co_return;
    } catch (...) {
        failure = ApiFailure::invalidResponse();
    }
    // self is tested first, as the page may have been destroyed during the wait. A differing token
    // means that a later read, or a cancel, has taken over.
    if (!self || !self->isCurrent() || self->m_readToken != token)
        co_return;
    if (answer) {
        // Records went meanwhile: the new last page instead.
        if (answer->totalPages < page) {
            // Restoring the only row of page 3 can leave totalPages at 2; asking for 3 again then
            // leads to a read of page 2 instead of an empty list.
            co_await self->read(answer->totalPages);
            co_return;
        }
        self->m_page = std::move(answer);
    } else {
        // A denial ends the page for good: body() turns to ScopeLost through hasScope, ahead of
        // the failure kept below.
        if (isManagementAccessDenied(*failure))
            self->m_scopeLost = true;
        self->m_failure = std::move(failure);
    }
    // An empty token means that no read is running, which the end of runRestore relies on.
    self->m_readToken.reset();
    emit self->changed();
}

void CustomerArchiveState::restore(int row)
{
    if (!isCurrent() || m_restoring || !m_page || m_confirm || row < 0 || row >= m_page->items.size())
        return;
    // A copy, since m_page can be dropped or replaced while the dialog is open.
    const ManagementArchivedCustomer customer = m_page->items.at(row);
    if (!customer.branchId)
        return;
    m_confirm = Confirm{*m_page, customer};
    emit changed();
}

// Asks the providers anew on each call, so an open dialog turns its button off and changes its
// text as soon as the scope or the connection goes. rebuild emits changed for that.
bool CustomerArchiveState::confirmAllowed() const
{
    return m_confirm && providers() && hasScope(providers()->read(currentSessionProvider), readRevision()) && !knownOfflineNow();
}

QString CustomerArchiveState::confirmText() const
{
    if (!m_confirm)
        return {};
    if (!confirmAllowed())
        return QStringLiteral("Quyền hoặc kết nối đã thay đổi.");
    return m_confirm->customer.title + QStringLiteral(" sẽ xuất hiện lại trong danh sách khách hàng.");
}

namespace {

// Two lists are the same when scope, page numbers and each row's id, fingerprint and branch agree
// in order. A new fingerprint on another row is enough to make them differ; a changed title alone
// is not.
bool samePage(const ManagementCustomerArchivePage &a, const ManagementCustomerArchivePage &b)
{
    if (a.scope != b.scope || a.page != b.page || a.totalPages != b.totalPages || a.items.size() != b.items.size())
        return false;
    for (qsizetype i = 0; i < a.items.size(); ++i) {
        const ManagementArchivedCustomer &x = a.items.at(i);
        const ManagementArchivedCustomer &y = b.items.at(i);
        if (x.id != y.id || x.expectedFingerprint != y.expectedFingerprint || x.branchId != y.branchId)
            return false;
    }
    return true;
}

} // namespace

void CustomerArchiveState::answerRestore(bool confirmed)
{
    if (!m_confirm)
        return;
    // Taken out before any check, so that a second answer finds nothing and a refused one leaves
    // the dialog closed.
    const Confirm confirm = *std::exchange(m_confirm, std::nullopt);
    emit changed();
    // The dialog may have been confirmed just before its scope moved.
    if (!confirmed || !isCurrent() || m_restoring || !m_page || !samePage(*m_page, confirm.page))
        return;
    runRestore(confirm.page, confirm.customer);
}

// Both arguments are passed by value: the caller does not wait, and its own copies are gone after
// the first suspension.
QCoro::Task<> CustomerArchiveState::runRestore(ManagementCustomerArchivePage page, ManagementArchivedCustomer customer)
{
    m_restoring = true;
    emit changed();
    QPointer<CustomerArchiveState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    const qint64 number = page.page;
    std::optional<ApiFailure> failure;
    bool done = false;
    try {
        co_await api->restoreArchivedCustomer(m_session, customer, page);
        done = true;
    } catch (const ApiFailure &f) {
        failure = f;
    } catch (...) {
        failure = ApiFailure::invalidResponse();
    }
    if (!self)
        co_return;
    if (self->isCurrent()) {
        if (done) {
            self->showSnackBar(QStringLiteral("Đã khôi phục khách hàng."));
            // m_restoring stays set during this read, so paging, searching and further restores
            // wait for the new list.
            co_await self->read(number);
        } else if (failure) {
            const std::optional<int> status = failure->statusCode();
            if (status == 401 || status == 403) {
                // Set by hand before the notifier is told, so the page has ended whatever order
                // the watchers run in.
                self->m_scopeLost = true;
                self->m_page.reset();
                self->cancelRead();
                self->providers()->read(managementAccessRevisionProvider.notifier())->invalidate();
            } else {
                self->showSnackBar(status == 404 ? QStringLiteral("Hồ sơ đã thay đổi. Danh sách sẽ được làm mới.") : failure->message());
                co_await self->read(number);
            }
        }
    }
    if (!self)
        co_return;
    // While this flag was set, rebuild skipped its reload on coming back online; the check below
    // makes up for it with page 1. A list, a running read or a failure means there is nothing to
    // make up.
    self->m_restoring = false;
    // The list went while the restore ran.
    if (self->isCurrent() && !self->m_page && !self->m_readToken && !self->m_failure)
        self->read(1);
    emit self->changed();
}

void CustomerArchiveState::showSnackBar(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text);
}

// Asks the providers and not only the flags, so the answer is right even before rebuild has run. A
// lost scope outranks being offline, because reconnecting cannot bring it back.
CustomerArchiveState::Body CustomerArchiveState::body() const
{
    if (!providers() || !hasScope(providers()->read(currentSessionProvider), readRevision()))
        return Body::ScopeLost;
    if (knownOfflineNow())
        return Body::Offline;
    return Body::Content;
}

CustomerArchiveState::Results CustomerArchiveState::results() const
{
    if (m_failure)
        return Results::Failed;
    if (!m_page)
        return Results::Loading;
    return m_page->items.isEmpty() ? Results::Empty : Results::Rows;
}

QVariantList CustomerArchiveState::rows() const
{
    QVariantList out;
    if (!m_page)
        return out;
    for (const ManagementArchivedCustomer &c : m_page->items) {
        const QString when = VietnamTime::format(c.archivedAt, QStringLiteral("dd/MM/yyyy HH:mm"));
        // restoreEnabled follows the same branch rule as restore(), which ignores a row without a
        // branch.
        out.push_back(QVariantMap{{QStringLiteral("id"), c.id},
                                  {QStringLiteral("title"), c.title},
                                  {QStringLiteral("line"), c.subtitle.isEmpty() ? when : c.subtitle + QStringLiteral(" · ") + when},
                                  {QStringLiteral("tooltip"), QStringLiteral("Khôi phục ") + c.title},
                                  {QStringLiteral("restoreEnabled"), !m_restoring && c.branchId.has_value()}});
    }
    return out;
}

QString CustomerArchiveState::pageText() const
{
    if (!m_page)
        return {};
    return QStringLiteral("Trang %1/%2").arg(m_page->page).arg(m_page->totalPages);
}

rt::Route customerArchiveRoute(rt::ContainerHandle *container, AuthSessionPtr session, CustomerArchiveScope scope)
{
    // No branch travels as an empty QVariant, the form that scopeBranchValue gives and
    // setScopeBranchValue turns back into none.
    return rt::Route::page(managementViewUrl("CustomerArchivePage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(std::move(session))},
                            {QStringLiteral("scopeBranch"), scope.branchId ? QVariant(*scope.branchId) : QVariant()}},
                           QStringLiteral("management/customer-archive"));
}

} // namespace vudar
