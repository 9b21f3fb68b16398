/*
 * Holds a list screen to the rights it opened with and drives its reads, writes and dialogs.
 * starting() records the owner, the access revision and the additional branch; rebuild() compares
 * later provider values with them and closes the screen for good on a mismatch. Reads run under
 * one cancel token at a time: beginRead() replaces the token, and loadInto() drops an answer whose
 * token is no longer m_cancel. The write dialog lives on its own route, asks its guard again on
 * provider changes, and turns the outcome of a write into a close, another try or a block.
 */
#include "features/management/organization/branch_screen_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "features/management/management_pages.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/frame/route_lifetime.h"
#include "shared/widgets/write_guard.h"

#include <QQmlEngine>

namespace vudar {

namespace {

std::optional<qint64> additionalBranch(rt::ProviderContainer &c, const AuthSessionPtr &session)
{
    return additionalManagementBranchId(c.read(managementBranchSelectionProvider.notifier())->forOwner(session));
}

} // namespace

BranchScreenState::BranchScreenState(bool settledOnly, Texts texts, QObject *parent)
    : ScreenState(parent), m_texts(std::move(texts)), m_settledOnly(settledOnly)
{
    // Single-shot and restarted by each setSearch(), so keystrokes less than 250 ms apart end in
    // one loadPage(1).
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(searchDelay);
    connect(&m_debounce, &QTimer::timeout, this, [this] { loadPage(1); });
}

BranchScreenState::~BranchScreenState()
{
    // Cleared before the cancel, so whatever the cancel wakes finds current() false.
    m_mounted = false;
    cancelRead();
}

void BranchScreenState::setSession(AuthSessionPtr session)
{
    if (watching())
        return;
    m_owner = std::move(session);
    emit changed();
}

void BranchScreenState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    // A session set beforehand wins over the current one. With neither, the screen starts closed,
    // and a later sign-in does not reopen it.
    if (!m_owner)
        m_owner = c.read(currentSessionProvider);
    m_revision = c.read(managementAccessRevisionProvider);
    m_openedBranch = additionalBranch(c, m_owner);
    if (!m_owner)
        m_closed = true;
}

AuthSessionPtr BranchScreenState::sessionIn(const rt::AsyncValue<AuthSessionPtr> &state) const
{
    // For a settledOnly screen a state without data means no session; allowedFor() then fails and
    // rebuild() closes the screen, even if the session arrives a moment later.
    if (m_settledOnly && !state.hasData())
        return nullptr;
    return sessionOf(state);
}

bool BranchScreenState::allowedFor(const AuthSessionPtr &session, qint64 revision, const std::optional<qint64> &branch) const
{
    // The branch must match as an optional: opened with none and now on branch 7, the comparison
    // fails. The role code is tested on top of the owner, so a new code fails even where the owner
    // matches.
    return !m_closed && revision == m_revision && session && m_owner && isCompanyWorkspaceAdmin(*session)
        && sameManagementOwner(*m_owner, session.get()) && m_owner->user().companyRoleCode == session->user().companyRoleCode
        && branch == m_openedBranch;
}

bool BranchScreenState::current() const
{
    rt::ProviderContainer *c = providers();
    if (!m_mounted || !c)
        return false;
    // Read from the providers at the moment of the call; m_allowedNow and m_online are only as
    // fresh as the last rebuild().
    const AuthSessionPtr session = sessionIn(c->read(authControllerProvider));
    return allowedFor(session, c->read(managementAccessRevisionProvider), additionalBranch(*c, session))
        && !knownOffline(c->read(connectivityProvider));
}

void BranchScreenState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = sessionIn(w.watch(authControllerProvider));
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    // Watched for the dependency alone; the value is taken through additionalBranch() below, for
    // this session.
    w.watch(managementBranchSelectionProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    if (m_mounted && !m_closed && !allowedFor(session, revision, additionalBranch(w.container(), session)))
        close();
    m_allowedNow = !m_closed;
    m_online = !offline;
    const std::optional<bool> previous = m_lastOffline;
    m_lastOffline = offline;
    // The first rebuild has no previous value and loads nothing here; the first page comes from
    // started().
    if (m_mounted && !m_closed && previous && *previous != offline) {
        if (offline) {
            cancelRead();
            dropPage();
        } else {
            // Back online: page 1 of the search kept.
            QMetaObject::invokeMethod(this, [this] { loadPage(1); }, Qt::QueuedConnection);
        }
    }
    emit changed();
}

void BranchScreenState::containerGone()
{
    m_mounted = false;
    cancelRead();
    emit changed();
}

