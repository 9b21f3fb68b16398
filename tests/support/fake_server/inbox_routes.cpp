// The shared inbox: conversation pages with the quick and advanced filters, search and per-filter counts;
// one conversation, its messages (newest page first), its internal notes; sends of texts, files and notes
// under an Idempotency-Key; read receipts; and the customer messages the server makes up.

#include "support/fake_server/realtime_hub.h"
#include "support/fake_server/routes.h"

#include <QHash>

#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Limit for message texts and notes, checked after trimming and counted in UTF-16 units: 2000
// pass, 2001 fail, and an emoji outside the basic plane counts as two.
constexpr int kMaxTextLength = 2000;

// One uploaded file, kept in memory so that the attachment route can return the same bytes under
// the same content type.
struct StoredFile {
    QByteArray bytes;
    QByteArray mimeType;
    QString name;
};

// What the inbox keeps beyond the data set: answers already given per idempotency key, and uploaded files.
struct InboxState {
    // Keyed by user id, a bar and the Idempotency-Key header, so two users may use the same key
    // without meeting each other's answers.
    QHash<QString, Response> sent;
    // Keyed by the attachment id as decimal text, the form in which the download route captures it
    // from the path.
    QHash<QString, StoredFile> files;
};
using StatePtr = std::shared_ptr<InboxState>;

// Serves both for a conversation that does not exist and for one the user may not see, so the
// answer does not tell the two apart.
Response notFound()
{
    return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hội thoại hoặc bạn không có quyền."));
}

// The access rule for a single conversation, used by the path lookup and for choosing who gets a
// realtime event. Keep both on this function, or users could be told of messages they cannot open.
bool canSee(const DemoData &data, const ConversationRow &row, const DemoUser &user)
{
    return data.visible(row, user, QStringLiteral("assigned")) || user.readsWorkspace();
}

// Splits a comma-separated parameter and drops empty pieces: "3,,7" gives 3 and 7. A missing
// parameter gives an empty list, which the conditions read as no restriction.
QStringList idList(const RecordedRequest &request, const QString &key)
{
    return request.queryValue(key).split(u',', Qt::SkipEmptyParts);
}

// The list request, parsed once and applied in two stages: matchesBase picks the rows that are
// counted, matchesConditions narrows them to the rows that are listed. Flags are on only for the
// exact value "1".
struct ListQuery {
    QString scope;
    QString filter;
    QString search;
    bool createdToday = false;
    QStringList channels, owners, stages;
    QString phone, read, reply, priority;
    bool slaOverdue = false;

    // The search text is lowered here and later compared case-sensitively, so row.searchText has
    // to be lowercase for a match.
    explicit ListQuery(const RecordedRequest &request)
        : scope(request.queryValue(QStringLiteral("scope"))), filter(request.queryValue(QStringLiteral("filter"))),
          search(request.queryValue(QStringLiteral("q")).trimmed().toLower()),
          createdToday(request.queryValue(QStringLiteral("created_today")) == u"1"),
          channels(idList(request, QStringLiteral("channel_ids"))), owners(idList(request, QStringLiteral("owner_ids"))),
          stages(idList(request, QStringLiteral("stage_ids"))), phone(request.queryValue(QStringLiteral("phone"))),
          read(request.queryValue(QStringLiteral("read"))), reply(request.queryValue(QStringLiteral("reply"))),
          priority(request.queryValue(QStringLiteral("priority"))),
          slaOverdue(request.queryValue(QStringLiteral("sla_overdue")) == u"1")
    {
    }

    // Scope, quick filter, search and today: what the counts are counted over.
    bool matchesBase(const DemoData &data, const ConversationRow &row, const DemoUser &user, const QDateTime &today) const
    {
        if (!data.visible(row, user, scope))
            return false;
        // A row created exactly at midnight still belongs to today.
        if (createdToday && row.createdAt < today)
            return false;
        if (!search.isEmpty() && !row.searchText.contains(search))
            return false;
        // Each quick filter returns its verdict at once, so scope, today and search must be tested
        // above this point. A check added below would be skipped for most filters.
        if (filter == u"mine")
            return row.assignee && row.assignee->id == user.id;
        if (filter == u"unassigned")
            return !row.assignee;
        if (filter == u"unread")
            return row.unread > 0;
        // These three filter names are also stage keys, so the filter is compared with the row's
        // stage directly. Renaming a stage key in the data would empty its filter.
        if (filter == u"processing" || filter == u"waiting" || filter == u"done")
            return row.stage->key == filter;
        // An absent or unknown filter value lets the row through rather than failing the request.
        return true;
    }

