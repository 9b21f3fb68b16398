// A signed-in branch director of branch 12 on the company profile, over the fake backend, with
// every branch right; and the answers the branch CRM expects, built from their parts.
#pragma once

#include "core/branch_crm/branch_crm_providers.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"

#include <boost/json/serialize.hpp>

namespace vudar::testing {

// The role code branch_director is repeated as role_code in the capability answer below, so the
// two agree about who is signed in.
inline const TestUser branchDirector{.id = QStringLiteral("7"), .role = QStringLiteral("director"),
                                     .roleCode = QStringLiteral("branch_director"), .name = QStringLiteral("Giám đốc")};

inline boost::json::object branchDirectorCapabilities()
{
    // update_vudar and manage_assignments are false beside branch_crm_ rights that are true, so
    // what the branch rights open cannot be owed to those two.
    return boost::json::object{{"role_code", "branch_director"},
                               {"branch_crm_read", true},
                               {"view_inbox", true},
                               {"view_workspace", false},
                               {"read_scope", "assigned"},
                               {"branch_crm_branch_id", 12},
                               {"branch_crm_update_lead_stage", true},
                               {"update_vudar", false},
                               {"branch_crm_assign_lead", true},
                               {"manage_assignments", false},
                               {"branch_crm_manage_page_staff", true},
                               {"branch_crm_staff_analytics", true},
                               {"branch_crm_dashboard", true}};
}

// The envelope of a branch answer: "ok", the data, and a meta naming the branch in the assigned scope.
inline boost::json::object branchAnswer(boost::json::value data, boost::json::object meta = {}, qint64 branch = 12)
{
    boost::json::object full{{"branch_crm_branch_id", branch}, {"scope", "assigned"}};
    // The caller's meta is laid over the defaults key by key: {"scope": "branch"} replaces
    // "assigned" and leaves the branch at 12.
    for (const auto &member : meta)
        full[member.key()] = member.value();
    return boost::json::object{{"ok", true}, {"data", std::move(data)}, {"meta", std::move(full)}};
}

struct BranchDirectorGraph : GraphFixture {
    explicit BranchDirectorGraph(boost::json::object capabilities = branchDirectorCapabilities(),
                                 std::vector<rt::ProviderOverride> extra = {})
        : GraphFixture(std::move(extra))
    {
        // Answered before signIn, because the capabilities are waited for right after it and the
        // answer has to be in place by then.
        answerCapabilities(capabilities);
        // The subscriptions stay open so that the scope providers follow the sign-in and the
        // capabilities that come after it.
        keep.push_back(container->listen(branchCrmScopeProvider, [](const auto &) {}));
        keep.push_back(container->listen(branchStageScopeProvider, [](const auto &) {}));
        keep.push_back(container->listen(branchAssignmentScopeProvider, [](const auto &) {}));
        keep.push_back(container->listen(branchPageStaffScopeProvider, [](const auto &) {}));
        session = signIn(branchDirector);
        waitForSettled(*container, mobileCapabilitiesProvider);
        // Lets queued provider updates run before a test reads a scope.
        pumpEvents();
    }

    // Dereferences the optional, so call it only while a scope exists; to test for its absence,
    // read the provider itself.
    BranchCrmScope scope() { return *container->read(branchCrmScopeProvider); }
    std::shared_ptr<const BranchCrmApi> crm() { return container->read(branchCrmApiProvider); }

    AuthSessionPtr session;
    // Released before the container of the base class, since members of a derived class are
    // destroyed first.
    std::vector<rt::Subscription> keep;
};

} // namespace vudar::testing
