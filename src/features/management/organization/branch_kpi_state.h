#pragma once

// "Chỉ tiêu KPI tuyển dụng": one branch's monthly targets per employee and per customer, bound to
// the account and the additional branch it opened with. A plan that takes batches shows one field
// per target and saves every typed change together; otherwise one target is picked and saved alone.

#include "core/models/auth_session.h"
#include "core/network/api_failure.h"
#include "core/organization/branch_kpi_plan.h"
#include "features/dashboard/kpi/kpi_reward_models.h"
#include "features/management/workers/worker_screen_state.h"
#include "runtime/navigator.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

class ErpManagementApi;
class ManagementBranchKpiState;

// The batch fields of the shown type, in plan order; each row's text is the typed one while a
// change is pending, else the target's value, so that a reused delegate shows what was typed.
class BranchKpiFieldModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the KPI targets screen")

public:
    enum Role { TargetIdRole = Qt::UserRole + 1, NameRole, TextRole, FieldKeyRole };

    explicit BranchKpiFieldModel(ManagementBranchKpiState *state);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset();
    void textChanged(qint64 targetId);

private:
    ManagementBranchKpiState *m_state;
};

class ManagementBranchKpiState : public WorkerScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString month READ month WRITE setMonth NOTIFY inputsChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(QVariantList branchOptions READ branchOptions NOTIFY changed)
    Q_PROPERTY(qint64 branchId READ branchId NOTIFY changed)
    Q_PROPERTY(bool branchEnabled READ branchEnabled NOTIFY changed)
    Q_PROPERTY(QString monthText READ monthText NOTIFY changed)
    Q_PROPERTY(QString type READ type NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool batch READ batch NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(vudar::BranchKpiFieldModel *fields READ fields CONSTANT)
    Q_PROPERTY(QString targetLabel READ targetLabel NOTIFY changed)
    Q_PROPERTY(QVariantList targetOptions READ targetOptions NOTIFY changed)
    Q_PROPERTY(qint64 selectedTarget READ selectedTargetValue NOTIFY changed)
    Q_PROPERTY(QString singleText READ singleText WRITE setSingleText NOTIFY changed)
    Q_PROPERTY(bool saveBarShown READ saveBarShown NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)
    Q_PROPERTY(int generation READ generation NOTIFY changed)
    Q_PROPERTY(vudar::KpiOptionFieldState *branchField READ branchField CONSTANT)
    Q_PROPERTY(vudar::KpiOptionFieldState *targetField READ targetField CONSTANT)

public:
    static constexpr qint64 maxTarget = 100000;
    static constexpr int maxBatch = 400;

    // In the order the body checks them.
    enum class Body { Locked, Offline, Loading, Failed, Form };
    Q_ENUM(Body)

    explicit ManagementBranchKpiState(QObject *parent = nullptr);

    const QString &month() const { return m_period; }
    void setMonth(const QString &month);

    Body body() const;
    QVariant error() const;
    QString failureText() const { return m_failure ? m_failure->message() : QString(); }
    QVariantList branchOptions() const;
    qint64 branchId() const { return m_plan ? m_plan->branchId : 0; }
    bool branchEnabled() const { return m_plan && !m_saving && m_plan->branches.size() >= 2; }
    QString monthText() const { return QStringLiteral("Tháng ") + m_period; }
    const QString &type() const { return m_type; }
    bool saving() const { return m_saving; }
    bool loading() const { return m_loading; }
    bool lost() const { return m_lost; }
    bool batch() const { return m_plan && m_plan->supportsBatch; }
    bool empty() const { return shownTargets().isEmpty(); }
    BranchKpiFieldModel *fields() const { return m_fields; }
    QString targetLabel() const;
    QVariantList targetOptions() const;
    qint64 selectedTargetValue() const { return m_selected.value_or(0); }
    const QString &singleText() const { return m_singleText; }
    void setSingleText(const QString &text);
    bool saveBarShown() const;
    QString saveLabel() const;
    bool saveEnabled() const { return !m_saving && !m_pending.isEmpty(); }
    int generation() const { return m_generation; }
    KpiOptionFieldState *branchField() const { return m_branchField; }
    KpiOptionFieldState *targetField() const { return m_targetField; }
    const std::shared_ptr<const BranchKpiPlan> &plan() const { return m_plan; }
    qsizetype pendingCount() const { return m_pending.size(); }

    // What the batch field of that target shows: the pending text, else the value.
    QString fieldText(const QString &type, const BranchKpiTarget &target) const;
    const QList<BranchKpiTarget> &shownTargets() const;

    Q_INVOKABLE void retry();
    Q_INVOKABLE void chooseBranch(qint64 branchId);
    // The bounds and the first day of the month picker.
    Q_INVOKABLE QString pickerFirst() const;
    Q_INVOKABLE QString pickerLast() const;
    Q_INVOKABLE QString pickerStart() const;
    // A day the picker gave, "yyyy-MM-dd", for the generation current when it opened.
    Q_INVOKABLE void pickMonth(const QString &day, int generation);
    Q_INVOKABLE void setType(const QString &type);
    Q_INVOKABLE void selectTarget(qint64 targetId);
    // A batch field's new text.
    Q_INVOKABLE void setBatchText(qint64 targetId, const QString &text);
    // "Lưu chỉ tiêu" of the single field.
    Q_INVOKABLE void save();
    // The batch save bar's button.
    Q_INVOKABLE void saveChanges();

    // Asks before typed changes are lost; true at once with nothing typed. Tests put their own answer here.
    std::function<QCoro::Task<bool>()> confirmDiscard;

signals:
    void changed();

private:
    using PendingKey = QPair<QString, qint64>;
    using Action = std::function<QCoro::Task<>(ErpManagementApi &)>;

    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void rebuild(rt::ProviderWatcher &w) override;

    bool sameOwner(const AuthSessionPtr &session) const;
    bool canRead() const;
    bool accept(int generation) const;
    // A reload keeps what was typed for targets that come back exactly as they were (when only a
    // return to the foreground moved the access revision).
    QCoro::Task<> load(bool keepTyped = false);
    QCoro::Task<> submit(std::shared_ptr<const BranchKpiPlan> plan, Action action);
    QCoro::Task<> switchBranch(qint64 branchId);
    QCoro::Task<> switchMonth(QString month, int generation);
    QCoro::Task<bool> discardBeforeSwitch();
    void clearScope();
    void changedNow();
    // The two drop-downs follow the plan, the type and the saving state.
    void syncFields();

    BranchKpiFieldModel *m_fields;
    KpiOptionFieldState *m_branchField;
    KpiOptionFieldState *m_targetField;
    QString m_period;
    std::optional<qint64> m_openedScope;
    std::optional<qint64> m_chosenBranch;
    std::shared_ptr<const BranchKpiPlan> m_plan;
    QString m_type = QStringLiteral("employee");
    std::optional<qint64> m_selected;
    QString m_singleText;
    QMap<PendingKey, QString> m_pending;
    std::optional<ApiFailure> m_failure;
    bool m_loading = true;
    bool m_saving = false;
    bool m_lost = false;
    int m_generation = 0;

    // What the last build saw, to act on changes only.
    bool m_seen = false;
    bool m_wasOffline = false;
    // The session or the branch of this build is not the opening one.
    bool m_locked = false;
    qint64 m_revision = 0;
    qint64 m_invalidations = 0;
};

// The screen for that month ("yyyy-MM").
rt::Route branchKpiPageRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, const QString &month);
// What the dashboard's KPI views open of this section.
rt::ProviderOverride kpiManagementScreensOverride();

} // namespace vudar