    // The conditions of the advanced filter sheet.
    bool matchesConditions(const ConversationRow &row, const QDateTime &now) const
    {
        // Values within one list are alternatives, while different conditions must all hold:
        // channels 3 and 7 with read=unread keeps unread rows of either channel.
        if (!channels.isEmpty() && !channels.contains(row.channel->id))
            return false;
        // An unassigned row has no owner to compare, so any owner filter leaves it out.
        if (!owners.isEmpty() && !(row.assignee && owners.contains(row.assignee->id)))
            return false;
        if (!stages.isEmpty() && !stages.contains(row.stage->id))
            return false;
        // Only the two named values restrict anything. Any other text, or none, means no
        // condition; read, reply and priority below work the same way.
        if ((phone == u"has" && !row.phone) || (phone == u"missing" && row.phone))
            return false;
        if ((read == u"unread" && row.unread == 0) || (read == u"read" && row.unread > 0))
            return false;
        if ((reply == u"unanswered" && row.answered()) || (reply == u"answered" && !row.answered()))
            return false;
        if ((priority == u"high" && !row.highPriority) || (priority == u"normal" && row.highPriority))
            return false;
        return !slaOverdue || row.slaOverdue(now);
    }
};

// Counts each option of the filter sheet over the rows it is given. Opposites are derived from the
// total, so each pair adds up: 12 rows with 5 phones give has_phone 5 and no_phone 7. Channels,
// stages and owners without a row are missing from their maps instead of showing 0.
json::object filterCounts(const std::vector<const ConversationRow *> &rows, const QDateTime &now)
{
    json::object channels, stages, owners;
    int hasPhone = 0, unread = 0, answered = 0, high = 0, overdue = 0;
    const auto bump = [](json::object &map, const QString &id) {
        const std::string key = id.toStdString();
        // The right side of an assignment is evaluated first, so contains() looks before map[key]
        // on the left inserts a null. The first hit therefore stores 1, and later hits add to it.
        map[key] = map.contains(key) ? map[key].as_int64() + 1 : 1;
    };
    for (const ConversationRow *row : rows) {
        bump(channels, row->channel->id);
        bump(stages, row->stage->id);
        // Unassigned rows enter no owner count, so the owner counts can add up to less than all.
        if (row->assignee)
            bump(owners, row->assignee->id);
        hasPhone += row->phone ? 1 : 0;
        unread += row->unread > 0 ? 1 : 0;
        answered += row->answered() ? 1 : 0;
        high += row->highPriority ? 1 : 0;
        overdue += row->slaOverdue(now) ? 1 : 0;
    }
    const int all = int(rows.size());
    return json::object{{"channels", std::move(channels)}, {"stages", std::move(stages)}, {"owners", std::move(owners)},
                        {"all", all}, {"has_phone", hasPhone}, {"no_phone", all - hasPhone}, {"unread", unread},
                        {"read", all - unread}, {"unanswered", all - answered}, {"answered", answered},
                        {"high_priority", high}, {"sla_overdue", overdue}};
}

