#pragma once

#include "core/branch_crm/branch_crm_scope.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QString>
#include <boost/json/value.hpp>

#include <memory>
#include <optional>

namespace vudar {

class ApiClient;

// Whether the user receives distributed conversations. Only available and busy may be asked for;
// paused and disabled are the server's word.
enum class AccountAvailability { available, busy, paused, disabled };

// The exact wire text ("available" …).
QString availabilityWireValue(AccountAvailability availability);
// The label the account page shows.
QString availabilityLabel(AccountAvailability availability);
// Exact, case-sensitive match of a wire text; none for anything else.
std::optional<AccountAvailability> parseAvailability(const QString &wire);

struct AccountPresence {
    bool online = false;
    AccountAvailability availability = AccountAvailability::disabled;
    bool operator==(const AccountPresence &) const = default;

    // From an answer body (its "data" map when it has one). Throws ApiFailure unless `activity`
    // is exactly "online" or "offline" and `availability` one of the four wire texts.
    static AccountPresence fromResponse(const boost::json::value &body);
};

// The presence of the signed-in user; none when the server offers none for this account (403,
// 404, 405). With a scope the call is bound to the scope's branch and sign-in, and the answer must
// name that branch in meta.branch_crm_branch_id as the same integer.
QCoro::Task<std::optional<AccountPresence>> readAccountPresence(std::shared_ptr<ApiClient> client,
                                                                std::optional<BranchCrmScope> scope);
// Asks for available or busy; the answer must confirm the availability asked for.
QCoro::Task<AccountPresence> updateAccountAvailability(std::shared_ptr<ApiClient> client,
                                                       AccountAvailability availability,
                                                       std::optional<BranchCrmScope> scope);

namespace build {
QCoro::Task<std::optional<AccountPresence>> accountPresence(rt::Ref ref);
} // namespace build

// The signed-in user's presence: a branch director's is that of the branch in their branch CRM
// scope (none without one, and nothing is asked); anyone else reads their own. None when signed
// out. Invalidated to read again.
inline const auto accountPresenceProvider =
    rt::FutureProvider<std::optional<AccountPresence>>(build::accountPresence).autoDispose();

} // namespace vudar
