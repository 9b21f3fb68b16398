#pragma once

#include "features/dashboard/kpi/kpi_reward_live.h"
#include "features/dashboard/kpi/kpi_reward_models.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vudar {

// Who holds the delegated management of KPI configuration: the eligible managers, and a grant or
// revoke of one of them with a reason. Shown only while its owner is the signed-in KPI owner and
// the live summary grants "delegate"; every change checks that again after the reason dialog.
class KpiDelegationState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the KPI reward screen")
    Q_PROPERTY(bool shown READ allowed NOTIFY changed)
    Q_PROPERTY(Load load READ load NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(vudar::KpiLineModel *managers READ managers CONSTANT)

public:
    enum class Load { Loading, Failed, Ready };
    Q_ENUM(Load)

    KpiDelegationState(rt::ContainerHandle *handle, KpiOwner owner, KpiRewardQuery query, QObject *parent = nullptr);
    ~KpiDelegationState() override;

    bool allowed() const;
    Load load() const { return m_load; }
    QVariant error() const { return m_error; }
    bool busy() const { return m_busy; }
    KpiLineModel *managers() { return &m_lines; }

    void setActive(bool active);
    Q_INVOKABLE void reload();
    // Asks a reason, then grants or revokes that row's manager.
    Q_INVOKABLE void change(int row);

signals:
    void changed();

private:
    static QCoro::Task<> load(QPointer<KpiDelegationState> self, KpiRewardRepository repository);
    static QCoro::Task<> changeNow(QPointer<KpiDelegationState> self, QString userId, QString name, bool enable);
    void showRows();
    void showSnackBar(const QString &text) const;

    KpiOwner m_owner;
    KpiRewardLive m_live;
    bool m_active = true;
    bool m_started = false;
    bool m_busy = false;
    int m_loads = 0;
    Load m_load = Load::Loading;
    QVariant m_error;
    std::vector<boost::json::object> m_items;
    KpiLineModel m_lines;
};

// The reason dialog of a grant or a revoke: the reason field checked as every KPI reason is.
class KpiGrantReasonState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the delegation panel")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(vudar::widgets::FormField *reason READ reason CONSTANT)

public:
    KpiGrantReasonState(QString name, bool grant, QObject *parent = nullptr);
    QString title() const;
    QString name() const { return m_name; }
    widgets::FormField *reason() { return &m_reason; }
    // The trimmed reason when it is acceptable; empty (and the field shows why) otherwise.
    Q_INVOKABLE QVariant accept();

private:
    QString m_name;
    bool m_grant;
    widgets::FormField m_reason;
};

} // namespace vudar
