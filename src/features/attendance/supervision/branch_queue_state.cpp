/*
 * Drives the branch approval queue: an entry tile, a paged list and a decision dialog. The tile
 * hands the page the session, branch and review branch it saw, and the page closes itself once the
 * session or review branch no longer matches. Each load or clear raises m_generation, so a late
 * answer or an open dialog can tell that the list has moved on. A decision runs from the dialog
 * through a guarded write to a reload of the same page.
 */
#include "features/attendance/supervision/branch_queue_state.h"

#include "core/management/management_branch_selection.h"
#include "core/models/notification_session.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

namespace vudar {

namespace {

QUrl viewUrl(const char *file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Attendance/") + QString::fromLatin1(file));
}

// This reads without watching, so a rebuild that depends on the result has to watch
// managementBranchSelectionProvider itself.
std::optional<qint64> reviewBranchOf(rt::ProviderContainer &container, const AuthSessionPtr &session)
{
    return additionalManagementBranchId(container.read(managementBranchSelectionProvider.notifier())->forOwner(session));
}

// An absent id becomes an invalid variant, which setReviewBranchValue() turns back into an empty
// optional.
QVariant optionalId(const std::optional<qint64> &id)
{
    return id ? QVariant(*id) : QVariant();
}

} // namespace

// The right to load the queue is judged on the current session, not on the opened one, and no
// current session means false.
bool isSameQueueOwner(const AuthSessionPtr &opened, const AuthSessionPtr &current)
{
    return current && canLoadBranchAttendanceQueue(*current) && isSameNotificationSession(opened, current);
}

// The parameters are taken by value so that they live in the coroutine's frame across the wait. An
// empty result covers being offline and not being the owner as well as an empty answer from the
// server, and the tile stays hidden for each of them.
QCoro::Task<std::optional<BranchAttendanceQueue>> build::availableBranchQueue(rt::Ref ref, BranchQueueKey key)
{
    // The value is not used; watching it makes a change of access ask the server again.
    ref.watch(managementAccessRevisionProvider);
    const AuthSessionPtr current = ref.watch(currentSessionProvider);
    const bool online = !knownOffline(ref.watch(connectivityProvider));
    if (!online || !isSameQueueOwner(key.session, current))
        co_return std::nullopt;
    const SmartAttendanceBranchApiPtr api = ref.watch(smartAttendanceBranchApiProvider);
    std::optional<BranchAttendanceQueue> page = co_await api->queue(key.session);
    co_return page;
}

// The entry tile.

void BranchQueueEntryState::rebuild(rt::ProviderWatcher &w)
{
    // The tile is the signed-in user's: a new sign-in makes it that user's tile.
    m_session = w.watch(currentSessionProvider);
    // Each rebuild starts from hidden and not failed, so a queue that is still loading, or came
    // back empty, leaves no tile behind.
    m_shown = false;
    m_failed = false;
    if (isSameQueueOwner(m_session, m_session)) {
        w.watch(managementBranchSelectionProvider);
        const rt::AsyncValue<std::optional<BranchAttendanceQueue>> queue
            = w.watch(availableBranchQueueProvider(BranchQueueKey{m_session}));
        if (queue.isLoading()) {
        } else if (queue.hasError()) {
            // A failed query still shows the tile, but openNow() refuses to open it while m_failed
            // is set.
            m_shown = true;
            m_failed = true;
        } else if (const std::optional<BranchAttendanceQueue> *page = queue.valueOrNull(); page && *page) {
            m_shown = true;
            m_title = (*page)->finalApproval ? QStringLiteral("Duyệt yêu cầu") : QStringLiteral("Duyệt cấp đầu");
            // The branch and review branch are remembered so that openNow() can tell whether they
            // have moved since the tile was drawn.
            m_branchId = (*page)->branchId;
            m_reviewBranch = reviewBranchOf(w.container(), m_session);
        }
    }
    emit changed();
}

void BranchQueueEntryState::recheck()
{
    if (watching() && m_session)
        watcher()->container().invalidate(availableBranchQueueProvider(BranchQueueKey{m_session}));
}

void BranchQueueEntryState::open()
{
    openNow();
}

QCoro::Task<> BranchQueueEntryState::openNow()
{
    if (!watching() || !m_shown || m_failed)
        co_return;
    rt::ProviderContainer &c = watcher()->container();
    const AuthSessionPtr session = m_session;
    const BranchQueueKey key{session};
    const auto queue = c.read(availableBranchQueueProvider(key));
    const std::optional<BranchAttendanceQueue> *page = queue.valueOrNull();
    // Everything is read afresh, because the tile shows the state of its last rebuild. If it was
    // built for branch 7 and the cached page now says 9, nothing opens.
    if (!isSameQueueOwner(session, c.read(currentSessionProvider)) || knownOffline(c.read(connectivityProvider))
        || queue.isLoading() || !page || !*page || (*page)->branchId != m_branchId
        || reviewBranchOf(c, session) != m_reviewBranch)
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return;
    QVariantMap properties{{QStringLiteral("container"), QVariant::fromValue(container())},
                           {QStringLiteral("session"), QVariant::fromValue(session)},
                           {QStringLiteral("branchId"), m_branchId},
                           {QStringLiteral("reviewBranch"), optionalId(m_reviewBranch)}};
    // The tile may be destroyed while the page is open, so after the wait it is reached only
    // through this pointer.
    QPointer<BranchQueueEntryState> self(this);
    rt::Route route = rt::Route::page(viewUrl("BranchQueuePage.qml"), std::move(properties));
    // A failed push is swallowed so that the refresh below still runs.
    try {
        co_await navigator->push(std::move(route));
    } catch (...) {
    }
    // Requests may have been decided on the page, so the cached first page is dropped and asked
    // for again.
    if (self && self->m_shown && self->watching())
        self->watcher()->container().invalidate(availableBranchQueueProvider(key));
}

// The decision dialog.

BranchDecisionFlow::BranchDecisionFlow(QString title, QString userName, QString summary,
                                       std::function<bool()> stillCurrent, QObject *parent)
    : QObject(parent), m_title(std::move(title)), m_userName(std::move(userName)), m_summary(std::move(summary)),
      m_stillCurrent(std::move(stillCurrent))
{
}

QString BranchDecisionFlow::notice() const
{
    // A lost connection takes precedence over a changed session when the reason is chosen.
    if (m_formShown)
        return QString();
    return m_connectionLost ? QStringLiteral("Kết nối đã gián đoạn. Hãy mở lại yêu cầu từ danh sách.")
                            : QStringLiteral("Quyền hoặc phiên đã thay đổi. Hãy mở lại yêu cầu.");
}

void BranchDecisionFlow::setNote(const QString &note)
{
    if (!m_formShown || note == m_note)
        return;
    // A text of 1200 characters keeps its first 1000.
    m_note = note.left(1000);
    emit changed();
}

// An invalid variant means the decision may not go ahead. An empty note still comes back as a
// valid string, which is how decideNow() tells a confirmation without a note from a dismissal.
QVariant BranchDecisionFlow::confirmation() const
{
    if (!m_formShown || !m_stillCurrent())
        return {};
    return m_note.trimmed();
}

void BranchDecisionFlow::update(bool online, bool sameOwner, bool sameRevision)
{
    // A lost connection is final for this dialog; a change of session or access only clears the note.
    if (!online)
        m_connectionLost = true;
    if (!online || !sameOwner || !sameRevision)
        m_note.clear();
    // Computed anew on each update, so the form can return if the owner and revision match again,
    // though with an empty note. After a lost connection it cannot.
    m_formShown = !m_connectionLost && sameOwner && sameRevision && m_stillCurrent();
    emit changed();
}

// The queue page.

BranchQueueState::BranchQueueState(QObject *parent) : ScreenState(parent) {}

BranchQueueState::~BranchQueueState()
{
    // From here on sameOwner() answers false before it reads any provider.
    m_shown = false;
}

void BranchQueueState::setSessionValue(const QVariant &value)
{
    // The opener's values are fixed once watching starts, because the page keeps comparing the
    // live session and branch with them.
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void BranchQueueState::setBranchId(qint64 id)
{
    if (watching() || m_branchId == id)
        return;
    m_branchId = id;
    emit changed();
}

QVariant BranchQueueState::reviewBranchValue() const
{
    return optionalId(m_reviewBranch);
}

void BranchQueueState::setReviewBranchValue(const QVariant &value)
{
    if (watching())
        return;
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    // Zero is kept as an id; only a missing, null or non-numeric value means no review branch.
    m_reviewBranch = value.isValid() && !value.isNull() && ok ? std::optional<qint64>(id) : std::nullopt;
    emit changed();
}

AuthSessionPtr BranchQueueState::currentSession() const
{
    rt::ProviderContainer *c = providers();
    return c ? c->read(currentSessionProvider) : nullptr;
}

std::optional<qint64> BranchQueueState::currentReviewBranch() const
{
    rt::ProviderContainer *c = providers();
    return c ? reviewBranchOf(*c, m_session) : std::nullopt;
}

bool BranchQueueState::online() const
{
    rt::ProviderContainer *c = providers();
    return c && !knownOffline(c->read(connectivityProvider));
}

qint64 BranchQueueState::accessRevision() const
{
    rt::ProviderContainer *c = providers();
    return c ? c->read(managementAccessRevisionProvider) : -1;
}

// Two empty review branches count as equal, so a user without one still passes.
bool BranchQueueState::sameOwner() const
{
    return m_shown && !m_closed && providers() && currentReviewBranch() == m_reviewBranch
        && isSameQueueOwner(m_session, currentSession());
}

bool BranchQueueState::currentRequest(const BranchRequestPtr &request) const
{
    // The request must be the very object now in the list, so one kept from before a reload fails
    // here.
    return sameOwner() && online() && m_requests.contains(request);
}

void BranchQueueState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    w.watch(managementBranchSelectionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    // The earlier values are taken before the members are overwritten, since the choice below
    // depends on what changed between two rebuilds.
    const bool first = !m_lastRevision.has_value();
    const bool revisionMoved = m_lastRevision && *m_lastRevision != revision;
    const bool seen = m_seenConnectivity;
    const bool wasOffline = m_wasOffline;
    m_lastRevision = revision;
    m_seenConnectivity = true;
    m_wasOffline = offline;

    if (!m_closed && (!isSameQueueOwner(m_session, current) || reviewBranchOf(w.container(), m_session) != m_reviewBranch))
        close();
    // Runs after close(), so an open dialog already sees the closed page and hides its form.
    updateFlow();
    if (!m_closed) {
        // Going offline clears the list once, and staying offline does nothing more. Coming back
        // online or a moved access revision reloads the page being viewed. A screen opened offline
        // takes the first branch, so its first load happens through the reconnect case.
        if (offline && (!seen || !wasOffline))
            clear();
        else if (first)
            load(1);
        else if ((!offline && wasOffline) || revisionMoved)
            load(m_pageNumber);
    }
    emit changed();
}

void BranchQueueState::close()
{
    // With this set sameOwner() is false, so later calls to load() return at once.
    m_closed = true;
    clear();
}

void BranchQueueState::clear()
{
    // Orphans any load still waiting. That load will no longer reset m_loading, which is why it is
    // reset here by hand.
    ++m_generation;
    m_page.reset();
    m_error = {};
    m_loading = false;
    m_requests.setRows({}, m_session);
}

void BranchQueueState::applyPage(std::optional<BranchAttendanceQueue> page)
{
    QList<BranchRequestPtr> rows;
    if (page) {
        // The rows are copied before the page is moved into m_page. Each gets a new object, so
        // requests held from the previous page stop being current.
        for (const BranchAttendanceRequest &request : std::as_const(page->items))
            rows.append(std::make_shared<const BranchAttendanceRequest>(request));
    }
    m_page = std::move(page);
    m_requests.setRows(std::move(rows), m_session);
}

QCoro::Task<> BranchQueueState::load(int page)
{
    if (!sameOwner())
        co_return;
    if (!online()) {
        clear();
        emit changed();
        co_return;
    }
    // If page 3 is asked for as generation 5 and a status change then starts generation 6, the
    // answer to 5 finds a different number and is dropped.
    const qint64 generation = ++m_generation;
    const BranchAttendanceStatus status = m_status;
    m_pageNumber = page;
    m_loading = true;
    m_error = {};
    // The old rows go before the request is sent, so nobody can act on a row while its replacement
    // is on the way.
    applyPage(std::nullopt);
    updateFlow();
    emit changed();
    const SmartAttendanceBranchApiPtr api = providers()->read(smartAttendanceBranchApiProvider);
    QPointer<BranchQueueState> self(this);
    std::optional<BranchAttendanceQueue> result;
    std::optional<ApiFailure> failure;
    bool answered = false;
    try {
        result = co_await api->queue(m_session, page, status);
        answered = true;
    } catch (const ApiFailure &e) {
        failure = e;
    }
    // The page may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self)
        co_return;
    bool stepBack = false;
    if (answered && sameOwner() && online() && generation == m_generation) {
        // An answer for another branch is treated like no answer, and body() then reports
        // Unavailable.
        if (!result || result->branchId != m_branchId)
            applyPage(std::nullopt);
        else if (page == 1 || !result->items.isEmpty())
            applyPage(std::move(result));
        else
            stepBack = true;
    }
    if (failure && sameOwner() && generation == m_generation)
        m_error = widgets::PanelError::from(*failure).toVariant();
    // While stepping back the loading state stays on, so the empty page in between is not shown.
    if (m_shown && generation == m_generation && !stepBack)
        m_loading = false;
    emit changed();
    if (stepBack)
        co_await load(page - 1);
}

QString BranchQueueState::title() const
{
    return m_page && m_page->finalApproval ? QStringLiteral("Duyệt yêu cầu") : QStringLiteral("Duyệt cấp đầu");
}

BranchQueueState::Body BranchQueueState::body() const
{
    // The order of the tests is the priority: a closed page is reported even when offline, and an
    // error only once loading has ended. The session, branch and connection are read live, not
    // from the last rebuild.
    if (m_closed || currentReviewBranch() != m_reviewBranch || !isSameQueueOwner(m_session, currentSession()))
        return Body::Closed;
    if (!online())
        return Body::Offline;
    if (m_loading)
        return Body::Loading;
    if (m_error.isValid())
        return Body::Failed;
    if (!m_page)
        return Body::Unavailable;
    return Body::List;
}

QString BranchQueueState::closedText() const
{
    return currentReviewBranch() == m_reviewBranch ? QStringLiteral("Phiên tài khoản đã thay đổi.")
                                                   : QStringLiteral("Chi nhánh đã thay đổi. Hãy mở lại danh sách.");
}

QStringList BranchQueueState::statusLabels() const
{
    QStringList labels;
    for (BranchAttendanceStatus status : branchAttendanceStatus::all())
        labels << (status == BranchAttendanceStatus::pending && m_page && m_page->finalApproval
                       ? QStringLiteral("Chờ duyệt")
                       : branchAttendanceStatus::label(status));
    return labels;
}

// Uses the same order as statusLabels() and selectStatus(), so an index means the same status in
// the three of them.
int BranchQueueState::statusIndex() const
{
    return int(branchAttendanceStatus::all().indexOf(m_status));
}

bool BranchQueueState::showHint() const
{
    return m_status == BranchAttendanceStatus::pending && m_page && !m_page->finalApproval;
}

QString BranchQueueState::emptyText() const
{
    // With no page loaded there is no text, so a list that is loading or failed is not described
    // as empty.
    if (!m_page || !m_page->items.isEmpty())
        return QString();
    return m_status == BranchAttendanceStatus::pending ? QStringLiteral("Chưa có yêu cầu chờ duyệt.")
                                                       : QStringLiteral("Chưa có yêu cầu ở trạng thái này.");
}

bool BranchQueueState::showPager() const
{
    // The first test keeps the pager in place while a later page loads, when m_page is empty.
    return m_pageNumber > 1 || (m_page && m_page->hasMore);
}

void BranchQueueState::selectStatus(int index)
{
    const QList<BranchAttendanceStatus> all = branchAttendanceStatus::all();
    // A load would raise the generation and so void the decision in progress.
    if (m_deciding || index < 0 || index >= all.size())
        return;
    m_status = all.at(index);
    load(1);
}

void BranchQueueState::previousPage()
{
    if (canGoBack())
        load(m_pageNumber - 1);
}

void BranchQueueState::nextPage()
{
    if (canGoForward())
        load(m_pageNumber + 1);
}

void BranchQueueState::reload()
{
    if (!m_deciding)
        load(m_pageNumber);
}

void BranchQueueState::openDay(qint64 requestId)
{
    const BranchRequestPtr request = m_requests.byId(requestId);
    // An id that is not on the page gives null, which currentRequest() rejects before the target
    // is read.
    if (m_deciding || !currentRequest(request) || !request->target)
        return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        return;
    QVariantMap properties{
        {QStringLiteral("container"), QVariant::fromValue(container())},
        {QStringLiteral("session"), QVariant::fromValue(m_session)},
        {QStringLiteral("branchId"), m_branchId},
        {QStringLiteral("target"), QVariantMap{{QStringLiteral("employeeId"), request->target->employeeId},
                                               {QStringLiteral("workDate"), request->target->workDate}}},
        {QStringLiteral("allowDateChange"), false}};
    navigator->push(rt::Route::page(viewUrl("SmartAttendanceDetail.qml"), std::move(properties)));
}

void BranchQueueState::openEvidence(qint64 requestId)
{
    const BranchRequestPtr request = m_requests.byId(requestId);
    if (m_deciding || !currentRequest(request) || !request->evidenceMime)
        return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        return;
    // The address is built from the request's id, so request 42 ends in
    // branch-requests/42/evidence. The same id serves below as both owner and attachment id.
    const QString path = QStringLiteral("/api/erp-mobile/v1/attendance/smart/branch-requests/")
        + QString::number(request->id) + QStringLiteral("/evidence");
    QVariantMap properties{{QStringLiteral("container"), QVariant::fromValue(container())},
                           {QStringLiteral("session"), QVariant::fromValue(m_session)},
                           {QStringLiteral("ownerId"), request->id},
                           {QStringLiteral("attachment"),
                            QVariantMap{{QStringLiteral("id"), request->id},
                                        {QStringLiteral("name"), QStringLiteral("Minh chứng chấm công")},
                                        {QStringLiteral("mimeType"), *request->evidenceMime},
                                        {QStringLiteral("size"), QVariant()},
                                        {QStringLiteral("path"), path}}},
                           {QStringLiteral("attendanceEvidence"), true}};
    navigator->push(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/ManagementAttachmentView.qml")),
                                    std::move(properties)));
}

void BranchQueueState::decide(qint64 requestId, bool approve)
{
    decideNow(requestId, approve);
}

void BranchQueueState::showSnackBar(const QString &text) const
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text, std::chrono::seconds(4));
}

