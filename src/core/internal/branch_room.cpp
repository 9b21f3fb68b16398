/*
 * Works out which branch room the signed-in user may use, and fetches that room's pages. Session
 * and capabilities are first reduced to an identity, the identity plus a branch makes a scope, and
 * the scope keys the page fetch. The same scope both shapes the request headers and is compared
 * with the answer's `meta`, so it has to travel unchanged from request to check. The identity and
 * scope builders say no with nullopt, while the page path throws one shared failure. After the
 * request the page builder resolves the scope again, since it may have changed during the wait.
 */
#include "core/internal/branch_room.h"

#include "core/models/json_readers.h"
#include "core/network/path_segments.h"
#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/providers/session_providers.h"

#include <boost/json/serialize.hpp>

namespace vudar {

namespace json = boost::json;

namespace {

const QString roomPath = QStringLiteral("/internal/chat");

// The text form of any JSON value: a text as it is, a number as written, null as empty.
QString textForm(const json::value *value)
{
    if (!value || value->is_null())
        return {};
    // Strings are taken raw because serializing would keep the quotes: "17" would become a
    // four-character text and match neither an id nor an actor.
    if (value->is_string())
        return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
    return QString::fromStdString(json::serialize(*value));
}

} // namespace

qint64 branchMessageId(const QString &text)
{
    // Eighteen digits reach at most 999999999999999999, below the qint64 limit, so the conversion
    // cannot overflow. The 0 for anything else sorts below every valid id.
    return isPositiveDecimalId(text, 18) ? text.toLongLong() : 0;
}

qint64 branchMessageId(const json::value *value)
{
    // Number 42 and text "42" both give 42; a missing member or null becomes empty text and so 0.
    return branchMessageId(textForm(value));
}

const ApiFailure &branchRoomFailure()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. A `throw` of it throws a copy.
    static const ApiFailure failure(QStringLiteral("ERP chưa xác nhận phòng Nội bộ của chi nhánh."), 403);
    return failure;
}

bool isBranchRoomFailure(const ApiFailure &failure)
{
    const ApiFailure &room = branchRoomFailure();
    // The code must be absent as well, so a 403 that carries a code is not taken for this failure
    // even if its message is the same.
    return failure.message() == room.message() && failure.statusCode() == room.statusCode() && !failure.code();
}

RequestOptions branchRoomOptions(const QString &principal, const QString &generation, std::optional<qint64> branch)
{
    RequestOptions options;
    options.headers.set("X-VUR-Branch-Internal", "1");
    // Without a branch the header is left out altogether rather than sent empty; branch 12 is sent
    // as the text "12".
    if (branch)
        options.headers.set("X-VUR-Branch-Internal-Scope", QByteArray::number(*branch));
    // Both values come from the caller's scope, not from whichever session is current when the
    // request is built.
    options.expectedPrincipal = principal;
    options.expectedCredentialGeneration = generation;
    return options;
}

RequestOptions branchRequestOptions(const BranchRoomScope &scope, bool write)
{
    std::optional<qint64> branch;
    // A staff read therefore does not tell the server which branch is expected; the branch check
    // in branchRoomProof is what catches an answer for another one.
    if (write || scope.admin)
        branch = scope.branchId;
    return branchRoomOptions(scope.principal, scope.generation, branch);
}

std::optional<json::object> branchRoomProof(const json::value &body, const BranchRoomScope &scope)
{
    const json::object *answer = body.if_object();
    if (!answer)
        return std::nullopt;
    // Only a JSON boolean counts: a 1 or the text "true" is refused.
    const json::value *ok = answer->if_contains("ok");
    if (!ok || !ok->is_bool() || !ok->get_bool())
        return std::nullopt;
    const json::value *metaValue = answer->if_contains("meta");
    const json::object *meta = metaValue ? metaValue->if_object() : nullptr;
    if (!meta)
        return std::nullopt;
    const json::value *room = meta->if_contains("room");
    if (!room || !room->is_string() || room->get_string() != "company")
        return std::nullopt;
    if (!isJsonIntegerEqual(meta->if_contains("branch_internal_branch_id"), scope.branchId))
        return std::nullopt;
    const json::value *user = meta->if_contains("user_id");
    // Compared as text because `user_id` may arrive as a number or a string: 17 and "17" both
    // match the actor "17".
    if (!user || textForm(user) != scope.actorId)
        return std::nullopt;
    // Returned as a copy, so it does not depend on the lifetime of `body`.
    return *meta;
}

