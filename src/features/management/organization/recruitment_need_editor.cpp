/*
 * Runs the dialog that creates, edits or pauses one recruitment need. openNeedEditor() builds the
 * state, ties it to a route and waits for the route's answer; start() and stop() bracket the time
 * in which allowed() can hold. The constructor fills the form, takeValues() checks it and copies
 * it into m_values, and send() writes it through the management API. A create whose outcome stays
 * unknown is kept as a pending request, here and in the list state, so that it can be sent again
 * under the same id. A change of session ends the dialog's use for good through m_lost.
 */
#include "features/management/organization/recruitment_need_editor.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_pages.h"
#include "features/management/organization/recruitment_need_providers.h"
#include "shared/widgets/frame/route_lifetime.h"
#include "shared/widgets/write_guard.h"

#include <QQmlEngine>
#include <QUuid>

#include <algorithm>

namespace vudar {

namespace {

const QString kQuantity = QStringLiteral("quantity");
const QString kStatus = QStringLiteral("status");

// Takes ASCII digits only, so a sign, a space or a decimal point gives nullopt. The nine-character
// limit caps the value at 999999999, which keeps toLongLong from overflowing. Leading zeros pass:
// "007" gives 7.
std::optional<qint64> wholeNumber(const QString &text)
{
    if (text.isEmpty() || text.size() > 9 || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// Each field starts from the pending request if there is one, then from the existing need, else
// empty. A pause dialog must come with a need, because send() dereferences it.
ManagementNeedEditorState::ManagementNeedEditorState(rt::ContainerHandle *handle, AuthSessionPtr session, qint64 companyId,
                                                     NeedAccessBinding binding, std::optional<ManagementRecruitmentNeed> need,
                                                     bool pause, std::optional<PendingNeedRequest> pending,
                                                     QPointer<ManagementRecruitmentNeedsState> list, QObject *parent)
    : ScreenState(parent), m_session(std::move(session)), m_companyId(companyId), m_binding(binding), m_need(std::move(need)),
      m_pauseDialog(pause), m_list(std::move(list)), m_pending(std::move(pending))
{
    setContainer(handle);
    // Walks recruitmentNeedFields in order, so m_fields stays parallel to it; fieldRows(), field()
    // and takeValues() pair the two by index.
    for (const RecruitmentNeedField &entry : recruitmentNeedFields) {
        auto *field = new widgets::FormField(this);
        field->setText(m_pending ? m_pending->values.value(entry.key) : m_need ? m_need->field(entry.key) : QString());
        if (entry.mandatory) {
            const QString message = QStringLiteral("Hãy nhập ") + entry.label.toLower() + QStringLiteral(".");
            field->setValidator([message](const QString &text) -> std::optional<QString> {
                return text.trimmed().isEmpty() ? std::optional<QString>(message) : std::nullopt;
            });
        }
        m_fields.push_back(field);
    }
    m_quantity = new widgets::FormField(this);
    if (m_pending)
        m_quantity->setText(m_pending->values.value(kQuantity));
    else if (m_need && m_need->quantity)
        m_quantity->setText(QString::number(*m_need->quantity));
    // An existing need that has no quantity may be saved without one. A new need, or one that
    // already has a quantity, must hold a number from 1 to 100000.
    const bool emptyAllowed = m_need && !m_need->quantity;
    m_quantity->setValidator([emptyAllowed](const QString &text) -> std::optional<QString> {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() && emptyAllowed)
            return std::nullopt;
        const std::optional<qint64> value = wholeNumber(trimmed);
        if (!value || *value < 1 || *value > 100000)
            return QStringLiteral("Nhập số lượng từ 1 đến 100.000.");
        return std::nullopt;
    });
    // A pending request may carry no status, as takeValues() leaves the key out when the status
    // can't be changed; the need's own status or the first in the list then stands in.
    m_status = m_pending && m_pending->values.contains(kStatus) ? m_pending->values.value(kStatus)
        : m_need                                                ? m_need->status
                                                                : recruitmentNeedStatuses.first();
    if (m_pending)
        m_error = unconfirmedText;
}

ManagementNeedEditorState::~ManagementNeedEditorState()
{
    m_shown = false;
}

void ManagementNeedEditorState::start(rt::Navigator *navigator, rt::RouteId route)
{
    m_navigator = navigator;
    m_route = route;
    if (!container())
        return;
    // Set before componentComplete() because allowed() refuses everything while this is false.
    m_shown = true;
    componentComplete();
    if (navigator && route) {
        QPointer<ManagementNeedEditorState> self(this);
        // Holds the route open while a write is running. Once the state is gone the guard lets the
        // route go, so a dead dialog can't block it.
        navigator->setPopGuard(route, this, [self] { return !self || !self->m_busy; });
    }
}

void ManagementNeedEditorState::stop()
{
    m_shown = false;
    watcher().reset();
}

// The revision and the online flag are watched only for their changes: each one brings a new
// changed(), after which allowed() reads the present values itself. m_lost is never taken back
// here, so signing in again with the former account doesn't revive the dialog.
void ManagementNeedEditorState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    w.watch(managementAccessRevisionProvider);
    w.watch(recruitment::online);
    if (!m_lost && !sameWorkerScope(m_session, current)) {
        // Nothing typed for the former account stays behind.
        m_lost = true;
        m_values.clear();
        m_pending.reset();
        m_error.clear();
    }
    emit changed();
}

// Reads the providers afresh on every call rather than trusting the last rebuild. The access
// binding taken at opening must still hold against both the revision and the invalidation count,
// so a permission change while the dialog is open stops the next send.
bool ManagementNeedEditorState::allowed() const
{
    rt::ProviderContainer *c = providers();
    if (!m_shown || m_lost || !c)
        return false;
    const NeedAccessBinding now{c->read(managementAccessRevisionProvider),
                                c->read(managementAccessRevisionProvider.notifier())->invalidations()};
    return sameWorkerScope(m_session, c->read(currentSessionProvider)) && m_binding.holdsAt(now.revision, now.invalidations)
        && c->read(recruitment::online);
}

QString ManagementNeedEditorState::title() const
{
    if (m_pauseDialog)
        return QStringLiteral("Tạm dừng nhu cầu?");
    return m_need ? QStringLiteral("Sửa nhu cầu tuyển dụng") : QStringLiteral("Thêm nhu cầu tuyển dụng");
}

QVariantList ManagementNeedEditorState::fieldRows() const
{
    QVariantList rows;
    for (qsizetype i = 0; i < recruitmentNeedFields.size(); ++i) {
        const RecruitmentNeedField &entry = recruitmentNeedFields.at(i);
        // A field limited to 255 characters gets one line, one limited to 256 gets three.
        rows.push_back(QVariantMap{{QStringLiteral("key"), entry.key},
                                   {QStringLiteral("label"), entry.label},
                                   {QStringLiteral("limit"), entry.limit},
                                   {QStringLiteral("lines"), entry.limit <= 255 ? 1 : 3},
                                   {QStringLiteral("field"), QVariant::fromValue(m_fields.at(i))}});
    }
    return rows;
}

widgets::FormField *ManagementNeedEditorState::field(const QString &key) const
{
    for (qsizetype i = 0; i < recruitmentNeedFields.size(); ++i) {
        if (recruitmentNeedFields.at(i).key == key)
            return m_fields.at(i);
    }
    return nullptr;
}

QString ManagementNeedEditorState::mainText() const
{
    if (m_busy)
        return QStringLiteral("Đang lưu…");
    if (m_pauseDialog)
        return QStringLiteral("Xác nhận tạm dừng");
    return m_pending ? QStringLiteral("Gửi lại yêu cầu") : QStringLiteral("Lưu nhu cầu");
}

void ManagementNeedEditorState::chooseStatus(int index)
{
    if (fieldsLocked() || !canChangeStatus() || index < 0 || index >= recruitmentNeedStatuses.size())
        return;
    m_status = recruitmentNeedStatuses.at(index);
    emit changed();
}

bool ManagementNeedEditorState::takeValues()
{
    bool valid = true;
    // validate() stands before the && so that it runs on every field even after one has failed,
    // and each wrong field can show its own message.
    for (widgets::FormField *field : std::as_const(m_fields))
        valid = field->validate() && valid;
    valid = m_quantity->validate() && valid;
    if (!valid)
        return false;
    // Reached only when all checks passed, so a failed attempt leaves the earlier m_values
    // untouched.
    m_values.clear();
    for (qsizetype i = 0; i < recruitmentNeedFields.size(); ++i)
        m_values.insert(recruitmentNeedFields.at(i).key, m_fields.at(i)->text().trimmed());
    // Stores the parsed number, not the typed text: "007" is sent as "7". An allowed empty
    // quantity leaves the key out.
    if (const std::optional<qint64> quantity = wholeNumber(m_quantity->text().trimmed()))
        m_values.insert(kQuantity, QString::number(*quantity));
    if (canChangeStatus())
        m_values.insert(kStatus, m_status);
    return true;
}

void ManagementNeedEditorState::submit()
{
    send();
}

// One write per call. A pending request skips takeValues() and goes out with its stored id and
// values.
QCoro::Task<> ManagementNeedEditorState::send()
{
    if (m_busy || m_blocked || !allowed())
        co_return;
    if (!m_pauseDialog && !m_pending && !takeValues())
        co_return;
    const bool creating = !m_need;
    std::optional<PendingNeedRequest> request;
    if (creating) {
        // The new id is made once per create. A resend copies m_pending whole, so both attempts
        // carry the same id.
        request = m_pending ? *m_pending
                            : PendingNeedRequest{QUuid::createUuid().toString(QUuid::WithoutBraces), m_binding.revision,
                                                 m_binding.invalidations, m_values};
    }
    m_busy = true;
    m_error.clear();
    emit changed();

    // The state can be destroyed while the write is awaited. After that only self and the
    // coroutine's own locals may be used, and self has to be checked first.
    QPointer<ManagementNeedEditorState> self(this);
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    std::optional<ApiFailure> failure;
    try {
        if (m_pauseDialog) {
            co_await widgets::guardWrite(api->pauseRecruitmentNeed(m_session, m_companyId, *m_need));
        } else {
            std::optional<QString> clientRequestId;
            if (request)
                clientRequestId = request->clientRequestId;
            // Copied before the wait, because rebuild() may clear m_values while the write runs.
            const auto values = request ? request->values : m_values;
            co_await widgets::guardWrite(api->saveRecruitmentNeed(m_session, m_companyId, clientRequestId, m_need, values));
        }
    } catch (const ApiFailure &e) {
        failure = e;
    }
    if (!self)
        co_return;
    // A confirmed create clears the list's pending request even if the dialog can no longer act.
    // Busy is dropped before close(), since the pop guard refuses while it is set.
    if (!failure) {
        if (creating && !self->m_lost && self->m_list)
            self->m_list->keepPending(std::nullopt, self->m_binding.revision, self->m_binding.invalidations);
        self->m_busy = false;
        if (self->allowed())
            self->close();
        emit self->changed();
        co_return;
    }
    rt::ProviderContainer *c = self->providers();
    // After a session change the failure is neither shown nor kept, so it can't reach another
    // account's screen.
    if (!self->m_lost && c && sameWorkerScope(self->m_session, c->read(currentSessionProvider))) {
        const std::optional<int> status = failure->statusCode();
        // With no status code, or with 500 and above, the server may or may not have stored the
        // need. A 503 on a create therefore keeps the request for resending, while a 400 shows the
        // failure's own message. Edits and pauses are never kept.
        const bool unconfirmed = creating && (!status || *status >= 500);
        if (unconfirmed && !self->m_pending) {
            self->m_pending = request;
            if (self->m_list)
                self->m_list->keepPending(request, self->m_binding.revision, self->m_binding.invalidations);
        }
        // A conflict or a refused access blocks this dialog: send() returns at its first check
        // from then on.
        if (status == 409 || isManagementAccessDenied(*failure))
            self->m_blocked = true;
        self->m_error = unconfirmed ? unconfirmedText : failure->message();
    }
    self->m_busy = false;
    emit self->changed();
}

void ManagementNeedEditorState::close()
{
    if (m_navigator && m_route)
        m_navigator->remove(m_route, true);
}

// Gives true only when the route's answer is true. A missing navigator or container, any other
// answer and an exception while the dialog is shown all give false.
QCoro::Task<bool> openNeedEditor(QObject *from, QPointer<rt::ContainerHandle> handle, AuthSessionPtr session, qint64 companyId,
                                 NeedAccessBinding binding, std::optional<ManagementRecruitmentNeed> need, bool pause,
                                 std::optional<PendingNeedRequest> pending, QPointer<ManagementRecruitmentNeedsState> list)
{
    rt::Navigator *navigator = rt::Navigator::of(from);
    if (!navigator || !handle)
        co_return false;
    QPointer<ManagementNeedEditorState> dialog = new ManagementNeedEditorState(
        handle, std::move(session), companyId, binding, std::move(need), pause, std::move(pending), std::move(list));
    // The state has no parent, so its lifetime is left to the QML engine; the code below reaches
    // it through a QPointer for that reason.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(managementViewUrl("NeedEditorDialog.qml"),
                                      {{QStringLiteral("dialog"), QVariant::fromValue(dialog.data())}},
                                      QStringLiteral("management/recruitment-need-editor"));
    // The route is built first because start() needs its id for the pop guard and for close().
    dialog->start(navigator, route.id);
    widgets::onRouteGone(dialog, navigator, route.id, [dialog] {
        if (dialog)
            dialog->stop();
    });
    QPointer<rt::Navigator> guard(navigator);
    QVariant answer;
    try {
        answer = co_await guard->showDialog(std::move(route), rt::DialogOptions{});
    } catch (...) {
    }
    co_return answer == QVariant(true);
}

} // namespace vudar
