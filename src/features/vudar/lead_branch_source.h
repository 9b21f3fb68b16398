#pragma once

#include "core/branch_crm/branch_crm_providers.h"
#include "core/branch_crm/branch_crm_scope.h"
#include "core/providers/feed_providers.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <utility>
#include <variant>

namespace vudar::leads {

// A branch's first page of leads, keyed by the query and the branch scope.
using BranchLeadsPage = decltype(branchLeadPageProvider(std::declval<BranchLeadPageKey>()));
// The first page the leads screen watches: the workspace's for its query, or a branch's.
using LeadFirstPage = std::variant<decltype(vudarProvider(std::declval<LeadListQuery>())), BranchLeadsPage>;

// Another source for the leads screen (one branch's leads, from the branch CRM): it replaces the
// workspace's reads, the detail sheet and the contact's fresh read. Every operation is checked by
// `allowed` first.
struct LeadBranchSource {
    std::function<bool()> allowed;
    std::function<BranchLeadsPage(const LeadListQuery &)> firstPage;
    std::function<QCoro::Task<LeadPage>(LeadListQuery query, QString cursor)> nextPage;
    // Shows the branch's own detail; `onChanged` reloads the list.
    std::function<QCoro::Task<>(QObject *context, Lead lead, std::function<void()> onChanged)> open;
    std::function<QCoro::Task<Lead>(QString leadId)> readLead;
    BranchCrmScope scope;
};

// A branch source as QML hands it from its host to the screen.
class LeadBranchSourceHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the host of the leads screen")

public:
    explicit LeadBranchSourceHandle(LeadBranchSource source, QObject *parent = nullptr)
        : QObject(parent), m_source(std::move(source))
    {
    }
    const LeadBranchSource &source() const { return m_source; }

private:
    LeadBranchSource m_source;
};

} // namespace vudar::leads
