// The chat's conversation tools and the lead's side resources: reply templates (with their use,
// preferences and management), employees and assignments, conversation changes, the lead's 360
// profile and follow-ups, and the conversion of a successful lead. Their state lives for one run.

#include "support/fake_server/routes.h"

#include "core/utils/json_text.h"

#include <QRegularExpression>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// One instance is made by installConversationToolRoutes and shared by the handlers through
// StatePtr, so a change made by one request is seen by the next. Nothing here is written to disk.
struct ToolState {
    // The order here is the order of the list within one rank. replyOf and withReply hand out
    // pointers and references into this vector, so adding or erasing a reply invalidates them.
    std::vector<json::object> replies;
    // By conversation id. Filled lazily: profileOf creates the entry the first time a
    // conversation's profile is asked for.
    QHash<QString, json::object> profiles;
    // By conversation id, each list in the order its follow-ups were added.
    QHash<QString, std::vector<json::object>> followups;
    // By lead id. An entry exists only after a save has succeeded, and saveConversion takes its
    // presence to mean that the CCCD was already given.
    QHash<QString, json::object> conversions;
    // Leads whose next conversion save meets a conflict, as if someone else had just saved.
    QSet<QString> conflictOnce;
    // Raised before use, so the first id given out is 701, clear of the seeded replies 1 to 5. New
    // replies and follow-ups draw from this one counter.
    qint64 nextId = 700;
};
using StatePtr = std::shared_ptr<ToolState>;

// The full shape of a reply, so that later code can read its keys with at() without checking that
// they exist. saveReply also calls it with empty strings to get the defaults of a new reply.
json::object replyRecord(const char *id, const char *title, const char *shortcut, const char *body, const char *scope,
                         const char *createdBy, bool favorite, bool pinned, const char *group = "Chung")
{
    // The types matter as much as the keys: saveReply reads version with as_int64, and listReplies
    // reads is_favorite and is_pinned with as_bool. Both throw on another kind of value.
    return json::object{{"id", id},           {"title", title},         {"shortcut", shortcut},
                        {"body", body},       {"visibility_scope", scope}, {"group_name", group},
                        {"version", 1},       {"created_by", createdBy}, {"creator_name", "Trần Thị Mai"},
                        {"can_edit", true},   {"can_delete", true},      {"is_favorite", favorite},
                        {"is_pinned", pinned}};
}

// Replaces the whole list. The ids are positive numbers without a leading zero, as the routes'
// patterns demand, and the placeholders used in the texts are ones that filled knows.
void seedReplies(ToolState &state)
{
    // Between them the five cover the four ranks of listReplies: reply 1 is pinned and a favourite
    // (0), 2 only pinned (1), 3 only a favourite (2), 4 and 5 neither (3). Listed without a search
    // they therefore keep this order.
    state.replies = {
        replyRecord("1", "Chào khách mới", "chao", "Dạ em chào {{ten_khach}}, em là {{nhan_vien}} bên tuyển dụng ạ.",
                    "shared", "7", true, true),
        replyRecord("2", "Mức lương", "luong", "Mức lương vị trí {{vi_tri}} là {{luong}}, chưa gồm phụ cấp ạ.", "shared", "7",
                    false, true, "Thông tin việc"),
        replyRecord("3", "Địa chỉ phỏng vấn", "diachi", "Mời {{ten_khach}} đến {{dia_chi}} lúc 8 giờ sáng để phỏng vấn ạ.",
                    "personal", "7", true, false),
        replyRecord("4", "Hồ sơ cần chuẩn bị", "personal-0123456789abcdef01234567",
                    "Anh/chị chuẩn bị giúp em: CCCD bản gốc, sơ yếu lý lịch có xác nhận của địa phương, giấy khám sức "
                    "khỏe trong 6 tháng, 4 ảnh 3x4 và sổ hộ khẩu hoặc giấy xác nhận cư trú. Khi đến công ty anh/chị "
                    "báo bảo vệ là đến phỏng vấn với phòng nhân sự, em sẽ ra đón ạ.",
                    "personal", "7", false, false),
        replyRecord("5", "Cảm ơn", "camon", "Cảm ơn {{ten_khach}} đã quan tâm, hẹn gặp lại ạ!", "page", "9", false, false),
    };
}

