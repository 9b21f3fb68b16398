/*
 * Drives the attendance page: it watches the session, the connectivity and the month's answer,
 * turns them into a view with two row models, and runs the flows for check-in, new requests,
 * cancelling and deciding. Month, page, scope and status filter make up query(), the key the month
 * is loaded under, and changing one of them ends in rebuildNow(). The flows that write remember
 * session and key at their start, wait for a dialog, then compare both with the live providers
 * before sending. rebuild() also calls updateFlows(), so a dialog that is already open learns when
 * its permission is gone.
 */
#include "features/attendance/own/attendance_screen_state.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/attendance/attendance_request.h"
#include "core/attendance/smart_attendance_controller.h"
#include "core/config/app_config.h"
#include "core/models/json_readers.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/management/management_branch_selection.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "features/attendance/own/attendance_history.h"
#include "features/attendance/own/attendance_request_form_state.h"
#include "runtime/navigator.h"
#include "runtime/provider.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QSet>

namespace vudar {

namespace json = boost::json;

namespace {

const QString sessionChanged = QStringLiteral("Tài khoản hoặc vai trò đã thay đổi. Hãy mở lại Chấm công.");
const QString grantChanged = QStringLiteral("Quyền tạo yêu cầu đã thay đổi. Hãy mở lại Chấm công.");
const QString accountChanged = QStringLiteral("Tài khoản đã thay đổi. Hãy mở lại Chấm công.");

// The empty value in the first row means no filter: query() then leaves the status out, and index
// 0 is the fallback selection.
const QList<std::pair<QString, QString>> statusFilters{
    {QString(), QStringLiteral("Tất cả trạng thái")},
    {QStringLiteral("actionable"), QStringLiteral("Đang chờ xử lý")},
    {QStringLiteral("pending"), QStringLiteral("Chờ duyệt")},
    {QStringLiteral("regional_approved"), QStringLiteral("Chờ phê duyệt cuối")},
    {QStringLiteral("approved"), QStringLiteral("Đã duyệt")},
    {QStringLiteral("rejected"), QStringLiteral("Đã từ chối")},
    {QStringLiteral("cancelled"), QStringLiteral("Đã hủy")},
};

// Year and month are padded with zeros, as in "2025-03", so comparing two keys as text compares
// the months. canGoNext() depends on this.
QString monthKeyOf(const QDate &month)
{
    return QStringLiteral("%1-%2").arg(month.year(), 4, 10, QLatin1Char('0')).arg(month.month(), 2, 10, QLatin1Char('0'));
}

// A missing value and one that is not a string both give an empty text, so callers need a single
// check.
QString textOf(const json::value *value)
{
    if (!value || !value->is_string())
        return QString();
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

QUrl viewUrl(const char *file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Attendance/") + QString::fromLatin1(file));
}

// created_ids: distinct positive integers, as many as count says.
bool confirmsCreation(const json::object &data)
{
    const json::value *ids = data.if_contains("created_ids");
    const json::value *count = data.if_contains("count");
    // JSON integers may be held as signed or unsigned, so both kinds are accepted here and below.
    if (!ids || !ids->is_array() || !count || !(count->is_int64() || count->is_uint64()))
        return false;
    QSet<qint64> seen;
    for (const json::value &id : ids->get_array()) {
        if (!(id.is_int64() || id.is_uint64()))
            return false;
        // An unsigned value above the signed range is capped before the cast, which keeps it from
        // turning negative.
        const qint64 value = id.is_int64() ? id.get_int64() : qint64(std::min<quint64>(id.get_uint64(), LLONG_MAX));
        if (value <= 0 || seen.contains(value))
            return false;
        seen.insert(value);
    }
    const qint64 n = count->is_int64() ? count->get_int64() : qint64(std::min<quint64>(count->get_uint64(), LLONG_MAX));
    // Ids 7 and 8 with count 2 confirm; ids 7 and 7 fail in the loop, and an empty list with count
    // 0 fails on n > 0.
    return n > 0 && n == qint64(seen.size());
}

bool echoesId(const json::object &data, qint64 id)
{
    return isJsonIntegerEqual(data.if_contains("id"), id);
}

} // namespace

// Reduces a session to what identifies it: account namespace, credential generation and role.
// Comparing keys rather than pointers lets a new session object for the same login and role count
// as the same session.
std::optional<AttendanceSessionKey> AttendanceSessionKey::of(const AuthSessionPtr &session)
{
    if (!session)
        return std::nullopt;
    try {
        // The company's own role code is preferred; the general role name stands in when there is
        // none.
        return AttendanceSessionKey{session->principalNamespace(), session->credentialGeneration(),
                                    session->user().companyRoleCode.value_or(session->user().role.name())};
    } catch (const rt::Exception &) {
        // A session that cannot state its identity gives no key, and isCurrentSession() refuses a
        // missing key.
        return std::nullopt;
    }
}

void AttendanceDecisionFlow::setNote(const QString &note)
{
    // What is typed after the request stopped being actionable is not kept.
    if (!m_allowed || note == m_note)
        return;
    m_note = note.left(1000);
    emit changed();
}

// Works one way: nothing here sets m_allowed back to true. The note is emptied too, so a text
// written for a request that is no longer open cannot be sent.
void AttendanceDecisionFlow::revoke()
{
    if (!m_allowed)
        return;
    m_allowed = false;
    m_note.clear();
    emit changed();
}

AttendanceScreenState::AttendanceScreenState(QObject *parent) : ScreenState(Life{OnNewContainer::Restart}, parent)
{
    const QDate today = attendanceToday();
    // The month is held as its first day, so adding or taking a month never meets a day that the
    // target month lacks.
    m_month = QDate(today.year(), today.month(), 1);
}

AttendanceScreenState::~AttendanceScreenState() = default;

QObject *AttendanceScreenState::controllerObject() const
{
    return m_controller.data();
}

SmartAttendanceController *AttendanceScreenState::controller() const
{
    return m_controller.data();
}

void AttendanceScreenState::setController(QObject *controller)
{
    // An object of another type becomes null here, and the parts of the page that need a
    // controller are then hidden.
    auto *next = qobject_cast<SmartAttendanceController *>(controller);
    if (next == m_controller)
        return;
    m_controller = next;
    emit changed();
}

QDate AttendanceScreenState::today() const
{
    return m_todayOverride.value_or(attendanceToday());
}

// Besides loading the month, the key tells whether the page still shows the same thing: flows keep
// a copy and compare it with a fresh query(). The status filter counts only in team scope.
AttendanceMonthKey AttendanceScreenState::query() const
{
    AttendanceMonthKey key;
    key.month = monthKeyOf(m_month);
    key.page = m_page;
    if (m_scope == u"team" && !m_requestStatus.isEmpty())
        key.requestStatus = m_requestStatus;
    key.scope = m_scope;
    return key;
}

// Reads the providers, updates the view, re-checks the open flows and only then emits changed(),
// so what the page reads on that signal belongs together.
void AttendanceScreenState::rebuild(rt::ProviderWatcher &w)
{
    m_session = w.watch(currentSessionProvider);
    // The value is not used here. Watching it makes a change of management access run this method,
    // and so updateFlows(), again.
    w.watch(managementAccessRevisionProvider);
    const rt::AsyncValue<bool> connectivity = w.watch(connectivityProvider);
    const bool known = connectivity.hasValue();
    const std::optional<bool> value = known ? std::optional<bool>(connectivity.value()) : std::nullopt;
    m_online = !knownOffline(connectivity);
    m_companyProfile = m_session && m_session->backendProfile() == BackendProfile::company;
    m_branchDirector = m_companyProfile && m_session->user().isBranchDirector();
    const AttendanceMonthKey key = query();
    // Back online: the month view is asked again.
    if (m_companyProfile && !m_branchDirector && m_lastConnectivity == false && value == true)
        QMetaObject::invokeMethod(
            this,
            [this, key] {
                // Queued, so the month is not invalidated in the middle of the rebuild that is
                // watching it. The container is looked up again because it may be gone by the time
                // this runs.
                if (rt::ProviderContainer *c = providers())
                    c->invalidate(attendanceProvider(key));
            },
            Qt::QueuedConnection);
    // Stored after the comparison above. An unknown state is stored as empty, so only a direct
    // step from offline to online asks again; offline, unknown, online does not.
    m_lastConnectivity = value;
    if (m_branchDirector) {
        // A branch director has no month of their own on this page: the provider is not watched,
        // the view is dropped and both tables are emptied.
        m_view.reset();
        m_viewState = ViewState::Loaded;
        m_daily.setRows({}, {});
        m_requests.setRows({}, {});
    } else {
        const rt::AsyncValue<std::shared_ptr<const json::object>> month = w.watch(attendanceProvider(key));
        m_viewLoading = month.isLoading();
        if (month.isLoading()) {
            // m_view is left alone while loading, so the last decoded view stays available. Code
            // that must not act on it has to check m_viewLoading, as canCapture() does.
            m_viewState = ViewState::Loading;
        } else if (month.hasError()) {
            m_viewState = ViewState::Failed;
            m_error = widgets::PanelError::from(month.error()).toVariant();
            m_view.reset();
        } else {
            m_viewState = ViewState::Loaded;
            m_error = {};
            m_view = decodedView(month.value());
        }
        applyView();
    }
    // Must come after the view and session are updated, because the checks of open dialogs are
    // there to catch changes in them.
    updateFlows();
    emit changed();
}

AttendanceRowContext AttendanceScreenState::rowContext() const
{
    AttendanceRowContext context;
    context.team = m_scope == u"team";
    if (m_view) {
        // Corrections are for the user's own days only, in an unlocked month and with the right to
        // create requests. Row actions need no more than an unlocked month, as they also serve the
        // team list.
        context.correctionsAllowed =
            !m_view->reviewOnly && m_scope == u"self" && !m_view->monthLocked && m_view->canCreateRequest;
        context.actionsAllowed = !m_view->monthLocked;
        context.requestTypes = m_view->requestTypes;
    }
    context.today = today();
    return context;
}

void AttendanceScreenState::applyView()
{
    if (!m_view)
        return;
    const AttendanceRowContext context = rowContext();
    m_daily.setRows(m_view->daily, context);
    m_requests.setRows(m_view->requests, context);
}

AuthSessionPtr AttendanceScreenState::currentSession() const
{
    // Asks the container for the session of this moment. m_session is the one seen by the last
    // rebuild and may lag behind after a wait.
    rt::ProviderContainer *c = providers();
    return c ? c->read(currentSessionProvider) : nullptr;
}

bool AttendanceScreenState::isCurrentSession(const std::optional<AttendanceSessionKey> &key) const
{
    // The first test matters: without it a missing key would equal the missing key of a signed-out
    // state.
    return key && AttendanceSessionKey::of(currentSession()) == key;
}

bool AttendanceScreenState::readOnline() const
{
    rt::ProviderContainer *c = providers();
    // Without a container the answer is offline, so a write is refused rather than attempted.
    return c && !knownOffline(c->read(connectivityProvider));
}

qint64 AttendanceScreenState::accessRevision() const
{
    rt::ProviderContainer *c = providers();
    return c ? c->read(managementAccessRevisionProvider) : 0;
}

// Looks up the view for a given key instead of the one on screen, and gives null when that month
// has no data. Flows use it to judge a request by the newest answer.
std::shared_ptr<const AttendanceMonthView> AttendanceScreenState::loadedView(const AttendanceMonthKey &key) const
{
    rt::ProviderContainer *c = providers();
    if (!c)
        return nullptr;
    const rt::AsyncValue<std::shared_ptr<const json::object>> month = c->read(attendanceProvider(key));
    if (!month.hasData())
        return nullptr;
    return decodedView(month.value());
}

std::shared_ptr<const AttendanceMonthView>
AttendanceScreenState::decodedView(const std::shared_ptr<const json::object> &answer) const
{
    if (!answer)
        return nullptr;
    // Keeps the last decoded answer, recognised by its pointer. Rebuilds, form checks and flow
    // checks ask for the same answer many times, and this way they share one decoding. Holding the
    // answer itself also prevents a new one from appearing at the same address.
    if (answer != m_decodedAnswer) {
        m_decodedView = std::make_shared<const AttendanceMonthView>(AttendanceMonthView::fromJson(*answer));
        // Recorded after decoding, so if fromJson() throws, the old answer and its view remain a
        // matching pair.
        m_decodedAnswer = answer;
    }
    return m_decodedView;
}

QString AttendanceScreenState::monthTitle() const
{
    return QStringLiteral("Tháng %1/%2").arg(m_month.month()).arg(m_month.year());
}

QString AttendanceScreenState::monthKey() const
{
    return monthKeyOf(m_month);
}

bool AttendanceScreenState::canGoNext() const
{
    // "2025-09" sorts before "2025-10", so the step is open; in the current month the keys are
    // equal and it is closed.
    return monthKeyOf(m_month) < monthKeyOf(today());
}

bool AttendanceScreenState::currentMonth() const
{
    return monthKeyOf(m_month) == monthKeyOf(today());
}

bool AttendanceScreenState::showTools() const
{
    return m_branchDirector || (m_view && !m_view->reviewOnly && m_session);
}

bool AttendanceScreenState::showSharing() const
{
    return m_branchDirector || (currentMonth() && m_controller);
}

bool AttendanceScreenState::canShare() const
{
    return !m_branchDirector && m_scope == u"self";
}

bool AttendanceScreenState::showTodayCard() const
{
    return m_view && !m_view->reviewOnly && m_scope == u"self" && currentMonth() && m_controller;
}

bool AttendanceScreenState::showHistory() const
{
    return m_view && !m_view->reviewOnly && m_scope == u"self" && m_companyProfile && m_controller;
}

bool AttendanceScreenState::showCapture() const
{
    return m_view && m_scope == u"self" && currentMonth() && m_view->canCapture && !m_view->monthLocked;
}

QString AttendanceScreenState::captureHint() const
{
    if (!m_online)
        return QStringLiteral("Kết nối mạng để chấm công bằng ảnh và GPS.");
    if (reviewOnly())
        return QStringLiteral("Dùng camera trước và vị trí để thử ghi nhận giờ.");
    return QStringLiteral("Vị trí GPS chỉ được kiểm tra trong lượt chấm công bằng ảnh.");
}

// The empty-list test keeps the button away when the rights allow requests but no type is offered,
// since requestNow() would then do nothing.
bool AttendanceScreenState::showCreate() const
{
    return m_view && m_scope == u"self" && !m_view->monthLocked && m_view->canCreateRequest
        && !m_view->requestTypes.isEmpty();
}

bool AttendanceScreenState::showStatusFilter() const
{
    return m_view && m_scope == u"team" && !m_view->reviewOnly && m_view->canViewTeam;
}

int AttendanceScreenState::statusFilterIndex() const
{
    for (int i = 0; i < statusFilters.size(); ++i)
        if (statusFilters[i].first == m_requestStatus)
            return i;
    return 0;
}

QStringList AttendanceScreenState::statusFilterLabels() const
{
    QStringList labels;
    for (const auto &[value, label] : statusFilters)
        labels.append(label);
    return labels;
}

bool AttendanceScreenState::showPaging() const
{
    // The pager also stays when the page number is above 1 although the list has shrunk to a
    // single page; without it there would be no way back to page 1.
    return m_view && (m_view->pageCount() > 1 || m_page > 1);
}

bool AttendanceScreenState::canPageNext() const
{
    return m_view && m_page < m_view->pageCount();
}

bool AttendanceScreenState::canCapture() const
{
    // Still loading: not yet.
    if (m_viewLoading || !m_view)
        return false;
    // Unlike showCapture(), this leaves scope and month to the caller; openCaptureNow() checks
    // both itself.
    return m_view->canCapture && !m_view->monthLocked;
}

int AttendanceScreenState::capturePageMode() const
{
    if (!m_capturing)
        return CaptureNotice;
    // Compares the session of the last rebuild with the one the check-in page was opened for. A
    // changed account or role is reported before any question of rights.
    if (AttendanceSessionKey::of(m_session) != AttendanceSessionKey::of(m_captureSession))
        return CaptureSessionChanged;
    // While the month loads the page keeps its notice, so a reload does not briefly show a
    // refusal.
    return m_viewLoading || canCapture() ? CaptureNotice : CaptureRefused;
}

void AttendanceScreenState::showSnackBar(const QString &text, int seconds) const
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text, std::chrono::seconds(seconds));
}

