#pragma once

#include "features/inbox/crm/branch_crm_detail_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vudar::inbox {

// The reassignment dialog of a branch lead: the new employee (or the queue), a reason of 3 to 500
// code points, and one client request id for the life of the dialog, sent again unchanged when a
// transient failure is retried. After a submission the choice and the reason are frozen.
class BranchAssignmentDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vudar::inbox::BranchCrmDetailState *detail READ detail WRITE setDetail NOTIFY changed)
    Q_PROPERTY(int generation MEMBER m_generation NOTIFY changed)
    Q_PROPERTY(QVariant currentAssignee READ currentAssignee WRITE setCurrentAssignee NOTIFY changed)
    Q_PROPERTY(QVariantList candidates READ candidates WRITE setCandidates NOTIFY changed)
    Q_PROPERTY(QStandardItemModel *choices READ choices CONSTANT)
    Q_PROPERTY(bool hasOptions READ hasOptions NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(QString selectedLabel READ selectedLabel NOTIFY changed)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY changed)
    Q_PROPERTY(QString reasonError READ reasonError NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool attempted READ attempted NOTIFY changed)
    Q_PROPERTY(bool retryable READ retryable NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString clientRequestId READ clientRequestId CONSTANT)
    // What the reason field takes: at most 500 code points, so that an emoji counts as one.
    Q_PROPERTY(QRegularExpression reasonInput READ reasonInput CONSTANT)

public:
    using SubmitAction = std::function<QCoro::Task<>(std::optional<qint64> assignee, QString reason, QString requestId)>;

    explicit BranchAssignmentDialogState(QObject *parent = nullptr);

    BranchCrmDetailState *detail() const { return m_detail; }
    // The dialog follows the detail: a change of its scope or rights is a change of the dialog.
    void setDetail(BranchCrmDetailState *detail);

    QVariant currentAssignee() const { return m_currentAssignee ? QVariant(*m_currentAssignee) : QVariant(); }
    void setCurrentAssignee(const QVariant &value);
    QVariantList candidates() const { return m_candidateList; }
    void setCandidates(const QVariantList &candidates);
    QStandardItemModel *choices() { return &m_choices; }
    bool hasOptions() const { return m_currentAssignee || !m_candidates.isEmpty(); }
    // The dialog may still be used: the detail's reassignment is still the one it was opened for.
    bool editable() const;
    QString selectedLabel() const;
    QString reason() const { return m_reason; }
    void setReason(const QString &reason);
    QString reasonError() const { return m_reasonError; }
    bool submitting() const { return m_submitting; }
    bool attempted() const { return m_attempted; }
    bool retryable() const { return m_retryable; }
    bool canSubmit() const;
    QString error() const { return m_error; }
    QString clientRequestId() const { return m_clientRequestId; }
    static QRegularExpression reasonInput();
    std::optional<qint64> selected() const { return m_selected; }

    // Where the submission goes; the detail's submit unless a test sets another.
    void setSubmitAction(SubmitAction action) { m_submit = std::move(action); }

    // 0 takes the lead back to the queue. Returns whether the choice was taken.
    Q_INVOKABLE bool choose(qint64 id);
    // Emits `finished(true)` once confirmed.
    Q_INVOKABLE void submit();

    // The reason's rule: 3 to 500 code points once trimmed.
    static bool validReason(const QString &reason);

signals:
    void changed();
    void finished(bool confirmed);

private:
    static QCoro::Task<> submitNow(QPointer<BranchAssignmentDialogState> self);

    QPointer<BranchCrmDetailState> m_detail;
    QMetaObject::Connection m_detailChanges;
    int m_generation = 0;
    std::optional<qint64> m_currentAssignee;
    QVariantList m_candidateList;
    QList<std::pair<qint64, QString>> m_candidates;
    QStandardItemModel m_choices;
    std::optional<qint64> m_selected;
    QString m_reason;
    QString m_reasonError;
    bool m_submitting = false;
    bool m_attempted = false;
    bool m_retryable = false;
    QString m_error;
    QString m_clientRequestId;
    SubmitAction m_submit;
};

} // namespace vudar::inbox
