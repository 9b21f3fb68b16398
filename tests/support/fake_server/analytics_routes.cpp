// The dashboard figures: the rail's counts (unread conversations, today's new leads) counted from the
// sample data in the scope asked for, and the overview's counters, trend (with missing days),
// breakdowns, response quality and recruitment funnel around them.
//
// POST /__control/dashboard-scope {"broken": true} makes the next answers echo the other scope, so
// that the overview's refusal can be seen; {"broken": false} mends it.

#include "support/fake_server/routes.h"

#include <QSet>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Servers whose dashboard answers break the scope echo.
QSet<const DemoServer *> &brokenEcho()
{
    static QSet<const DemoServer *> servers;
    return servers;
}

std::string echoedScope(const DemoServer &server, const QString &scope)
{
    if (brokenEcho().contains(&server))
        return scope == u"workspace" ? "personal" : "workspace";
    return scope.toStdString();
}

// A trend over the period with two missing days, the counts varying by day.
json::array trend(const QDateTime &now, qint64 days)
{
    json::array rows;
    const QDate today = DemoServer::vietnamMidnight(now).addSecs(7 * 3600).date();
    for (qint64 i = days - 1; i >= 0; --i) {
        if (i == 3 || i == 4)
            continue;
        const QDate day = today.addDays(-i);
        const qint64 conversations = 8 + (day.day() * 7) % 13;
        rows.push_back(json::object{{"date", day.toString(Qt::ISODate).toStdString()},
                                    {"conversations", conversations},
                                    {"replies", conversations * 3 + day.dayOfWeek()}});
    }
    return rows;
}

json::array labelled(std::initializer_list<std::pair<const char *, qint64>> rows)
{
    json::array out;
    for (const auto &[label, value] : rows)
        out.push_back(json::object{{"label", label}, {"value", value}});
    return out;
}

Response leadFunnel(DemoServer &server, const RecordedRequest &request, const DemoUser &user)
{
    const QString scope = request.queryValue(QStringLiteral("scope"));
    if (scope == u"workspace" && !user.readsWorkspace())
        return DemoServer::failure(403, "scope_forbidden", QStringLiteral("Tài khoản chưa có quyền xem số liệu toàn bộ."));
    const bool team = scope == u"workspace";
    return DemoServer::ok(json::object{
        {"scope", echoedScope(server, scope)},
        {"funnel", json::object{{"new", team ? 48 : 12}, {"consulted", team ? 36 : 9}, {"phone_captured", team ? 29 : 7},
                                {"appointment", team ? 17 : 4}, {"arrived", team ? 12 : 3}, {"working", team ? 9 : 2},
                                {"follow_up", team ? 6 : 1}, {"rejected", team ? 4 : 0}, {"unsuitable", team ? 3 : 0}}},
        {"summary", json::object{{"with_phone", team ? 29 : 7}, {"working", team ? 9 : 2}}},
        {"followups", json::object{{"overdue", team ? 5 : 1}}}});
}

Response dashboard(DemoServer &server, const RecordedRequest &request, const DemoUser &user)
{
    const QString scope = request.queryValue(QStringLiteral("scope"));
    if (scope != u"personal" && scope != u"workspace")
        return DemoServer::failure(422, "invalid_scope", QStringLiteral("Phạm vi số liệu không hợp lệ."));
    if (scope == u"workspace" && !user.readsWorkspace())
        return DemoServer::failure(403, "scope_forbidden", QStringLiteral("Tài khoản chưa có quyền xem số liệu toàn bộ."));
    // The conversations of the personal figures are the user's own, as the inbox's "assigned" list.
    const QString inboxScope = scope == u"workspace" ? QStringLiteral("workspace") : QStringLiteral("assigned");
    const QDateTime midnight = DemoServer::vietnamMidnight(server.now());
    qint64 unread = 0;
    qint64 today = 0;
    for (const ConversationRow &row : server.data().conversations) {
        if (!server.data().visible(row, user, inboxScope))
            continue;
        if (row.unread > 0)
            ++unread;
        if (row.createdAt >= midnight)
            ++today;
    }
    qint64 newLeads = 0;
    for (const LeadRow &lead : server.data().leads)
        if (server.data().visible(*lead.conversation, user, inboxScope) && lead.createdAt >= midnight)
            ++newLeads;
    const qint64 days = std::max<qint64>(1, request.queryValue(QStringLiteral("days")).toLongLong());
    const bool team = scope == u"workspace";
    json::object answer{{"scope", echoedScope(server, scope)},
                        {"days", days},
                        {"unread", unread},
                        {"conversations_today", today},
                        {"new_vudar", newLeads},
                        {"unanswered", unread},
                        {"over_sla", team ? 3 : 1},
                        {"processing_conversations", team ? 14 : 4},
                        {"waiting_customer", team ? 6 : 2},
                        {"converted_vudar", team ? 21 : 5},
                        {"vudar_with_phone", team ? 38 : 9},
                        {"created_today_supported", true},
                        {"over_sla_filter", "inbox-overdue-v1"},
                        {"first_response_seconds", team ? 754 : 312},
                        {"response_rate", team ? 92.4 : 96.1},
                        {"conversion_rate", team ? 18.6 : 22.0},
                        {"trend", trend(server.now(), days)},
                        {"fanpages", labelled({{"Tuyển dụng Đà Nẵng", team ? 42 : 11}, {"Việc làm Huế", team ? 27 : 6},
                                               {"Tuyển dụng Quảng Nam", team ? 13 : 0}})},
                        {"statuses", labelled({{"unassigned", team ? 5 : 0}, {"assigned", team ? 11 : 3},
                                               {"processing", team ? 14 : 4}, {"waiting_customer", team ? 6 : 2},
                                               {"completed", team ? 30 : 8}, {"recalled", team ? 2 : 0}})}};
    if (team) {
        answer["online_employees"] = 6;
        answer["offline_employees"] = 2;
        answer["employees"] = labelled({{"Nguyễn Thị Lan", 9}, {"Trần Văn Minh", 7}, {"Lê Thu Hà", 4}});
    }
    return DemoServer::ok(std::move(answer));
}

} // namespace

void installAnalyticsRoutes(DemoServer &server)
{
    DemoServer *s = &server;
    server.authorized("GET", DemoServer::api(QStringLiteral("/analytics/dashboard")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          return dashboard(*s, r, user);
                      });
    server.authorized("GET", DemoServer::api(QStringLiteral("/analytics/lead-360")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          return leadFunnel(*s, r, user);
                      });
    server.open("POST", QStringLiteral("/__control/dashboard-scope"), [s](const RecordedRequest &r, const QRegularExpressionMatch &) {
        const std::optional<json::value> body = r.json();
        const json::value *broken = body && body->is_object() ? body->get_object().if_contains("broken") : nullptr;
        if (broken && broken->is_bool() && broken->get_bool())
            brokenEcho().insert(s);
        else
            brokenEcho().remove(s);
        return DemoServer::ok(json::object{{"broken", brokenEcho().contains(s)}});
    });
}

} // namespace vudar::testing::demo