// Either ground is enough: the conversation is visible to the user in the "assigned" scope, or the
// user reads the whole workspace. Callers answer 404 both for a hidden row and for one that does
// not exist, so the status does not tell the two apart.
bool canSee(DemoData &data, const ConversationRow &row, const DemoUser &user)
{
    return data.visible(row, user, QStringLiteral("assigned")) || user.readsWorkspace();
}

// True only for a key that is present and holds the JSON value true. A missing key, a null, the
// number 1 or the string "true" all count as not granted.
bool capability(const DemoUser &user, std::string_view key)
{
    const json::value *value = user.capabilities.if_contains(key);
    return value && value->is_bool() && value->get_bool();
}

// Puts the values into a reply's text. A null row is allowed and gives general wording in place of
// the customer's name and job. Placeholders match letter for letter, so an unknown one, or one
// with spaces inside the braces, stays in the text as written.
QString filled(const DemoData &data, const QString &body, const ConversationRow *row, const DemoUser &user)
{
    QString out = body;
    out.replace(QStringLiteral("{{ten_khach}}"), row ? row->customerName : QStringLiteral("anh/chị"));
    // No conversation and a conversation without a phone end the same way: the placeholder
    // vanishes and leaves nothing in its place.
    out.replace(QStringLiteral("{{sdt}}"), row ? row->phone.value_or(QString()) : QString());
    out.replace(QStringLiteral("{{nhan_vien}}"), user.name);
    out.replace(QStringLiteral("{{vi_tri}}"), row ? row->job : QStringLiteral("công nhân"));
    out.replace(QStringLiteral("{{luong}}"), QStringLiteral("8 - 10 triệu"));
    out.replace(QStringLiteral("{{dia_chi}}"), QStringLiteral("KCN Yên Phong, Bắc Ninh"));
    out.replace(QStringLiteral("{{cong_ty}}"), data.branchName);
    return out;
}

// Returns the stored record itself, not a copy, so that callers can change it in place; null when
// no reply has the id. The pointer holds only until a reply is added or erased.
json::object *replyOf(ToolState &state, const QString &id)
{
    for (json::object &r : state.replies) {
        if (DemoServer::text(r, "id") == id)
            return &r;
    }
    return nullptr;
}

// Filters, ranks, then copies the replies out. The search ignores case but not diacritics: "chao"
// finds reply 1 through its shortcut, not through its title "Chào khách mới".
Response listReplies(ToolState &state, const RecordedRequest &r)
{
    const QString q = r.queryValue(QStringLiteral("q")).trimmed().toLower();
    // Pointers spare copying each record while sorting. They stay valid because nothing in this
    // method changes state.replies.
    std::vector<const json::object *> rows;
    for (const json::object &reply : state.replies) {
        // The three fields are joined with spaces and searched as one text, so a query can also
        // match across the end of one field and the start of the next.
        const QString text = (DemoServer::text(reply, "title") + u' ' + DemoServer::text(reply, "shortcut") + u' '
                              + DemoServer::text(reply, "body"))
                                 .toLower();
        // An empty or blank query keeps every reply.
        if (q.isEmpty() || text.contains(q))
            rows.push_back(&reply);
    }
    // Pinned first, then favourites, in their stored order.
    std::stable_sort(rows.begin(), rows.end(), [](const json::object *a, const json::object *b) {
        const auto rank = [](const json::object *o) {
            // Pinned weighs 2 and favourite 1, which gives four ranks: both 0, pinned only 1,
            // favourite only 2, neither 3. A pinned reply thus comes before a favourite that is
            // not pinned.
            return (o->at("is_pinned").as_bool() ? 0 : 2) + (o->at("is_favorite").as_bool() ? 0 : 1);
        };
        return rank(a) < rank(b);
    });
    json::array items;
    for (const json::object *reply : rows)
        items.push_back(*reply);
    // Built by hand instead of with DemoServer::ok, because the list stands under "quick_replies"
    // beside "ok" and not under "data".
    return Response::json(json::object{{"ok", true}, {"quick_replies", std::move(items)}});
}

