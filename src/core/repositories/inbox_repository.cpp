/*
 * Reads conversations, messages, notes and filter options, and mirrors conversation and message
 * pages into the local database. Those two kinds of page go through a read-through cache that can
 * answer from a snapshot; the other reads go straight to the client. The public methods forward to
 * free coroutines that take the shared core by value, so a running call does not depend on the
 * repository's lifetime. Reading pending messages and writing pages back are limited in time, and
 * their failure does not fail the page. The helpers in the inbox namespace also serve the sending
 * code.
 */
#include "core/repositories/inbox_repository_core.h"

#include "core/network/path_segments.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"
#include "runtime/timeout.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace json = boost::json;

namespace vudar {

namespace {

QString text(const char *literal)
{
    return QString::fromUtf8(literal);
}

// The pointer is borrowed from map and is valid only as long as map lives unchanged; null stands
// for both a missing member and one of another type.
const json::object *objectMember(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_object() ? &value->as_object() : nullptr;
}

// The member's text form; none when it is absent or null.
std::optional<QString> textMember(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    if (!value || value->is_null())
        return std::nullopt;
    return jsonTextForm(*value);
}

// nullopt tells the caller that there is no further page.
std::optional<QString> nextCursorOf(const json::value &body)
{
    if (!body.is_object())
        return std::nullopt;
    const json::object *meta = objectMember(body.as_object(), "meta");
    if (!meta)
        return std::nullopt;
    std::optional<QString> cursor = textMember(*meta, "next_cursor");
    // An empty cursor would ask for the first page again.
    if (cursor && cursor->isEmpty())
        return std::nullopt;
    return cursor;
}

ApiFailure scopeUnverified()
{
    return ApiFailure(text("Chưa xác minh được phạm vi Inbox."));
}

// Carries its own code, so a caller can tell this case from an unverified scope.
ApiFailure createdTodayUnverified()
{
    return ApiFailure(text("Máy chủ chưa xác nhận danh sách hội thoại hôm nay."), std::nullopt,
                      QStringLiteral("created_today_unverified"));
}

// The keys are tried in the order given, which lets one function read answers that name the same
// field differently. An element without a usable id or label is left out.
QList<InboxFilterItem> filterItems(const json::object &body, std::string_view member,
                                   std::initializer_list<std::string_view> idKeys,
                                   std::initializer_list<std::string_view> labelKeys)
{
    QList<InboxFilterItem> items;
    const json::value *list = body.if_contains(member);
    if (!list || !list->is_array())
        return items;
    const auto firstNonBlank = [](const json::object &map, std::initializer_list<std::string_view> keys) {
        for (std::string_view key : keys) {
            // A blank value does not end the search: with id " " and channel_id 7, the result is
            // "7".
            if (std::optional<QString> value = textMember(map, key)) {
                const QString trimmed = value->trimmed();
                if (!trimmed.isEmpty())
                    return trimmed;
            }
        }
        return QString();
    };
    for (const json::value &element : list->as_array()) {
        if (!element.is_object())
            continue;
        const json::object &map = element.as_object();
        InboxFilterItem item;
        item.id = firstNonBlank(map, idKeys);
        item.label = firstNonBlank(map, labelKeys);
        if (item.id.isEmpty() || item.label.isEmpty())
            continue;
        item.color = textMember(map, "color");
        item.stageKey = textMember(map, "stage_key");
        items.append(std::move(item));
    }
    return items;
}

// The states of a row the server has not confirmed; messagesPageNow adds only such rows to what
// the server returned.
bool isDeliveryPending(const QString &status)
{
    return status == u"sending" || status == u"failed" || status == u"unknown_delivery";
}

// A timeout or a database error gives an empty list, so the caller can await the result without
// handling failures.
QCoro::Task<QList<ChatMessage>> pendingMessagesOrNone(inbox::CorePtr core, QString conversationId)
{
    try {
        co_return co_await rt::withTimeout(core->database->readPendingMessages(conversationId),
                                           core->options.pendingReadTimeout);
    } catch (...) {
        co_return QList<ChatMessage>();
    }
}

QCoro::Task<ConversationPage> conversationsPageNow(inbox::CorePtr core, ConversationQuery query, QString scope,
                                                   std::optional<QString> cursor)
{
    // The session is needed for the workspace id under which the page is stored, and it is read
    // first so that no request is made without one.
    const AuthSessionPtr session = co_await inbox::readSession(core);
    if (!session)
        throw ApiFailure(text("Chưa thể mở phiên bảo mật."), std::nullopt, QString(ApiFailureCode::secureStorageUnavailable));

    // Beyond these three, a parameter is added only when it differs from its neutral value, which
    // is "all" for phone, read state and reply and empty or false for the others.
    QueryItems params{{QStringLiteral("filter"), query.filter},
                      {QStringLiteral("scope"), scope},
                      {QStringLiteral("limit"), QStringLiteral("60")}};
    if (const QString search = query.search.trimmed(); !search.isEmpty())
        params.append({QStringLiteral("q"), search});
    // An empty cursor counts as none and asks for the first page.
    if (cursor && !cursor->isEmpty())
        params.append({QStringLiteral("cursor"), *cursor});
    if (!query.channelIds.isEmpty())
        params.append({QStringLiteral("channel_ids"), query.channelIds});
    if (!query.ownerIds.isEmpty())
        params.append({QStringLiteral("owner_ids"), query.ownerIds});
    if (!query.stageIds.isEmpty())
        params.append({QStringLiteral("stage_ids"), query.stageIds});
    if (query.phone != u"all")
        params.append({QStringLiteral("phone"), query.phone});
    if (query.readState != u"all")
        params.append({QStringLiteral("read"), query.readState});
    if (query.reply != u"all")
        params.append({QStringLiteral("reply"), query.reply});
    if (!query.priority.isEmpty())
        params.append({QStringLiteral("priority"), query.priority});
    if (query.slaOverdue)
        params.append({QStringLiteral("sla_overdue"), QStringLiteral("1")});
    if (query.createdToday)
        params.append({QStringLiteral("created_today"), QStringLiteral("1")});

    const bool createdToday = query.createdToday;
    // Today's list and the workspace-wide list must be live: a stale copy would mislead.
    const bool allowOffline = !createdToday && scope != u"workspace";
    // The page's tree is only read into records and then dropped whole.
    RequestOptions options;
    // Records built from the answer must not keep references into its tree.
    options.decodeIntoArena = true;
    // Captures copies, so the check does not depend on the lifetime of this coroutine's
    // parameters.
    const auto validate = [scope, createdToday](const json::value &body) {
        inbox::validateConversationList(body, scope, createdToday);
    };
    const CachedRead answer =
        co_await core->readCache().get(QStringLiteral("/conversations"), params, validate, scope, allowOffline, std::move(options));

    // The page is complete before the database is touched, so a slow or failed write costs at most
    // localWriteTimeout and changes nothing in the result.
    ConversationPage page = inbox::conversationPageOf(answer);
    co_await inbox::bestEffort(core->database->upsertConversations(session->user().workspaceId, page.items),
                               core->options.localWriteTimeout);
    co_return page;
}

QCoro::Task<InboxFilterOptions> filterOptionsNow(inbox::CorePtr core)
{
    const ApiResponse response = co_await core->client->get(QStringLiteral("/inbox/filter-options"));
    const json::object body = ApiClient::unwrap(response.data);
    InboxFilterOptions options;
    options.pages = filterItems(body, "pages", {"id", "channel_id"}, {"name", "channel_name"});
    options.stages = filterItems(body, "stages", {"id", "stage_id"}, {"name", "stage_name"});
    // The key order matters here: an employee with id 5 and user_id 9 is listed as 9.
    options.employees = filterItems(body, "employees", {"user_id", "id"}, {"user_name", "name"});
    co_return options;
}

QCoro::Task<Conversation> conversationNow(inbox::CorePtr core, QString conversationId)
{
    const ApiResponse response = co_await core->client->get(inbox::conversationPath(conversationId));
    const json::object body = ApiClient::unwrap(response.data);
    // Points into body, which therefore has to stay alive until the record is built. An answer
    // without the object is reported like a missing conversation, even with a success status.
    const json::object *conversation = objectMember(body, "conversation");
    if (!conversation)
        throw ApiFailure(text("Không tìm thấy hội thoại hoặc bạn không có quyền."));
    co_return Conversation::fromJson(*conversation);
}

QCoro::Task<QList<ChatMessage>> conversationNotesNow(inbox::CorePtr core, QString conversationId)
{
    ApiResponse response;
    try {
        response = co_await core->client->get(inbox::conversationPath(conversationId, QStringLiteral("notes")));
    } catch (const HttpException &failure) {
        // A backend without notes.
        const std::optional<int> status = failure.error().status;
        // A failure without a status equals neither number and is rethrown, so a lost connection
        // is not mistaken for an empty list of notes.
        if (status == 404 || status == 405)
            co_return QList<ChatMessage>();
        throw;
    }
    // The same form confirmedSend gives to a new note: note:17 passes, while 17 and note:0 are
    // dropped.
    static const QRegularExpression noteId(QRegularExpression::anchoredPattern(QStringLiteral("note:[1-9][0-9]*")));
    QList<ChatMessage> notes;
    QSet<QString> seen;
    for (const json::object &item : ApiClient::items(response.data)) {
        // An absent member compares unequal, so a note that does not name its conversation is
        // dropped too.
        if (textMember(item, "direction") != u"internal_note" || textMember(item, "conversation_id") != conversationId)
            continue;
        const std::optional<QString> id = textMember(item, "id");
        // The time has to be readable as well, since a note without one has no place in the
        // timeline.
        if (!id || !noteId.match(*id).hasMatch() || !parseApiTime(item.if_contains("sent_at")))
            continue;
        // Of two notes with the same id the first one is kept.
        if (seen.contains(*id))
            continue;
        seen.insert(*id);
        notes.append(ChatMessage::fromJson(item));
    }
    co_return notes;
}

// Combines the server's page with local messages still waiting for confirmation. The local ones
// are added to the first page only, because later pages would repeat them.
QCoro::Task<ChatMessagesPage> messagesPageNow(inbox::CorePtr core, QString conversationId, std::optional<QString> cursor)
{
    const bool firstPage = !cursor || cursor->isEmpty();
    // Read while the request runs; a slow or failing local store never holds the page up.
    std::optional<rt::Shared<QList<ChatMessage>>> pending;
    // The task starts at once and is awaited after the request, so the two waits overlap.
    if (firstPage)
        pending.emplace(pendingMessagesOrNone(core, conversationId));

    QueryItems params{{QStringLiteral("limit"), QStringLiteral("100")}};
    if (!firstPage)
        params.append({QStringLiteral("message_cursor"), *cursor});
    // The check only wants itemList to throw on a body that is not a list; its result is not
    // needed.
    const CachedRead answer = co_await core->readCache().get(
        inbox::conversationPath(conversationId, QStringLiteral("messages")), params,
        [](const json::value &body) { (void)ApiClient::itemList(body); });

    QList<ChatMessage> served;
    // Each item is a copy, so the conversation id can be set on it without changing the cached
    // answer.
    for (json::object item : ApiClient::items(answer.payload())) {
        item["conversation_id"] = conversationId.toStdString();
        served.append(ChatMessage::fromJson(item));
    }
    // Done before the merge, so only messages from the answer are written and pending rows keep
    // their stored state.
    co_await inbox::bestEffort(core->database->upsertMessages(served), core->options.localWriteTimeout);

    ChatMessagesPage page;
    page.nextCursor = nextCursorOf(answer.payload());
    // A snapshot does not show what the server supports now, so the flag keeps its default in that
    // case.
    if (!answer.fromSnapshot()) {
        const json::object *meta = answer.payload().is_object() ? objectMember(answer.payload().as_object(), "meta") : nullptr;
        page.readReceiptSupported = meta && textMember(*meta, "read_receipt") == u"through_message_id_v1";
    }
    page.fromSnapshot = answer.fromSnapshot();
    page.snapshotAt = answer.cachedAt();

    if (!firstPage) {
        page.items = std::move(served);
        co_return page;
    }
    // A served message replaces its pending copy. With a and b served and b and c pending, the
    // page holds a, b and c.
    QSet<QString> servedLocalIds;
    for (const ChatMessage &message : served)
        if (message->localId)
            servedLocalIds.insert(*message->localId);
    QList<ChatMessage> merged = served;
    for (const ChatMessage &message : co_await *pending) {
        // A row without a local id is left out, because it could not be recognised as a duplicate
        // of a served one.
        if (message->localId && !message->localId->isEmpty() && !servedLocalIds.contains(*message->localId)
            && isDeliveryPending(message->deliveryStatus))
            merged.append(message);
    }
    // Stable, so messages with the same time keep the server's order, with pending ones after
    // them.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const ChatMessage &a, const ChatMessage &b) { return a->createdAt < b->createdAt; });
    page.items = std::move(merged);
    co_return page;
}

// True only when the server confirms this very message; an answer of another shape gives false,
// while a failed request still throws.
QCoro::Task<bool> markReadThroughNow(inbox::CorePtr core, QString conversationId, QString messageId)
{
    // Local ids such as local:... and note ids such as note:17 are not valid read positions, so no
    // request is made for them.
    static const QRegularExpression serverId(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]*")));
    if (!serverId.match(messageId).hasMatch())
        co_return false;
    json::object body;
    body["through_message_id"] = messageId.toStdString();
    const ApiResponse response =
        co_await core->client->post(inbox::conversationPath(conversationId, QStringLiteral("read")), json::value(body));
    if (!response.data.is_object())
        co_return false;
    const json::object *data = objectMember(response.data.as_object(), "data");
    if (!data)
        co_return false;
    const json::value *acknowledged = data->if_contains("acknowledged");
    // The echoed id has to match as well, so an acknowledgement of some other position does not
    // count.
    co_return acknowledged && acknowledged->is_bool() && acknowledged->as_bool()
        && textMember(*data, "through_message_id") == messageId;
}

} // namespace

// Built on first use, because the constructor fills in client, database, store and options after
// the core exists. Later calls return the same cache, so options changed after that have no effect
// on it.
const ReadThroughCache &InboxRepository::Core::readCache()
{
    if (!reads) {
        ReadThroughCache::Options cacheOptions;
        cacheOptions.localTimeout = std::chrono::milliseconds(500);
        cacheOptions.sessionTimeout = options.sessionTimeout;
        // The lambda shares ownership of the clock, so the cache does not need a pointer back to
        // the core.
        const std::shared_ptr<rt::Clock> clock = options.clock;
        cacheOptions.clock = [clock] { return clock->now(); };
        reads.emplace(client, database, store, cacheOptions);
    }
    return *reads;
}

namespace inbox {

// A list answer is used only when it names the scope that was asked for (and, for today's list,
// confirms that it is today's).
void validateConversationList(const json::value &body, const QString &scope, bool createdToday)
{
    const json::object *meta = body.is_object() ? objectMember(body.as_object(), "meta") : nullptr;
    const json::value *answered = meta ? meta->if_contains("scope") : nullptr;
    // A missing scope is refused like a wrong one: asking for "workspace" and being answered
    // "assigned" throws instead of showing a partial list as the full one.
    if (!answered || !answered->is_string() || QString::fromUtf8(answered->as_string().data(), answered->as_string().size()) != scope)
        throw scopeUnverified();
    if (createdToday) {
        // meta cannot be null here, since the scope check above would have thrown.
        const json::value *today = meta->if_contains("created_today");
        if (!today || !today->is_bool() || !today->as_bool())
            throw createdTodayUnverified();
    }
    (void)ApiClient::itemList(body);
}

// Expects an answer that validateConversationList has accepted, and takes its elements as objects
// on that basis.
ConversationPage conversationPageOf(const CachedRead &answer)
{
    ConversationPage page;
    // Read in place: copying a page's records costs more than reading them.
    const json::array &list = ApiClient::itemList(answer.payload());
    page.items.reserve(qsizetype(list.size()));
    // One instance serves all records of the page and is dropped with this call.
    ConversationListTexts texts;
    for (const json::value &item : list)
        page.items.append(Conversation::fromJson(item.as_object(), texts));
    page.nextCursor = nextCursorOf(answer.payload());
    if (const json::object *meta = objectMember(answer.payload().as_object(), "meta"))
        if (const json::object *counts = objectMember(*meta, "filter_counts"))
            // Into the page's own storage: a copy made by construction would keep the answer's arena.
            page.filterCounts = *counts;
    page.fromSnapshot = answer.fromSnapshot();
    page.snapshotAt = answer.cachedAt();
    return page;
}

// Conversation 12 with the tail messages gives the segments conversations, 12 and messages; an
// empty tail addresses the conversation itself.
QString conversationPath(const QString &conversationId, const QString &tail)
{
    QStringList segments{QStringLiteral("conversations"), conversationId};
    if (!tail.isEmpty())
        segments.append(tail);
    return joinPathSegments(segments);
}

// Without braces, since the text goes into local ids and the idempotency header.
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A store that does not answer in time raises an error, while a null result means that nobody is
// signed in.
QCoro::Task<AuthSessionPtr> readSession(CorePtr core)
{
    co_return co_await rt::withTimeout(core->store.readSession(), core->options.sessionTimeout);
}

// The name under which outbox entries are written and later matched. A send without a session
// throws here, before anything is stored.
QCoro::Task<QString> currentPrincipal(CorePtr core)
{
    const AuthSessionPtr session = co_await readSession(core);
    if (!session)
        throw ApiFailure(QString::fromUtf8("Cần đăng nhập lại."));
    co_return session->principalNamespace();
}

// Errors and timeouts are both dropped, so this suits writes whose loss the next read makes good,
// not the state of a send.
QCoro::Task<> bestEffort(QCoro::Task<> write, std::chrono::milliseconds limit)
{
    try {
        co_await rt::withTimeout(std::move(write), limit);
    } catch (...) {
    }
}

} // namespace inbox

InboxRepository::InboxRepository(std::shared_ptr<ApiClient> client, std::shared_ptr<LocalDatabase> database,
                                 SecureTokenStore store, QString supportDirectory, Options options)
    : m_core(std::make_shared<Core>())
{
    m_core->client = std::move(client);
    m_core->database = std::move(database);
    m_core->store = std::move(store);
    m_core->supportDirectory = std::move(supportDirectory);
    // Filled in before the options are stored, because the clock is later used without a null
    // check.
    if (!options.clock)
        options.clock = rt::Clock::system();
    m_core->options = std::move(options);
}

QCoro::Task<ConversationPage> InboxRepository::conversationsPage(ConversationQuery query, QString readScope,
                                                                 std::optional<QString> cursor) const
{
    return conversationsPageNow(m_core, std::move(query), std::move(readScope), std::move(cursor));
}

QCoro::Task<InboxFilterOptions> InboxRepository::filterOptions() const
{
    return filterOptionsNow(m_core);
}

QCoro::Task<Conversation> InboxRepository::conversation(QString conversationId) const
{
    return conversationNow(m_core, std::move(conversationId));
}

QCoro::Task<QList<ChatMessage>> InboxRepository::conversationNotes(QString conversationId) const
{
    return conversationNotesNow(m_core, std::move(conversationId));
}

QCoro::Task<ChatMessagesPage> InboxRepository::messagesPage(QString conversationId, std::optional<QString> cursor) const
{
    return messagesPageNow(m_core, std::move(conversationId), std::move(cursor));
}

QCoro::Task<bool> InboxRepository::markReadThrough(QString conversationId, QString messageId) const
{
    return markReadThroughNow(m_core, std::move(conversationId), std::move(messageId));
}

// The same principal always gives the same 64 hexadecimal digits, so the name is stable, valid as
// a folder name and does not show the principal.
QString InboxRepository::stagingFolderName(const QString &principal)
{
    return QString::fromLatin1(QCryptographicHash::hash(principal.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace vudar