// Client and scope are taken by value because the coroutine still needs them after it is
// suspended, when the caller's own variables may be gone.
QCoro::Task<BranchRoomPage> fetchBranchRoomPage(std::shared_ptr<ApiClient> client, BranchRoomScope scope,
                                                std::optional<rt::CancelToken> cancel, std::optional<qint64> after,
                                                std::optional<qint64> before, int limit)
{
    if (client->config().profile() != BackendProfile::company)
        throw branchRoomFailure();
    QueryItems query{{QStringLiteral("limit"), QString::number(limit)}};
    if (before)
        query.append({QStringLiteral("before_id"), QString::number(*before)});
    // Both bounds are exclusive and may be combined: after 10 and before 20 admits ids 11 to 19,
    // which the loop below enforces on the answer.
    if (after)
        query.append({QStringLiteral("after_id"), QString::number(*after)});
    RequestOptions options = branchRequestOptions(scope);
    options.cancel = std::move(cancel);
    const ApiResponse response = co_await client->get(roomPath, std::move(query), std::move(options));

    // `data` points into `response`, which therefore has to stay alive until the loop is done.
    const std::optional<json::object> meta = branchRoomProof(response.data, scope);
    const json::value *data = response.data.is_object() ? response.data.get_object().if_contains("data") : nullptr;
    if (response.statusCode != 200 || !meta || !data || !data->is_array() || qsizetype(data->get_array().size()) > limit)
        throw branchRoomFailure();
    BranchRoomPage page;
    qint64 previous = 0;
    for (const json::value &item : data->get_array()) {
        InternalMessage message = InternalMessage::fromJson(item);
        const qint64 id = branchMessageId(message.id);
        // Starting from 0, the first test refuses unreadable ids (0), duplicates and descending
        // order at once. With after 10, the ids 11, 12, 12 fail at the third, as 12 <= 12. One bad
        // message refuses the whole page, so callers can rely on the order.
        if (id <= previous || (before && id >= *before) || (after && id <= *after))
            throw branchRoomFailure();
        previous = id;
        page.messages.append(std::move(message));
    }
    const json::value *canPost = meta->if_contains("can_post");
    const json::value *hasMore = meta->if_contains("has_more");
    // A missing or non-boolean flag counts as false, so posting is never offered on a malformed
    // answer.
    page.canPost = canPost && canPost->is_bool() && canPost->get_bool();
    // With no messages there is no id to continue from, so the server's flag is overruled.
    page.hasMore = hasMore && hasMore->is_bool() && hasMore->get_bool() && !page.messages.isEmpty();
    page.lastReadId = branchMessageId(meta->if_contains("last_read_id"));
    // A revision that is not a string is dropped without refusing the page.
    if (const json::value *revision = meta->if_contains("revision"); revision && revision->is_string())
        page.revision = textForm(revision);
    co_return page;
}

std::optional<BranchRoomIdentity> build::branchRoomIdentity(rt::Ref &ref)
{
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    const std::optional<QString> active = ref.watch(activePrincipalProvider);
    if (!session || session->backendProfile() != BackendProfile::company || session->user().workspaceId != u"1")
        return std::nullopt;
    // principalNamespace may throw; catching it here turns that into "no identity" instead of
    // putting this provider and those watching it into an error.
    try {
        const QString principal = session->principalNamespace();
        // An absent active principal compares unequal to any text, so it also ends here.
        if (active != principal)
            return std::nullopt;
        return BranchRoomIdentity{session->user().id, session->credentialGeneration(), principal};
    } catch (const rt::Exception &) {
        return std::nullopt;
    }
}

