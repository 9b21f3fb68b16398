#pragma once

// "Đối soát chi nhánh": the cases where a worker record and the worker's identity document name
// different owning branches, 25 a page backwards by document id, narrowed by kind with the count
// of each. Read-only, for a company workspace administrator whom the ERP grants it.

#include "core/models/auth_session.h"
#include "core/workers/worker_identity_reconciliation.h"
#include "features/management/workers/worker_screen_state.h"
#include "shared/widgets/sheets/choice_list.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

namespace vudar {

class ManagementWorkerReconciliationState : public WorkerScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool refreshShown READ refreshShown NOTIFY changed)
    Q_PROPERTY(vudar::widgets::ChoiceListModel *chips READ chips NOTIFY changed)
    Q_PROPERTY(QVariantList cases READ cases NOTIFY changed)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)

public:
    enum class Body { Denied, Offline, Loading, Failed, Page };
    Q_ENUM(Body)

    explicit ManagementWorkerReconciliationState(QObject *parent = nullptr);


    Body body() const { return m_body; }
    QVariant error() const;
    bool refreshShown() const { return m_admin && m_online; }
    widgets::ChoiceListModel *chips() const { return m_chips; }
    QVariantList cases() const;
    bool pagerShown() const { return m_page && (!m_stack.isEmpty() || m_page->nextBeforeId); }
    QString pageText() const { return QStringLiteral("Trang ") + QString::number(m_stack.size() + 1); }
    bool previousEnabled() const { return !m_stack.isEmpty(); }
    bool nextEnabled() const { return m_page && m_page->nextBeforeId; }
    const std::optional<WorkerIdentityReconciliationPage> &page() const { return m_page; }

    Q_INVOKABLE void refresh();
    // "" for all kinds, else a wire value.
    Q_INVOKABLE void chooseKind(const QString &value);
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void syncChips();

    AuthSessionPtr m_lastSession;
    bool m_sessionChanged = false;
    bool m_admin = false;
    bool m_online = true;
    std::optional<WorkerIdentityClassification> m_kind;
    QList<qint64> m_stack;
    Body m_body = Body::Loading;
    std::exception_ptr m_error;
    std::optional<WorkerIdentityReconciliationPage> m_page;
    widgets::ChoiceListModel *m_chips = nullptr;
};

} // namespace vudar