void BranchQueueState::updateFlow()
{
    // Outside a decision there is no dialog to update, so callers need not check first.
    if (!m_flow)
        return;
    m_flow->update(online(), isSameQueueOwner(m_session, currentSession()), accessRevision() == m_flowRevision);
}

QCoro::Task<> BranchQueueState::decideNow(qint64 requestId, bool approve)
{
    const BranchRequestPtr request = m_requests.byId(requestId);
    if (!currentRequest(request) || m_deciding || m_loading || !request->canDecideFor(*m_session))
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<BranchQueueState> self(this);
    const qint64 revision = accessRevision();
    const qint64 generation = m_generation;
    // Ties the decision to the list and access under which it was started. A reload while the
    // dialog is open raises the generation, and a confirmation given after that is dropped.
    const auto stillCurrent = [self, request, generation, revision] {
        return self && self->currentRequest(request) && self->m_generation == generation
            && self->accessRevision() == revision;
    };
    const BranchAttendanceDecision decision = approve ? BranchAttendanceDecision::approve
                                                      : BranchAttendanceDecision::reject;
    // Rejecting is never a final approval, even on a request that awaits one.
    const bool finalApproval = approve && request->finalApproval;
    m_deciding = true;
    auto *flow = new BranchDecisionFlow(finalApproval ? QStringLiteral("Duyệt cuối") : branchAttendanceDecision::label(decision),
                                        request->userName, branchRequestSummary(*request).join(u'\n'), stillCurrent,
                                        this);
    m_flow = flow;
    m_flowRevision = revision;
    // Sets the form's visibility before the dialog is shown, rather than at the next rebuild.
    updateFlow();
    emit changed();
    QVariantMap properties{{QStringLiteral("flow"), QVariant::fromValue<QObject *>(flow)}};
    rt::Route route = rt::Route::page(viewUrl("BranchDecisionDialog.qml"), std::move(properties),
                                      QStringLiteral("attendance/branch-decision"));
    QVariant answer;
    // An exception leaves the answer invalid, so it counts as a dismissal.
    try {
        answer = co_await navigator->showDialog(std::move(route));
    } catch (...) {
    }
    if (!self)
        co_return;
    m_flow = nullptr;
    // A closed dialog may still be drawn on its way out.
    delete m_retired.data();
    // The flow just finished is kept until the next decision ends, or until this page, its parent,
    // is destroyed.
    m_retired = flow;
    if (!answer.isValid() || answer.typeId() != QMetaType::QString || !stillCurrent()) {
        m_deciding = false;
        emit changed();
        co_return;
    }
    const QString note = answer.toString().trimmed();
    const SmartAttendanceBranchApiPtr api = providers()->read(smartAttendanceBranchApiProvider);
    try {
        // m_deciding stays set through the write and the reload after it, which keeps a second
        // decision and a change of status out.
        co_await widgets::guardWrite(api->decide(m_session, *request, decision, note, m_branchId));
        // The result is announced only if the list and access have not moved during the write.
        if (self && self->m_shown && stillCurrent())
            self->showSnackBar(!approve        ? QStringLiteral("ERP đã ghi nhận từ chối yêu cầu.")
                               : finalApproval ? QStringLiteral("Đã duyệt cuối yêu cầu.")
                                               : QStringLiteral("Đã duyệt cấp đầu. Yêu cầu chờ phê duyệt cuối."));
    } catch (const ApiFailure &failure) {
        if (self && self->m_shown && stillCurrent())
            self->showSnackBar(failure.message());
    }
    if (!self)
        co_return;
    // The list is fetched again after a failed write too, so the rows show what the server now
    // holds.
    if (sameOwner() && online()) {
        co_await load(m_pageNumber);
        if (!self)
            co_return;
    }
    if (m_shown) {
        m_deciding = false;
        emit changed();
    }
}

} // namespace vudar