// Creates a reply when id is empty and edits that reply otherwise. The body is checked before the
// id is looked up, so an edit without a title answers 422 even when the id is unknown.
Response saveReply(ToolState &state, const RecordedRequest &r, const DemoUser &user, const QString &id)
{
    const json::object body = DemoServer::body(r);
    const QString title = DemoServer::text(body, "title").trimmed();
    // Applies to edits too: a PATCH has to carry both title and body, even if only the shortcut
    // changes. The trimming serves this check alone; the values are stored as sent.
    if (title.isEmpty() || DemoServer::text(body, "body").trimmed().isEmpty())
        return DemoServer::failure(422, "invalid_template", QStringLiteral("Thiếu tên hoặc nội dung mẫu."));
    json::object *existing = id.isEmpty() ? nullptr : replyOf(state, id);
    if (!id.isEmpty() && !existing)
        return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy mẫu trả lời."));
    // Works on a copy, which is written back at the end. A new reply starts from the defaults:
    // personal scope, the group "Chung", version 1, neither favourite nor pinned.
    json::object record = existing ? *existing
                                   : replyRecord("", "", "", "", "personal", "", false, false);
    if (!existing) {
        // Replaces the empty id and creator that the defaults came with. The id has to be set,
        // since replyOf finds a reply by it.
        record["id"] = jsonText(QString::number(++state.nextId));
        record["created_by"] = jsonText(user.id);
        record["creator_name"] = jsonText(user.name);
    } else {
        // Each edit counts one up, so a reply created at version 1 is at 2 after its first edit.
        record["version"] = record.at("version").as_int64() + 1;
    }
    // Only these keys are taken from the request. The id, version, creator and rights cannot be
    // set this way, and the favourite and pinned flags change through the preference route. A key
    // left out keeps its value.
    for (const char *key : {"title", "body", "shortcut", "visibility_scope", "group_name"}) {
        if (const json::value *v = body.if_contains(key))
            record[key] = *v;
    }
    // The pointer is still good here, as nothing has touched the vector since the lookup. Adding
    // at the end may move the records, so existing must not be used after such a push.
    if (existing)
        *existing = record;
    else
        state.replies.push_back(record);
    return DemoServer::ok(record);
}

// Builds the employee list with each one's load, counted afresh on every call so that it follows
// the latest assignments. The cost is employees times conversations.
json::array employeeList(DemoData &data, const QString &conversationId)
{
    static const char *presence[] = {"online", "away", "offline"};
    json::array out;
    int i = 0;
    for (const DemoEmployee &e : data.employees) {
        int open = 0;
        // Compared by address, not by id: a conversation counts only if its assignee points at
        // this very element of data.employees. Copying or moving the employees would bring the
        // counts to zero.
        for (const ConversationRow &row : data.conversations)
            open += row.assignee == &e ? 1 : 0;
        // Presence is made up from the position in the list: the first employee is online, the
        // second away, the third offline, the fourth online again. It stays the same from call to
        // call as long as the order does.
        json::object item{{"user_id", jsonText(e.id)}, {"user_name", jsonText(e.name)},
                          {"presence_status", presence[i++ % 3]}, {"open_count", open}};
        // The id is echoed as received and is not looked up; without one the key is left out.
        if (!conversationId.isEmpty())
            item["conversation_id"] = jsonText(conversationId);
        out.push_back(std::move(item));
    }
    return out;
}

// Changes who a conversation belongs to and answers with its updated record. Both refusals return
// before the row is touched.
Response assign(DemoServer &server, ConversationRow &row, const RecordedRequest &r, const DemoUser &user)
{
    // Either of the two capabilities is enough; only a user with neither is refused.
    if (!capability(user, "manage_assignments") && !capability(user, "branch_crm_assign_lead"))
        return DemoServer::failure(403, "assignment_forbidden", QStringLiteral("Tài khoản chưa có quyền phân công."));
    const json::object body = DemoServer::body(r);
    const QString target = DemoServer::text(body, "assigned_user_id");
    // The id "0" stands for nobody and clears the assignee. It must be handled before the lookup,
    // which is for real employees.
    if (target == u"0") {
        row.assignee = nullptr;
    } else {
        const DemoEmployee *employee = server.data().employeeById(target);
        if (!employee)
            return DemoServer::failure(422, "invalid_assignee", QStringLiteral("Người phụ trách không hợp lệ."));
        row.assignee = employee;
    }
    return DemoServer::ok(json::object{{"conversation", server.data().conversationRecord(row, server.now())}});
}

