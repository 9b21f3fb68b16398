/*
 * Fetches the branches an administrator can choose from, and the single message behind a branch
 * notification. Both builders check identity and connectivity first, await one request, and then
 * check again that the asker is still entitled before using the answer. The list is parsed here,
 * while the message is obtained as a one-item page through fetchBranchRoomPage and inherits its
 * proof and order checks. Lost or missing access gives the shared room failure; a message that is
 * not there gives a failure of its own, so the two can be told apart.
 */
#include "core/internal/branch_room_reads.h"

#include "core/internal/internal_access.h"
#include "core/models/json_readers.h"
#include "core/network/path_segments.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/providers/session_providers.h"

#include <QSet>

namespace vudar {

namespace json = boost::json;

QList<InternalBranch> readInternalBranches(const json::value &body)
{
    // The pointers stay null when the body is not an object, so the single test below covers each
    // malformed shape.
    const json::object *answer = body.if_object();
    const json::value *ok = answer ? answer->if_contains("ok") : nullptr;
    const json::value *data = answer ? answer->if_contains("data") : nullptr;
    if (!ok || !ok->is_bool() || !ok->get_bool() || !data || !data->is_array())
        throw branchRoomFailure();
    QList<InternalBranch> branches;
    QSet<qint64> seen;
    for (const json::value &item : data->get_array()) {
        const json::object *map = item.if_object();
        const json::value *id = map ? map->if_contains("id") : nullptr;
        const json::value *name = map ? map->if_contains("name") : nullptr;
        // Ids must be JSON integers; 5.0 or "5" is refused. Both integer kinds are accepted
        // because the parser stores values beyond the signed range as unsigned.
        if (!id || !(id->is_int64() || id->is_uint64()) || !name || !name->is_string())
            throw branchRoomFailure();
        const QString idText = id->is_int64() ? QString::number(id->get_int64()) : QString::number(id->get_uint64());
        const QString trimmed = QString::fromUtf8(name->get_string().data(), qsizetype(name->get_string().size())).trimmed();
        // The id test runs first, so the conversion sees at most 18 digits and cannot overflow. It
        // also turns away 0, negative ids such as -5 and the large unsigned values, which have 19
        // digits or more.
        if (!isPositiveDecimalId(idText, 18) || trimmed.isEmpty() || seen.contains(idText.toLongLong()))
            throw branchRoomFailure();
        seen.insert(idText.toLongLong());
        branches.append(InternalBranch{idText.toLongLong(), trimmed});
    }
    return branches;
}

bool ownsBranchMessage(const BranchMessageKey &key, const AuthSessionPtr &session)
{
    // A missing owner or session is settled before isSameInternalOwner is called.
    return key.owner && session && isSameInternalOwner(key.owner, session);
}

ApiFailure branchMessageUnavailable()
{
    // Its text differs from that of the room failure, so isBranchRoomFailure answers false for it.
    return ApiFailure(QStringLiteral("Tin nhắn không còn khả dụng trong chi nhánh."));
}

QCoro::Task<QList<InternalBranch>> build::adminBranches(rt::Ref ref, BranchRoomIdentity identity)
{
    const std::optional<BranchRoomIdentity> admin = ref.watch(branchAdminIdentityProvider);
    const bool offline = knownOffline(ref.watch(connectivityProvider));
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    // The whole identity is compared, so a list keyed by an earlier login's generation is refused
    // before a request goes out.
    if (admin != identity || offline || !client || client->config().profile() != BackendProfile::company)
        throw branchRoomFailure();
    // No branch is named, as the list is not tied to one.
    RequestOptions options = branchRoomOptions(identity.principal, identity.generation, std::nullopt);
    options.cancel = ref.cancelToken();
    const ApiResponse response = co_await client->get(QStringLiteral("/internal/chat/branches"), {}, std::move(options));
    // The order matters: the container is only read while the provider is still mounted. If the
    // administrator's right went away during the request, the list is withheld.
    if (!ref.mounted() || ref.container().read(branchAdminIdentityProvider) != identity)
        throw branchRoomFailure();
    co_return readInternalBranches(response.data);
}

QCoro::Task<InternalMessage> build::branchMessage(rt::Ref ref, BranchMessageKey key)
{
    // The empty request resolves to the staff member's own branch and to nothing for an
    // administrator, who is therefore refused below.
    const std::optional<BranchRoomScope> scope = ref.watch(branchRoomScopeProvider(BranchScopeRequest{}));
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    const bool offline = knownOffline(ref.watch(connectivityProvider));
    // `scope` is tested before it is dereferenced. Refusing ids below 1 also keeps the lower bound
    // `messageId - 1` from going negative.
    if (!ownsBranchMessage(key, session) || !scope || scope->branchId != key.branchId || offline || key.messageId < 1)
        throw branchRoomFailure();
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    const rt::CancelToken cancel = ref.cancelToken();
    // Asks for one message after the id just below the wanted one: for 500 that is after 499 with
    // limit 1.
    const BranchRoomPage page = co_await fetchBranchRoomPage(client, *scope, cancel, key.messageId - 1, std::nullopt, 1);
    if (!ref.mounted())
        throw branchRoomFailure();
    rt::ProviderContainer &c = ref.container();
    // The wait may have outlasted the branch, the connection or the login, so all three are read
    // afresh.
    if (c.read(branchRoomScopeProvider(BranchScopeRequest{})) != scope || knownOffline(c.read(connectivityProvider))
        || !ownsBranchMessage(key, c.read(currentSessionProvider)))
        throw branchRoomFailure();
    // If message 500 is gone, the answer may be empty or hold a later one such as 503. Both mean
    // unavailable; the neighbour must not be shown in its place.
    if (page.messages.isEmpty() || branchMessageId(page.messages.constFirst().id) != key.messageId)
        throw branchMessageUnavailable();
    co_return page.messages.constFirst();
}

} // namespace vudar