void AttendanceScreenState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

void AttendanceScreenState::monthStep(int delta)
{
    if (delta != 1 && delta != -1)
        return;
    // Only the step forward is limited; going back has no lower bound here.
    if (delta > 0 && !canGoNext())
        return;
    m_month = m_month.addMonths(delta);
    // A page number belongs to one month's list, so a new month starts at page 1.
    m_page = 1;
    rebuildNow();
}

void AttendanceScreenState::changeScope(const QString &scope)
{
    if (scope != u"self" && scope != u"team")
        return;
    m_scope = scope;
    // The filter is for the team list, so it does not carry over when the scope changes.
    m_requestStatus.clear();
    m_page = 1;
    rebuildNow();
}

void AttendanceScreenState::selectRequestStatus(int index)
{
    if (m_busy || index < 0 || index >= statusFilters.size() || statusFilters[index].first == m_requestStatus)
        return;
    m_requestStatus = statusFilters[index].first;
    m_page = 1;
    rebuildNow();
}

void AttendanceScreenState::pageStep(int delta)
{
    const int next = m_page + delta;
    // The upper limit holds only for steps forward. From page 3 of a list that now has one page, a
    // step back to 2 still works.
    if (next < 1 || (delta > 0 && !canPageNext()))
        return;
    m_page = next;
    rebuildNow();
}