// Applies up to three independent changes: stage, priority and release of the assignee. The stage
// comes first because it alone can be refused; its error returns before the other two, so a
// refused request changes nothing.
Response updateConversation(DemoServer &server, ConversationRow &row, const RecordedRequest &r)
{
    const json::object body = DemoServer::body(r);
    if (const json::value *stage = body.if_contains("inbox_stage_id")) {
        const QString wanted = jsonTextForm(*stage);
        // Guards against overwriting someone else's move. With the row at version 4, a client that
        // sends 4 succeeds and raises it to 5; a second client still holding 4 gets 409 and has to
        // reload. A stage sent without a matching version is refused as well.
        if (DemoServer::text(body, "inbox_stage_lock_version") != QString::number(row.stageLockVersion))
            return DemoServer::failure(409, "stage_lock_conflict",
                                       QStringLiteral("Hội thoại vừa được người khác cập nhật. Vui lòng tải lại."));
        const DemoStage *found = nullptr;
        // Leaves found null when no stage has the wanted id, which the next check turns into 422.
        for (const DemoStage &s : server.data().stages)
            found = s.id == wanted ? &s : found;
        if (!found)
            return DemoServer::failure(422, "invalid_stage", QStringLiteral("Giai đoạn không hợp lệ."));
        // Stage and version change together. Without the new version, a client with an outdated
        // view would pass the check above.
        row.stage = found;
        ++row.stageLockVersion;
    }
    // Several names fold into one flag: "high" and "urgent" set it, and any other value, such as
    // "normal", clears it. Without the key the flag stays as it is.
    if (const json::value *priority = body.if_contains("priority"))
        row.highPriority = jsonTextForm(*priority) == u"high" || jsonTextForm(*priority) == u"urgent";
    // Only "unassigned" has an effect; other values are ignored. Giving the conversation to a
    // person goes through assign, which checks the capability and the employee.
    if (const json::value *state = body.if_contains("assignment_state"); state && jsonTextForm(*state) == u"unassigned")
        row.assignee = nullptr;
    return DemoServer::ok(json::object{{"conversation", server.data().conversationRecord(row, server.now())}});
}

// Puts together the whole 360 document from the row, the stored profile and fixed sample content.
// It also creates the profile if there is none yet, and the PATCH handler relies on that.
json::object profileOf(ToolState &state, DemoServer &, const ConversationRow &row)
{
    auto found = state.profiles.find(row.id);
    if (found == state.profiles.end()) {
        json::object profile{{"lead_stage", "consulted"},
                             {"version", 1},
                             {"job_need", jsonText(row.job)},
                             {"preferred_location", "Bắc Ninh"},
                             {"preferred_shift", "Ca ngày"},
                             {"expected_salary", "8 - 10 triệu"},
                             {"interested_company", ""}};
        // Stored, not just returned, so that the version the client receives here is the one its
        // later edit is compared with.
        found = state.profiles.insert(row.id, profile);
    }
    json::array followups;
    // value() gives an empty list for an unknown id and, unlike operator[], adds no entry to the
    // map.
    for (const json::object &f : state.followups.value(row.id))
        followups.push_back(f);
    // A missing phone becomes JSON null, not an empty string. The same value is used under contact
    // and facts so that the two agree.
    const json::value phone = row.phone ? json::value(jsonText(*row.phone)) : json::value(nullptr);
    // Only part of this follows the data. An edit shows up under "profile", while the place and
    // shift under "facts" stay fixed. A possible duplicate needs a phone and an id divisible by 3:
    // with a phone, 1002 gets one (1002 = 3 × 334) and 1001 gets none.
    return json::object{
        {"contact", json::object{{"name", jsonText(row.customerName)}, {"phone", phone},
                                 {"owner_name", row.assignee ? json::value(jsonText(row.assignee->name)) : json::value(nullptr)}}},
        {"facts", json::object{{"phone_normalized", phone}, {"age_value", 24}, {"preferred_location", "Bắc Ninh"},
                               {"preferred_shift", "Ca ngày"}}},
        {"permissions", json::object{{"edit", true}}},
        {"profile", *found},
        {"sources", json::array{json::object{{"channel_name", jsonText(row.channel->name)}}}},
        {"possible_duplicates", row.phone && row.id.toLongLong() % 3 == 0 ? json::array{json::object{{"id", 1}}} : json::array{}},
        {"suggestions", json::array{json::object{{"title", "Giới thiệu việc làm"}, {"reason", "Khách hỏi về việc làm"},
                                                 {"body", jsonText(QStringLiteral("Dạ chào ") + row.customerName
                                                                   + QStringLiteral(", bên em đang tuyển công nhân lắp ráp ca ngày ạ."))}},
                                    json::object{{"title", "Hẹn phỏng vấn"}, {"reason", "Khách đã có SĐT"},
                                                 {"body", "Anh/chị có thể đến phỏng vấn lúc 8 giờ sáng mai được không ạ?"}}}},
        {"job_matches", json::array{json::object{{"title", "Công nhân lắp ráp"}, {"company", "Nhà máy Điện tử An Phát"},
                                                 {"location", "KCN Yên Phong"}, {"salary", "8 - 10 triệu"}}}},
        {"followups", std::move(followups)},
        {"quality_reviews", json::array{json::object{{"severity", "warning"}, {"summary", "Chưa hỏi ca làm mong muốn"},
                                                     {"evidence_text", "Tư vấn viên chưa xác nhận ca làm."}}}},
    };
}

