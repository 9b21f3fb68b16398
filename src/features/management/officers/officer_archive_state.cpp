/*
 * Shows archived officers one page at a time and restores one after a dialog. load() fetches a
 * page and cancels the read before it; restoreRow() reloads the shown page after a success or a
 * 409. Both act on an answer only if the object still exists and ready() holds. rebuild() closes
 * the state when the session or access revision moves, and body() turns the flags into the one
 * view to draw. m_pageSerial ties a drawn row to its page, so a row from an older page is not
 * restored.
 */
#include "features/management/officers/officer_archive_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_pages.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <QPointer>

namespace vudar {

namespace {

// Rejecting answers false. restoreRow() goes on only for an answer of true, so a dialog dismissed
// without a value counts as a refusal too.
rt::Route restoreDialog(const QString &title)
{
    return rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                           {{QStringLiteral("title"), QStringLiteral("Khôi phục hồ sơ?")},
                            {QStringLiteral("text"), title + QStringLiteral(" sẽ xuất hiện lại trong Nhân sự 360°.")},
                            {QStringLiteral("acceptText"), QStringLiteral("Khôi phục")},
                            {QStringLiteral("rejectText"), QStringLiteral("Hủy")},
                            {QStringLiteral("rejectValue"), false}},
                           QStringLiteral("management/officer-restore"));
}

} // namespace

rt::Route officerArchiveRoute(rt::ContainerHandle *container, const AuthSessionPtr &session)
{
    return rt::Route::page(managementViewUrl("ManagementOfficerArchiveScreen.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)}},
                           QStringLiteral("management/officer-archive"));
}

OfficerArchiveState::OfficerArchiveState(QObject *parent) : ScreenState(parent) {}

OfficerArchiveState::~OfficerArchiveState()
{
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
}

void OfficerArchiveState::setSessionValue(const QVariant &value)
{
    setSession(value.value<AuthSessionPtr>());
}

void OfficerArchiveState::setSession(AuthSessionPtr session)
{
    if (watching())
        return;
    m_owner = std::move(session);
    emit changed();
}

void OfficerArchiveState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    if (!m_owner)
        m_owner = c.read(currentSessionProvider);
    m_revision = c.read(managementAccessRevisionProvider);
}

// load() returns at once unless ready() holds, so starting() must have set m_mounted, the owner
// and the revision before this.
void OfficerArchiveState::started()
{
    load(1);
}

bool OfficerArchiveState::hasScope(const AuthSessionPtr &session, qint64 revision) const
{
    // The same owner, role and company role code.
    return !m_closed && revision == m_revision && sameWorkerScope(m_owner, session);
}

// Being offline makes this false as well, so load() drops an answer that arrives after the
// connection was lost.
bool OfficerArchiveState::ready() const
{
    rt::ProviderContainer *c = providers();
    return m_mounted && c && hasScope(c->read(currentSessionProvider), c->read(managementAccessRevisionProvider))
        && !knownOffline(c->read(connectivityProvider));
}

// m_closed makes hasScope() false, so ready() fails from now on and a read still in flight
// discards its answer. Nothing here reopens the state.
void OfficerArchiveState::close()
{
    m_closed = true;
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
}

void OfficerArchiveState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    m_online = !knownOffline(w.watch(connectivityProvider));
    if (m_mounted && !m_closed && (revision != m_revision || !hasScope(current, m_revision)))
        close();
    m_inScope = hasScope(current, revision);
    emit changed();
}

void OfficerArchiveState::containerGone()
{
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
    emit changed();
}

// The order of the tests decides. A page already loaded gives Offline while the connection is lost
// and List again once it is back, because m_page is kept. A failed load leaves no page and so ends
// as Empty, where message() puts the failure text in place of the usual line.
OfficerArchiveState::Body OfficerArchiveState::body() const
{
    if (m_closed || !m_inScope)
        return Body::Closed;
    if (!m_online)
        return Body::Offline;
    if (m_loading)
        return Body::Loading;
    if (!m_page || m_page->items.isEmpty())
        return Body::Empty;
    return Body::List;
}

QString OfficerArchiveState::message() const
{
    switch (body()) {
    case Body::Closed:
        return QStringLiteral("Quyền truy cập đã thay đổi.");
    case Body::Offline:
        return QStringLiteral("Chưa có kết nối.");
    case Body::Empty:
        return m_failure.value_or(QStringLiteral("Chưa có hồ sơ đã lưu trữ."));
    default:
        return {};
    }
}