Response conversations(DemoServer &server, const RecordedRequest &request, const DemoUser &user)
{
    const ListQuery query(request);
    // The scope is validated before any row is looked at: an unknown scope is a 422, and a known
    // one that the user lacks the right to is a 403.
    if (query.scope != u"assigned" && query.scope != u"workspace")
        return DemoServer::failure(422, "invalid_scope", QStringLiteral("Phạm vi Inbox không hợp lệ."));
    if (query.scope == u"workspace" && !user.readsWorkspace())
        return DemoServer::failure(403, "scope_forbidden", QStringLiteral("Tài khoản chưa có quyền xem toàn bộ Inbox."));

    const QDateTime now = server.now();
    const QDateTime today = DemoServer::vietnamMidnight(now);
    // base feeds the counts and rows feeds the list. Both hold pointers into the data set, so no
    // conversation may be added or removed while they are in use.
    std::vector<const ConversationRow *> base;
    std::vector<const ConversationRow *> rows;
    for (const ConversationRow &row : server.data().conversations) {
        if (!query.matchesBase(server.data(), row, user, today))
            continue;
        base.push_back(&row);
        if (query.matchesConditions(row, now))
            rows.push_back(&row);
    }
    // Newest activity first. Ids break ties so that the order stays the same between page
    // requests; they are compared as numbers because as text "9" would sort after "10".
    std::sort(rows.begin(), rows.end(), [](const ConversationRow *a, const ConversationRow *b) {
        return a->lastAt != b->lastAt ? a->lastAt > b->lastAt : a->id.toLongLong() > b->id.toLongLong();
    });

    // The cursor is a plain row offset. With 130 rows and a limit of 60, the pages start at 0, 60
    // and 120, and the last one has a null next_cursor.
    const auto [offset, limit] = DemoServer::window(request, QStringLiteral("cursor"), 60, 100);
    json::array items;
    for (qsizetype i = offset; i < qsizetype(rows.size()) && i < offset + limit; ++i)
        items.push_back(server.data().conversationRecord(*rows[std::size_t(i)], now));
    // filter_counts ignores the advanced conditions, so the sheet keeps showing what other choices
    // would yield, while total counts the rows left after them.
    json::object meta{{"scope", jsonText(query.scope)},
                      {"filter_counts", filterCounts(base, now)},
                      {"total", qint64(rows.size())},
                      {"next_cursor", offset + limit < qsizetype(rows.size()) ? json::value(jsonText(QString::number(offset + limit)))
                                                                             : json::value(nullptr)}};
    if (query.createdToday)
        meta["created_today"] = true;
    return DemoServer::ok(std::move(items), std::move(meta));
}

Response messagesPage(DemoServer &server, ConversationRow &row, const RecordedRequest &request)
{
    const std::vector<json::object> &list = server.data().messages(row);
    const auto [offset, limit] = DemoServer::window(request, QStringLiteral("message_cursor"), 100, 200);
    // The cursor counts the newest messages already served; each page is the next older run, oldest first.
    const qsizetype end = std::max<qsizetype>(0, qsizetype(list.size()) - offset);
    // With 250 messages and a limit of 100, the first page is 150 to 249 with cursor 100, the next
    // 50 to 149 with cursor 200, and the last 0 to 49 with none. Both lower bounds of 0 matter: a
    // cursor past the end gives an empty page, not a negative index.
    const qsizetype start = std::max<qsizetype>(0, end - limit);
    json::array items;
    for (qsizetype i = start; i < end; ++i)
        items.push_back(list[std::size_t(i)]);
    json::object meta{{"read_receipt", "through_message_id_v1"},
                      {"next_cursor", start > 0 ? json::value(jsonText(QString::number(offset + end - start))) : json::value(nullptr)}};
    return DemoServer::ok(std::move(items), std::move(meta));
}

// The answer given before for this key, or the send's own answer, kept for the next repeat.
Response idempotent(const StatePtr &state, const DemoUser &user, const RecordedRequest &request,
                    const std::function<Response()> &send)
{
    // A missing or blank header is refused before anything is sent, and that refusal is not
    // stored.
    const QString key = QString::fromUtf8(request.header("Idempotency-Key")).trimmed();
    if (key.isEmpty())
        return DemoServer::failure(400, "idempotency_key_required", QStringLiteral("Thiếu Idempotency-Key."));
    // Neither the conversation nor the route is part of the stored key, so a client needs a fresh
    // key for every new message or note, not only for each conversation.
    const QString stored = user.id + u'|' + key;
    // A repeat returns the stored answer without calling send, so no second message, note or event
    // arises.
    if (const auto found = state->sent.constFind(stored); found != state->sent.constEnd())
        return *found;
    Response response = send();
    // Refusals below 500 are kept too: after a 422 for an empty text, a corrected text needs a new
    // key. Only server errors may be retried under the same one.
    if (response.status < 500)
        state->sent.insert(stored, response);
    return response;
}

// The capability must be present and a true boolean; a missing or differently typed value counts
// as no.
bool mayWrite(const DemoUser &user)
{
    const json::value *send = user.capabilities.if_contains("send_messages");
    return send && send->is_bool() && send->get_bool();
}