void BranchScreenState::cancelRead()
{
    // A pending search pause ends as well, so it cannot start a load on top of the read that
    // replaces this one.
    m_debounce.stop();
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
}

rt::CancelToken BranchScreenState::beginRead()
{
    // Has to come before m_cancel is set: cancelRead() would cancel and discard the new token.
    cancelRead();
    const rt::CancelToken token;
    m_cancel = token;
    m_failure.reset();
    dropPage();
    return token;
}

void BranchScreenState::close()
{
    m_closed = true;
    m_allowedNow = false;
    cancelRead();
    dropPage();
}

void BranchScreenState::closeAndInvalidate()
{
    // The screen is closed before the revision moves, so a rebuild caused by invalidate() finds
    // m_closed set and does not close it again.
    rt::ProviderContainer *c = providers();
    close();
    emit changed();
    if (c)
        c->read(managementAccessRevisionProvider.notifier())->invalidate();
}

void BranchScreenState::keepFailure(const ApiFailure &failure)
{
    // body() tests m_allowedNow before m_failure, so a denial shows the closed notice and not the
    // message kept below.
    if (isManagementAccessDenied(failure))
        close();
    m_failure = failure.message();
}

QCoro::Task<> BranchScreenState::sendWrite(QPointer<BranchScreenState> self, std::function<bool()> before,
                                           std::function<bool()> after, std::function<QCoro::Task<>()> write,
                                           std::shared_ptr<bool> attempted)
{
    // `attempted` turns true only past this check, which lets the caller tell a write refused here
    // from one that was started and then failed.
    if (!self || !before())
        throw ApiFailure(QStringLiteral("Quyền hoặc dữ liệu đã thay đổi."));
    *attempted = true;
    try {
        co_await write();
    } catch (const ApiFailure &failure) {
        if (failure.statusCode() == 403 && self && self->current())
            self->closeAndInvalidate();
        throw;
    }
    if (!self || !after())
        throw ApiFailure(QStringLiteral("Phiên quản trị đã thay đổi."));
}

BranchScreenState::Body BranchScreenState::body() const
{
    // The order decides which notice wins: a screen both closed and offline says Offline with
    // offlineFirst and Closed without it.
    if (m_texts.offlineFirst && !m_online)
        return Body::Offline;
    if (!m_allowedNow)
        return Body::Closed;
    if (!m_online)
        return Body::Offline;
    if (m_failure)
        return Body::Failed;
    const std::optional<Shown> page = shown();
    if (!page)
        return Body::Loading;
    return page->empty ? Body::Empty : Body::List;
}

QString BranchScreenState::message() const
{
    switch (body()) {
    case Body::Closed:
        return m_texts.closed;
    case Body::Offline:
        return m_texts.offline;
    case Body::Failed:
        return *m_failure;
    case Body::Empty:
        return m_texts.empty;
    default:
        return {};
    }
}

QString BranchScreenState::icon() const
{
    switch (body()) {
    case Body::Closed:
        return QStringLiteral("lock");
    case Body::Offline:
        return QStringLiteral("cloud_off");
    case Body::Failed:
        return QStringLiteral("info");
    default:
        return m_texts.emptyIcon;
    }
}

bool BranchScreenState::pagerShown() const
{
    const std::optional<Shown> page = shown();
    return page && page->totalPages > 1;
}

QString BranchScreenState::pageText() const
{
    const std::optional<Shown> page = shown();
    return page ? QStringLiteral("Trang ") + QString::number(page->page) + u'/' + QString::number(page->totalPages) : QString();
}

bool BranchScreenState::previousEnabled() const
{
    const std::optional<Shown> page = shown();
    return page && page->page >= 2;
}

bool BranchScreenState::nextEnabled() const
{
    const std::optional<Shown> page = shown();
    return page && page->page < page->totalPages;
}

void BranchScreenState::previousPage()
{
    if (previousEnabled())
        loadPage(shownPageNumber() - 1);
}

void BranchScreenState::nextPage()
{
    if (nextEnabled())
        loadPage(shownPageNumber() + 1);
}

void BranchScreenState::setSearch(const QString &text)
{
    if (!m_mounted || m_closed)
        return;
    m_search = text.trimmed();
    // Once the failure and the page are gone, body() says Loading through the pause, before any
    // request is out.
    cancelRead();
    m_failure.reset();
    dropPage();
    m_debounce.start();
    emit changed();
}

void BranchScreenState::showSnackBar(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text, std::chrono::seconds(4));
}

