// The notification feeds: the general one, the internal one of the company workspace, the branch CRM bell
// of a branch director (the general path under an explicit branch scope that the answer echoes), and the
// smart attendance check-in and check-out events of the ERP.

#include "support/fake_server/routes.h"

#include <functional>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Handed to DemoServer::window together with 50 whenever a feed is read, so the same bounds hold
// for the general, bell, internal and attendance feeds.
constexpr int kLargestFeed = 100;

// Null in read_at means unread. The key has to exist on every entry, since at() throws when it is
// missing. Callers pass the whole feed, so the count also covers entries beyond the page that is
// sent.
qint64 unreadIn(const std::vector<json::object> &feed)
{
    return std::count_if(feed.begin(), feed.end(), [](const json::object &n) { return n.at("read_at").is_null(); });
}

// Copies entries from the front in stored order, without sorting or an offset. A feed shorter than
// the limit is returned whole.
json::array firstOf(const std::vector<json::object> &feed, const RecordedRequest &request)
{
    const qsizetype limit = DemoServer::window(request, QString(), 50, kLargestFeed).limit;
    json::array items;
    for (qsizetype i = 0; i < qsizetype(feed.size()) && i < limit; ++i)
        items.push_back(feed[std::size_t(i)]);
    return items;
}

// JSON equality also compares the kind of value: the number 5 does not match the text "5". Callers
// must pass the id in the kind the feed stores. The pointer refers into the vector and holds until
// the vector is changed in size; null means no such entry.
json::object *entry(std::vector<json::object> &feed, const json::value &id)
{
    for (json::object &n : feed)
        if (n.at("id") == id)
            return &n;
    return nullptr;
}

// Marks unread entries read; how many changed.
qint64 markAll(std::vector<json::object> &feed, const QDateTime &now)
{
    qint64 changed = 0;
    for (json::object &n : feed) {
        // Entries already read keep their first read time and are not counted, so a second call
        // straight after the first returns 0.
        if (n.at("read_at").is_null()) {
            n["read_at"] = jsonText(apiTime(now));
            ++changed;
        }
    }
    return changed;
}

// The bell answers only a branch director whose bell covers the branch named in the scope header.
std::optional<Response> bellRefusal(DemoServer &server, const DemoUser &user, const QByteArray &scope)
{
    const json::value *bell = user.capabilities.if_contains("branch_crm_bell");
    // The order of the tests matters: the capability may be absent, and get_bool may be called
    // just on a value that is a boolean.
    const bool granted = user.isBranchDirector() && bell && bell->is_bool() && bell->get_bool();
    // The header is compared byte for byte with the branch number, so for branch 3 the text "3"
    // passes and "03" does not.
    if (!granted || scope != QByteArray::number(server.data().branchId))
        return DemoServer::failure(403, "branch_scope_forbidden", QStringLiteral("Tài khoản không phụ trách chi nhánh này."));
    return std::nullopt;
}

// Counts at the moment of the call, so a handler that marks entries has to do that first.
json::object bellMeta(DemoServer &server)
{
    return json::object{{"branch_crm_branch_id", server.data().branchId}, {"unread_count", unreadIn(server.data().bell)}};
}

// A non-empty value is what sends a request on the general paths to the bell instead of the user's
// own feed.
QByteArray bellScope(const RecordedRequest &request)
{
    return request.header("X-VUR-Branch-CRM-Scope");
}

// One notification read, as the general, internal and bell feeds all answer it; the meta is taken afterwards.
Response markOne(std::vector<json::object> &feed, const json::value &id, const QDateTime &now,
                 const std::function<json::object()> &meta = {})
{
    json::object *n = entry(feed, id);
    if (!n)
        return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy thông báo."));
    // An entry read earlier keeps its time, so repeating the call gives the same read_at.
    if (n->at("read_at").is_null())
        (*n)["read_at"] = jsonText(apiTime(now));
    // By now read_at is set, so a bell with three unread entries reports 2 after one of them is
    // read. The test on meta is needed because calling an empty std::function throws.
    return DemoServer::ok(json::object{{"id", jsonText(DemoServer::text(*n, "id"))}, {"read_at", n->at("read_at")}},
                          meta ? meta() : json::object());
}

} // namespace

