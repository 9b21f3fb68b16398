#pragma once

#include "core/branch_crm/branch_crm_scope.h"
#include "core/models/auth_session.h"
#include "core/models/mobile_capabilities.h"
#include "features/dashboard/overview/dashboard_figures.h"
#include "features/dashboard/overview/dashboard_models.h"
#include "runtime/container_handle.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::rt {
class ProviderWatcher;
class ProviderContainer;
} // namespace vudar::rt

namespace vudar {

// The overview page: which answer it reads (the user's own or the workspace's overview, or the
// branch CRM dashboard of a branch director's branch), the counters and where they lead, the
// trend, the funnel, the breakdowns and the response quality.
class DashboardScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int period READ period NOTIFY changed)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(Content content READ content NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QVariant snapshotAt READ snapshotAt NOTIFY changed)
    Q_PROPERTY(bool hasDataSource READ hasDataSource NOTIFY changed)
    Q_PROPERTY(bool refreshShown READ refreshShown NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool director READ director NOTIFY changed)
    Q_PROPERTY(bool managementCardsShown READ managementCardsShown NOTIFY changed)
    Q_PROPERTY(bool branchSelectorShown READ branchSelectorShown NOTIFY changed)
    Q_PROPERTY(bool staffAnalyticsAllowed READ staffAnalyticsAllowed NOTIFY changed)
    Q_PROPERTY(vudar::DashboardTileModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(QVariant trend READ trend NOTIFY changed)
    Q_PROPERTY(vudar::BarListModel *fanpages READ fanpages CONSTANT)
    Q_PROPERTY(vudar::BarListModel *statuses READ statuses CONSTANT)
    Q_PROPERTY(vudar::BarListModel *employees READ employees CONSTANT)
    Q_PROPERTY(bool employeesShown READ employeesShown NOTIFY changed)
    Q_PROPERTY(QString firstResponse READ firstResponse NOTIFY changed)
    Q_PROPERTY(QString responseRate READ responseRate NOTIFY changed)
    Q_PROPERTY(QString conversionRate READ conversionRate NOTIFY changed)
    Q_PROPERTY(Funnel funnelState READ funnelState NOTIFY changed)
    Q_PROPERTY(vudar::BarListModel *funnel READ funnel CONSTANT)
    Q_PROPERTY(QString funnelFigures READ funnelFiguresText NOTIFY changed)

public:
    enum class Content { OverviewOnly, Loading, Failed, Full };
    Q_ENUM(Content)
    enum class Funnel { FunnelLoading, FunnelFailed, FunnelReady };
    Q_ENUM(Funnel)

    static inline const QString inboxPage = QStringLiteral("qrc:/qt/qml/Vudar/Inbox/InboxScreen.qml");
    static inline const QString leadsPage = QStringLiteral("qrc:/qt/qml/Vudar/Vudar/VudarScreen.qml");
    static inline const QString branchCrmPage = QStringLiteral("qrc:/qt/qml/Vudar/Inbox/BranchCrmScreen.qml");
    static inline const QString drillPage = QStringLiteral("qrc:/qt/qml/Vudar/Dashboard/DashboardDrillPage.qml");
    static inline const QString staffAnalyticsPage = QStringLiteral("qrc:/qt/qml/Vudar/Dashboard/StaffAnalyticsScreen.qml");

    explicit DashboardScreenState(QObject *parent = nullptr);
    ~DashboardScreenState() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    int period() const { return m_period; }
    QString greeting() const;
    QString heading() const;
    Content content() const { return m_content; }
    QVariant error() const { return m_error; }
    QVariant snapshotAt() const { return m_snapshotAt ? QVariant(*m_snapshotAt) : QVariant(); }
    bool hasDataSource() const { return m_hasDataSource; }
    bool refreshShown() const { return m_hasDataSource || managementCardsShown(); }
    bool refreshing() const { return m_refreshing; }
    bool director() const { return m_director; }
    bool managementCardsShown() const { return m_active && m_session; }
    bool branchSelectorShown() const;
    bool staffAnalyticsAllowed() const { return m_staffAnalytics; }
    DashboardTileModel *tiles() { return &m_tiles; }
    QVariant trend() const { return QVariant::fromValue(m_trend); }
    BarListModel *fanpages() { return &m_fanpages; }
    BarListModel *statuses() { return &m_statuses; }
    BarListModel *employees() { return &m_employees; }
    bool employeesShown() const { return m_staffView && m_employees.count() > 0; }
    QString firstResponse() const { return m_firstResponse; }
    QString responseRate() const { return m_responseRate; }
    QString conversionRate() const { return m_conversionRate; }
    Funnel funnelState() const { return m_funnelState; }
    BarListModel *funnel() { return &m_funnel; }
    QString funnelFiguresText() const { return m_funnelFigures; }

    Q_INVOKABLE int columnsFor(qreal width) const { return dashboardColumns(width); }
    Q_INVOKABLE qreal tileHeightFor(qreal textScale) const { return dashboardTileHeight(textScale); }
    // 7, 14 or 30 days.
    Q_INVOKABLE void choosePeriod(int days);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void retryFunnel();
    // The drill-down of a tile, when it has one.
    Q_INVOKABLE void openTile(int row);
    // The staff report: the branch's for a director in the branch CRM scope, else the user's own.
    Q_INVOKABLE void openStaffAnalytics();

    // Where a tile leads: the page and its properties, or nothing.
    struct Target {
        QString page;
        QVariantMap properties;
    };
    std::optional<Target> tileTarget(int row) const;
    std::optional<Target> targetOf(const QString &key) const;

signals:
    void activeChanged();
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;
    void showAnswer(const boost::json::object *answer, bool snapshot);
    void showFunnel(rt::ProviderWatcher &w);
    static QCoro::Task<> refreshNow(QPointer<DashboardScreenState> self);

    bool m_active = false;
    int m_period = 14;

    AuthSessionPtr m_session;
    std::optional<MobileCapabilities> m_capabilities;
    bool m_director = false;
    bool m_workspaceReader = false;
    bool m_staffView = false;
    bool m_staffAnalytics = false;
    bool m_todaySupported = false;
    bool m_overdueFilter = false;
    std::optional<BranchCrmScope> m_scope;
    QString m_branchName;
    bool m_hasDataSource = false;
    Content m_content = Content::OverviewOnly;
    QVariant m_error;
    std::optional<QDateTime> m_snapshotAt;
    bool m_refreshing = false;

    DashboardTileModel m_tiles;
    TrendPoints m_trend;
    BarListModel m_fanpages;
    BarListModel m_statuses;
    BarListModel m_employees;
    BarListModel m_funnel;
    Funnel m_funnelState = Funnel::FunnelLoading;
    QString m_funnelFigures;
    QString m_firstResponse;
    QString m_responseRate;
    QString m_conversionRate;
};

} // namespace vudar
