#pragma once

#include "features/dashboard/cards/dashboard_card_state.h"
#include "features/dashboard/kpi/kpi_config_section_state.h"
#include "features/dashboard/kpi/kpi_delegation_state.h"
#include "features/dashboard/kpi/kpi_reward_view.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vudar {

enum class KpiSection { overview, targets, rules, ranking, reconcile };

// The sections a summary opens, in order.
QList<KpiSection> kpiRewardSections(const boost::json::object &summary, bool configuration, bool branchRules = false);

// The KPI and reward screen: the reading form (totals, filters, ranking, one employee's records)
// and the configuration form (targets, rules, reconciliation, delegation), all from the summary of
// its query, for the owner it was opened for; once another owner is signed in it is lost for good.
class KpiRewardScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant owner READ ownerValue WRITE setOwner NOTIFY changed REQUIRED)
    Q_PROPERTY(QVariant query READ queryValue WRITE setQuery NOTIFY changed REQUIRED)
    Q_PROPERTY(bool configuration READ configuration WRITE setConfiguration NOTIFY changed)
    Q_PROPERTY(bool lost READ lost NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool settingsShown READ settingsShown NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QStringList sectionLabels READ sectionLabels NOTIFY changed)
    Q_PROPERTY(int sectionIndex READ sectionIndex NOTIFY changed)
    Q_PROPERTY(int section READ sectionValue NOTIFY changed)
    Q_PROPERTY(vudar::KpiRewardView *view READ view CONSTANT)
    Q_PROPERTY(QString totalsLine READ totalsLine NOTIFY changed)
    Q_PROPERTY(QString undeterminedLine READ undeterminedLine NOTIFY changed)
    Q_PROPERTY(vudar::KpiLineModel *departments READ departments CONSTANT)
    Q_PROPERTY(vudar::KpiDelegationState *delegation READ delegation NOTIFY changed)
    Q_PROPERTY(vudar::KpiConfigSectionState *list READ list NOTIFY changed)
    Q_PROPERTY(bool recordsHeading READ recordsHeading NOTIFY changed)
    // The rules section is the branch's own, from the management section.
    Q_PROPERTY(bool branchRulesShown READ branchRulesShown NOTIFY changed)
    Q_PROPERTY(QUrl branchRulesSource READ branchRulesSource NOTIFY changed)
    Q_PROPERTY(QVariant branchRulesSession READ branchRulesSession NOTIFY changed)
    Q_PROPERTY(qint64 branchRulesBranch READ branchRulesBranch NOTIFY changed)

public:
    enum class Body { Loading, Failed, Locked, Content };
    Q_ENUM(Body)
    static inline const QString screenPage = QStringLiteral("qrc:/qt/qml/Vudar/Dashboard/KpiRewardScreen.qml");

    explicit KpiRewardScreenState(QObject *parent = nullptr);
    ~KpiRewardScreenState() override;

    QVariant ownerValue() const { return m_owner ? QVariant::fromValue(*m_owner) : QVariant(); }
    void setOwner(const QVariant &owner);
    QVariant queryValue() const { return QVariant::fromValue(m_query); }
    void setQuery(const QVariant &query);
    bool configuration() const { return m_configuration; }
    void setConfiguration(bool configuration);
    bool lost() const { return m_lost; }
    QString title() const { return m_configuration ? QStringLiteral("Cấu hình") : QStringLiteral("KPI & Thưởng"); }
    bool settingsShown() const { return !m_lost && !m_configuration && m_configurationRight; }
    Body body() const { return m_body; }
    QVariant error() const { return m_error; }
    QStringList sectionLabels() const;
    int sectionIndex() const { return int(m_sections.indexOf(shownSection())); }
    int sectionValue() const { return int(shownSection()); }
    KpiSection shownSection() const;
    const QList<KpiSection> &sections() const { return m_sections; }
    KpiRewardView *view() { return &m_view; }
    QString totalsLine() const { return m_totalsLine; }
    QString undeterminedLine() const { return m_undeterminedLine; }
    KpiLineModel *departments() { return &m_departments; }
    KpiDelegationState *delegation() const { return m_delegation; }
    KpiConfigSectionState *list() const { return m_list; }
    bool recordsHeading() const { return m_list && shownSection() == KpiSection::overview; }
    // The rules section of a branch user with the branch reward rules, whose block is not here yet.
    bool branchRulesShown() const { return m_branchRules && m_rulesSession && shownSection() == KpiSection::rules; }
    QUrl branchRulesSource() const { return m_rulesSource; }
    QVariant branchRulesSession() const { return QVariant::fromValue(m_rulesSession); }
    qint64 branchRulesBranch() const { return m_owner && m_owner->branchId ? *m_owner->branchId : 0; }
    const KpiRewardQuery &currentQuery() const { return m_query; }

    Q_INVOKABLE void selectSection(int index);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openRankingRow(int row);

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;
    void replaceQuery(KpiRewardQuery query);
    void placeChildren(const boost::json::object *summary);

    std::optional<KpiOwner> m_owner;
    KpiRewardQuery m_query;
    bool m_configuration = false;
    bool m_lost = false;
    KpiSection m_selected = KpiSection::overview;
    QList<KpiSection> m_sections{KpiSection::overview, KpiSection::ranking};
    bool m_configurationRight = false;
    bool m_branchRules = false;
    AuthSessionPtr m_rulesSession;
    QUrl m_rulesSource;
    bool m_manage = false;
    bool m_targetRight = false;
    bool m_resolve = false;
    Body m_body = Body::Loading;
    QVariant m_error;
    KpiRewardView m_view;
    QString m_totalsLine;
    QString m_undeterminedLine;
    KpiLineModel m_departments;
    // The summary the children were made for; a new one makes them afresh. So does every answer
    // after a reload, equal or not: an editor's save reloads the summaries so that the list
    // under it is read again.
    std::optional<boost::json::object> m_shownSummary;
    bool m_summaryReloaded = false;
    KpiSection m_listSection = KpiSection::overview;
    QPointer<KpiDelegationState> m_delegation;
    QPointer<KpiConfigSectionState> m_list;
};

// The dashboard's KPI reward card: the top consultants of its own query, which starts afresh for
// each new owner; it hides itself without an owner and when the summary is refused (403, 404).
class KpiRewardCardState : public DashboardCardState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(vudar::KpiRewardView *view READ view CONSTANT)

public:
    enum class Body { Loading, Failed, Content };
    Q_ENUM(Body)

    explicit KpiRewardCardState(QObject *parent = nullptr);
    ~KpiRewardCardState() override;

    bool shown() const { return m_shown; }
    Body body() const { return m_body; }
    KpiRewardView *view() { return &m_view; }
    const KpiRewardQuery &query() const { return m_query; }

    Q_INVOKABLE void openScreen();
    Q_INVOKABLE void openRankingRow(int row);
    Q_INVOKABLE void retry();

protected:
    void rebuild(rt::ProviderWatcher &w) override;

private:
    std::optional<KpiOwner> m_lastOwner;
    KpiRewardQuery m_query;
    bool m_shown = false;
    Body m_body = Body::Loading;
    KpiRewardView m_view;
};

// Pushes the KPI reward screen.
void pushKpiRewardScreen(QObject *opener, rt::ContainerHandle *container, const KpiOwner &owner,
                         const KpiRewardQuery &query, bool configuration);

} // namespace vudar