void installNotificationRoutes(DemoServer &server)
{
    // The handlers keep this plain pointer and run after this function has returned, so the server
    // must outlive them.
    DemoServer *s = &server;
    server.authorized("GET", DemoServer::api(QStringLiteral("/notifications")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          // With the scope header the answer is either the bell or a refusal; it
                          // does not fall back to the general feed.
                          if (!bellScope(r).isEmpty()) {
                              if (const std::optional<Response> refusal = bellRefusal(*s, user, bellScope(r)))
                                  return *refusal;
                              return DemoServer::ok(firstOf(s->data().bell, r), bellMeta(*s));
                          }
                          const std::vector<json::object> &feed = s->data().notifications[user.id];
                          return DemoServer::ok(firstOf(feed, r), json::object{{"unread_count", unreadIn(feed)}});
                      });
    // At most 18 digits without a leading zero, so the id fits a qint64 and toLongLong cannot
    // overflow. It is looked up as a number.
    server.authorized("POST", DemoServer::api(QStringLiteral("/notifications/([1-9][0-9]{0,17})/read")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          const json::value id = m.captured(1).toLongLong();
                          if (!bellScope(r).isEmpty()) {
                              if (const std::optional<Response> refusal = bellRefusal(*s, user, bellScope(r)))
                                  return *refusal;
                              return markOne(s->data().bell, id, s->now(), [s] { return bellMeta(*s); });
                          }
                          return markOne(s->data().notifications[user.id], id, s->now());
                      });
    server.authorized("POST", DemoServer::api(QStringLiteral("/notifications/read-all")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          if (!bellScope(r).isEmpty()) {
                              if (const std::optional<Response> refusal = bellRefusal(*s, user, bellScope(r)))
                                  return *refusal;
                              // Marking is a statement of its own ahead of the answer, so bellMeta
                              // reports 0 unread. The bell replies with ok and that meta, while
                              // the general feed below replies with the number of entries changed.
                              markAll(s->data().bell, s->now());
                              return DemoServer::ok(json::object{{"ok", true}}, bellMeta(*s));
                          }
                          return DemoServer::ok(json::object{{"updated", markAll(s->data().notifications[user.id], s->now())}});
                      });

    server.authorized("GET", DemoServer::api(QStringLiteral("/internal/notifications")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          const std::vector<json::object> &feed = s->data().internalNotifications[user.id];
                          return DemoServer::ok(firstOf(feed, r), json::object{{"unread_count", unreadIn(feed)}});
                      });
    // Up to 19 digits are allowed here because the id stays text and is not converted to a number.
    server.authorized("POST", DemoServer::api(QStringLiteral("/internal/notifications/([1-9][0-9]{0,18})/read")),
                      [s](const RecordedRequest &, const DemoUser &user, const QRegularExpressionMatch &m) {
                          // Internal entries are looked up by prefixed text: path id 5 becomes
                          // "internal:5".
                          return markOne(s->data().internalNotifications[user.id],
                                         jsonText(QStringLiteral("internal:") + m.captured(1)), s->now());
                      });
    server.authorized("POST", DemoServer::api(QStringLiteral("/internal/notifications/read-all")),
                      [s](const RecordedRequest &, const DemoUser &user, const QRegularExpressionMatch &) {
                          return DemoServer::ok(
                              json::object{{"updated", markAll(s->data().internalNotifications[user.id], s->now())}});
                      });

    server.authorized("GET", DemoServer::erp(QStringLiteral("/attendance/smart/notifications")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          const std::vector<json::object> &events = s->data().attendanceEvents[user.id];
                          // Here the unread count sits beside the items in the data itself,
                          // whereas the other feeds put it in the meta.
                          return DemoServer::ok(json::object{{"items", firstOf(events, r)}, {"unread_count", unreadIn(events)}});
                      });
    server.authorized("POST", DemoServer::erp(QStringLiteral("/attendance/smart/notifications/read")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          // The event id comes from the request body instead of the path and is
                          // matched as text; an id that is not in the user's events gets the 404
                          // of markOne.
                          const QString id = DemoServer::text(DemoServer::body(r), "event_id");
                          return markOne(s->data().attendanceEvents[user.id], jsonText(id), s->now());
                      });
}

} // namespace vudar::testing::demo