// What the conversion form needs: the choices, the defaults and, once saved, the conversion. The
// lead must have a conversation, since its id is read without a null check.
json::object conversionOf(ToolState &state, DemoServer &server, const LeadRow &lead)
{
    // The company ids must agree with the names table in saveConversion, or a company offered here
    // would be refused there. The proposed start is seven days after the current day in Vietnam,
    // so the 10th proposes the 17th. The lock version is the number a save has to send back.
    json::object context{{"companies", json::array{json::object{{"id", 11}, {"name", "Nhà máy Điện tử An Phát"}},
                                                   json::object{{"id", 12}, {"name", "Công ty May Bình Minh"}},
                                                   json::object{{"id", 13}, {"name", "Nhà máy Linh kiện Hòa Bình"}}}},
                         {"can_convert", lead.stageKey == u"success"},
                         {"can_edit", true},
                         {"start_date", jsonText(DemoServer::vietnamMidnight(server.now()).addDays(7).date().toString(Qt::ISODate))},
                         {"stage_conversation_id", lead.conversation->id.toLongLong()},
                         {"stage_lock_version", lead.lockVersion}};
    // The key is absent until the first successful save, so its presence tells the client that the
    // lead is already converted.
    if (const auto found = state.conversions.constFind(lead.id); found != state.conversions.constEnd())
        context["conversion"] = *found;
    return context;
}