QVariantList OfficerArchiveState::rows() const
{
    QVariantList out;
    if (!m_page)
        return out;
    for (const ManagementItem &item : m_page->items)
        out.push_back(QVariantMap{{QStringLiteral("title"), item.title}, {QStringLiteral("subtitle"), item.subtitle}});
    return out;
}

bool OfficerArchiveState::refreshEnabled() const
{
    return m_inScope && !m_closed && m_online && !m_restoring;
}

QString OfficerArchiveState::pageText() const
{
    return m_page ? QStringLiteral("Trang ") + QString::number(m_page->page) + u'/' + QString::number(m_page->totalPages) : QString();
}

void OfficerArchiveState::refresh()
{
    if (refreshEnabled())
        load(shownPageNumber());
}

void OfficerArchiveState::previousPage()
{
    if (previousEnabled())
        load(m_page->page - 1);
}

void OfficerArchiveState::nextPage()
{
    if (nextEnabled())
        load(m_page->page + 1);
}

QCoro::Task<> OfficerArchiveState::load(qint64 page)
{
    if (!ready())
        co_return;
    if (m_cancel)
        m_cancel->cancel();
    const rt::CancelToken token;
    m_cancel = token;
    m_loading = true;
    m_failure.reset();
    m_page.reset();
    // The serial moves both when the old page is dropped and when the new one arrives. From 0, the
    // first load makes it 1 and its answer 2; a refresh makes it 3, and a restore that passes 2 is
    // then refused.
    ++m_pageSerial;
    emit changed();
    QPointer<OfficerArchiveState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    // The token comparison recognises a newer load(): that one has replaced m_cancel, so the older
    // call leaves the state alone.
    const auto current = [&] { return self && self->ready() && self->m_cancel == token; };
    try {
        ManagementPage answer = co_await api->archivedOfficers(m_owner, token, page);
        if (!current())
            co_return;
        // A page past the end comes back as the last one; an archive of no pages is shown as it is.
        if (answer.totalPages >= 1 && answer.totalPages < page) {
            // Example: the one row of page 3 was restored, so 2 pages remain. load(3) gets
            // totalPages 2 and calls load(2), which installs its own token and loading state; this
            // call must return without touching them.
            load(answer.totalPages);
            co_return;
        }
        m_page = std::move(answer);
        ++m_pageSerial;
    } catch (const ApiFailure &failure) {
        if (!current())
            co_return;
        if (isManagementAccessDenied(failure))
            close();
        m_failure = failure.message();
    }
    m_loading = false;
    emit changed();
}

void OfficerArchiveState::showSnackBar(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text);
}

QCoro::Task<> OfficerArchiveState::restoreRow(int index, quint64 pageSerial)
{
    const auto drawnPage = [this, pageSerial] { return m_page && m_pageSerial == pageSerial; };
    if (!ready() || m_restoring || !drawnPage() || index < 0 || index >= m_page->items.size())
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return;
    // Copied before the dialog, because m_page may be replaced while it is open.
    const ManagementItem item = m_page->items.at(index);
    QPointer<OfficerArchiveState> self(this);
    QVariant answer;
    try {
        answer = co_await navigator->showDialog(restoreDialog(item.title));
    } catch (...) {
    }
    // Scope, busy state and page are checked again, as they may have changed while the dialog was
    // open. An exception from the dialog leaves answer invalid, which ends here as a refusal.
    if (!self || answer != QVariant(true) || !ready() || m_restoring || !drawnPage())
        co_return;
    m_restoring = true;
    emit changed();
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    try {
        co_await api->restoreOfficer(m_owner, item);
        if (self && self->ready()) {
            showSnackBar(QStringLiteral("Đã khôi phục hồ sơ."));
            load(shownPageNumber());
        }
    } catch (const ApiFailure &failure) {
        if (self && self->ready()) {
            if (isManagementAccessDenied(failure)) {
                close();
            } else {
                showSnackBar(failure.message());
                if (failure.statusCode() == 409)
                    load(shownPageNumber());
            }
        }
    }
    // Runs even when the scope was lost during the request, so m_restoring does not stay set on a
    // mounted page.
    if (self && m_mounted) {
        m_restoring = false;
        emit changed();
    }
}

} // namespace vudar