QCoro::Task<QVariant> BranchScreenState::showDialog(QObject *dialog, const char *view, const QString &name)
{
    rt::Navigator *navigator = rt::Navigator::of(this);
    auto *write = qobject_cast<BranchWriteDialogState *>(dialog);
    // The dialog belongs to this method from the call on, so one that cannot be shown is deleted
    // here.
    if (!navigator || !write) {
        delete dialog;
        co_return QVariant();
    }
    // The QML engine may collect the dialog once nothing there refers to it, hence the QPointer in
    // the callback below.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::JavaScriptOwnership);
    QPointer<BranchWriteDialogState> guard(write);
    rt::Route route = rt::Route::page(managementViewUrl(view), {{QStringLiteral("dialog"), QVariant::fromValue(dialog)}}, name);
    write->start(navigator, route.id);
    widgets::onRouteGone(write, navigator, route.id, [guard] {
        if (guard)
            guard->stop();
    });
    QPointer<rt::Navigator> host(navigator);
    rt::DialogOptions options;
    options.dismissible = false;
    QVariant answer;
    // A showDialog() that throws gives the caller the same invalid QVariant as a dialog dismissed
    // without an answer.
    try {
        answer = co_await host->showDialog(std::move(route), options);
    } catch (...) {
    }
    co_return answer;
}

BranchWriteDialogState::BranchWriteDialogState(rt::ContainerHandle *handle, std::function<bool()> guard, QObject *parent)
    : ScreenState(parent), m_guard(std::move(guard))
{
    setContainer(handle);
}

BranchWriteDialogState::~BranchWriteDialogState()
{
    m_shown = false;
}

void BranchWriteDialogState::start(rt::Navigator *navigator, rt::RouteId route)
{
    m_navigator = navigator;
    m_route = route;
    if (!container())
        return;
    // rebuild() computes m_allowed from m_shown, so the flag is set before the state is started;
    // without a container it stays false and ready() refuses to send.
    m_shown = true;
    componentComplete();
    if (navigator && route) {
        QPointer<BranchWriteDialogState> self(this);
        // Keeps the route from being popped while a write runs; a dialog already deleted no longer
        // holds it.
        navigator->setPopGuard(route, this, [self] { return !self || !self->m_busy; });
    }
}

void BranchWriteDialogState::stop()
{
    m_shown = false;
    wipeSecrets();
    watcher().reset();
}

void BranchWriteDialogState::rebuild(rt::ProviderWatcher &w)
{
    // The values are not used: watching them makes this run again on a change, and the verdict is
    // m_guard's.
    w.watch(authControllerProvider);
    w.watch(managementAccessRevisionProvider);
    w.watch(managementBranchSelectionProvider);
    w.watch(connectivityProvider);
    m_allowed = m_shown && m_guard && m_guard();
    if (!m_allowed)
        wipeSecrets();
    emit changed();
}

void BranchWriteDialogState::cancel()
{
    if (!m_busy)
        close(false);
}

void BranchWriteDialogState::dismiss()
{
    // Refused only while a write runs with the rights intact. The invalid QVariant differs from
    // the false of cancel() and the true of run().
    if (!m_busy || !m_allowed)
        close(QVariant());
}

void BranchWriteDialogState::close(QVariant result)
{
    // The first result wins, and it is stored before the route is removed, so a close() set off by
    // the removal does nothing.
    if (m_result)
        return;
    m_result = result;
    if (m_navigator && m_route)
        m_navigator->remove(m_route, result);
}

QCoro::Task<> BranchWriteDialogState::run(std::function<QCoro::Task<>()> write, QString wrongPassword)
{
    m_busy = true;
    m_error.clear();
    emit changed();
    QPointer<BranchWriteDialogState> self(this);
    std::optional<ApiFailure> failure;
    try {
        co_await widgets::guardWrite(write());
    } catch (const ApiFailure &e) {
        failure = e;
    }
    // dismiss() can close a busy dialog once its rights are gone; the outcome of the write then
    // changes nothing here.
    if (!self || self->m_result)
        co_return;
    self->m_busy = false;
    if (!failure) {
        self->close(true);
        emit self->changed();
        co_return;
    }
    const std::optional<int> status = failure->statusCode();
    // A failure without a status equals none of the four and blocks. After a 422 the fields are
    // editable again; after a 409 ready() stays false and only closing is left.
    const bool retry = status == 401 || status == 422 || status == 428 || status == 429;
    self->m_blocked = !retry;
    self->m_error = status == 401 ? wrongPassword : failure->message();
    emit self->changed();
}

} // namespace vudar
