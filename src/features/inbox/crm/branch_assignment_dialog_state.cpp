/*
 * Turns a choice and a reason into one reassignment request and tracks how that request ends. The
 * current assignee has to be set before the candidates, because the list of choices is built from
 * it only at that moment. Choosing and submitting both ask the lead's detail whether its
 * reassignment still has the generation held here. A submission runs as a coroutine over the
 * shared flags: it marks the dialog as attempted, which freezes the input, and a failure then
 * decides whether the same request may be sent again.
 */
#include "features/inbox/crm/branch_assignment_dialog_state.h"

#include <QUuid>

#include <algorithm>

namespace vudar::inbox {

BranchAssignmentDialogState::BranchAssignmentDialogState(QObject *parent)
    : QObject(parent), m_clientRequestId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // The same two role numbers are used when rows are filled in setCandidates; a mismatch would
    // leave the delegates without values.
    m_choices.setItemRoleNames({{Qt::UserRole + 1, "candidateId"}, {Qt::UserRole + 2, "name"}});
}

void BranchAssignmentDialogState::setDetail(BranchCrmDetailState *detail)
{
    if (detail == m_detail)
        return;
    disconnect(m_detailChanges);
    m_detail = detail;
    if (detail)
        m_detailChanges = connect(detail, &BranchCrmDetailState::changed, this, &BranchAssignmentDialogState::changed);
    emit changed();
}

void BranchAssignmentDialogState::setCurrentAssignee(const QVariant &value)
{
    bool number = false;
    const qint64 id = value.toLongLong(&number);
    // Only a positive number counts as an assignee: 42 is kept, while 0, -1, null or text such as
    // "abc" mean that nobody holds the lead.
    m_currentAssignee = value.isValid() && !value.isNull() && number && id > 0 ? std::optional<qint64>(id) : std::nullopt;
    emit changed();
}

void BranchAssignmentDialogState::setCandidates(const QVariantList &candidates)
{
    m_candidateList = candidates;
    m_candidates.clear();
    m_choices.clear();
    // Returning to the queue is offered only when somebody holds the lead. Id 0 can stand for it
    // because real candidates have positive ids.
    if (m_currentAssignee) {
        auto *queue = new QStandardItem;
        queue->setData(0, Qt::UserRole + 1);
        queue->setData(QStringLiteral("Thu hồi về hàng chờ"), Qt::UserRole + 2);
        m_choices.appendRow(queue);
    }
    for (const QVariant &entry : candidates) {
        const QVariantMap map = entry.toMap();
        const qint64 id = map.value(QStringLiteral("id")).toLongLong();
        const QString name = map.value(QStringLiteral("name")).toString();
        // A missing or non-numeric id converts to 0 and is dropped here, as is the employee who
        // already has the lead.
        if (id <= 0 || id == m_currentAssignee)
            continue;
        m_candidates.append({id, name});
        auto *item = new QStandardItem;
        item->setData(id, Qt::UserRole + 1);
        item->setData(name, Qt::UserRole + 2);
        m_choices.appendRow(item);
    }
    emit changed();
}

bool BranchAssignmentDialogState::editable() const
{
    return m_detail && m_detail->current() && m_detail->assignmentScopeHeld()
           && m_detail->assignmentGeneration() == m_generation;
}

QString BranchAssignmentDialogState::selectedLabel() const
{
    // An empty selection does not equal 0, so "nothing chosen yet" falls through to the prompt at
    // the end.
    if (m_selected == 0)
        return QStringLiteral("Thu hồi về hàng chờ");
    for (const auto &[id, name] : m_candidates) {
        if (m_selected == id)
            return name;
    }
    return QStringLiteral("Chọn nhân viên");
}

void BranchAssignmentDialogState::setReason(const QString &reason)
{
    if (m_attempted || reason == m_reason)
        return;
    m_reason = reason;
    m_reasonError.clear();
    emit changed();
}

