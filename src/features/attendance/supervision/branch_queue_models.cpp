/*
 * Builds the summary text of a request and exposes one page of requests to QML as a flat list. The
 * rows and the session they are judged by are replaced together in setRows(), so the roles are
 * computed from a matching pair.
 */
#include "features/attendance/supervision/branch_queue_models.h"

namespace vudar {

QStringList branchRequestSummary(const BranchAttendanceRequest &request)
{
    QStringList lines;
    lines << (request.workDate.isEmpty() ? request.requestLabel
                                         : request.requestLabel + QStringLiteral(" · ") + request.workDate);
    if (!request.timeText.isEmpty())
        lines << request.timeText;
    if (!request.reason.isEmpty())
        lines << request.reason;
    if (request.status != BranchAttendanceStatus::pending) {
        if (!request.approverName.isEmpty())
            lines << QStringLiteral("Người xử lý ") + request.approverName;
        if (!request.approverNote.isEmpty())
            lines << QStringLiteral("Ghi chú xử lý ") + request.approverNote;
    }
    return lines;
}

int BranchQueueModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children below its rows, so a valid parent gets zero.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BranchQueueModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes, which is what allows at() below to be
    // called unchecked.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const BranchAttendanceRequest &r = *m_rows.at(index.row());
    switch (role) {
    case RequestIdRole:
        return r.id;
    case UserNameRole:
        return r.userName;
    case StatusLabelRole:
        return r.status == BranchAttendanceStatus::pending ? QString() : branchAttendanceStatus::label(r.status);
    case SummaryRole:
        return branchRequestSummary(r).join(u'\n');
    case HasDayRole:
        return r.target.has_value();
    case HasEvidenceRole:
        return r.evidenceMime.has_value();
    case CanDecideRole:
        // Without a session no row offers a decision.
        return m_session && r.canDecideFor(*m_session);
    case ApproveLabelRole:
        return r.finalApproval ? QStringLiteral("Duyệt cuối") : QStringLiteral("Duyệt cấp đầu");
    default:
        return {};
    }
}

QHash<int, QByteArray> BranchQueueModel::roleNames() const
{
    return {{RequestIdRole, "requestId"},     {UserNameRole, "userName"},       {StatusLabelRole, "statusLabel"},
            {SummaryRole, "summary"},         {HasDayRole, "hasDay"},           {HasEvidenceRole, "hasEvidence"},
            {CanDecideRole, "canDecide"},     {ApproveLabelRole, "approveLabel"}};
}

void BranchQueueModel::setRows(QList<BranchRequestPtr> rows, AuthSessionPtr session)
{
    // A page is replaced whole: another page, status or reload shows the server's rows as they are.
    beginResetModel();
    m_rows = std::move(rows);
    m_session = std::move(session);
    endResetModel();
}

// Returns null when the id is not on this page, so callers must test the result.
BranchRequestPtr BranchQueueModel::byId(qint64 id) const
{
    for (const BranchRequestPtr &row : m_rows)
        if (row->id == id)
            return row;
    return nullptr;
}

bool BranchQueueModel::contains(const BranchRequestPtr &request) const
{
    // Compares pointers, not ids: once the page has been replaced with newly made objects, a
    // request held from before is no longer contained, even if a row with the same id is back. A
    // null request is never contained.
    return request && m_rows.contains(request);
}

} // namespace vudar
