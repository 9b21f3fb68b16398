#pragma once

#include "core/branch_crm/branch_crm_scope.h"
#include "features/inbox/conversations/inbox_feed.h"
#include "features/vudar/lead_branch_source.h"
#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vudar::inbox {

// The branch director's lists of one branch scope: the inbox fed by the branch CRM client, or the
// leads; closed the moment the scope is no longer the live one, and shown again, started afresh,
// when the same scope returns.
class BranchCrmScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap scope READ scopeMap WRITE setScopeMap NOTIFY inputChanged)
    Q_PROPERTY(vudar::inbox::InboxFeedHandle *feed READ feed NOTIFY changed)
    // The leads screen's source of the same scope.
    Q_PROPERTY(vudar::leads::LeadBranchSourceHandle *leadSource READ leadSource NOTIFY changed)
    Q_PROPERTY(bool current READ current NOTIFY changed)
    // The fanpage permission button of the Lead section.
    Q_PROPERTY(bool pageStaffShown READ pageStaffShown NOTIFY changed)
    // Bumped when the same scope returns after a change: the hosted list starts afresh.
    Q_PROPERTY(int round READ round NOTIFY changed)

public:
    explicit BranchCrmScreenState(QObject *parent = nullptr);
    ~BranchCrmScreenState() override;

    QVariantMap scopeMap() const;
    void setScopeMap(const QVariantMap &scope);
    InboxFeedHandle *feed() const { return m_feed.get(); }
    leads::LeadBranchSourceHandle *leadSource() const { return m_leadSource.get(); }
    bool current() const { return m_scope && m_live == m_scope; }
    bool pageStaffShown() const { return current() && m_pageStaff == m_scope; }
    int round() const { return m_round; }

    Q_INVOKABLE void openPageStaff();

signals:
    void inputChanged();
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    InboxFeed makeFeed();
    leads::LeadBranchSource makeLeadSource();

    std::optional<BranchCrmScope> m_scope;
    std::optional<BranchCrmScope> m_live;
    std::optional<BranchCrmScope> m_pageStaff;
    std::unique_ptr<InboxFeedHandle> m_feed;
    std::unique_ptr<leads::LeadBranchSourceHandle> m_leadSource;
    int m_round = 0;
};

// What a sheet calls back when it changed its record: the opener refreshes its list.
class ChangeCallback : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the opener of a sheet")

public:
    explicit ChangeCallback(std::function<void()> call, QObject *parent = nullptr)
        : QObject(parent), m_call(std::move(call))
    {
    }
    Q_INVOKABLE void call()
    {
        if (m_call)
            m_call();
    }

private:
    std::function<void()> m_call;
};

// The lead detail sheet whose body is the branch CRM detail of one lead, with snack bars of its
// own; completes when it is closed.
QCoro::Task<> showBranchLeadSheet(QObject *context, rt::ContainerHandle *container, BranchCrmScope scope, QString leadId,
                                  std::function<void()> onChanged);

} // namespace vudar::inbox
