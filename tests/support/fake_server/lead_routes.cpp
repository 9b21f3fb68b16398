// Recruitment leads: the list with its scope, phone and today filters, one lead, and stage changes under the
// lead's optimistic lock.

#include "support/fake_server/realtime_hub.h"
#include "support/fake_server/routes.h"

#include "core/models/lead.h"


namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

constexpr int kLargestPage = 100;

// Gives the failure to answer, or nullopt when the scope may be used. An empty scope is neither of
// the two names, so it gets the 422 as well; withLead() therefore looks for an empty one before
// calling.
std::optional<Response> refusedScope(const QString &scope, const DemoUser &user)
{
    if (scope != u"assigned" && scope != u"workspace")
        return DemoServer::failure(422, "invalid_scope", QStringLiteral("Phạm vi danh sách Lead không hợp lệ."));
    if (scope == u"workspace" && !user.readsWorkspace())
        return DemoServer::failure(403, "scope_forbidden", QStringLiteral("Tài khoản chưa có quyền xem toàn bộ Lead."));
    return std::nullopt;
}

// True only for a JSON true under the key. A missing key, a null, 1 or "true" counts as not
// granted, and the is_bool() test has to come before get_bool(), which does not check the type
// itself.
bool capability(const DemoUser &user, std::string_view key)
{
    const json::value *value = user.capabilities.if_contains(key);
    return value && value->is_bool() && value->get_bool();
}

// Filters, sorts, then cuts out one page, so "total" counts the matches of all pages. With 120
// matches, offset 50 and limit 50, rows 50 to 99 are answered with next_cursor "100"; from offset
// 100 the last 20 follow without a cursor.
Response list(DemoServer &server, const RecordedRequest &request, const DemoUser &user)
{
    const QString scope = request.queryValue(QStringLiteral("scope"));
    if (const std::optional<Response> refusal = refusedScope(scope, user))
        return *refusal;
    const QString phone = request.queryValue(QStringLiteral("phone_filter"));
    const QString search = request.queryValue(QStringLiteral("q")).trimmed().toLower();
    const bool today = request.queryValue(QStringLiteral("created_today")) == u"1";
    const QDateTime midnight = DemoServer::vietnamMidnight(server.now());

    std::vector<const LeadRow *> rows;
    // The rows point into the server's own leads, so that vector must not grow or shrink before
    // the page is built.
    for (const LeadRow &lead : server.data().leads) {
        const ConversationRow &c = *lead.conversation;
        if (!server.data().visible(c, user, scope))
            continue;
        // Any other phone value filters nothing, though it is still echoed in the meta.
        if ((phone == u"has_phone" && !c.phone) || (phone == u"no_phone" && c.phone))
            continue;
        if (today && lead.createdAt < midnight)
            continue;
        // The search was lowered above and contains() minds case, so searchText has to be in lower
        // case to match.
        if (!search.isEmpty() && !c.searchText.contains(search))
            continue;
        rows.push_back(&lead);
    }
    // Latest change first. Equal times fall back to the higher id, compared as a number because as
    // text "9" would beat "10"; without this tie-break, std::sort could order equal rows
    // differently between two pages.
    std::sort(rows.begin(), rows.end(), [](const LeadRow *a, const LeadRow *b) {
        return a->updatedAt != b->updatedAt ? a->updatedAt > b->updatedAt : a->id.toLongLong() > b->id.toLongLong();
    });

    const auto [offset, limit] = DemoServer::window(request, QStringLiteral("cursor"), 50, kLargestPage);
    json::array items;
    for (qsizetype i = offset; i < qsizetype(rows.size()) && i < offset + limit; ++i)
        items.push_back(server.data().leadRecord(*rows[std::size_t(i)]));
    json::object meta{{"scope", jsonText(scope)}, {"total", qint64(rows.size())}};
    if (offset + limit < qsizetype(rows.size()))
        meta["next_cursor"] = jsonText(QString::number(offset + limit));
    if (!phone.isEmpty())
        meta["phone_filter"] = jsonText(phone);
    if (today)
        meta["created_today"] = true;
    return DemoServer::ok(std::move(items), std::move(meta));
}