void AttendanceScreenState::reload()
{
    reloadNow();
}

// Refreshes the controller first, then drops the cached history of the shown month and waits for
// the month itself. The wait lets callers keep their flags set until the new data is in.
QCoro::Task<> AttendanceScreenState::reloadNow()
{
    QPointer<AttendanceScreenState> self(this);
    if (SmartAttendanceController *controller = m_controller.data()) {
        co_await controller->refresh(true);
        if (!self)
            co_return;
    }
    rt::ProviderContainer *c = providers();
    if (!c)
        co_return;
    // History is kept by session and month, and only the company profile shows it, in the user's
    // own scope.
    if (m_scope == u"self" && m_companyProfile && m_session)
        invalidateAttendanceHistory(*c, m_session, monthKey());
    try {
        // query() is read after the first wait, so this refreshes the month shown now, not the one
        // shown when the reload began.
        auto refreshed = c->refresh(attendanceProvider(query()));
        co_await std::move(refreshed);
    } catch (...) {
        // The page shows the failure.
    }
}

void AttendanceScreenState::openCapture()
{
    openCaptureNow();
}

// Opens the check-in page and waits until it closes. m_capturing stays set through the reload that
// may follow, which blocks a second page, and capturePageMode() uses m_captureSession in the
// meantime.
QCoro::Task<> AttendanceScreenState::openCaptureNow()
{
    const AuthSessionPtr session = m_session;
    if (m_capturing || m_scope != u"self" || !currentMonth() || !m_companyProfile || !m_online || !session
        || !isCurrentSession(AttendanceSessionKey::of(session)) || !canCapture())
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<AttendanceScreenState> self(this);
    m_capturing = true;
    m_captureSession = session;
    emit changed();
    // This edition records no check-in: the page points to the phone and sends nothing.
    QVariantMap properties;
    properties.insert(QStringLiteral("screen"), QVariant::fromValue<QObject *>(this));
    rt::Route route = rt::Route::page(viewUrl("AttendanceCheckInPage.qml"), properties, QStringLiteral("attendance/check-in"));
    QVariant result;
    try {
        result = co_await navigator->push(std::move(route));
    } catch (...) {
    }
    if (!self)
        co_return;
    // The account may have changed while the page was open; its result is then neither announced
    // nor followed by a reload.
    const bool same = isCurrentSession(AttendanceSessionKey::of(session));
    // Only a non-empty map counts as a result. Closing the page or a failed push leaves the value
    // empty, and nothing is shown.
    if (same && result.canConvert<QVariantMap>() && !result.toMap().isEmpty()) {
        const QString message = result.toMap().value(QStringLiteral("message")).toString();
        showSnackBar(message.isEmpty() ? QStringLiteral("ERP đã ghi nhận chấm công.") : message);
        co_await reloadNow();
        if (!self)
            co_return;
    }
    m_capturing = false;
    m_captureSession.reset();
    emit changed();
}

