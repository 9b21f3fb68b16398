#pragma once

// Reads of the branch rooms beyond the room's own pages: the branches an administrator may open,
// and the one message a branch notification points at.

#include "core/internal/branch_room.h"
#include "core/models/auth_session.h"

#include <QCoroTask>

namespace vudar {

struct InternalBranch {
    qint64 id = 0;
    QString name;
    bool operator==(const InternalBranch &) const = default;
};

// The branches of an answer in the server's order: unique JSON-integer ids of at most 18 digits
// and non-blank names (trimmed). One bad element refuses all with the room failure.
QList<InternalBranch> readInternalBranches(const boost::json::value &body);

struct BranchMessageKey {
    // 0 when the target has none.
    qint64 branchId = 0;
    // 0 when the target's id is not a branch message id.
    qint64 messageId = 0;
    AuthSessionPtr owner;
    bool operator==(const BranchMessageKey &o) const
    {
        return branchId == o.branchId && messageId == o.messageId && owner == o.owner;
    }
};

inline size_t qHash(const BranchMessageKey &k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.branchId, k.messageId, quintptr(k.owner.get()));
}

// The session is the notification's: same login, device and role, and the same company role code.
bool ownsBranchMessage(const BranchMessageKey &key, const AuthSessionPtr &session);

// "Tin nhắn không còn khả dụng trong chi nhánh."
ApiFailure branchMessageUnavailable();

namespace build {
QCoro::Task<QList<InternalBranch>> adminBranches(rt::Ref ref, BranchRoomIdentity identity);
QCoro::Task<InternalMessage> branchMessage(rt::Ref ref, BranchMessageKey key);
} // namespace build

// The branches an administrator may open; never retried by itself.
inline const auto adminBranchesProvider =
    rt::FutureProvider<QList<InternalBranch>>::family<BranchRoomIdentity>(build::adminBranches).autoDispose();
// One message of the staff member's own branch room, fetched fresh.
inline const auto branchMessageProvider =
    rt::FutureProvider<InternalMessage>::family<BranchMessageKey>(build::branchMessage).autoDispose();

} // namespace vudar
