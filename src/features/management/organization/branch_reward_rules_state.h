#pragma once

// A branch's reward rules, listed for the account and the additional branch they opened with, each
// opened in the KPI rule editor; the editor may write only while the list it came from is current.

#include "core/models/auth_session.h"
#include "core/network/api_failure.h"
#include "core/organization/branch_reward_rules.h"
#include "features/dashboard/kpi/kpi_editor_state.h"
#include "features/dashboard/kpi/kpi_reward_models.h"
#include "features/management/workers/worker_screen_state.h"
#include "runtime/navigator.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar {

class BranchRewardRulesSectionState : public WorkerScreenState {
    Q_OBJECT
    QML_ELEMENT
    // 0 for none: the section then offers the branch choice.
    Q_PROPERTY(qint64 fixedBranch READ fixedBranch WRITE setFixedBranch NOTIFY inputsChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool branchShown READ branchShown NOTIFY changed)
    Q_PROPERTY(vudar::KpiOptionFieldState *branchField READ branchField CONSTANT)
    Q_PROPERTY(bool addEnabled READ addEnabled NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    // In the order the body checks them.
    enum class Body { Locked, Offline, Loading, Failed, Page };
    Q_ENUM(Body)

    explicit BranchRewardRulesSectionState(QObject *parent = nullptr);

    qint64 fixedBranch() const { return m_fixedBranch.value_or(0); }
    void setFixedBranch(qint64 branch);

    Body body() const;
    QVariant error() const;
    bool branchShown() const { return !m_fixedBranch && m_page; }
    KpiOptionFieldState *branchField() const { return m_branchField; }
    bool addEnabled() const;
    // Title and subtitle of each rule, in page order.
    QVariantList rows() const;
    const std::shared_ptr<const BranchRewardRulesPage> &page() const { return m_page; }
    bool lost() const { return m_lost; }
    int generation() const { return m_generation; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void add();
    Q_INVOKABLE void edit(int row);

    // The editor's two callbacks for a rule of the shown page, as it would be opened now.
    KpiBranchRules editorCallbacks();
    // Opens the rule editor; tests put their own in its place.
    std::function<QCoro::Task<bool>(KpiBranchRules callbacks, boost::json::object options, std::optional<boost::json::object> rule)>
        openEditor;

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void rebuild(rt::ProviderWatcher &w) override;

    bool sameOwner(const AuthSessionPtr &session) const;
    // With a watcher the section's inputs are watched as they are read.
    bool canOpen(rt::ProviderWatcher *watch) const;
    void reload(std::optional<qint64> branch = std::nullopt);
    QCoro::Task<> fetch(int generation);
    QCoro::Task<> editRule(std::optional<boost::json::object> rule);
    void syncBranchField();

    std::optional<qint64> m_fixedBranch;
    std::optional<qint64> m_openedScope;
    std::optional<qint64> m_branch;
    KpiOptionFieldState *m_branchField;
    std::shared_ptr<const BranchRewardRulesPage> m_page;
    std::optional<ApiFailure> m_failure;
    bool m_started = false;
    bool m_loading = false;
    bool m_lost = false;
    int m_generation = 0;

    bool m_seen = false;
    bool m_locked = false;
    bool m_offline = false;
    qint64 m_revision = 0;
};

// "Chính sách thưởng chi nhánh": the section with the branch choice, as a page.
rt::Route branchRewardRulesPageRoute(rt::ContainerHandle *container, const AuthSessionPtr &session);

} // namespace vudar