void AttendanceScreenState::createRequest()
{
    if (!m_view || m_busy)
        return;
    requestNow(m_view->requestTypes, std::nullopt);
}

void AttendanceScreenState::correctDay(int row)
{
    const AttendanceDailyPtr record = m_daily.at(row);
    if (!record || m_busy)
        return;
    // The options come from the day's record and the row context, so a locked month or a missing
    // right can leave none, and no dialog opens.
    const QStringList options = attendanceCorrectionOptions(*record, rowContext());
    if (options.isEmpty() || !m_session)
        return;
    requestNow(options, record->day());
}

// Opens the request form and keeps it in step with the user's rights until it closes. The
// arguments are taken by value because they must outlive the caller across the waits.
QCoro::Task<> AttendanceScreenState::requestNow(QStringList types, std::optional<QDate> initialDay)
{
    const AuthSessionPtr session = m_session;
    const std::optional<AttendanceSessionKey> owner = AttendanceSessionKey::of(session);
    if (m_requesting || m_scope != u"self" || !session || !isCurrentSession(owner) || !m_view)
        co_return;
    // Keeps the types that are both known and granted, in the order of attendanceRequestTypes().
    // The form preselects the first one, so this order decides its default.
    QStringList offered;
    for (const auto &[type, label] : attendanceRequestTypes())
        if (types.contains(type))
            offered.append(type);
    if (offered.isEmpty())
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<AttendanceScreenState> self(this);
    // Month key and half-day right are fixed at opening: the form is built on them, and the later
    // checks measure against them.
    const AttendanceMonthKey key = query();
    const bool halfDays = m_view->canRequestHalfDay;
    m_requesting = true;
    // Shared by the check and the submit function, so a send started after the loss sees it, even
    // when the screen itself is gone.
    auto revoked = std::make_shared<bool>(false);
    auto *form = new AttendanceRequestFormState(
        offered, today(), halfDays, initialDay,
        [self, session, key, revoked](json::object payload) -> QCoro::Task<QString> {
            // The lambda only passes copies to a static coroutine, which keeps them in its own
            // frame. A coroutine written as this lambda would depend on the lambda object
            // outliving the send.
            return AttendanceScreenState::submitRequest(self, session, key, std::move(payload), revoked);
        },
        this);
    m_form = form;
    // Every new month view and session re-checks the grant; a lost grant is never given back.
    m_formCheck = [this, form, owner, key, halfDays, offered, revoked] {
        if (!isCurrentSession(owner)) {
            *revoked = true;
            form->revoke(sessionChanged);
            return;
        }
        rt::ProviderContainer *c = providers();
        if (!c)
            return;
        const rt::AsyncValue<std::shared_ptr<const json::object>> month = c->read(attendanceProvider(key));
        // A month still loading proves nothing either way; the rebuild that follows its answer
        // checks again.
        if (month.isLoading())
            return;
        bool lost = false;
        if (month.hasError()) {
            const std::optional<int> status = widgets::PanelError::from(month.error()).statusCode;
            // Only answers that deny access or the resource end the form. A server error such as
            // 500 or a failure without a status leaves it usable.
            lost = status == 401 || status == 403 || status == 404;
        } else if (month.hasData()) {
            const std::shared_ptr<const AttendanceMonthView> view = decodedView(month.value());
            // A half-day right that was missing at opening is not asked for. One that was offered
            // must still be there, as must every offered type in the loop below, even those not
            // selected.
            lost = !view || !view->canCreateRequest || view->monthLocked || (halfDays && !view->canRequestHalfDay);
            for (const QString &type : offered)
                lost = lost || !view || !view->requestTypes.contains(type);
        }
        if (lost) {
            *revoked = true;
            form->revoke(grantChanged);
        }
    };
    // Run once right away, because a change before this point would otherwise go unnoticed until
    // the next rebuild.
    m_formCheck();
    emit changed();
    QVariantMap properties;
    properties.insert(QStringLiteral("form"), QVariant::fromValue<QObject *>(form));
    // The signal handler below copies the route's id, so it has to be connected before the route
    // is moved into showDialog().
    rt::Route route = rt::Route::page(viewUrl("AttendanceRequestDialog.qml"), properties, QStringLiteral("attendance/request"));
    // The form closes its dialog with the ERP's confirmation.
    connect(form, &AttendanceRequestFormState::finished, this,
            [navigator = QPointer(navigator), id = route.id](const QString &confirmation) {
                if (navigator)
                    navigator->remove(id, confirmation);
            });
    rt::DialogOptions options;
    options.dismissible = false;
    QVariant result;
    try {
        result = co_await navigator->showDialog(std::move(route), options);
    } catch (...) {
    }
    if (!self)
        co_return;
    // The check holds a plain pointer to the form, so it is removed before the form is retired.
    // Otherwise a later rebuild could call into a deleted object.
    m_formCheck = nullptr;
    m_form = nullptr;
    retire(form);
    // Closing the form without sending gives an empty text, and the page is then left as it is.
    const QString confirmation = result.toString();
    if (!confirmation.isEmpty() && isCurrentSession(owner)) {
        showSnackBar(confirmation);
        try {
            co_await reloadNow();
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    m_requesting = false;
    emit changed();
}

QCoro::Task<QString> AttendanceScreenState::submitRequest(QPointer<AttendanceScreenState> self, AuthSessionPtr session,
                                                           AttendanceMonthKey key, json::object payload,
                                                           std::shared_ptr<bool> revoked)
{
    // The shared flag is read first because it needs no screen; the pointer must be tested before
    // the call on it below.
    if (*revoked)
        throw ApiFailure(grantChanged);
    if (!self)
        throw ApiFailure(accountChanged);
    QString text = co_await self->createAttendanceRequest(session, key, std::move(payload));
    co_return text;
}

// Checks session, connection and rights again from the live providers, since the dialog may have
// been open for long. Each refusal is thrown as an ApiFailure, whose message the form shows.
QCoro::Task<QString> AttendanceScreenState::createAttendanceRequest(AuthSessionPtr session, AttendanceMonthKey key,
                                                                    json::object payload)
{
    QPointer<AttendanceScreenState> self(this);
    const std::optional<AttendanceSessionKey> owner = AttendanceSessionKey::of(session);
    if (!isCurrentSession(owner))
        throw ApiFailure(accountChanged);
    if (!readOnline())
        throw ApiFailure(QStringLiteral("Đang ngoại tuyến. Kết nối mạng để gửi yêu cầu."));
    rt::ProviderContainer *c = providers();
    const std::shared_ptr<const AttendanceMonthView> view = loadedView(key);
    // Read before the payload is moved into the call.
    const QString type = textOf(payload.if_contains("request_type"));
    // The query must still be the one the form was opened for. "leave_period" is in the body only
    // for half days, so its presence is what calls for the half-day right.
    if (!c || !view || !(query() == key) || !view->canCreateRequest || view->monthLocked
        || (payload.contains("leave_period") && !view->canRequestHalfDay) || !view->requestTypes.contains(type))
        throw ApiFailure(grantChanged);
    AttendanceCall call;
    call.body = json::value(std::move(payload));
    const QString path = QStringLiteral("/requests");
    const std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
    const AppConfig config = c->read(appConfigProvider);
    const json::object data = co_await widgets::guardWrite(attendanceRequest(client, config, path, session, std::move(call)));
    // The request may already be recorded at this point; only its answer is withheld from a
    // session it does not belong to.
    if (!self || !self->isCurrentSession(owner))
        throw ApiFailure(accountChanged);
    // An answer without matching ids is treated as unconfirmed, and the message asks to look at
    // the history first, as a second try could create a duplicate.
    if (!confirmsCreation(data))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận yêu cầu. Hãy kiểm tra lịch sử trước khi thử lại."));
    const json::value *message = data.if_contains("message");
    const QString text = message && message->is_string() ? textOf(message) : QString();
    co_return text.isEmpty() ? QStringLiteral("ERP đã nhận yêu cầu chấm công.") : text;
}

void AttendanceScreenState::retire(QObject *object)
{
    // A closed dialog may still be drawn on its way out: what it shows goes with the next one.
    delete m_retired.data();
    // At most one closed object is held at a time: retiring the next one deletes this one.
    m_retired = object;
}

// Tests run only for flows that are still allowed, so each dialog is revoked at most once and a
// right that returns does not reopen it.
void AttendanceScreenState::updateFlows()
{
    if (m_formCheck)
        m_formCheck();
    for (OpenFlow &open : m_flows)
        if (open.flow && open.flow->allowed() && !open.stillAllowed())
            open.flow->revoke();
}

void AttendanceScreenState::cancelRequest(qint64 id)
{
    cancelNow(id);
}

void AttendanceScreenState::decide(qint64 id, const QString &decision)
{
    decideNow(id, decision);
}

// Asks for confirmation, sends the cancellation and refreshes the month. The same stillAllowed
// test runs before the dialog, during it through updateFlows(), after it and again once the ERP
// has answered.
QCoro::Task<> AttendanceScreenState::cancelNow(qint64 id)
{
    const AttendanceRequestPtr record = m_requests.byId(id);
    const AuthSessionPtr session = m_session;
    if (m_busy || m_deciding || m_cancelling || !session || !record || record->id <= 0 || !record->canCancel
        || !record->open())
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    rt::ProviderContainer *c = providers();
    if (!navigator || !c)
        co_return;
    QPointer<AttendanceScreenState> self(this);
    const std::optional<AttendanceSessionKey> owner = AttendanceSessionKey::of(session);
    const AttendanceMonthKey key = query();
    const qint64 revision = accessRevision();
    // The status the user saw. It is compared with newer views and sent as "expected_status".
    const QString status = record->status;
    auto wentOffline = std::make_shared<bool>(false);
    // A weaker test than stillAllowed, for the refresh at the end: by then the request itself may
    // have changed, so only session and query have to match.
    const auto stillOpen = [this, owner, key] { return isCurrentSession(owner) && query() == key; };
    const auto stillAllowed = [this, stillOpen, wentOffline, revision, key, id, status] {
        if (!stillOpen() || *wentOffline || accessRevision() != revision)
            return false;
        if (!readOnline()) {
            *wentOffline = true;
            return false;
        }
        const std::shared_ptr<const AttendanceMonthView> view = loadedView(key);
        const AttendanceRequestRecord *r = view ? view->request(id) : nullptr;
        return view && !view->monthLocked && r && r->status == status && r->canCancel;
    };
    if (!stillAllowed())
        co_return;
    m_cancelling = true;
    QString lines = record->userName + QStringLiteral(" · ")
        + attendanceCalendarDateLabel(record->workDate).value_or(QStringLiteral("—")) + u'\n' + record->label;
    auto *flow = new AttendanceDecisionFlow(QStringLiteral("Hủy yêu cầu chấm công?"), lines, this);
    // Registered before the dialog opens, so rebuilds that happen during the wait can revoke it.
    m_flows.push_back({flow, stillAllowed});
    QVariantMap properties;
    properties.insert(QStringLiteral("flow"), QVariant::fromValue<QObject *>(flow));
    rt::Route route = rt::Route::page(viewUrl("AttendanceCancelDialog.qml"), properties, QStringLiteral("attendance/cancel"));
    QVariant answer;
    try {
        answer = co_await navigator->showDialog(std::move(route));
    } catch (...) {
    }
    if (!self)
        co_return;
    // Taken out of the list first, so updateFlows() no longer runs a check for a closed dialog.
    std::erase_if(m_flows, [flow](const OpenFlow &f) { return f.flow == flow; });
    retire(flow);
    // A dialog closed without an answer gives an invalid value, which toBool() reads as false.
    if (answer.toBool() != true || !stillAllowed()) {
        m_cancelling = false;
        emit changed();
        co_return;
    }
    setBusy(true);
    try {
        AttendanceCall call;
        call.body = json::object{{"status", "cancelled"}, {"expected_status", status.toStdString()}};
        const QString path = QStringLiteral("/requests/%1/decision").arg(id);
        const std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
        const AppConfig config = c->read(appConfigProvider);
        const json::object data = co_await widgets::guardWrite(attendanceRequest(client, config, path, session, std::move(call)));
        if (!self)
            co_return;
        if (stillAllowed()) {
            const json::value *canCancel = data.if_contains("can_cancel");
            // Success needs the same id, the status "cancelled" and a "can_cancel" that is present
            // and false. An answer that only repeats the status is reported as unconfirmed.
            if (!echoesId(data, id) || textOf(data.if_contains("status")) != u"cancelled" || !canCancel
                || !canCancel->is_bool() || canCancel->get_bool())
                throw ApiFailure(QStringLiteral("ERP chưa xác nhận đã hủy yêu cầu."));
            showSnackBar(QStringLiteral("Đã hủy yêu cầu chấm công."), 4);
        }
    } catch (const ApiFailure &failure) {
        // The pointer is tested first because stillAllowed uses the captured screen. The message
        // is dropped when the page has moved on to another session or query.
        if (self && stillAllowed())
            showSnackBar(failure.message());
    } catch (...) {
    }
    if (!self)
        co_return;
    // The month is refreshed after a failure as well, since the ERP may have applied the change.
    // Busy stays set until the new rows are in, so no action starts from the old ones.
    if (rt::ProviderContainer *now = providers(); now && stillOpen() && readOnline()) {
        try {
            auto refreshed = now->refresh(attendanceProvider(key));
            co_await std::move(refreshed);
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    m_cancelling = false;
    setBusy(false);
    emit changed();
}

// Follows the path of cancelNow() with a note and a choice of two decisions. The decision is a
// copy because it is used again after the waits.
QCoro::Task<> AttendanceScreenState::decideNow(qint64 id, QString decision)
{
    const AttendanceRequestPtr record = m_requests.byId(id);
    const AuthSessionPtr session = m_session;
    if ((decision != u"approved" && decision != u"rejected") || m_busy || m_deciding || m_cancelling || !session
        || !record || record->id <= 0 || !record->canDecide || !record->open())
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(this);
    rt::ProviderContainer *c = providers();
    if (!navigator || !c)
        co_return;
    QPointer<AttendanceScreenState> self(this);
    const std::optional<AttendanceSessionKey> owner = AttendanceSessionKey::of(session);
    const AttendanceMonthKey key = query();
    const qint64 revision = accessRevision();
    const QString status = record->status;
    auto revoked = std::make_shared<bool>(false);
    // Here each failed test is final, not just a lost connection: after a switch to another month
    // and back, the open decision remains refused. A month without data counts as a failed test
    // too.
    const auto stillAllowed = [this, owner, key, revoked, revision, id, status] {
        if (*revoked || !isCurrentSession(owner) || !(query() == key) || accessRevision() != revision
            || !readOnline()) {
            *revoked = true;
            return false;
        }
        const std::shared_ptr<const AttendanceMonthView> view = loadedView(key);
        const AttendanceRequestRecord *r = view ? view->request(id) : nullptr;
        if (!(view && !view->monthLocked && r && r->status == status && r->canDecide)) {
            *revoked = true;
            return false;
        }
        return true;
    };
    if (!stillAllowed())
        co_return;
    QString lines = record->userName + QStringLiteral(" · ")
        + attendanceCalendarDateLabel(record->workDate).value_or(QStringLiteral("—")) + u'\n' + record->label;
    if (!record->requestedTime.isEmpty())
        lines += QStringLiteral(" · ") + record->requestedTime;
    if (!record->reason.trimmed().isEmpty())
        lines += u'\n' + record->reason.trimmed();
    const bool approval = decision == u"approved";
    m_deciding = true;
    auto *flow = new AttendanceDecisionFlow(approval ? QStringLiteral("Duyệt yêu cầu") : QStringLiteral("Từ chối yêu cầu"),
                                            lines, this);
    m_flows.push_back({flow, stillAllowed});
    QVariantMap properties;
    properties.insert(QStringLiteral("flow"), QVariant::fromValue<QObject *>(flow));
    rt::Route route = rt::Route::page(viewUrl("AttendanceDecisionDialog.qml"), properties, QStringLiteral("attendance/decision"));
    QVariant answer;
    try {
        answer = co_await navigator->showDialog(std::move(route));
    } catch (...) {
    }
    if (!self)
        co_return;
    std::erase_if(m_flows, [flow](const OpenFlow &f) { return f.flow == flow; });
    // A flow revoked while the dialog was open has already emptied its note.
    const QString note = flow->note().trimmed();
    retire(flow);
    // The dialog confirms by returning a text. Only the type is checked, and the decision sent is
    // the one this flow was started with.
    if (!answer.isValid() || answer.typeId() != QMetaType::QString || !stillAllowed()) {
        m_deciding = false;
        emit changed();
        co_return;
    }
    setBusy(true);
    try {
        json::object body{{"status", decision.toStdString()}, {"expected_status", status.toStdString()}};
        // A blank note is left out of the body instead of being sent as an empty text.
        if (!note.isEmpty())
            body["note"] = note.toStdString();
        AttendanceCall call;
        call.body = json::value(std::move(body));
        const QString path = QStringLiteral("/requests/%1/decision").arg(id);
        const std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
        const AppConfig config = c->read(appConfigProvider);
        const json::object data = co_await widgets::guardWrite(attendanceRequest(client, config, path, session, std::move(call)));
        if (!self)
            co_return;
        if (stillAllowed()) {
            const QString answered = textOf(data.if_contains("status"));
            // An approval may be answered with "approved" or, where a final approval is still to
            // come, "regional_approved". A rejection has to come back as "rejected".
            if (!echoesId(data, id) || !(answered == decision || (approval && answered == u"regional_approved")))
                throw ApiFailure(QStringLiteral("ERP chưa xác nhận quyết định chấm công."));
            showSnackBar(answered == u"regional_approved" ? QStringLiteral("Đã duyệt cấp đầu. Đơn chờ phê duyệt cuối.")
                         : answered == u"approved"        ? QStringLiteral("Đã duyệt yêu cầu chấm công.")
                                                          : QStringLiteral("Đã từ chối yêu cầu chấm công."));
        }
    } catch (const ApiFailure &failure) {
        if (self && stillAllowed())
            showSnackBar(failure.message());
    } catch (...) {
    }
    if (!self)
        co_return;
    m_deciding = false;
    // Invalidated without waiting, unlike in cancelNow(), and only if the page still shows the
    // query the decision was made in.
    if (rt::ProviderContainer *now = providers(); now && isCurrentSession(owner) && query() == key)
        now->invalidate(attendanceProvider(key));
    setBusy(false);
    emit changed();
}

} // namespace vudar
