/*
 * Drives the change of one worker's status, from opening the dialog route to sending the request
 * and handing back the result. openWorkerStatusDialog builds the state, ties it to a route with
 * start and waits for the navigator's answer, while QML calls chooseStatus, pickDate and save. The
 * first valid save freezes the form into m_pending; as long as that is held the fields stay fixed
 * and another save repeats the same body. start and stop switch m_shown, which allowed() combines
 * with the caller's own test.
 */
#include "features/management/workers/worker_status_dialog.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/utils/iso_day.h"
#include "core/utils/vietnam_time.h"
#include "features/management/management_clock.h"
#include "features/management/management_pages.h"
#include "features/management/workers/worker_values.h"
#include "shared/widgets/frame/route_lifetime.h"

#include <QQmlEngine>
#include <QUuid>

namespace vudar {

namespace {

// Compared with the statuses the ERP allows and sent back as they are, so the spelling must match
// the server's exactly.
const QString kLeave = QStringLiteral("Tạm nghỉ");
const QString kQuit = QStringLiteral("Nghỉ việc");

// Zero-padded to a fixed width: 5 March 2024 becomes "2024-03-05".
QString dayKey(const QDate &day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

ManagementWorkerStatusDialogState::ManagementWorkerStatusDialogState(rt::ContainerHandle *handle, AuthSessionPtr session,
                                                                     qint64 workerId, ManagementWorkerStatus choices,
                                                                     std::function<bool()> allowedTest, QObject *parent)
    : ScreenState(parent), m_session(std::move(session)), m_workerId(workerId), m_choices(std::move(choices)),
      m_allowedTest(std::move(allowedTest))
{
    setContainer(handle);
    QList<widgets::Choice> rows;
    // Built once: m_choices does not change after construction, so the rows stay in step with
    // offered(), which chooseStatus indexes.
    for (const QString &status : offered())
        rows.push_back({status, status});
    m_options = new widgets::ChoiceListModel(std::move(rows), this);
    m_reason = new widgets::FormField(this);
}

ManagementWorkerStatusDialogState::~ManagementWorkerStatusDialogState()
{
    m_shown = false;
}

void ManagementWorkerStatusDialogState::start(rt::Navigator *navigator, rt::RouteId route)
{
    m_navigator = navigator;
    m_route = route;
    if (!container())
        return;
    // Set before componentComplete, so that allowed() can already be true in a rebuild it causes.
    // The object is made in C++ rather than declared in QML, hence the call by hand.
    m_shown = true;
    componentComplete();
}

void ManagementWorkerStatusDialogState::stop()
{
    // From here allowed() is false, so a request still in flight can finish but neither closes the
    // dialog nor changes its attempt.
    m_shown = false;
    watcher().reset();
}

void ManagementWorkerStatusDialogState::rebuild(rt::ProviderWatcher &w)
{
    // Drawn again whenever what the allowed test reads changes.
    w.watch(currentSessionProvider);
    w.watch(managementAccessRevisionProvider);
    w.watch(connectivityProvider);
    emit changed();
}

bool ManagementWorkerStatusDialogState::allowed() const
{
    return m_shown && m_allowedTest && m_allowedTest();
}

QStringList ManagementWorkerStatusDialogState::offered() const
{
    QStringList out;
    for (const QString &status : m_choices.allowedStatuses) {
        if (status != m_choices.currentStatus)
            out.push_back(status);
    }
    return out;
}

int ManagementWorkerStatusDialogState::statusIndex() const
{
    return int(offered().indexOf(m_status));
}

QString ManagementWorkerStatusDialogState::startText() const
{
    const QString label = QStringLiteral("Ngày bắt đầu nghỉ");
    return m_start ? label + QStringLiteral(": ") + workerDate(dayKey(*m_start)) : label;
}

QString ManagementWorkerStatusDialogState::endText() const
{
    const QString label = m_status == kQuit ? QStringLiteral("Ngày làm cuối") : QStringLiteral("Ngày kết thúc nghỉ");
    return m_end ? label + QStringLiteral(": ") + workerDate(dayKey(*m_end)) : label;
}

QString ManagementWorkerStatusDialogState::confirmText() const
{
    return m_pending ? QStringLiteral("Thử lại cùng lượt") : QStringLiteral("Xác nhận");
}

void ManagementWorkerStatusDialogState::chooseStatus(int index)
{
    const QStringList statuses = offered();
    if (!editable() || index < 0 || index >= statuses.size())
        return;
    m_status = statuses.at(index);
    // m_end is the last working day for one status and the end of the leave for another, so days
    // picked earlier must not carry over.
    m_start.reset();
    m_end.reset();
    emit changed();
}

QDate ManagementWorkerStatusDialogState::today() const
{
    const QDateTime now = container() ? container()->container().read(managementClockProvider)->now() : QDateTime::currentDateTimeUtc();
    return VietnamTime::calendarDay(now).date();
}

QString ManagementWorkerStatusDialogState::dateStart(const QString &which) const
{
    const std::optional<QDate> &picked = which == u"start" ? m_start : m_end;
    // Falls back from the field's own day to the start day, then to today: with a start of 10 May
    // 2024 and no end, the end picker opens on "2024-05-10".
    return dayKey(picked ? *picked : m_start ? *m_start : today());
}

void ManagementWorkerStatusDialogState::pickDate(const QString &which, const QString &day)
{
    const std::optional<QDate> picked = isoDay(QStringView(day));
    // Year, month and day stand in that order with fixed widths, so comparing the texts compares
    // the dates; both limits are themselves accepted. A held attempt refuses new days, since a
    // retry must repeat the old ones.
    if (!picked || !allowed() || m_saving || m_pending || day < dateFrom() || day > dateTo())
        return;
    (which == u"start" ? m_start : m_end) = picked;
    emit changed();
}

void ManagementWorkerStatusDialogState::save()
{
    send();
}

// Runs up to its first co_await inside save(), so m_saving is set before a second press can come
// in. A held attempt skips the form checks and goes out as it stands.
QCoro::Task<> ManagementWorkerStatusDialogState::send()
{
    if (!allowed() || m_saving || m_locked || !container())
        co_return;
    if (!m_pending) {
        const QString reason = m_reason->text().trimmed().left(maxReason);
        // Leave needs both days with the end not before the start, so 10 May to 10 May passes;
        // quitting needs just the last day, and another status needs none.
        const bool datesOk = m_status == kQuit ? m_end.has_value()
            : m_status == kLeave                 ? m_start && m_end && *m_end >= *m_start
                                                 : true;
        if (m_status.isEmpty() || !offered().contains(m_status) || reason.isEmpty() || !datesOk) {
            m_message = QStringLiteral("Chọn trạng thái, điền lý do và kiểm tra các ngày bắt buộc.");
            emit changed();
            co_return;
        }
        // The idempotency key is made together with the body, so a resend carries the same key and
        // can be recognised as a repeat.
        QMap<QString, QString> body{{QStringLiteral("status"), m_status},
                                    {QStringLiteral("reason"), reason},
                                    {QStringLiteral("expected_version"), m_choices.expectedVersion},
                                    {QStringLiteral("idempotency_key"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
        if (m_choices.assignmentId)
            body.insert(QStringLiteral("expected_assignment_id"), QString::number(*m_choices.assignmentId));
        if (m_status == kLeave) {
            body.insert(QStringLiteral("leave_start_date"), dayKey(*m_start));
            body.insert(QStringLiteral("leave_end_date"), dayKey(*m_end));
        } else if (m_status == kQuit) {
            body.insert(QStringLiteral("end_date"), dayKey(*m_end));
        }
        m_pending = std::move(body);
    }
    m_saving = true;
    m_message.clear();
    emit changed();
    QPointer<ManagementWorkerStatusDialogState> self(this);
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    // A copy, because the dialog may be destroyed while the request waits; after the co_await no
    // member is touched before self is checked.
    const QMap<QString, QString> body = *m_pending;
    std::optional<ApiFailure> failure;
    bool done = false;
    try {
        co_await api->saveWorkerStatus(m_session, m_workerId, body);
        done = true;
    } catch (const ApiFailure &e) {
        failure = e;
    } catch (...) {
        // Not an answer of the ERP: the same attempt may be sent again.
        failure = ApiFailure(QStringLiteral("Không thể kết nối máy chủ. Vui lòng thử lại."));
    }
    if (!self)
        co_return;
    self->m_saving = false;
    if (done) {
        if (self->allowed())
            self->close();
        emit self->changed();
        co_return;
    }
    // A failure that arrives while the dialog may not act leaves the attempt as it was.
    if (failure && self->allowed()) {
        const QString code = failure->code().value_or(QString());
        if (isManagementAccessDenied(*failure) || code == u"worker_version_conflict")
            self->m_locked = true;
        // A 422 drops the attempt and leaves the form editable, so the next save builds a new body
        // and key. A lost connection keeps it for an identical resend. Locking drops it too, but
        // then confirming stays disabled.
        const bool dropped = self->m_locked || failure->statusCode() == 422 || code == u"worker_status_conflict";
        if (dropped)
            self->m_pending.reset();
        self->m_message = dropped ? failure->message() : failure->message() + QStringLiteral(" Thử lại sẽ kiểm tra cùng lượt cập nhật.");
    }
    emit self->changed();
}

void ManagementWorkerStatusDialogState::close()
{
    // This true is the answer openWorkerStatusDialog waits for; a route that closes with another
    // value, or fails, counts as no change.
    if (m_navigator && m_route)
        m_navigator->remove(m_route, true);
}

QCoro::Task<bool> openWorkerStatusDialog(QObject *from, QPointer<rt::ContainerHandle> handle, AuthSessionPtr session,
                                         qint64 workerId, ManagementWorkerStatus choices, std::function<bool()> allowedTest)
{
    rt::Navigator *navigator = rt::Navigator::of(from);
    if (!navigator || !handle)
        co_return false;
    QPointer<ManagementWorkerStatusDialogState> dialog = new ManagementWorkerStatusDialogState(
        handle, std::move(session), workerId, std::move(choices), std::move(allowedTest));
    // With no parent, the object is left to the QML garbage collector, which is why it is held by
    // QPointer here.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(managementViewUrl("WorkerStatusDialog.qml"),
                                      {{QStringLiteral("dialog"), QVariant::fromValue(dialog.data())}},
                                      QStringLiteral("management/worker-status"));
    dialog->start(navigator, route.id);
    widgets::onRouteGone(dialog, navigator, route.id, [dialog] {
        if (dialog)
            dialog->stop();
    });
    QPointer<rt::Navigator> guard(navigator);
    rt::DialogOptions options;
    options.dismissible = false;
    QVariant answer;
    try {
        answer = co_await guard->showDialog(std::move(route), options);
    } catch (...) {
    }
    co_return answer == QVariant(true);
}

} // namespace vudar
