#pragma once

// Who may see which branch room, under which identity, and the room's pages. A branch room is the
// company room's resource narrowed to one branch by headers; every answer must prove the branch,
// the user and the room kind that were asked for, and one that proves less is a refusal.

#include "core/internal/internal_models.h"
#include "core/network/api_client.h"
#include "runtime/provider.h"

#include <QHashFunctions>
#include <QCoroTask>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar {

// The signed-in user as the branch rooms know him.
struct BranchRoomIdentity {
    QString actorId;
    QString generation;
    QString principal;
    bool operator==(const BranchRoomIdentity &) const = default;
};

inline size_t qHash(const BranchRoomIdentity &i, size_t seed = 0) noexcept
{
    return qHashMulti(seed, i.actorId, i.generation, i.principal);
}

// One branch room as seen by one identity; keys every room provider.
struct BranchRoomScope {
    QString actorId;
    // Chosen by an administrator in the branch picker; false for a staff member's own room.
    bool admin = false;
    qint64 branchId = 0;
    QString generation;
    QString principal;
    bool operator==(const BranchRoomScope &) const = default;
};

inline size_t qHash(const BranchRoomScope &s, size_t seed = 0) noexcept
{
    return qHashMulti(seed, s.actorId, s.admin, s.branchId, s.generation, s.principal);
}

// The scope a consumer asks for: the one it holds when an administrator picked it, else none
// (the staff member's own branch).
struct BranchScopeRequest {
    std::optional<BranchRoomScope> requested;
    bool operator==(const BranchScopeRequest &) const = default;
    static BranchScopeRequest of(const BranchRoomScope &held)
    {
        return held.admin ? BranchScopeRequest{held} : BranchScopeRequest{};
    }
};

inline size_t qHash(const BranchScopeRequest &r, size_t seed = 0) noexcept
{
    return r.requested ? qHash(*r.requested, seed) : seed;
}

struct BranchRoomPage {
    bool canPost = false;
    // Never true for an empty page.
    bool hasMore = false;
    qint64 lastReadId = 0;
    // Strictly ascending ids.
    QList<InternalMessage> messages;
    std::optional<QString> revision;
    bool operator==(const BranchRoomPage &) const = default;
};

// A branch message id: 1 to 18 digits without leading zero, as a number; 0 for anything else.
// Every comparison of branch ids goes through it.
qint64 branchMessageId(const boost::json::value *value);
qint64 branchMessageId(const QString &text);

// "ERP chưa xác nhận phòng Nội bộ của chi nhánh." (403), one shared value.
const ApiFailure &branchRoomFailure();
bool isBranchRoomFailure(const ApiFailure &failure);

// Options for a principal and generation, naming the branch in the scope header when one is given.
RequestOptions branchRoomOptions(const QString &principal, const QString &generation, std::optional<qint64> branch);
// A staff member's reads go without the scope header; writes and every administrator request name it.
RequestOptions branchRequestOptions(const BranchRoomScope &scope, bool write = false);

// The answer's `meta` when it proves the scope: ok true, `meta.room` "company", the branch as a
// JSON integer and the user id's text form equal to the actor.
std::optional<boost::json::object> branchRoomProof(const boost::json::value &body, const BranchRoomScope &scope);

// One page of the room, `limit` at most, strictly ascending inside the before/after window.
QCoro::Task<BranchRoomPage> fetchBranchRoomPage(std::shared_ptr<ApiClient> client, BranchRoomScope scope,
                                                std::optional<rt::CancelToken> cancel, std::optional<qint64> after = std::nullopt,
                                                std::optional<qint64> before = std::nullopt, int limit = 50);

namespace build {
std::optional<BranchRoomIdentity> branchRoomIdentity(rt::Ref &ref);
std::optional<BranchRoomIdentity> branchAdminIdentity(rt::Ref &ref);
std::optional<BranchRoomScope> branchRoomScope(rt::Ref &ref, BranchScopeRequest request);
std::optional<BranchRoomScope> branchWriteScope(rt::Ref &ref, BranchScopeRequest request);
bool branchTaskScope(rt::Ref &ref, BranchRoomScope scope);
QCoro::Task<BranchRoomPage> branchRoom(rt::Ref ref, BranchRoomScope scope);
} // namespace build

// Present for a signed-in company-workspace session of the active principal.
inline const rt::Provider<std::optional<BranchRoomIdentity>> branchRoomIdentityProvider{build::branchRoomIdentity};
// The identity while both the session and the verified capabilities say "admin" and grant the branch choice.
inline const rt::Provider<std::optional<BranchRoomIdentity>> branchAdminIdentityProvider{build::branchAdminIdentity};
inline const auto branchRoomScopeProvider =
    rt::Provider<std::optional<BranchRoomScope>>::family<BranchScopeRequest>(build::branchRoomScope).autoDispose();
inline const auto branchWriteScopeProvider =
    rt::Provider<std::optional<BranchRoomScope>>::family<BranchScopeRequest>(build::branchWriteScope).autoDispose();
inline const auto branchTaskScopeProvider = rt::Provider<bool>::family<BranchRoomScope>(build::branchTaskScope).autoDispose();
// The room's first page; never retried by itself.
inline const auto branchRoomProvider =
    rt::FutureProvider<BranchRoomPage>::family<BranchRoomScope>(build::branchRoom).autoDispose();

} // namespace vudar