Response sendMessage(DemoServer &server, const StatePtr &state, ConversationRow &row, const DemoUser &user,
                     const RecordedRequest &request)
{
    if (!mayWrite(user))
        return DemoServer::failure(403, "send_forbidden", QStringLiteral("Tài khoản chưa có quyền gửi tin nhắn."));
    const QDateTime now = server.now();
    // The reply window applies to the facebook connector only, and only when an inbound time is
    // known. The bound is inclusive: after a customer message at 10:00:00, a send at 10:00:00 the
    // next day is refused, one at 09:59:59 passes.
    if (row.channel->connectorKey == u"facebook" && row.lastCustomerInboundAt.isValid()
        && row.lastCustomerInboundAt.addSecs(24 * 3600) <= now)
        return DemoServer::failure(422, "messenger_window_expired",
                                   QStringLiteral("Đã quá 24 giờ kể từ tin nhắn cuối của khách, Messenger không cho gửi thêm."));

    QString localId;
    QString text;
    json::array attachments;
    // A form carries files and a local_id, in any order, and leaves the message text empty. A JSON
    // body carries text and no files.
    if (request.header("Content-Type").startsWith("multipart/form-data")) {
        for (const MultipartPart &part : request.multipartParts()) {
            if (part.name == u"local_id")
                localId = QString::fromUtf8(part.body);
            // The local_id part also ends here, since its name is not file. Empty files are
            // skipped, so a form with nothing else gets the 422 below.
            if (part.name != u"file" || part.body.isEmpty())
                continue;
            // The id is a number in the answer but text as the key of the files map.
            const QString id = QString::number(server.data().nextId());
            const QByteArray mime = part.headers.value("Content-Type").isEmpty() ? QByteArray("application/octet-stream")
                                                                                   : part.headers.value("Content-Type");
            state->files.insert(id, StoredFile{part.body, mime, part.fileName});
            attachments.push_back(json::object{{"id", id.toLongLong()},
                                               {"mime_type", jsonText(QString::fromLatin1(mime))},
                                               {"original_name", jsonText(part.fileName)},
                                               {"attachment_type", mime.startsWith("image/") ? "image" : "file"}});
        }
        if (attachments.empty())
            return DemoServer::failure(422, "file_required", QStringLiteral("Chưa có tệp đính kèm."));
    } else {
        const json::object body = DemoServer::body(request);
        localId = DemoServer::text(body, "local_id");
        text = DemoServer::text(body, "text").trimmed();
        if (text.isEmpty() || text.size() > kMaxTextLength)
            return DemoServer::failure(422, "invalid_text", QStringLiteral("Nội dung tin nhắn trống hoặc quá dài."));
    }
    // This is the answer's own object: local_id and sender_name, added below, do not reach the
    // message kept in the data set.
    json::object message = server.data().addMessage(row, false, text, now, std::move(attachments));
    if (!localId.isEmpty())
        message["local_id"] = jsonText(localId);
    message["sender_name"] = jsonText(user.name);
    // The event carries only the two ids, so a client has to fetch the message itself. The
    // predicate limits it to users who may see the conversation.
    server.realtime().publish(QStringLiteral("message_created"),
                              json::object{{"conversation_id", jsonText(row.id)}, {"message_id", message.at("id")}},
                              [&server, &row](const DemoUser &u) { return canSee(server.data(), row, u); });
    return DemoServer::ok(std::move(message));
}

Response sendNote(DemoServer &server, ConversationRow &row, const DemoUser &user, const RecordedRequest &request)
{
    const json::object body = DemoServer::body(request);
    const QString text = DemoServer::text(body, "text").trimmed();
    if (text.isEmpty() || text.size() > kMaxTextLength)
        return DemoServer::failure(422, "invalid_text", QStringLiteral("Nội dung ghi chú trống hoặc quá dài."));
    const qint64 id = server.data().nextId();
    json::object note{{"id", id},
                      {"conversation_id", jsonText(row.id)},
                      {"local_id", jsonText(DemoServer::text(body, "local_id"))},
                      {"direction", "internal_note"},
                      {"text", jsonText(text)},
                      {"author_name", jsonText(user.name)},
                      {"sent_at", jsonText(apiTime(server.now()))}};
    // The stored copy is taken before its id changes, because the two forms differ: a note
    // numbered 57 is answered with 57 but listed as "note:57".
    json::object listed = note;
    listed["id"] = jsonText(QStringLiteral("note:") + QString::number(id));
    server.data().notes(row.id).push_back(std::move(listed));
    return DemoServer::ok(std::move(note));
}