// Checks run in a fixed order: capability, the staged conflict, lock version, CCCD, company. The
// conversion is stored only after all have passed, so a refused save leaves an earlier one as it
// was.
Response saveConversion(ToolState &state, DemoServer &server, LeadRow &lead, const RecordedRequest &r, const DemoUser &user)
{
    if (!capability(user, "update_vudar") && !capability(user, "branch_crm_update_lead_stage"))
        return DemoServer::failure(403, "conversion_forbidden", QStringLiteral("Tài khoản chưa có quyền ghi nhận chuyển đổi."));
    const json::object body = DemoServer::body(r);
    // remove() is true only the first time, so the conflict happens once, even if the body is
    // invalid too. Raising the version makes it a real one: a lead at 1 goes to 2, a retry with 1
    // fails the next check, and only a client that has reloaded and sends 2 gets past it.
    if (state.conflictOnce.remove(lead.id)) {
        ++lead.lockVersion;
        return DemoServer::failure(409, "conversion_conflict", QStringLiteral("Hồ sơ vừa được cập nhật."));
    }
    if (DemoServer::text(body, "stage_lock_version") != QString::number(lead.lockVersion))
        return DemoServer::failure(409, "conversion_conflict", QStringLiteral("Hồ sơ vừa được cập nhật."));
    // Read before the insert below, because it decides both whether a CCCD is required and which
    // version the record gets.
    const bool existing = state.conversions.contains(lead.id);
    // Exactly twelve ASCII digits: 11 digits, or 12 with spaces between them, are refused. \z,
    // unlike $, does not let a trailing line break through. The number is only checked and does
    // not go into the stored record.
    static const QRegularExpression twelve(QStringLiteral("\\A[0-9]{12}\\z"));
    if (!existing && !twelve.match(DemoServer::text(body, "cccd")).hasMatch())
        return DemoServer::failure(422, "invalid_cccd", QStringLiteral("CCCD không hợp lệ."));
    const QString companyId = DemoServer::text(body, "company_id");
    // The same three companies as in conversionOf; a new one has to be added in both places. The
    // name is taken from here and not from the request.
    static const QHash<QString, QString> names{{u"11"_qs, u"Nhà máy Điện tử An Phát"_qs},
                                               {u"12"_qs, u"Công ty May Bình Minh"_qs},
                                               {u"13"_qs, u"Nhà máy Linh kiện Hòa Bình"_qs}};
    if (!names.contains(companyId))
        return DemoServer::failure(422, "invalid_company", QStringLiteral("Công ty không hợp lệ."));
    // The first save gives version 1 and each later one adds 1.
    const qint64 version = existing ? state.conversions.value(lead.id).at("version").as_int64() + 1 : 1;
    // Replaces the whole record instead of merging, so each save must carry all it wants kept:
    // without a start_date the date becomes an empty string.
    state.conversions.insert(lead.id, json::object{{"company_id", companyId.toLongLong()},
                                                   {"company_name", jsonText(names.value(companyId))},
                                                   {"start_date", body.contains("start_date") ? body.at("start_date") : json::value("")},
                                                   {"status", "pending"},
                                                   {"version", version}});
    // Answers with the full context, the same shape as the GET, so the client can redraw the form
    // without asking again.
    return DemoServer::ok(conversionOf(state, server, lead));
}

} // namespace

