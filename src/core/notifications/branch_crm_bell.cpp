/*
 * Reads and marks the notification bell of one branch, and refuses an answer that does not prove
 * it belongs to that branch. The providers at the end derive the scope and give the api a reader
 * for the live one. Reads and writes both pass through request(), which compares the scope before
 * sending and again after the answer; the feed reader or the mark step then checks the payload.
 * Failed checks here throw the same refusal, so a feed is returned whole or not at all.
 */
#include "core/notifications/branch_crm_bell.h"

#include "core/network/path_segments.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/providers/session_providers.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"

#include <QSet>

#include <limits>

namespace vudar {

namespace json = boost::json;

namespace {

const QString bellPath = QStringLiteral("/notifications");
const QByteArray scopeHeader = QByteArrayLiteral("X-VUR-Branch-CRM-Scope");

// A JSON integer, never a real or a text with the same digits.
std::optional<qint64> integerOf(const json::value *value)
{
    if (value && value->is_int64())
        return value->as_int64();
    // Boost.JSON holds signed and unsigned integers as separate kinds. An unsigned value above the
    // qint64 maximum is refused, as the cast would not keep it.
    if (value && value->is_uint64() && value->as_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->as_uint64());
    return std::nullopt;
}

// The text of an id the server may send as a number or a text.
std::optional<QString> idText(const json::value *value)
{
    // A real such as 12.0 is no id. Number and text both end up as text, so the duplicate check
    // compares them in one form.
    if (!value || !(value->is_string() || value->is_int64() || value->is_uint64()))
        return std::nullopt;
    const QString text = jsonTextForm(*value);
    return BranchCrmBellApi::isRecordId(text) ? std::optional<QString>(text) : std::nullopt;
}

// Absent and null are unread; anything else must be a readable time.
bool readReadTime(const json::value *value, std::optional<QDateTime> &readAt)
{
    // readAt stays empty here, which is how the feed marks an entry as unread.
    if (!value || value->is_null())
        return true;
    readAt = parseApiTime(*value);
    return readAt.has_value();
}

// One bad entry throws and so refuses the whole feed. The seen set is shared by all entries of one
// feed, which makes a repeated id a refusal too.
AppNotification bellEntry(const json::value &item, QSet<QString> &seen)
{
    const json::object *map = item.if_object();
    if (!map)
        throw BranchCrmBellApi::refusal();
    const json::value *type = map->if_contains("type");
    const std::optional<QString> id = idText(map->if_contains("id"));
    const std::optional<QString> conversation = idText(map->if_contains("conversation_id"));
    const json::value *summary = map->if_contains("summary");
    const json::value *created = map->if_contains("created_at");
    const std::optional<QDateTime> createdAt = created ? parseApiTime(*created) : std::nullopt;
    AppNotification entry;
    // The order matters: the type's text and the id are read only after the tests to their left
    // have shown that they exist. The read time comes last and fills entry.readAt as it is
    // checked.
    if (!type || !type->is_string() || type->get_string() != "message_received" || !id || seen.contains(*id)
        || !conversation || !summary || !summary->is_string() || !createdAt
        || !readReadTime(map->if_contains("read_at"), entry.readAt))
        throw BranchCrmBellApi::refusal();
    seen.insert(*id);
    entry.id = *id;
    entry.type = QStringLiteral("message_received");
    // The length is passed along, as the JSON string may hold a null character and its size counts
    // bytes, not characters.
    entry.summary = QString::fromUtf8(summary->get_string().data(), qsizetype(summary->get_string().size()));
    entry.conversationId = conversation;
    entry.createdAt = *createdAt;
    return entry;
}

} // namespace

const QString BranchCrmBellApi::refusalMessage = QStringLiteral("ERP chưa xác nhận thông báo đúng chi nhánh.");

BranchCrmBellApi::BranchCrmBellApi(std::shared_ptr<ApiClient> client, ScopeReader currentScope)
    : m_client(std::move(client)), m_currentScope(std::move(currentScope))
{
}

ApiFailure BranchCrmBellApi::refusal()
{
    return ApiFailure(refusalMessage);
}

bool BranchCrmBellApi::isRecordId(const QString &text)
{
    return isPositiveDecimalId(text, 18);
}

bool BranchCrmBellApi::isCurrent(const BranchCrmBellScope &scope) const
{
    // With no reader, or a reader that returns none, nothing is current: an empty optional never
    // equals one that holds a scope.
    return m_currentScope && m_currentScope() == std::optional<BranchCrmBellScope>(scope);
}

// The parameters are taken by value, so they live in the coroutine's frame and stay valid across
// the wait even if the api object is gone.
QCoro::Task<json::object> BranchCrmBellApi::request(std::shared_ptr<ApiClient> client, ScopeReader currentScope,
                                                    BranchCrmBellScope scope, std::optional<rt::CancelToken> cancel,
                                                    std::optional<QString> writePath)
{
    // Capturing by reference is fine here, since both names are parameters in this coroutine's own
    // frame.
    const auto current = [&currentScope, &scope] {
        return currentScope && currentScope() == std::optional<BranchCrmBellScope>(scope);
    };
    // A scope that has already been left sends nothing.
    if (!client || !current())
        throw refusal();
    ApiRequest request;
    request.method = writePath ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
    request.path = writePath ? bellPath + *writePath : bellPath;
    // The header names the branch and the answer has to repeat it in its meta. The principal and
    // generation below tie the request to the login the scope was made for.
    request.options.headers.set(scopeHeader, QByteArray::number(scope.branchId));
    request.options.expectedPrincipal = scope.principal;
    request.options.expectedCredentialGeneration = scope.generation;
    request.options.passiveSession = true;
    // A write never gets the token, so a mark under way is not cancelled through it.
    if (!writePath)
        request.options.cancel = std::move(cancel);
    const ApiResponse response = co_await client->send(std::move(request));
    // The scope may have changed while the answer was on its way: then it belongs to nobody.
    const json::object *body = response.data.if_object();
    const json::value *ok = body ? body->if_contains("ok") : nullptr;
    const json::value *meta = body ? body->if_contains("meta") : nullptr;
    const json::object *metaMap = meta ? meta->if_object() : nullptr;
    // A missing or non-integer branch id reads as none, which differs from every branch: for
    // branch 7 only the integer 7 passes, not "7" or 8.
    if (!current() || response.statusCode != 200 || !ok || !ok->is_bool() || !ok->get_bool() || !metaMap
        || integerOf(metaMap->if_contains("branch_crm_branch_id")) != scope.branchId)
        throw refusal();
    // Returned as a copy, because the response that owns the object ends with this coroutine.
    co_return *body;
}

NotificationFeed readBranchCrmBellFeed(const json::object &body)
{
    const json::value *data = body.if_contains("data");
    const json::value *meta = body.if_contains("meta");
    const json::array *entries = data ? data->if_array() : nullptr;
    const std::optional<qint64> unread =
        meta && meta->is_object() ? integerOf(meta->get_object().if_contains("unread_count")) : std::nullopt;
    // An empty list is valid; a missing or negative unread count is not.
    if (!entries || entries->size() > std::size_t(BranchCrmBellApi::maxEntries) || !unread || *unread < 0)
        throw BranchCrmBellApi::refusal();
    NotificationFeed feed;
    QSet<QString> seen;
    qint64 unreadEntries = 0;
    for (const json::value &item : *entries) {
        feed.items.push_back(bellEntry(item, seen));
        unreadEntries += feed.items.back().readAt ? 0 : 1;
    }
    // The count may exceed the unread entries listed, as the list can be partial, but not fall
    // below them: with three unread entries, 5 passes and 2 is refused.
    if (*unread < unreadEntries)
        throw BranchCrmBellApi::refusal();
    feed.unreadCount = *unread;
    return feed;
}

QCoro::Task<NotificationFeed> BranchCrmBellApi::list(BranchCrmBellScope scope, std::optional<rt::CancelToken> cancel) const
{
    // Hands over a copy of the api, so the running task does not depend on this object's lifetime.
    return listNow(*this, std::move(scope), std::move(cancel));
}

QCoro::Task<NotificationFeed> BranchCrmBellApi::listNow(BranchCrmBellApi self, BranchCrmBellScope scope,
                                                        std::optional<rt::CancelToken> cancel)
{
    const json::object body = co_await request(self.m_client, self.m_currentScope, scope, std::move(cancel), std::nullopt);
    co_return readBranchCrmBellFeed(body);
}

QCoro::Task<> BranchCrmBellApi::mark(BranchCrmBellScope scope, std::optional<QString> notificationId) const
{
    return markNow(*this, std::move(scope), std::move(notificationId));
}

QCoro::Task<> BranchCrmBellApi::markNow(BranchCrmBellApi self, BranchCrmBellScope scope, std::optional<QString> id)
{
    // Checked before the id becomes part of the path.
    if (id && !isRecordId(*id))
        throw refusal();
    // Id 12 gives "/notifications/12/read" once request() adds the prefix, a form the branch bell
    // rule of RequestPolicy matches.
    const QString path = id ? QStringLiteral("/%1/read").arg(*id) : QStringLiteral("/read-all");
    const json::object body = co_await request(self.m_client, self.m_currentScope, scope, std::nullopt, path);
    const json::value *data = body.if_contains("data");
    const json::object *answer = data ? data->if_object() : nullptr;
    if (!answer)
        throw refusal();
    // A single mark counts as done only if the answer repeats the same id with a readable read
    // time.
    if (id) {
        const json::value *echoed = answer->if_contains("id");
        const json::value *readAt = answer->if_contains("read_at");
        const bool echoesId = echoed && (echoed->is_string() || echoed->is_int64() || echoed->is_uint64())
                              && jsonTextForm(*echoed) == *id;
        if (!echoesId || !readAt || !parseApiTime(*readAt))
            throw refusal();
    } else {
        // This is the ok inside data; request() has already checked the outer one.
        const json::value *ok = answer->if_contains("ok");
        if (!ok || !ok->is_bool() || !ok->get_bool())
            throw refusal();
    }
}

std::optional<BranchCrmBellScope> build::branchCrmBellScope(rt::Ref &ref)
{
    const std::optional<BranchCrmScope> scope = ref.watch(branchCrmScopeProvider);
    // Capabilities are watched only past this point, so without a scope or a connection they are
    // not consulted.
    if (!scope || knownOffline(ref.watch(connectivityProvider)))
        return std::nullopt;
    const std::optional<MobileCapabilities> capabilities = ref.watch(settledCapabilitiesProvider);
    if (!capabilities || !capabilities->branchCrmBell)
        return std::nullopt;
    return scope;
}

BranchCrmBellApiPtr build::branchCrmBellApi(rt::Ref &ref)
{
    // The api is shared and can outlive this provider. The flag, shared with the reader, turns
    // false on disposal, and the reader then returns none without touching the container pointer.
    auto alive = std::make_shared<bool>(true);
    ref.onDispose([alive] { *alive = false; });
    rt::ProviderContainer *container = &ref.container();
    return std::make_shared<const BranchCrmBellApi>(
        ref.watch(apiClientProvider), [alive, container]() -> std::optional<BranchCrmBellScope> {
            if (!*alive)
                return std::nullopt;
            // Read anew at each call, so the check after a wait sees a scope that changed
            // meanwhile.
            return container->read(branchCrmBellScopeProvider);
        });
}

QCoro::Task<std::optional<NotificationFeed>> build::branchCrmBellFeed(rt::Ref ref)
{
    const std::optional<BranchCrmBellScope> scope = ref.watch(branchCrmBellScopeProvider);
    // None means there is no branch bell at all, unlike a feed without entries.
    if (!scope)
        co_return std::nullopt;
    const BranchCrmBellApiPtr api = ref.watch(branchCrmBellApiProvider);
    NotificationFeed feed = co_await api->list(*scope, ref.cancelToken());
    co_return std::optional<NotificationFeed>(std::move(feed));
}

} // namespace vudar