Response markRead(DemoServer &server, ConversationRow &row, const RecordedRequest &request)
{
    const QString through = DemoServer::text(DemoServer::body(request), "through_message_id");
    const std::vector<json::object> &list = server.data().messages(row);
    // The id must belong to this conversation. The type test comes first, as get_string() is valid
    // only on a string value.
    const bool known = std::any_of(list.begin(), list.end(), [&through](const json::object &m) {
        return m.at("id").is_string() && m.at("id").get_string() == through.toStdString();
    });
    if (!known)
        return DemoServer::failure(422, "message_not_found", QStringLiteral("Tin nhắn không thuộc hội thoại này."));
    // The count drops to 0 whichever message of the conversation was named; it is not reduced
    // message by message.
    row.unread = 0;
    return DemoServer::ok(json::object{{"acknowledged", true}, {"through_message_id", jsonText(through)}});
}

// Looks only at whether the source parameter is absent or empty. It is handed to the routes for
// the list, one conversation and its messages.
bool notPersonalZalo(const RecordedRequest &request)
{
    return request.queryValue(QStringLiteral("source")).isEmpty();
}

} // namespace

void installInboxRoutes(DemoServer &server)
{
    // The handlers keep this raw pointer, so the server must outlive its routes.
    DemoServer *s = &server;
    // One state per call, shared by the message, note and attachment handlers through their
    // captured pointers. It lives as long as one of them does, and a new server starts without old
    // keys or files.
    const StatePtr state = std::make_shared<InboxState>();
    // The conversation of the path, when the user may see it.
    const auto withConversation = [s](auto action) {
        // Wraps an action so that it runs only with an existing conversation the user may see;
        // both checks come before the action, so no action has to repeat them. The action is
        // captured by value because the handler outlives this call.
        return [s, action](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) -> Response {
            ConversationRow *row = s->data().conversation(m.captured(1));
            if (!row || !canSee(s->data(), *row, user))
                return notFound();
            return action(*row, r, user);
        };
    };
    // The id has no leading zero and cannot be 0. It is the first capture group, which
    // withConversation reads, so a group added before it would shift the lookup.
    const QString conversation = QStringLiteral("/conversations/([1-9][0-9]*)");

    server.authorized("GET", DemoServer::api(QStringLiteral("/conversations")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          return conversations(*s, r, user);
                      }, notPersonalZalo);
    server.authorized("GET", DemoServer::api(conversation),
                      withConversation([s](ConversationRow &row, const RecordedRequest &, const DemoUser &) {
                          return DemoServer::ok(json::object{{"conversation", s->data().conversationRecord(row, s->now())}});
                      }), notPersonalZalo);
    server.authorized("GET", DemoServer::api(conversation + QStringLiteral("/messages")),
                      withConversation([s](ConversationRow &row, const RecordedRequest &r, const DemoUser &) {
                          return messagesPage(*s, row, r);
                      }), notPersonalZalo);
    server.authorized("POST", DemoServer::api(conversation + QStringLiteral("/messages")),
                      withConversation([s, state](ConversationRow &row, const RecordedRequest &r, const DemoUser &user) {
                          // Access is checked before the stored answers are consulted, so a repeat
                          // also needs the right to see the conversation. Capturing by reference
                          // works because idempotent runs the lambda before it returns.
                          return idempotent(state, user, r, [&] { return sendMessage(*s, state, row, user, r); });
                      }));
    server.authorized("GET", DemoServer::api(conversation + QStringLiteral("/notes")),
                      withConversation([s](ConversationRow &row, const RecordedRequest &, const DemoUser &) {
                          json::array notes;
                          // Notes come in stored order; sendNote appends, so new ones are last.
                          for (const json::object &note : s->data().notes(row.id))
                              notes.push_back(note);
                          return DemoServer::ok(std::move(notes));
                      }));
    server.authorized("POST", DemoServer::api(conversation + QStringLiteral("/notes")),
                      withConversation([s, state](ConversationRow &row, const RecordedRequest &r, const DemoUser &user) {
                          return idempotent(state, user, r, [&] { return sendNote(*s, row, user, r); });
                      }));
    server.authorized("POST", DemoServer::api(conversation + QStringLiteral("/read")),
                      withConversation([s](ConversationRow &row, const RecordedRequest &r, const DemoUser &) {
                          return markRead(*s, row, r);
                      }));
    server.authorized("GET", DemoServer::api(QStringLiteral("/inbox/filter-options")),
                      [s](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &) {
                          // The options cover the whole data set whatever the user's scope. Ids
                          // are sent as text here, the form in which the list's id filters compare
                          // them.
                          json::array pages, stages, employees;
                          for (const DemoChannel &c : s->data().channels)
                              pages.push_back(json::object{{"id", jsonText(c.id)}, {"name", jsonText(c.name)}});
                          for (const DemoStage &st : s->data().stages)
                              stages.push_back(json::object{{"id", jsonText(st.id)}, {"name", jsonText(st.name)},
                                                            {"color", jsonText(st.color)}, {"stage_key", jsonText(st.key)}});
                          for (const DemoEmployee &e : s->data().employees)
                              employees.push_back(json::object{{"user_id", jsonText(e.id)}, {"user_name", jsonText(e.name)}});
                          return DemoServer::ok(json::object{{"pages", std::move(pages)}, {"stages", std::move(stages)},
                                                             {"employees", std::move(employees)}});
                      });
    server.authorized("GET", DemoServer::api(QStringLiteral("/attachments/([1-9][0-9]*)")),
                      [state](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &m) {
                          // Only files uploaded through sendMessage are in this map; any other id
                          // is a 404.
                          const auto found = state->files.constFind(m.captured(1));
                          if (found == state->files.constEnd())
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy tệp."));
                          return Response::bytes(found->bytes, found->mimeType);
                      });
}

