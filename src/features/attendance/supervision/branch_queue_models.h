#pragma once

#include "core/attendance/branch_attendance_queue.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vudar {

// The summary lines of one request, as the card and the decision dialog show them.
QStringList branchRequestSummary(const BranchAttendanceRequest &request);

using BranchRequestPtr = std::shared_ptr<const BranchAttendanceRequest>;

// One page of the branch queue, in the answer's order.
class BranchQueueModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the branch queue")

public:
    enum Role {
        RequestIdRole = Qt::UserRole + 1,
        UserNameRole,
        StatusLabelRole,
        SummaryRole,
        HasDayRole,
        HasEvidenceRole,
        CanDecideRole,
        ApproveLabelRole,
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `session` decides which rows offer a decision.
    void setRows(QList<BranchRequestPtr> rows, AuthSessionPtr session);
    BranchRequestPtr byId(qint64 id) const;
    bool contains(const BranchRequestPtr &request) const;

private:
    QList<BranchRequestPtr> m_rows;
    AuthSessionPtr m_session;
};

} // namespace vudar