// Registers the routes and creates the state they share. Call it once the server's leads are
// loaded, because the lead that meets a conflict is picked here. The handlers keep the state alive
// through StatePtr but hold the server as a plain pointer, so they must not outlive it.
void installConversationToolRoutes(DemoServer &server)
{
    DemoServer *s = &server;
    const StatePtr state = std::make_shared<ToolState>();
    seedReplies(*state);
    // The third successful lead meets a conflict on its first save.
    int successes = 0;
    // The count goes up only for successful leads, as && skips the increment for the others. With
    // fewer than three of them no conflict is staged, and leads that reach success later do not
    // count.
    for (const LeadRow &lead : server.data().leads) {
        if (lead.stageKey == u"success" && ++successes == 3)
            state->conflictOnce.insert(lead.id);
    }
    // Wraps an action on one conversation: it finds the row from the first capture, answers 404 if
    // it is missing or hidden from the user, and otherwise passes the row by reference so that
    // changes last. The action does not receive the match, so it cannot read further captures.
    const auto withConversation = [s](auto action) {
        return [s, action](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) -> Response {
            ConversationRow *row = s->data().conversation(m.captured(1));
            if (!row || !canSee(s->data(), *row, user))
                return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hội thoại hoặc bạn không có quyền."));
            return action(*row, r, user);
        };
    };
    // The same idea for replies, without a visibility check. The action gets the stored record
    // itself and must not add or erase replies while it uses it.
    const auto withReply = [state](auto action) {
        return [state, action](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) -> Response {
            json::object *reply = replyOf(*state, m.captured(1));
            if (!reply)
                return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy mẫu trả lời."));
            return action(*reply, r, user);
        };
    };
    // The id is the first capture, which withConversation depends on; a suffix with a capture of
    // its own gets number 2. Ids starting with 0 do not match.
    const QString conversation = QStringLiteral("/conversations/([1-9][0-9]*)");
    const QString reply = QStringLiteral("/quick-replies/([1-9][0-9]*)");

    server.authorized("GET", DemoServer::api(QStringLiteral("/quick-replies")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
                          return listReplies(*state, r);
                      });
    // The empty id tells saveReply to create a reply.
    server.authorized("POST", DemoServer::api(QStringLiteral("/quick-replies")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          return saveReply(*state, r, user, QString());
                      });
    server.authorized("PATCH", DemoServer::api(reply),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          return saveReply(*state, r, user, m.captured(1));
                      });
    server.authorized("DELETE", DemoServer::api(reply),
                      [state](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &m) {
                          const QString id = m.captured(1);
                          // An id that matches nothing erases nothing, and the answer is the same,
                          // so deleting twice does no harm.
                          std::erase_if(state->replies, [&](const json::object &o) { return DemoServer::text(o, "id") == id; });
                          return DemoServer::ok(json::object{{"deleted", true}});
                      });
    server.authorized("PATCH", DemoServer::api(reply + QStringLiteral("/preference")),
                      withReply([](json::object &record, const RecordedRequest &r, const DemoUser &) {
                          const json::object body = DemoServer::body(r);
                          for (const char *key : {"is_favorite", "is_pinned"}) {
                              // Anything but true or false is ignored: listReplies reads both
                              // flags with as_bool, and one stored string would make every later
                              // listing throw. The version is left alone, as it counts edits of
                              // the content.
                              if (const json::value *v = body.if_contains(key); v && v->is_bool())
                                  record[key] = *v;
                          }
                          return DemoServer::ok(record);
                      }));
    server.authorized("POST", DemoServer::api(reply + QStringLiteral("/use")),
                      withReply([s](json::object &record, const RecordedRequest &r, const DemoUser &user) {
                          const QString id = DemoServer::text(DemoServer::body(r), "conversation_id");
                          // May be null, for example when the request names no conversation;
                          // filled then uses its general wording. The stored reply keeps its
                          // placeholders, since only the answer is filled in.
                          const ConversationRow *row = s->data().conversation(id);
                          return DemoServer::ok(json::object{
                              {"body", jsonText(filled(s->data(), DemoServer::text(record, "body"), row, user))}});
                      }));
    server.authorized("GET", DemoServer::api(QStringLiteral("/employees")),
                      [s](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
                          return DemoServer::ok(employeeList(s->data(), r.queryValue(QStringLiteral("conversation_id"))));
                      });
    server.authorized("POST", DemoServer::api(conversation + QStringLiteral("/assignment")),
                      withConversation([s](ConversationRow &row, const RecordedRequest &r, const DemoUser &user) {
                          return assign(*s, row, r, user);
                      }));
    server.authorized("PATCH", DemoServer::api(conversation),
                      withConversation([s](ConversationRow &row, const RecordedRequest &r, const DemoUser &) {
                          return updateConversation(*s, row, r);
                      }));
    server.authorized("POST", DemoServer::api(conversation + QStringLiteral("/convert")),
                      withConversation([s](ConversationRow &row, const RecordedRequest &, const DemoUser &) {
                          // Sets a fixed status, so converting the same conversation again gives
                          // the same result.
                          row.contactStatus = QStringLiteral("candidate");
                          return DemoServer::ok(json::object{{"conversation", s->data().conversationRecord(row, s->now())},
                                                             {"target", "candidate"}});
                      }));
    server.authorized("GET", DemoServer::api(conversation + QStringLiteral("/lead-360")),
                      withConversation([s, state](ConversationRow &row, const RecordedRequest &, const DemoUser &) {
                          return DemoServer::ok(profileOf(*state, *s, row));
                      }));
    server.authorized("PATCH", DemoServer::api(conversation + QStringLiteral("/lead-360")),
                      withConversation([s, state](ConversationRow &row, const RecordedRequest &r, const DemoUser &) {
                          // Called only for its side effect: it creates the profile if this is the
                          // first request for the conversation. Otherwise the copy below would be
                          // empty and reading its version would throw.
                          profileOf(*state, *s, row);
                          json::object stored = state->profiles.value(row.id);
                          const json::object body = DemoServer::body(r);
                          // The same guard as for stages: two clients load version 1, the first
                          // save makes it 2, and the second, still sending 1, gets 409. The edits
                          // are made on a copy, so nothing is stored when this refuses.
                          if (DemoServer::text(body, "version") != DemoServer::text(stored, "version"))
                              return DemoServer::failure(409, "profile_conflict",
                                                         QStringLiteral("Hồ sơ vừa được người khác cập nhật."));
                          // Only these fields can be edited; a version in the body is used for the
                          // comparison above and is never copied.
                          for (const char *key : {"lead_stage", "job_need", "preferred_location", "preferred_shift",
                                                  "expected_salary", "interested_company"}) {
                              if (const json::value *v = body.if_contains(key))
                                  stored[key] = *v;
                          }
                          stored["version"] = stored.at("version").as_int64() + 1;
                          state->profiles.insert(row.id, stored);
                          // Built again after the insert, so that the answer carries the new
                          // values and the new version.
                          return DemoServer::ok(profileOf(*state, *s, row));
                      }));
    server.authorized("POST", DemoServer::api(conversation + QStringLiteral("/lead-followups")),
                      withConversation([state](ConversationRow &row, const RecordedRequest &r, const DemoUser &user) {
                          const json::object body = DemoServer::body(r);
                          if (DemoServer::text(body, "title").trimmed().isEmpty())
                              return DemoServer::failure(422, "invalid_followup", QStringLiteral("Thiếu nội dung việc cần làm."));
                          // The title can be read with at() because the check above has ruled out
                          // a missing one. A due date left out is stored as null, and the new task
                          // belongs to whoever created it.
                          json::object f{{"id", jsonText(QString::number(++state->nextId))},
                                         {"title", body.at("title")},
                                         {"task_type", "manual"},
                                         {"due_at", body.contains("due_at") ? body.at("due_at") : json::value(nullptr)},
                                         {"status", "open"},
                                         {"assignee_name", jsonText(user.name)}};
                          // operator[] creates the conversation's list with its first follow-up.
                          state->followups[row.id].push_back(f);
                          return DemoServer::ok(f);
                      }));
    // Does not use withConversation, because it needs the second capture, the follow-up's id,
    // which that wrapper does not pass on. The lookup and the visibility check are therefore
    // repeated here.
    server.authorized("PATCH", DemoServer::api(conversation + QStringLiteral("/lead-followups/([1-9][0-9]*)")),
                      [s, state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          ConversationRow *row = s->data().conversation(m.captured(1));
                          if (!row || !canSee(s->data(), *row, user))
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hội thoại."));
                          // Searches this conversation's list alone: follow-up 701 of conversation
                          // 1001 is not found under 1002 and answers 404. The loop variable is a
                          // reference, so the new status lands in the stored record.
                          for (json::object &f : state->followups[row->id]) {
                              if (DemoServer::text(f, "id") == m.captured(2)) {
                                  f["status"] = jsonText(DemoServer::text(DemoServer::body(r), "status"));
                                  return DemoServer::ok(f);
                              }
                          }
                          return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy việc cần làm."));
                      });
    // The counterpart of withConversation for leads. A lead has no access rule of its own here:
    // whoever can see its conversation can see the lead.
    const auto withLead = [s](auto action) {
        return [s, action](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) -> Response {
            LeadRow *lead = s->data().lead(m.captured(1));
            if (!lead || !canSee(s->data(), *lead->conversation, user))
                return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy Lead hoặc bạn không có quyền."));
            return action(*lead, r, user);
        };
    };
    server.authorized("GET", DemoServer::api(QStringLiteral("/vudar/([1-9][0-9]*)/conversion")),
                      withLead([s, state](LeadRow &lead, const RecordedRequest &, const DemoUser &) {
                          return DemoServer::ok(conversionOf(*state, *s, lead));
                      }));
    // The lead is passed on as changeable because a staged conflict raises its lock version.
    server.authorized("POST", DemoServer::api(QStringLiteral("/vudar/([1-9][0-9]*)/conversion")),
                      withLead([s, state](LeadRow &lead, const RecordedRequest &r, const DemoUser &user) {
                          return saveConversion(*state, *s, lead, r, user);
                      }));
}

} // namespace vudar::testing::demo