std::optional<BranchRoomIdentity> build::branchAdminIdentity(rt::Ref &ref)
{
    const std::optional<BranchRoomIdentity> identity = ref.watch(branchRoomIdentityProvider);
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
    if (!identity || !session || !capabilities)
        return std::nullopt;
    const QString admin = QStringLiteral("admin");
    // Session and capabilities must agree on the role; either one alone is not enough. A missing
    // role compares unequal to "admin".
    if (session->user().companyRoleCode != admin || capabilities->roleCode != admin || !capabilities->branchInternalAdminSelect)
        return std::nullopt;
    // Handed on unchanged, because branchRoomScope recognises an administrator by comparing this
    // value with the plain identity.
    return identity;
}

std::optional<BranchRoomScope> build::branchRoomScope(rt::Ref &ref, BranchScopeRequest request)
{
    const std::optional<BranchRoomIdentity> identity = ref.watch(branchRoomIdentityProvider);
    const std::optional<BranchRoomIdentity> admin = ref.watch(branchAdminIdentityProvider);
    const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
    if (!identity)
        return std::nullopt;
    if (!request.requested) {
        // An administrator has no default branch: he picks one.
        // The capabilities keep the branch id only with its read right.
        if (admin || !capabilities || !capabilities->branchInternalBranchId || *capabilities->branchInternalBranchId <= 0)
            return std::nullopt;
        // Built from the current identity and capabilities, so a new login or another branch gives
        // a different scope and with it a different provider key.
        return BranchRoomScope{identity->actorId, false, *capabilities->branchInternalBranchId, identity->generation,
                               identity->principal};
    }
    const BranchRoomScope &asked = *request.requested;
    // A held scope is checked again on each build. One picked under generation "g1" gives nothing
    // once the identity has "g2", and without administrator rights `admin` is empty and so differs
    // from `identity`. Staff scopes do not belong on this path: BranchScopeRequest::of turns them
    // into an empty request.
    if (!asked.admin || admin != identity || asked.principal != identity->principal || asked.generation != identity->generation
        || asked.actorId != identity->actorId || asked.branchId <= 0)
        return std::nullopt;
    return asked;
}

std::optional<BranchRoomScope> build::branchWriteScope(rt::Ref &ref, BranchScopeRequest request)
{
    const std::optional<BranchRoomScope> scope = ref.watch(branchRoomScopeProvider(request));
    const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
    // Reading and writing are separate rights: the scope provider may give a scope while this one
    // gives none.
    if (!capabilities || !capabilities->branchInternalWrite)
        return std::nullopt;
    return scope;
}

bool build::branchTaskScope(rt::Ref &ref, BranchRoomScope scope)
{
    const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
    const std::optional<BranchRoomScope> resolved = ref.watch(branchRoomScopeProvider(BranchScopeRequest::of(scope)));
    // For staff the request drops the held scope and resolves their branch anew, so the comparison
    // matters: a scope held for branch 4 yields false once the capabilities name branch 5.
    return capabilities && capabilities->branchInternalTasks && resolved == scope;
}

QCoro::Task<BranchRoomPage> build::branchRoom(rt::Ref ref, BranchRoomScope scope)
{
    const BranchScopeRequest request = BranchScopeRequest::of(scope);
    const std::optional<BranchRoomScope> resolved = ref.watch(branchRoomScopeProvider(request));
    const bool offline = knownOffline(ref.watch(connectivityProvider));
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    // Comparing with `scope` also covers the case where nothing was resolved, as an empty optional
    // differs from any scope.
    if (resolved != scope || offline || !client)
        throw branchRoomFailure();
    const rt::CancelToken cancel = ref.cancelToken();
    BranchRoomPage page = co_await fetchBranchRoomPage(client, scope, cancel);
    // Checked before the container is used, because the provider may have been disposed during the
    // request.
    if (!ref.mounted())
        throw branchRoomFailure();
    // Uses `read` because this only checks the present value after the wait; the dependencies were
    // already registered by the watches above.
    const std::optional<BranchRoomScope> still = ref.container().read(branchRoomScopeProvider(request));
    if (still != scope)
        throw branchRoomFailure();
    co_return page;
}

} // namespace vudar