bool BranchAssignmentDialogState::canSubmit() const
{
    // The reason is not tested here: submitNow checks it and shows the message. m_selected is
    // tested for presence, so the queue's 0 counts as a choice.
    return editable() && hasOptions() && m_selected && !m_submitting && (!m_attempted || m_retryable);
}

QRegularExpression BranchAssignmentDialogState::reasonInput()
{
    // The validator anchors it; a character class matches a whole code point, surrogate pairs too.
    static const QRegularExpression pattern(QStringLiteral("[\\s\\S]{0,500}"));
    return pattern;
}

bool BranchAssignmentDialogState::validReason(const QString &reason)
{
    // UCS-4 gives one element per code point, where size() of the string would count an emoji
    // outside the BMP as two. "  ok " trims to 2 and is refused.
    const qsizetype points = reason.trimmed().toUcs4().size();
    return points >= 3 && points <= 500;
}

bool BranchAssignmentDialogState::choose(qint64 id)
{
    if (m_attempted || !editable() || id == m_currentAssignee)
        return false;
    // The id must be among the choices on offer; 0 is known only while there is an assignee to
    // take the lead from.
    const bool known = id == 0 ? m_currentAssignee.has_value()
                               : std::any_of(m_candidates.begin(), m_candidates.end(),
                                             [id](const auto &candidate) { return candidate.first == id; });
    if (!known)
        return false;
    m_selected = id;
    emit changed();
    return true;
}

void BranchAssignmentDialogState::submit()
{
    submitNow(QPointer<BranchAssignmentDialogState>(this));
}

// Static, with a guarded pointer, because the dialog may be destroyed while the request is
// awaited; after the wait, self must be tested before any use.
QCoro::Task<> BranchAssignmentDialogState::submitNow(QPointer<BranchAssignmentDialogState> self)
{
    if (self->m_submitting || !self->editable() || (self->m_attempted && !self->m_retryable))
        co_return;
    // Checked before m_attempted is set, so a refused reason can still be corrected.
    if (!validReason(self->m_reason)) {
        self->m_reasonError = QStringLiteral("Nhập lý do từ 3 đến 500 ký tự.");
        emit self->changed();
        co_return;
    }
    if (!self->m_selected)
        co_return;
    // Set before the first suspension, so a second submit during the wait returns at the guard
    // above.
    self->m_submitting = true;
    self->m_attempted = true;
    self->m_error.clear();
    emit self->changed();
    // The action takes an empty assignee for the queue: 0 becomes nullopt, 42 stays 42.
    const std::optional<qint64> assignee = *self->m_selected == 0 ? std::nullopt : self->m_selected;
    SubmitAction action = self->m_submit;
    if (!action) {
        QPointer<BranchCrmDetailState> detail = self->m_detail;
        action = [detail](std::optional<qint64> who, QString reason, QString id) -> QCoro::Task<> {
            if (!detail)
                throw BranchCrmApi::scopeFailure();
            return detail->submitAssignment(who, std::move(reason), std::move(id));
        };
    }
    const QString reason = self->m_reason.trimmed();
    const QString requestId = self->m_clientRequestId;
    try {
        QCoro::Task<> submitted = action(assignee, reason, requestId);
        co_await std::move(submitted);
        if (self) {
            self->m_submitting = false;
            emit self->finished(true);
        }
        co_return;
    } catch (const ApiFailure &failure) {
        if (!self)
            co_return;
        const std::optional<int> status = failure.statusCode();
        // No status, 429 and 5xx allow another try with the same choice, reason and request id. A
        // 503 can be retried; a 409 or 403 cannot.
        self->m_retryable = !status || *status == 429 || *status >= 500;
        self->m_error = status == 409 ? QStringLiteral("Phân công đã thay đổi. Hãy đóng và mở lại Lead.") : failure.message();
    } catch (const std::exception &) {
        // Not a failure of the ERP: the dialog is never left submitting, and nothing is offered again.
        if (!self)
            co_return;
        self->m_retryable = false;
        self->m_error = QStringLiteral("ERP chưa xác nhận kết quả phân công Lead.");
    }
    self->m_submitting = false;
    emit self->changed();
}

} // namespace vudar::inbox