// All checks come before the first assignment, so a refused change leaves the lead as it was. At
// lock version 4, a request carrying "4" succeeds and leaves 5; a second one still carrying "4"
// gets the 409.
Response updateStage(DemoServer &server, LeadRow &lead, const DemoUser &user, const RecordedRequest &request)
{
    if (!capability(user, "update_vudar") && !capability(user, "branch_crm_update_lead_stage"))
        return DemoServer::failure(403, "stage_forbidden", QStringLiteral("Tài khoản chưa có quyền đổi giai đoạn Lead."));
    const json::object body = DemoServer::body(request);
    const QString key = DemoServer::text(body, "stage_key");
    if (!LeadStage::fromKey(key))
        return DemoServer::failure(422, "invalid_stage", QStringLiteral("Giai đoạn không hợp lệ."));
    if (DemoServer::text(body, "stage_conversation_id") != lead.conversation->id)
        return DemoServer::failure(422, "stage_conversation_mismatch", QStringLiteral("Hồ sơ không thuộc hội thoại này."));
    if (DemoServer::text(body, "stage_lock_version") != QString::number(lead.lockVersion))
        return DemoServer::failure(409, "stage_lock_conflict",
                                   QStringLiteral("Hồ sơ vừa được người khác cập nhật. Vui lòng tải lại."));
    lead.stageKey = key;
    ++lead.lockVersion;
    // The new time also moves the lead towards the top of list(), which sorts by it.
    lead.updatedAt = server.now();
    const ConversationRow *conversation = lead.conversation;
    // Tells those who could open the lead without naming a scope: the same test as in withLead().
    server.realtime().publish(QStringLiteral("lead_updated"),
                              json::object{{"lead_id", jsonText(lead.id)}, {"conversation_id", jsonText(conversation->id)}},
                              [&server, conversation](const DemoUser &u) {
                                  return server.data().visible(*conversation, u, QStringLiteral("assigned")) || u.readsWorkspace();
                              });
    return DemoServer::ok(server.data().leadRecord(lead));
}

} // namespace

void installLeadRoutes(DemoServer &server)
{
    // The handlers keep this pointer after the function returns, so the server must outlive them.
    DemoServer *s = &server;
    // The lead of the path, when the user may see it in the scope asked for (any scope for a change).
    const auto withLead = [s](auto action) {
        return [s, action](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) -> Response {
            LeadRow *lead = s->data().lead(m.captured(1));
            const QString scope = r.queryValue(QStringLiteral("scope"));
            // The lead is tested first because the rest dereferences it. A refused scope ends as
            // "not visible": scope=other is a 422 in list() but a 404 here.
            const bool visible = lead
                && (scope.isEmpty() ? s->data().visible(*lead->conversation, user, QStringLiteral("assigned")) || user.readsWorkspace()
                                    : !refusedScope(scope, user) && s->data().visible(*lead->conversation, user, scope));
            // An unknown id and a hidden lead get the same answer, so the reply does not tell
            // whether the lead exists.
            if (!visible)
                return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy Lead hoặc bạn không có quyền."));
            return action(*lead, r, user);
        };
    };
    server.authorized("GET", DemoServer::api(QStringLiteral("/vudar")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          return list(*s, r, user);
                      });
    server.authorized("GET", DemoServer::api(QStringLiteral("/vudar/([1-9][0-9]*)")),
                      withLead([s](LeadRow &lead, const RecordedRequest &, const DemoUser &) {
                          return DemoServer::ok(s->data().leadRecord(lead));
                      }));
    // Seeing the lead is not enough for a change: updateStage() then asks for a capability of its
    // own.
    server.authorized("PATCH", DemoServer::api(QStringLiteral("/vudar/([1-9][0-9]*)")),
                      withLead([s](LeadRow &lead, const RecordedRequest &r, const DemoUser &user) {
                          return updateStage(*s, lead, user, r);
                      }));
}

} // namespace vudar::testing::demo
