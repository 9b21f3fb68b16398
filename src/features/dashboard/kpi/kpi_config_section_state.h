/*
 * Gives QML a read-only view of one KPI configuration list and takes the user's choices back
 * through invokable methods. The changing properties share the one changed() signal, so a single
 * emit makes QML read them all again. Network work sits in private static coroutines that get the
 * object as a QPointer, while the rows go to QML through a line model that this object holds by
 * value.
 */
#pragma once

#include "features/dashboard/kpi/kpi_reward_live.h"
#include "features/dashboard/kpi/kpi_reward_models.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace vudar {

// One configuration list of the KPI reward screen: the month's targets, the reward rules, or the
// reconciliation records by status with their older pages. It shows and acts only while the list
// is active, its owner is still the signed-in KPI owner and the live summary grants its kind.
class KpiConfigSectionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the KPI reward screen")
    Q_PROPERTY(int kind READ kindValue CONSTANT)
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(Load load READ load NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString month READ month NOTIFY changed)
    Q_PROPERTY(QString monthLabel READ monthLabel NOTIFY changed)
    Q_PROPERTY(QString pickerFirst READ pickerFirst NOTIFY changed)
    Q_PROPERTY(QString pickerLast READ pickerLast NOTIFY changed)
    Q_PROPERTY(QString pickerInitial READ pickerInitial NOTIFY changed)
    Q_PROPERTY(QStringList statusLabels READ statusLabels CONSTANT)
    Q_PROPERTY(int statusIndex READ statusIndex NOTIFY changed)
    Q_PROPERTY(QString addLabel READ addLabel CONSTANT)
    Q_PROPERTY(vudar::KpiLineModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool moreShown READ moreShown NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)

public:
    // Loading is also the starting value of m_load, so a new list shows as loading until an answer
    // or an error replaces it.
    enum class Load { Loading, Failed, Ready };
    Q_ENUM(Load)

    KpiConfigSectionState(rt::ContainerHandle *handle, KpiConfigKind kind, KpiRewardQuery query, KpiOwner owner,
                          bool canManage, bool canResolve, QObject *parent = nullptr);
    ~KpiConfigSectionState() override;

    KpiConfigKind kind() const { return m_kind; }
    // The QML property is declared as int, so the enum is converted here. It can be CONSTANT
    // because the class declares no way to change the kind.
    int kindValue() const { return int(m_kind); }
    bool allowed() const;
    Load load() const { return m_load; }
    QVariant error() const { return m_error; }
    QString month() const { return m_month; }
    // Puts the month on screen in the same text form as m_month holds it, so a change to that form
    // also changes what the user reads.
    QString monthLabel() const { return QStringLiteral("Tháng ") + m_month; }
    QString pickerFirst() const;
    QString pickerLast() const;
    QString pickerInitial() const;
    QStringList statusLabels() const;
    int statusIndex() const;
    QString status() const { return m_status; }
    QString addLabel() const;
    // Points into this object, so the model lives exactly as long as the section does.
    KpiLineModel *rows() { return &m_lines; }
    // Older pages exist only for reconciliation records. A list still loading or failed offers
    // none, and an empty cursor means there is no further page to ask for.
    bool moreShown() const { return m_kind == KpiConfigKind::reconcile && m_load == Load::Ready && cursor().has_value(); }
    bool loadingMore() const { return m_loadingMore; }
    std::optional<qint64> cursor() const;
    // Refers to the section's own storage, so copy what must survive a suspension or a change of
    // the list.
    const std::vector<boost::json::object> &items() const { return m_items; }
    const boost::json::object &options() const { return m_options; }

    // Taken out of the screen, or back.
    void setActive(bool active);
    Q_INVOKABLE void pickMonth(const QString &day);
    Q_INVOKABLE void chooseStatus(int index);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void loadMore();
    // The editor on that row, or on a new entry for -1.
    Q_INVOKABLE void open(int row);

signals:
    void changed();

private:
    std::optional<KpiOwner> branchOwner() const;
    // Static, with a QPointer, because the section can be destroyed while the coroutine is
    // suspended. A member coroutine would then resume on a dangling this.
    static QCoro::Task<> fetch(QPointer<KpiConfigSectionState> self, int generation);
    static QCoro::Task<> fetchMore(QPointer<KpiConfigSectionState> self, int generation, qint64 before);
    static QCoro::Task<> openNow(QPointer<KpiConfigSectionState> self, int row);
    void showRows();

    KpiConfigKind m_kind;
    KpiOwner m_owner;
    bool m_canManage;
    bool m_canResolve;
    KpiRewardLive m_live;
    QPointer<rt::ContainerHandle> m_handle;
    bool m_active = true;
    QString m_month;
    QString m_status = QStringLiteral("pending");
    int m_generation = 0;
    Load m_load = Load::Loading;
    QVariant m_error;
    boost::json::object m_options;
    std::vector<boost::json::object> m_items;
    std::optional<qint64> m_firstCursor;
    std::optional<qint64> m_nextCursor;
    bool m_paged = false;
    bool m_loadingMore = false;
    KpiLineModel m_lines;
};

} // namespace vudar
