// The branch CRM of the branch directors: the conversations and leads of one branch, answered only to a
// request that names a branch of the director in "X-VUR-Branch-Crm-Scope" and always naming that branch
// in "meta.branch_crm_branch_id"; replies kept once per client message id, the lead stage and the lead's
// responsible employee under their lock versions, the branch reports and the fanpage reply permissions.
//
// The director works in two branches: the seed's own and a second one that the Messenger page
// "Tuyển dụng KCN VSIP" belongs to.
//
// POST /__control/branch-crm with {"break": RULE, "count": N} makes the next N branch answers break one
// rule, so that a person can watch the client refuse them: "branch" (the branch id as text), "reply"
// (a reply echoed with another client message id, stored all the same), "stage" (the old lock version),
// "assignment" (an unknown result), "drop" (a reply stored whose answer is cut off), "" for none.

#include "support/fake_server/routes.h"

#include "core/models/lead.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

// The branch-sized overview figures of the dashboard's sample data.
json::object branchDashboardFigures(const DemoServer &server, qint64 days);
// Is told neither the branch nor the period, so the lead-360 route adds "scope" and "days" itself.
json::object branchFunnelFigures();
json::object staffReport(DemoServer &server, const RecordedRequest &request, bool branch);

namespace {

// Must differ from the branch id of the sample data, or branchOf() could no longer tell the two
// branches apart.
constexpr qint64 kSecondBranch = 4;
// The page that decides the branch: a conversation of this channel belongs to the second branch,
// and a lead follows its conversation.
const QString kSecondBranchChannel = QStringLiteral("12");

// The defaults describe an employee whose permission was not changed yet: may reply, version 1.
// They have to stay in step with what memberRecord() shows for a missing entry.
struct Grant {
    bool canReply = true;
    // Goes into revision() and is raised by each accepted change, which makes the revision a
    // client read earlier outdated.
    int version = 1;
};

// What the branch routes remember beyond the sample data. One instance is shared by all their
// handlers through StatePtr, so a rule set by the control route reaches any of them.
struct BranchState {
    // Replies already stored, per user, conversation and client message id.
    QHash<QString, Response> replies;
    // Keyed by page id and employee id, as "12|7". memberRecord() and the PATCH of the page staff
    // must build this key alike.
    QHash<QString, Grant> grants;
    // Holds two kinds of keys: a lead id with the lead's current version, and
    // "replay|lead|request" with the version that request produced. A lead without an entry counts
    // as version 1.
    QHash<QString, int> assignmentVersions;
    QString breakRule;
    // The number of answers still to be broken; at 0 or below the rule has no effect.
    int breakCount = 0;
};
using StatePtr = std::shared_ptr<BranchState>;

// Derived from the channel on each call and stored nowhere. A row without a channel falls to the
// sample data's own branch.
qint64 branchOf(const DemoData &data, const ConversationRow &row)
{
    return row.channel && row.channel->id == kSecondBranchChannel ? kSecondBranch : data.branchId;
}

// The branch the scope header names, when it is one of the two.
std::optional<qint64> headerBranch(const DemoData &data, const RecordedRequest &request)
{
    // Set by the conversion, so text that is no number is told apart from a number; both that and
    // a foreign branch give an empty result, which the routes answer with refused().
    bool ok = false;
    const qint64 branch = request.header("X-VUR-Branch-Crm-Scope").toLongLong(&ok);
    if (!ok || (branch != data.branchId && branch != kSecondBranch))
        return std::nullopt;
    return branch;
}

// The branch the request names, when the director may work in it.
std::optional<qint64> askedBranch(const DemoData &data, const RecordedRequest &request, const DemoUser &user)
{
    // The role is tested first, so a user who is no director gets nothing whatever branch the
    // header names.
    return user.isBranchDirector() ? headerBranch(data, request) : std::nullopt;
}

// The page-staff requests admit, besides the director, an administrator who manages the
// distribution, for either branch.
std::optional<qint64> askedPageStaffBranch(const DemoData &data, const RecordedRequest &request, const DemoUser &user)
{
    // The capability counts only when it is present, a boolean and true; a number or text in its
    // place does not admit the administrator.
    const json::value *manages = user.capabilities.if_contains("manage_auto_distribution");
    const bool administrator = user.roleCode == u"admin" && manages && manages->is_bool() && manages->as_bool();
    return user.isBranchDirector() || administrator ? headerBranch(data, request) : std::nullopt;
}

// Tests and uses up in one step: with a count of 2 it returns true twice and then false. Call it
// once per answer and only where the rule can really be applied, or a count is lost. A rule of
// another name leaves the count alone.
bool breaking(const StatePtr &state, const char *rule)
{
    if (state->breakCount <= 0 || state->breakRule != QLatin1String(rule))
        return false;
    --state->breakCount;
    return true;
}

// The common last step of the JSON answers for a branch. It puts the branch id into the meta, so a
// handler that builds its answer another way has to name the branch itself.
Response answer(const StatePtr &state, qint64 branch, json::value data, json::object meta = {})
{
    // Normally a number; under the "branch" rule the same id goes out as text.
    meta["branch_crm_branch_id"] = breaking(state, "branch") ? json::value(jsonText(QString::number(branch))) : json::value(branch);
    // A default only: a scope the caller has put into the meta is kept.
    if (!meta.contains("scope"))
        meta["scope"] = "assigned";
    return Response::json(json::object{{"ok", true}, {"data", std::move(data)}, {"meta", std::move(meta)}});
}

// For a request without a usable branch. A record outside a valid branch gets notFound() instead.
Response refused()
{
    return DemoServer::failure(403, "branch_scope_forbidden", QStringLiteral("ERP chưa xác nhận phạm vi chi nhánh."));
}

// The same answer for a record that does not exist and for one of the other branch, so the caller
// cannot tell them apart.
Response notFound()
{
    return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hội thoại hoặc bạn không có quyền."));
}

// Tests that the header is there, not what it says. A header with a useless value therefore still
// reaches the branch routes and gets their 403.
bool scoped(const RecordedRequest &request)
{
    return request.headers.contains("X-VUR-Branch-Crm-Scope");
}

// Used by the list and by the single conversation, so both carry the added type and the same
// shape.
json::object conversationRecord(const DemoData &data, const ConversationRow &row, const QDateTime &now)
{
    json::object record = data.conversationRecord(row, now);
    record["conversation_type"] = "direct";
    return record;
}

// Filters, sorts, cuts out one page and answers, in that order: the cursor is a position in the
// filtered and sorted list and means nothing without them.
Response conversations(DemoServer &server, const StatePtr &state, qint64 branch, const RecordedRequest &request)
{
    // Read once, so that all rows are judged against the same moment.
    const QDateTime now = server.now();
    const QDateTime midnight = DemoServer::vietnamMidnight(now);
    const QString filter = request.queryValue(QStringLiteral("filter"));
    const QString search = request.queryValue(QStringLiteral("q")).trimmed().toLower();
    // Only the exact text "1" turns this filter and the next one on.
    const bool today = request.queryValue(QStringLiteral("created_today")) == u"1";
    const bool overdue = request.queryValue(QStringLiteral("sla_overdue")) == u"1";
    const QString reply = request.queryValue(QStringLiteral("reply"));
    // Pointers, so that sorting moves no rows; they are used up before the function returns.
    std::vector<const ConversationRow *> rows;
    for (const ConversationRow &row : server.data().conversations) {
        // Each parameter can only narrow the list, and an absent one narrows nothing. The search
        // term was lower-cased above, so it matches only text held in lower case.
        if (branchOf(server.data(), row) != branch || (today && row.createdAt < midnight)
            || (!search.isEmpty() && !row.searchText.contains(search)) || (overdue && !row.slaOverdue(now))
            || (reply == u"unanswered" && row.answered()))
            continue;
        // These three filter names are compared with the stage key. "unread" is handled below, and
        // any other value leaves the list as it is.
        if ((filter == u"processing" || filter == u"waiting" || filter == u"done") && row.stage->key != filter)
            continue;
        if (filter == u"unread" && row.unread == 0)
            continue;
        rows.push_back(&row);
    }
    // Newest first. Because the cursor counts positions, a conversation that moves to the top
    // between two requests shifts those it overtakes by one.
    std::sort(rows.begin(), rows.end(), [](const ConversationRow *a, const ConversationRow *b) { return a->lastAt > b->lastAt; });
    const auto [offset, limit] = DemoServer::window(request, QStringLiteral("cursor"), 60, 60);
    json::array items;
    for (qsizetype i = offset; i < qsizetype(rows.size()) && i < offset + limit; ++i)
        items.push_back(conversationRecord(server.data(), *rows[std::size_t(i)], now));
    // The count is taken after the filters and before paging. With 130 rows and a limit of 60 the
    // cursors are "60", then "120", then null, because 120 + 60 reaches past the end.
    json::object meta{{"filter_counts", json::object{{"all", qint64(rows.size())}}},
                      {"next_cursor", offset + limit < qsizetype(rows.size()) ? json::value(jsonText(QString::number(offset + limit)))
                                                                             : json::value(nullptr)}};
    // Present only when the filter was applied; otherwise the key is missing rather than false.
    if (today)
        meta["created_today"] = true;
    return answer(state, branch, std::move(items), std::move(meta));
}

// Counts the offset from the newest message backwards but returns the window in stored order. With
// 95 messages and a limit of 40, offset 0 gives indexes 55 to 94, offset 40 gives 15 to 54, and
// offset 80 gives 0 to 14 with "more" false.
json::array messageWindow(DemoServer &server, ConversationRow &row, qsizetype offset, qsizetype limit, bool &more)
{
    const std::vector<json::object> &list = server.data().messages(row);
    // Both ends are held at 0 or above, so an offset past the oldest message gives an empty window
    // and no further page.
    const qsizetype end = std::max<qsizetype>(0, qsizetype(list.size()) - offset);
    const qsizetype start = std::max<qsizetype>(0, end - limit);
    json::array items;
    for (qsizetype i = start; i < end; ++i) {
        // A copy: the conversation id is added for the answer and not to the stored message.
        json::object message = list[std::size_t(i)];
        message["conversation_id"] = jsonText(row.id);
        items.push_back(std::move(message));
    }
    more = start > 0;
    return items;
}

// Null both for an unknown id and for a conversation of the other branch; conversationRoute()
// turns either into notFound().
ConversationRow *branchConversation(DemoServer &server, qint64 branch, const QString &id)
{
    ConversationRow *row = server.data().conversation(id);
    return row && branchOf(server.data(), *row) == branch ? row : nullptr;
}

// A lead has a branch only through its conversation, so one without a conversation is not found in
// either branch.
LeadRow *branchLead(DemoServer &server, qint64 branch, const QString &id)
{
    LeadRow *lead = server.data().lead(id);
    return lead && lead->conversation && branchOf(server.data(), *lead->conversation) == branch ? lead : nullptr;
}

// Takes the choices from LeadStage, the same model the stage change checks a sent key against.
json::array stageChoices()
{
    json::array stages;
    for (const LeadStage &stage : LeadStage::values())
        stages.push_back(json::object{{"stage_key", jsonText(stage.key())}, {"stage_name", jsonText(stage.label())}});
    return stages;
}

// Shared by reading a lead and changing its stage, so both answers carry the same choices.
json::object leadMeta()
{
    return json::object{{"stages", stageChoices()}, {"can_open_conversion", true}};
}

// The SHA-256 of key and version in hex, so nothing but the version has to be stored. Page 12,
// employee 7, version 1 hashes "12|7|1"; the next change hashes "12|7|2" and gives a different
// text.
QString revision(const QString &key, int version)
{
    return QString::fromLatin1(QCryptographicHash::hash((key + u'|' + QString::number(version)).toUtf8(), QCryptographicHash::Sha256).toHex());
}

json::object memberRecord(const StatePtr &state, const QString &pageId, const DemoEmployee &employee)
{
    const QString key = pageId + u'|' + employee.id;
    // value() returns a default Grant without inserting one, so listing the staff leaves the state
    // unchanged.
    const Grant grant = state->grants.value(key);
    return json::object{{"id", employee.id.toLongLong()}, {"name", jsonText(employee.name)}, {"can_reply", grant.canReply},
                        {"can_manage", true}, {"revision", jsonText(revision(key, grant.version))}};
}

// A photo made on the spot: a colour of its id with a lighter band, as JPEG (no fonts: the server
// program has no GUI).
QByteArray samplePhoto(const QString &id)
{
    QImage image(480, 320, QImage::Format_RGB32);
    // The hue steps by 37 degrees per id and wraps at 360: id 10 gives 370 % 360 = 10, id 11 gives
    // 407 % 360 = 47. The same id yields the same picture, so nothing has to be stored.
    const QColor colour = QColor::fromHsv(int(id.toLongLong() * 37 % 360), 90, 220);
    image.fill(colour);
    const QRgb band = colour.lighter(140).rgb();
    // The band covers rows 120 to 199 of the 320, over the full width.
    for (int y = 120; y < 200; ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, band);
    QByteArray bytes;
    // Writes straight into the byte array, which therefore has to outlive the buffer; the image
    // can only be saved once the buffer is open for writing.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// A route answered only for a branch of the director that the request names; `handle` takes the
// request, its user, the branch and the path's match.
template <typename Handle>
void branchRoute(DemoServer &server, const char *method, const QString &path, Handle handle,
                 DemoServer::Condition condition = scoped)
{
    // The handler runs long after this function has returned, so it keeps a pointer to the server,
    // which must outlive it, and its own copy of `handle`.
    DemoServer *s = &server;
    server.authorized(method, DemoServer::api(path),
                      [s, handle](const RecordedRequest &r, const DemoUser &u, const QRegularExpressionMatch &m) {
                          // The one place where these routes resolve the branch: handlers receive
                          // an id that has been checked and need not read the header.
                          const std::optional<qint64> branch = askedBranch(s->data(), r, u);
                          return branch ? handle(r, u, *branch, m) : refused();
                      }, std::move(condition));
}

// A conversation of that branch, the path's first number: unknown outside the branch.
template <typename Handle>
void conversationRoute(DemoServer &server, const char *method, const QString &path, Handle handle)
{
    DemoServer *s = &server;
    branchRoute(server, method, path, [s, handle](const RecordedRequest &r, const DemoUser &u, qint64 branch,
                                                  const QRegularExpressionMatch &m) {
        // Looked up anew for each request. The path must have the conversation id as its first
        // group, and the row is passed on by reference so that a handler can add to it.
        ConversationRow *row = branchConversation(*s, branch, m.captured(1));
        return row ? handle(r, u, branch, *row) : notFound();
    });
}

void installConversationRoutes(DemoServer &server, const StatePtr &state)
{
    DemoServer *s = &server;
    // Narrows scoped() further: a list request that carries a "source" is not taken by this route.
    const auto condition = [](const RecordedRequest &r) { return scoped(r) && r.queryValue(QStringLiteral("source")).isEmpty(); };
    branchRoute(server, "GET", QStringLiteral("/conversations"),
                [s, state](const RecordedRequest &r, const DemoUser &, qint64 branch, const QRegularExpressionMatch &) {
                    return conversations(*s, state, branch, r);
                }, condition);
    branchRoute(server, "GET", QStringLiteral("/inbox/filter-options"),
                [s, state](const RecordedRequest &, const DemoUser &, qint64 branch, const QRegularExpressionMatch &) {
                    json::array pages, stages, employees;
                    // Two yes-or-no tests are compared: the page is listed when both hold or
                    // neither does. The second branch thus gets channel 12 alone and the other
                    // branch all the remaining channels.
                    for (const DemoChannel &c : s->data().channels)
                        if ((c.id == kSecondBranchChannel) == (branch == kSecondBranch))
                            pages.push_back(json::object{{"id", jsonText(c.id)}, {"name", jsonText(c.name)}});
                    for (const DemoStage &st : s->data().stages)
                        stages.push_back(json::object{{"id", jsonText(st.id)}, {"name", jsonText(st.name)},
                                                      {"color", jsonText(st.color)}, {"stage_key", jsonText(st.key)}});
                    // Stages and employees are not split by branch; both branches get the same
                    // lists.
                    for (const DemoEmployee &e : s->data().employees)
                        employees.push_back(json::object{{"id", jsonText(e.id)}, {"name", jsonText(e.name)}});
                    return answer(state, branch, json::object{{"pages", std::move(pages)}, {"stages", std::move(stages)},
                                                               {"employees", std::move(employees)}});
                });
    conversationRoute(server, "GET", QStringLiteral("/conversations/([1-9][0-9]*)"),
                      [s, state](const RecordedRequest &, const DemoUser &, qint64 branch, ConversationRow &row) {
                    bool more = false;
                    // The newest 40 messages. The cursor "40" below is the offset at which the
                    // messages route continues, so this limit and that text must change together.
                    json::array messages = messageWindow(*s, row, 0, 40, more);
                    return answer(state, branch,
                                  json::object{{"conversation", conversationRecord(s->data(), row, s->now())},
                                               {"messages", std::move(messages)},
                                               {"next_message_cursor", more ? json::value("40") : json::value(nullptr)}},
                                  json::object{{"can_reply_messenger", row.channel->connectorKey == u"facebook"},
                                               {"can_use_quick_replies", true},
                                               {"can_manage_quick_replies", true}});
                      });
    conversationRoute(server, "GET", QStringLiteral("/conversations/([1-9][0-9]*)/messages"),
                      [s, state](const RecordedRequest &r, const DemoUser &, qint64 branch, ConversationRow &row) {
                    // The cursor is an offset from the newest message, as messageWindow() counts
                    // it: after a first page of 40 the next cursor is "40", then "80".
                    const auto [offset, limit] = DemoServer::window(r, QStringLiteral("message_cursor"), 40, 40);
                    bool more = false;
                    json::array items = messageWindow(*s, row, offset, limit, more);
                    return answer(state, branch, std::move(items),
                                  json::object{{"next_cursor", more ? json::value(jsonText(QString::number(offset + limit)))
                                                                    : json::value(nullptr)}});
                      });
    conversationRoute(server, "POST", QStringLiteral("/conversations/([1-9][0-9]*)/messages"),
                      [s, state](const RecordedRequest &r, const DemoUser &u, qint64 branch, ConversationRow &row) {
                    QString text, clientId;
                    json::array attachments;
                    // A reply with files comes as a form and one without as JSON. Both paths fill
                    // the same three variables, so the checks and the storing below exist once.
                    if (r.header("Content-Type").startsWith("multipart/form-data")) {
                        for (const MultipartPart &part : r.multipartParts()) {
                            if (part.name == u"text")
                                text = QString::fromUtf8(part.body);
                            else if (part.name == u"client_message_id")
                                clientId = QString::fromUtf8(part.body);
                            else if (part.name == u"file")
                                attachments.push_back(json::object{{"id", s->data().nextId()},
                                                                   {"mime_type", jsonText(QString::fromLatin1(part.headers.value("Content-Type")))},
                                                                   {"original_name", jsonText(part.fileName)}});
                        }
                    } else {
                        const json::object body = DemoServer::body(r);
                        text = DemoServer::text(body, "text");
                        clientId = DemoServer::text(body, "client_message_id");
                    }
                    // The client message id is required in any case. Blank text is accepted as
                    // long as there is a file. Nothing has been stored yet when this refuses.
                    if (clientId.isEmpty() || (text.trimmed().isEmpty() && attachments.empty()))
                        return DemoServer::failure(422, "invalid_reply", QStringLiteral("Nội dung trả lời không hợp lệ."));
                    // The same client message id from another user or in another conversation
                    // counts as a new reply.
                    const QString key = u.id + u'|' + row.id + u'|' + clientId;
                    // A repeated reply gets the first answer again and ends here, before
                    // addMessage(), so the message is not stored twice.
                    if (const auto found = state->replies.constFind(key); found != state->replies.constEnd())
                        return *found;
                    // Refers to the stored message, so the client id set next also shows in later
                    // reads of the conversation.
                    json::object &kept = s->data().addMessage(row, false, text, s->now(), std::move(attachments));
                    kept["client_message_id"] = jsonText(clientId);
                    // A copy for the answer: the altered id of the "reply" rule and the
                    // conversation id do not reach the stored message.
                    json::object message = kept;
                    if (breaking(state, "reply"))
                        message["client_message_id"] = jsonText(clientId + u'x');
                    message["conversation_id"] = jsonText(row.id);
                    Response stored = answer(state, branch,
                                             json::object{{"message_id", message.at("id")}, {"messages", json::array{message}}},
                                             json::object{{"conversation_id", jsonText(row.id)}});
                    // Stored before the "drop" rule is tried, so that the resend finds it. It is
                    // kept exactly as built, so an answer broken by "reply" or "branch" is
                    // repeated in that form.
                    state->replies.insert(key, stored);
                    // Kept, but its answer is lost on the way: the client must send it again.
                    if (breaking(state, "drop"))
                        return Response(stored).withFault(Fault::DropMidResponseBody);
                    return stored;
                      });
    branchRoute(server, "GET", QStringLiteral("/attachments/([1-9][0-9]*)"),
                [s](const RecordedRequest &, const DemoUser &, qint64 branch, const QRegularExpressionMatch &m) {
                    // An image has no meta to name the branch in, so the branch goes into the
                    // header. The answer does not pass through answer(), so the break rules do not
                    // touch it.
                    return Response::bytes(samplePhoto(m.captured(1)), "image/jpeg")
                        .withHeader("X-VUR-Branch-Crm-Scope", QByteArray::number(branch));
                });
}

void installTemplateRoutes(DemoServer &server, const StatePtr &state)
{
    DemoServer *s = &server;
    // Static, because the handlers use both arrays after this function has returned. Titles and
    // bodies pair up by index; a further template also needs the loop bound of 3 and the path
    // pattern 80[1-3] changed.
    static const char *const titles[] = {"Chào khách", "Hẹn phỏng vấn", "Xin số điện thoại"};
    static const char *const bodies[] = {"Chào anh/chị, em là tư vấn viên tuyển dụng của chi nhánh.",
                                         "Mời anh/chị đến phỏng vấn lúc 9 giờ sáng mai tại văn phòng chi nhánh.",
                                         "Anh/chị cho em xin số điện thoại để tiện liên hệ ạ."};
    branchRoute(server, "GET", QStringLiteral("/quick-replies"),
                [s, state](const RecordedRequest &r, const DemoUser &, qint64 branch, const QRegularExpressionMatch &) {
                    const QString q = r.queryValue(QStringLiteral("q")).toLower();
                    json::array replies;
                    for (int i = 0; i < 3; ++i) {
                        // The search looks at the title only, ignoring case; the body is not
                        // searched.
                        if (!q.isEmpty() && !QString::fromUtf8(titles[i]).toLower().contains(q))
                            continue;
                        // The index gives both names of a template: 0 becomes id "801" with
                        // shortcut "/m1", 2 becomes "803" with "/m3".
                        replies.push_back(json::object{{"id", QString::number(801 + i).toStdString()}, {"shortcut", "/m" + std::to_string(i + 1)},
                                                       {"title", titles[i]}, {"body", bodies[i]}, {"visibility_scope", "page"},
                                                       {"version", 1}, {"can_edit", true}, {"can_delete", true}});
                    }
                    return answer(state, branch, json::object{{"quick_replies", std::move(replies)}},
                                  json::object{{"conversation_id", jsonText(r.queryValue(QStringLiteral("conversation_id")))}});
                });
    // The pattern admits 801 to 803 only, which keeps the index computed below within 0 to 2: id
    // 802 picks the second body.
    branchRoute(server, "POST", QStringLiteral("/quick-replies/(80[1-3])/use"),
                [s, state](const RecordedRequest &r, const DemoUser &, qint64 branch, const QRegularExpressionMatch &m) {
                    const json::object body = DemoServer::body(r);
                    const json::value *conversation = body.if_contains("conversation_id");
                    // The conversation id goes back in the JSON type it was sent in, or as null
                    // when it was missing.
                    return answer(state, branch, json::object{{"id", m.captured(1).toLongLong()}, {"body", bodies[m.captured(1).toInt() - 801]}},
                                  json::object{{"conversation_id", conversation ? *conversation : json::value(nullptr)}});
                });
}

// Works as conversations() does: filter, sort, then cut one page, with the cursor as a position in
// the sorted list.
Response leads(DemoServer &server, const StatePtr &state, qint64 branch, const RecordedRequest &request)
{
    const QString phone = request.queryValue(QStringLiteral("phone_filter"));
    const bool today = request.queryValue(QStringLiteral("created_today")) == u"1";
    const QString search = request.queryValue(QStringLiteral("q")).trimmed().toLower();
    const QDateTime midnight = DemoServer::vietnamMidnight(server.now());
    std::vector<const LeadRow *> rows;
    for (const LeadRow &lead : server.data().leads) {
        const ConversationRow &c = *lead.conversation;
        // Only "has_phone" and "no_phone" filter; any other value lets all leads through, though a
        // non-empty one is still echoed in the meta below.
        if (branchOf(server.data(), c) != branch || (phone == u"has_phone" && !c.phone) || (phone == u"no_phone" && c.phone)
            || (today && lead.createdAt < midnight) || (!search.isEmpty() && !c.searchText.contains(search)))
            continue;
        rows.push_back(&lead);
    }
    // Latest change first, so a lead whose stage was just changed comes to the front of the list.
    std::sort(rows.begin(), rows.end(), [](const LeadRow *a, const LeadRow *b) { return a->updatedAt > b->updatedAt; });
    const auto [offset, limit] = DemoServer::window(request, QStringLiteral("cursor"), 50, 50);
    json::array items;
    for (qsizetype i = offset; i < qsizetype(rows.size()) && i < offset + limit; ++i)
        items.push_back(server.data().leadRecord(*rows[std::size_t(i)]));
    // The total counts the filtered leads and not the page. With 120 leads and a limit of 50 the
    // cursors are "50", "100" and then null.
    json::object meta{{"total", qint64(rows.size())},
                      {"next_cursor", offset + limit < qsizetype(rows.size()) ? json::value(jsonText(QString::number(offset + limit)))
                                                                             : json::value(nullptr)}};
    if (today)
        meta["created_today"] = true;
    if (!phone.isEmpty())
        meta["phone_filter"] = jsonText(phone);
    return answer(state, branch, std::move(items), std::move(meta));
}

// The state from which a client starts a change: it must send back the lock version given here.
// The candidates are all employees, whichever branch asks.
json::object assignmentRecord(DemoServer &server, const StatePtr &state, const LeadRow &lead, qint64 branch)
{
    json::array candidates;
    for (const DemoEmployee &e : server.data().employees)
        candidates.push_back(json::object{{"id", e.id.toLongLong()}, {"name", jsonText(e.name)}});
    (void)branch;
    // The responsible employee is held by the conversation and not by the lead, so a change of
    // assignment is a change of that row.
    const ConversationRow &row = *lead.conversation;
    return json::object{{"lead_id", lead.id.toLongLong()},
                        {"conversation_id", row.id.toLongLong()},
                        {"assignment_lock_version", state->assignmentVersions.value(lead.id, 1)},
                        {"assigned_user_id", row.assignee ? json::value(row.assignee->id.toLongLong()) : json::value(nullptr)},
                        {"candidates", std::move(candidates)}};
}

void installLeadRoutes(DemoServer &server, const StatePtr &state)
{
    DemoServer *s = &server;
    branchRoute(server, "GET", QStringLiteral("/vudar"),
                [s, state](const RecordedRequest &r, const DemoUser &, qint64 branch, const QRegularExpressionMatch &) {
                    return leads(*s, state, branch, r);
                });
    // A lead of the branch the request names: refused outside the two, unknown outside that branch.
    const auto leadRoute = [s](const char *method, const char *path, auto handle) {
        // The inner handler takes `handle` and the server pointer by value, because leadRoute is
        // gone once the routes are installed.
        branchRoute(*s, method, QString::fromLatin1(path),
                    [s, handle](const RecordedRequest &r, const DemoUser &, qint64 branch, const QRegularExpressionMatch &m) {
                        LeadRow *lead = branchLead(*s, branch, m.captured(1));
                        return lead ? handle(r, branch, *lead) : notFound();
                    });
    };
    leadRoute("GET", "/vudar/([1-9][0-9]*)", [s, state](const RecordedRequest &, qint64 branch, LeadRow &lead) {
        return answer(state, branch, s->data().leadRecord(lead), leadMeta());
    });
    leadRoute("PATCH", "/vudar/([1-9][0-9]*)", [s, state](const RecordedRequest &r, qint64 branch, LeadRow &leadRow) {
                          LeadRow *lead = &leadRow;
                          const json::object body = DemoServer::body(r);
                          const json::value *version = body.if_contains("stage_lock_version");
                          // Must be a JSON integer equal to the current version, so a missing
                          // version or one sent as text is a conflict too. Checked before the
                          // stage key: an outdated client gets 409 even for an invalid key.
                          if (!version || !version->is_int64() || version->get_int64() != lead->lockVersion)
                              return DemoServer::failure(409, "stage_conflict", QStringLiteral("Giai đoạn đã được cập nhật."));
                          const QString key = DemoServer::text(body, "stage_key");
                          // "success" is refused although it is handled as a key of its own: this
                          // route cannot set it. Nothing has been changed up to here.
                          if (!LeadStage::fromKey(key) || key == u"success")
                              return DemoServer::failure(422, "invalid_stage", QStringLiteral("Giai đoạn không hợp lệ."));
                          lead->stageKey = key;
                          // Under the "stage" rule the new stage is stored but the version stays,
                          // in the answer and in the lead alike, so the next change must still
                          // name the old number.
                          if (!breaking(state, "stage"))
                              ++lead->lockVersion;
                          lead->updatedAt = s->now();
                          return answer(state, branch, s->data().leadRecord(*lead), leadMeta());
    });
    leadRoute("GET", "/vudar/([1-9][0-9]*)/assignment", [s, state](const RecordedRequest &, qint64 branch, LeadRow &lead) {
        return answer(state, branch, assignmentRecord(*s, state, lead, branch));
    });
    leadRoute("PATCH", "/vudar/([1-9][0-9]*)/assignment", [s, state](const RecordedRequest &r, qint64 branch, LeadRow &leadRow) {
                          LeadRow *lead = &leadRow;
                          const json::object body = DemoServer::body(r);
                          // The version a new change has to name; 1 until the first change is
                          // made.
                          const int version = state->assignmentVersions.value(lead->id, 1);
                          const json::value *sent = body.if_contains("assignment_lock_version");
                          const QString requestId = DemoServer::text(body, "client_request_id");
                          // Joins lead and request id, so the same request id used for another
                          // lead is a new request. The prefix keeps these keys apart from the
                          // plain lead ids in the same map.
                          const QString replayKey = QStringLiteral("replay|") + lead->id + u'|' + requestId;
                          const bool replay = state->assignmentVersions.contains(replayKey);
                          // A repeated request is let through before its version is compared,
                          // because it still names the version from before its own change. At
                          // version 1, request "a" makes it 2; "a" sent again with 1 is answered
                          // as "replayed", while "b" with 1 gets 409.
                          if (!replay && (!sent || !sent->is_int64() || sent->get_int64() != version))
                              return DemoServer::failure(409, "assignment_conflict", QStringLiteral("Phân công đã thay đổi."));
                          const json::value *assignee = body.if_contains("assigned_user_id");
                          // The lead only points to a const row. The cast is needed to write the
                          // assignee, which lives in the conversation of the server's own data.
                          ConversationRow &row = *const_cast<ConversationRow *>(lead->conversation);
                          if (!replay) {
                              // Anything but an integer, including null or a missing key, leaves
                              // the lead without a responsible employee.
                              row.assignee = assignee && assignee->is_int64()
                                  ? s->data().employeeById(QString::number(assignee->get_int64()))
                                  : nullptr;
                              // The lead's entry moves on with later changes, while the replay
                              // entry keeps the version this request led to. Both must be written,
                              // or a repeat would be taken for a conflict.
                              state->assignmentVersions.insert(lead->id, version + 1);
                              state->assignmentVersions.insert(replayKey, version + 1);
                          }
                          // The version comes from the replay entry, so a repeat reports the
                          // version of its own change even after others followed. The "assignment"
                          // rule alters only the reported result; the change has been made.
                          return answer(state, branch,
                                        json::object{{"lead_id", lead->id.toLongLong()},
                                                     {"conversation_id", row.id.toLongLong()},
                                                     {"assigned_user_id", row.assignee ? json::value(row.assignee->id.toLongLong()) : json::value(nullptr)},
                                                     {"assignment_lock_version", state->assignmentVersions.value(replayKey)},
                                                     {"client_request_id", jsonText(requestId)},
                                                     {"result", breaking(state, "assignment") ? "ignored" : (replay ? "replayed" : "changed")}});
    });
}

void installReportRoutes(DemoServer &server, const StatePtr &state)
{
    DemoServer *s = &server;
    branchRoute(server, "GET", QStringLiteral("/analytics/dashboard"),
                [s, state](const RecordedRequest &r, const DemoUser &, qint64 branch, const QRegularExpressionMatch &) {
                    // A missing or non-numeric period becomes 0 and is passed on and reported as
                    // 0.
                    const int days = r.queryValue(QStringLiteral("days")).toInt();
                    qint64 total = 0, fresh = 0;
                    const QDateTime midnight = DemoServer::vietnamMidnight(s->now());
                    // These two figures are counted from the current leads of the branch; a lead
                    // made exactly at midnight counts as new.
                    for (const LeadRow &lead : s->data().leads) {
                        if (branchOf(s->data(), *lead.conversation) != branch)
                            continue;
                        ++total;
                        fresh += lead.createdAt >= midnight ? 1 : 0;
                    }
                    json::object figures = branchDashboardFigures(*s, days);
                    // insert() does not overwrite a key that is already there, so the sample
                    // figures must come without these four, or the values counted here would be
                    // dropped.
                    figures.insert({{"scope", "branch"}, {"period_days", days}, {"new_vudar", fresh}, {"total_vudar", total}});
                    return answer(state, branch, std::move(figures));
                });
    branchRoute(server, "GET", QStringLiteral("/analytics/staff"),
                [s, state](const RecordedRequest &r, const DemoUser &, qint64 branch, const QRegularExpressionMatch &) {
                    return answer(state, branch, staffReport(*s, r, true));
                });
    branchRoute(server, "GET", QStringLiteral("/analytics/lead-360"),
                [state](const RecordedRequest &r, const DemoUser &, qint64 branch, const QRegularExpressionMatch &) {
                    json::object figures = branchFunnelFigures();
                    // As with the dashboard, a "scope" or "days" already in the figures would win
                    // over the value given here.
                    figures.insert({{"scope", "branch"}, {"days", r.queryValue(QStringLiteral("days")).toInt()}});
                    return answer(state, branch, std::move(figures));
                });
}

// These routes do not go through branchRoute(), which admits directors only. Each handler resolves
// the branch with askedPageStaffBranch(), so that an administrator managing the distribution gets
// in as well.
void installPageStaffRoutes(DemoServer &server, const StatePtr &state)
{
    DemoServer *s = &server;
    // Null unless the id is a Facebook page of that very branch. Both page routes ask this before
    // they look at any employee.
    const auto pageOf = [s](qint64 branch, const QString &id) -> const DemoChannel * {
        for (const DemoChannel &c : s->data().channels)
            if (c.id == id && c.connectorKey == u"facebook" && (c.id == kSecondBranchChannel) == (branch == kSecondBranch))
                return &c;
        return nullptr;
    };
    server.authorized("GET", DemoServer::api(QStringLiteral("/crm/page-staff")),
                      [s, state](const RecordedRequest &r, const DemoUser &u, const QRegularExpressionMatch &) {
                          const std::optional<qint64> branch = askedPageStaffBranch(s->data(), r, u);
                          if (!branch)
                              return refused();
                          json::array pages;
                          for (const DemoChannel &c : s->data().channels)
                              if (c.connectorKey == u"facebook" && (c.id == kSecondBranchChannel) == (*branch == kSecondBranch))
                                  pages.push_back(json::object{{"id", c.id.toLongLong()}, {"name", jsonText(c.name)}});
                          return answer(state, *branch, std::move(pages));
                      }, scoped);
    server.authorized("GET", DemoServer::api(QStringLiteral("/crm/page-staff/([1-9][0-9]*)")),
                      [s, state, pageOf](const RecordedRequest &r, const DemoUser &u, const QRegularExpressionMatch &m) {
                          const std::optional<qint64> branch = askedPageStaffBranch(s->data(), r, u);
                          if (!branch)
                              return refused();
                          if (!pageOf(*branch, m.captured(1)))
                              return notFound();
                          const QString q = r.queryValue(QStringLiteral("q")).trimmed().toLower();
                          std::vector<const DemoEmployee *> staff;
                          for (const DemoEmployee &e : s->data().employees)
                              if (q.isEmpty() || e.name.toLower().contains(q))
                                  staff.push_back(&e);
                          // A missing, non-numeric or negative page becomes page 1.
                          const int page = std::max(1, r.queryValue(QStringLiteral("page")).toInt());
                          const qint64 total = qint64(staff.size());
                          // Rounds up: 41 employees give (41 + 19) / 20 = 3 pages, 40 give 2. An
                          // empty result still counts as one page.
                          const qint64 pages = std::max<qint64>(1, (total + 19) / 20);
                          json::array rows;
                          // Page 3 of 41 employees covers index 40 alone. A page past the end
                          // gives no rows, while the total and the page count stay correct.
                          for (qint64 i = (page - 1) * 20; i < total && i < page * 20; ++i)
                              rows.push_back(memberRecord(state, m.captured(1), *staff[std::size_t(i)]));
                          return answer(state, *branch, std::move(rows),
                                        json::object{{"page_id", m.captured(1).toLongLong()}, {"page", page}, {"per_page", 20},
                                                     {"total", total}, {"total_pages", pages}});
                      }, scoped);
    server.authorized("PATCH", DemoServer::api(QStringLiteral("/crm/page-staff/([1-9][0-9]*)")),
                      [s, state, pageOf](const RecordedRequest &r, const DemoUser &u, const QRegularExpressionMatch &m) {
                          const std::optional<qint64> branch = askedPageStaffBranch(s->data(), r, u);
                          if (!branch)
                              return refused();
                          if (!pageOf(*branch, m.captured(1)))
                              return notFound();
                          const json::object body = DemoServer::body(r);
                          const json::value *user = body.if_contains("user_id");
                          // The user id must be a JSON integer; text or a missing key ends in
                          // notFound().
                          const DemoEmployee *employee = user && user->is_int64() ? s->data().employeeById(QString::number(user->get_int64())) : nullptr;
                          if (!employee)
                              return notFound();
                          const QString key = m.captured(1) + u'|' + employee->id;
                          // Creates the default Grant when there is none. That is the version 1
                          // memberRecord() has shown for this employee, so the revision read from
                          // the list fits the first change.
                          Grant &grant = state->grants[key];
                          // Compared before anything is changed. Two clients holding the same
                          // revision cannot both succeed: the first raises the version, and the
                          // second then gets 409.
                          if (DemoServer::text(body, "expected_revision") != revision(key, grant.version))
                              return DemoServer::failure(409, "revision_conflict", QStringLiteral("Quyền đã thay đổi."));
                          const json::value *canReply = body.if_contains("can_reply");
                          // Only a JSON true grants the right; false, another type or a missing
                          // key withdraws it.
                          grant.canReply = canReply && canReply->is_bool() && canReply->get_bool();
                          ++grant.version;
                          // Reads the stored grant again after the version was raised, so the
                          // answer carries the revision the next change must name.
                          return answer(state, *branch, memberRecord(state, m.captured(1), *employee),
                                        json::object{{"page_id", m.captured(1).toLongLong()}});
                      }, scoped);
}

} // namespace

void installBranchCrmRoutes(DemoServer &server)
{
    // One state for all groups of routes. The handlers hold copies of the pointer, so it lives on
    // after this function returns, as long as one of them does.
    auto state = std::make_shared<BranchState>();
    installConversationRoutes(server, state);
    installTemplateRoutes(server, state);
    installLeadRoutes(server, state);
    installReportRoutes(server, state);
    installPageStaffRoutes(server, state);
    server.open("POST", QStringLiteral("/__control/branch-crm"), [state](const RecordedRequest &r, const QRegularExpressionMatch &) {
        const json::object body = DemoServer::body(r);
        // Replaces the rule and its count together, so what was left of an earlier rule is gone.
        // An empty name matches none of the rules asked for and breaks nothing.
        state->breakRule = DemoServer::text(body, "break");
        const json::value *count = body.if_contains("count");
        // Without an integer count one answer is broken. A count of 0 or less turns the rule off,
        // as breaking() requires a positive one.
        state->breakCount = count && count->is_int64() ? int(count->get_int64()) : 1;
        return DemoServer::ok(json::object{{"break", jsonText(state->breakRule)}, {"count", state->breakCount}});
    });
}

} // namespace vudar::testing::demo
