/*
 * Declares the state that the detail screen binds to. The inputs announce themselves through
 * inputsChanged, while everything shown is derived from the last rebuild and announced together
 * through changed. The record is the centre of it: title, status, quantity, lines and both buttons
 * read it and fall back to empty or hidden without one.
 */
#pragma once

// "Chi tiết nhu cầu": one recruitment need with its edit and pause, bound to the account and the
// branch its list opened in.

#include "core/organization/recruitment_needs.h"
#include "features/management/organization/recruitment_needs_state.h"
#include "features/management/workers/worker_screen_state.h"

#include <QCoroTask>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

namespace vudar {

// Shares Body with the list, so both screens go through the same checks in the same order.
class ManagementRecruitmentNeedState : public WorkerScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 companyId READ companyId WRITE setCompanyId NOTIFY inputsChanged)
    Q_PROPERTY(qint64 needId READ needId WRITE setNeedId NOTIFY inputsChanged)
    // The branch the list belonged to; none for the home branch.
    Q_PROPERTY(QVariant openedBranch READ openedBranch WRITE setOpenedBranch NOTIFY inputsChanged)
    Q_PROPERTY(vudar::ManagementRecruitmentNeedsState::Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString quantityText READ quantityText NOTIFY changed)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(bool editShown READ editShown NOTIFY changed)
    Q_PROPERTY(bool pauseShown READ pauseShown NOTIFY changed)

public:
    using Body = ManagementRecruitmentNeedsState::Body;

    explicit ManagementRecruitmentNeedState(QObject *parent = nullptr);

    qint64 companyId() const { return m_companyId; }
    void setCompanyId(qint64 id);
    qint64 needId() const { return m_needId; }
    void setNeedId(qint64 id);
    // An invalid variant stands for the home branch, and setOpenedBranch reads it back as none.
    QVariant openedBranch() const { return m_openedBranch ? QVariant(*m_openedBranch) : QVariant(); }
    void setOpenedBranch(const QVariant &branch);

    Body body() const { return m_body; }
    QVariant error() const;
    QString title() const { return m_need ? m_need->field(QStringLiteral("title")) : QString(); }
    QString status() const { return m_need ? m_need->status : QString(); }
    // "" without a quantity.
    QString quantityText() const { return m_need && m_need->quantity ? QString::number(*m_need->quantity) : QString(); }
    // The label and value of each field after the title that holds a value.
    QVariantList lines() const;
    bool editShown() const { return m_need && m_need->canEdit; }
    // Independent of canEdit: a need may be open to pausing and closed to editing. One already at
    // "Tạm dừng" has nothing left to pause.
    bool pauseShown() const { return m_need && m_need->canChangeStatus && m_need->status != u"Tạm dừng"; }
    bool lost() const { return m_lost; }

    // Invalidates the need under the current key; the watch set up in rebuild brings the new
    // result.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void pauseNeed();

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;
    // Checks the need once more before opening, then waits for the dialog; `pause` picks its pause
    // form over the edit form.
    QCoro::Task<> openEditor(bool pause);

    qint64 m_companyId = 0;
    qint64 m_needId = 0;
    std::optional<qint64> m_openedBranch;
    // Set by rebuild and not cleared again, so going back to the first branch does not unlock the
    // screen.
    bool m_lost = false;
    Body m_body = Body::Loading;
    // Set while the body is Failed, null otherwise.
    std::exception_ptr m_error;
    // Holds a record exactly while the body is Page; each rebuild clears it first, so a reload
    // hides the old fields and buttons.
    std::optional<ManagementRecruitmentNeed> m_need;
};

} // namespace vudar