// Puts a customer message into a conversation as if it had just arrived, then updates the
// notifications and tells the connected users. Returns 0 when there is no conversation to use,
// otherwise the result of publish.
qint64 receiveCustomerMessage(DemoServer &server, const QString &conversationId, const QString &text)
{
    DemoData &data = server.data();
    // Seeded from the clock, so the random choices differ between runs. A test that needs a fixed
    // outcome has to pass both the conversation and the text.
    Random random(quint64(QDateTime::currentMSecsSinceEpoch()));
    ConversationRow *row = nullptr;
    if (!conversationId.isEmpty()) {
        // An id that is not found ends in the return of 0 below; no other conversation is chosen
        // in its place.
        row = data.conversation(conversationId);
    } else if (!data.conversations.empty()) {
        // Someone who is watching should see it happen: a recent conversation of a connected user.
        const QSet<QString> watching = server.realtime().connectedUsers();
        std::vector<ConversationRow *> candidates;
        // Gathers at most 40 candidates in data set order, so later rows may never be drawn.
        for (std::size_t i = 0; i < data.conversations.size() && candidates.size() < 40; ++i) {
            ConversationRow &c = data.conversations[i];
            const DemoUser *assignee = c.assignee ? data.userById(c.assignee->id) : nullptr;
            // With nobody connected, any row whose assignee is a known user qualifies.
            if (assignee && (watching.contains(assignee->id) || watching.isEmpty()))
                candidates.push_back(&c);
        }
        // When no row qualifies, the first conversation is taken, so a data set with rows always
        // yields one.
        row = candidates.empty() ? &data.conversations.front() : candidates[std::size_t(random.below(int(candidates.size())))];
    }
    if (!row)
        return 0;

    const QDateTime now = server.now();
    const json::object &message = data.addMessage(*row, true, text.isEmpty() ? data.customerLine(random, *row) : text, now);
    const json::object entry{{"id", data.nextId()},
                             {"type", "message_received"},
                             {"summary", jsonText(row->customerName + QStringLiteral(" vừa gửi tin nhắn mới"))},
                             {"conversation_id", jsonText(row->id)},
                             {"created_at", jsonText(apiTime(now))},
                             {"read_at", nullptr}};
    if (row->assignee) {
        // The index operator creates the feed on first use. Inserting at the front keeps the
        // newest entry first; an unassigned conversation gets no feed entry, only the bell one.
        std::vector<json::object> &feed = data.notifications[row->assignee->id];
        feed.insert(feed.begin(), entry);
    }
    json::object bellEntry = entry;
    // The bell entry keeps the id of the feed entry and differs only in its summary, which quotes
    // the last message.
    bellEntry["summary"] = jsonText(row->customerName + QStringLiteral(": ") + row->lastMessage);
    data.bell.insert(data.bell.begin(), std::move(bellEntry));
    // One entry is added per call, so removing one, the oldest, is enough to hold the bell at 100.
    if (data.bell.size() > 100)
        data.bell.pop_back();
    const ConversationRow *target = row;
    // Wider than the rule for staff sends: branch directors are told of customer messages too,
    // even where canSee alone would leave them out.
    return server.realtime().publish(QStringLiteral("message_created"),
                                     json::object{{"conversation_id", jsonText(row->id)}, {"message_id", message.at("id")}},
                                     [&data, target](const DemoUser &u) { return canSee(data, *target, u) || u.isBranchDirector(); });
}

} // namespace vudar::testing::demo
