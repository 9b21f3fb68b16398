#pragma once

// The company configuration: a card on the management home shown only when some company-level
// setting is offered, and the page it opens with one card per offered setting. The page belongs
// to the session and the management branch it was opened under; once either moves it is locked
// for good, and a tap opens nothing unless the very catalogue its card was made from still holds.

#include "core/management/management_catalog_provider.h"
#include "core/models/auth_session.h"
#include "core/repositories/kpi_reward_repository.h"
#include "runtime/navigator.h"
#include "runtime/provider.h"
#include "shared/widgets/screen_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

// Same owner, role and company role; false without b.
bool sameConfigurationScope(const AuthSessionPtr &a, const AuthSessionPtr &b);

namespace build {
std::optional<KpiOwner> managesKpi(rt::Ref &ref, KpiRewardQuery query);
}

// The KPI owner when the summary of the query grants "manage" or "manage_targets"; none without
// an owner, while the summary loads or when it failed.
inline const auto managesKpiProvider
    = rt::Provider<std::optional<KpiOwner>>::family<KpiRewardQuery>(build::managesKpi).autoDispose();

// The card on the management home. The home gives the catalogue's flags; the card decides whether
// it shows itself.
class ManagementCompanyConfigurationEntryState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSession NOTIFY inputsChanged)
    Q_PROPERTY(bool organizationDepartments MEMBER m_departments WRITE setDepartments NOTIFY inputsChanged)
    Q_PROPERTY(bool organizationWorkspaceDepartments MEMBER m_workspaceDepartments WRITE setWorkspaceDepartments NOTIFY inputsChanged)
    Q_PROPERTY(bool organizationBranches MEMBER m_branches WRITE setBranches NOTIFY inputsChanged)
    Q_PROPERTY(bool branchKpiTargets MEMBER m_kpiTargets WRITE setKpiTargets NOTIFY inputsChanged)
    Q_PROPERTY(bool branchRewardRules MEMBER m_rewardRules WRITE setRewardRules NOTIFY inputsChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    explicit ManagementCompanyConfigurationEntryState(QObject *parent = nullptr);

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSession(const QVariant &session);
    void setDepartments(bool on) { setFlag(m_departments, on); }
    void setWorkspaceDepartments(bool on) { setFlag(m_workspaceDepartments, on); }
    void setBranches(bool on) { setFlag(m_branches, on); }
    void setKpiTargets(bool on) { setFlag(m_kpiTargets, on); }
    void setRewardRules(bool on) { setFlag(m_rewardRules, on); }
    bool shown() const { return m_shown; }
    const std::optional<KpiRewardQuery> &kpiQuery() const { return m_kpi; }

    // Pushes the configuration page.
    Q_INVOKABLE void open();

signals:
    void inputsChanged();
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;
    void setFlag(bool &flag, bool on);

    AuthSessionPtr m_session;
    bool m_departments = false;
    bool m_workspaceDepartments = false;
    bool m_branches = false;
    bool m_kpiTargets = false;
    bool m_rewardRules = false;
    std::optional<KpiRewardQuery> m_kpi;
    bool m_shown = false;
};

// The cards of the configuration page, in their order.
class CompanyConfigurationCards : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the company configuration page")

public:
    enum class Card { Branches, Departments, WorkspaceDepartments, ReloadCatalog, Attendance, KpiTargets, RewardRules, KpiReward };
    Q_ENUM(Card)
    enum Role { CardRole = Qt::UserRole + 1, TitleRole, SubtitleRole, IconRole, StampRole };

    using QAbstractListModel::QAbstractListModel;

    void setCards(QList<Card> cards, bool departmentsSubtitle, quint64 stamp);
    const QList<Card> &cards() const { return m_cards; }
    quint64 stamp() const { return m_stamp; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Card> m_cards;
    bool m_departmentsSubtitle = false;
    quint64 m_stamp = 0;
};

class CompanyConfigurationState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSession NOTIFY inputsChanged)
    Q_PROPERTY(QVariant kpiQuery READ kpiQueryValue WRITE setKpiQuery NOTIFY inputsChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(vudar::CompanyConfigurationCards *cards READ cards CONSTANT)

public:
    enum class Body { SessionChanged, Offline, Loading, Unverified, Cards };
    Q_ENUM(Body)

    explicit CompanyConfigurationState(QObject *parent = nullptr) : ScreenState(parent) {}

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSession(const QVariant &session);
    QVariant kpiQueryValue() const { return QVariant::fromValue(m_kpi); }
    void setKpiQuery(const QVariant &query);
    Body body() const { return m_body; }
    CompanyConfigurationCards *cards() { return &m_cards; }
    bool closed() const { return m_closed; }

    // A card's tap, with the stamp its row was made with; true when it opened something.
    Q_INVOKABLE bool open(int card, quint64 stamp);

signals:
    void inputsChanged();
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    bool inScopeNow(rt::ProviderContainer &c) const;
    bool openCatalogEntry(rt::Route route);

    AuthSessionPtr m_session;
    KpiRewardQuery m_kpi;
    std::optional<qint64> m_openedBranch;
    bool m_closed = false;
    Body m_body = Body::Loading;
    CompanyConfigurationCards m_cards;

    // The catalogue the cards were made from, and a stamp that moves with every answer.
    std::optional<ManagementAccessCatalog> m_catalog;
    bool m_catalogPending = true;
    quint64 m_catalogStamp = 0;
    std::optional<KpiOwner> m_owner;
};

} // namespace vudar
