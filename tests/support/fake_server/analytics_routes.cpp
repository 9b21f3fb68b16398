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

// These four stand outside the anonymous namespace below, so they keep external linkage and other
// source files can link to them. A change to a signature here must be made at its definition too,
// otherwise the two become separate overloads.
void installDashboardKpiRoutes(DemoServer &server);
json::object branchDashboardFigures(const DemoServer &server, qint64 days);
json::object branchFunnelFigures();
json::object staffReport(DemoServer &server, const RecordedRequest &request, bool branch);

namespace {

// Servers whose dashboard answers break the scope echo.
QSet<const DemoServer *> &brokenEcho()
{
    // Keyed by the server's address, so breaking the echo of one server leaves the others in the
    // same process alone. The set is shared by the control route, which fills it, and by
    // echoedScope, which reads it.
    static QSet<const DemoServer *> servers;
    return servers;
}

// Both the dashboard and the lead funnel answer through this, so one control call breaks both. A
// broken server asked for "workspace" says "personal", and says "workspace" for every other scope;
// the figures themselves stay those of the scope asked for.
std::string echoedScope(const DemoServer &server, const QString &scope)
{
    if (brokenEcho().contains(&server))
        return scope == u"workspace" ? "personal" : "workspace";
    return scope.toStdString();
}

// A trend over the period with two missing days, the counts varying by day.
json::array trend(const QDateTime &now, qint64 days)
{
    // Rows run from the oldest day to today. Counting i down from days - 1 to 0 makes i the age of
    // the row in days, so the last row is today.
    json::array rows;
    // The date is read seven hours after Vietnam's midnight. A midnight held in UTC falls at 17:00
    // the day before, and without this step the trend would end a day early.
    const QDate today = DemoServer::vietnamMidnight(now).addSecs(7 * 3600).date();
    // The gaps are the days three and four days ago. A period of 7 days therefore gives 5 rows, 4
    // and 5 days both give 3 rows, and a period of 3 days or less has no gap.
    for (qint64 i = days - 1; i >= 0; --i) {
        if (i == 3 || i == 4)
            continue;
        const QDate day = today.addDays(-i);
        // Depends on the day of the month alone, so a date has the same figures whatever the
        // period. The 15th gives 105 % 13 = 1, so 9 conversations and 27 replies plus the weekday
        // number; the range is 8 to 20 conversations.
        const qint64 conversations = 8 + (day.day() * 7) % 13;
        rows.push_back(json::object{{"date", day.toString(Qt::ISODate).toStdString()},
                                    {"conversations", conversations},
                                    {"replies", conversations * 3 + day.dayOfWeek()}});
    }
    return rows;
}

// Keeps the rows in the order written at the call, zero values included, so a breakdown still
// lists a label that has nothing to count.
json::array labelled(std::initializer_list<std::pair<const char *, qint64>> rows)
{
    json::array out;
    for (const auto &[label, value] : rows)
        out.push_back(json::object{{"label", label}, {"value", value}});
    return out;
}

// Only an exact "workspace" selects the team's figures and needs the right to read them. Any other
// scope, an empty one too, gets the personal figures and is echoed as it was sent.
Response leadFunnel(DemoServer &server, const RecordedRequest &request, const DemoUser &user)
{
    const QString scope = request.queryValue(QStringLiteral("scope"));
    if (scope == u"workspace" && !user.readsWorkspace())
        return DemoServer::failure(403, "scope_forbidden", QStringLiteral("Tài khoản chưa có quyền xem số liệu toàn bộ."));
    const bool team = scope == u"workspace";
    // Two figures appear twice and must be changed together: with_phone repeats phone_captured (29
    // or 7), and working in the summary repeats working in the funnel (9 or 2).
    return DemoServer::ok(json::object{
        {"scope", echoedScope(server, scope)},
        {"funnel", json::object{{"new", team ? 48 : 12}, {"consulted", team ? 36 : 9}, {"phone_captured", team ? 29 : 7},
                                {"appointment", team ? 17 : 4}, {"arrived", team ? 12 : 3}, {"working", team ? 9 : 2},
                                {"follow_up", team ? 6 : 1}, {"rejected", team ? 4 : 0}, {"unsuitable", team ? 3 : 0}}},
        {"summary", json::object{{"with_phone", team ? 29 : 7}, {"working", team ? 9 : 2}}},
        {"followups", json::object{{"overdue", team ? 5 : 1}}}});
}

// Mixes two kinds of figures: unread, unanswered, conversations_today and new_vudar are counted
// from the sample data, while the rest are constants picked by scope, apart from the generated
// trend.
Response dashboard(DemoServer &server, const RecordedRequest &request, const DemoUser &user)
{
    const QString scope = request.queryValue(QStringLiteral("scope"));
    // The scope is checked before the right to it, so an unknown scope is a 422 for every account
    // and the 403 is left for a valid "workspace" that the account may not read.
    if (scope != u"personal" && scope != u"workspace")
        return DemoServer::failure(422, "invalid_scope", QStringLiteral("Phạm vi số liệu không hợp lệ."));
    if (scope == u"workspace" && !user.readsWorkspace())
        return DemoServer::failure(403, "scope_forbidden", QStringLiteral("Tài khoản chưa có quyền xem số liệu toàn bộ."));
    // The conversations of the personal figures are the user's own, as the inbox's "assigned" list.
    const QString inboxScope = scope == u"workspace" ? QStringLiteral("workspace") : QStringLiteral("assigned");
    // Taken once, so conversations and leads are held against the same start of day. The
    // comparisons below include midnight itself.
    const QDateTime midnight = DemoServer::vietnamMidnight(server.now());
    qint64 unread = 0;
    qint64 today = 0;
    for (const ConversationRow &row : server.data().conversations) {
        if (!server.data().visible(row, user, inboxScope))
            continue;
        // Counts conversations, not messages: a row with five unread messages adds one.
        if (row.unread > 0)
            ++unread;
        if (row.createdAt >= midnight)
            ++today;
    }
    // A lead has no visibility of its own and follows its conversation. The pointer is
    // dereferenced without a test, so each lead in the sample data needs a conversation.
    qint64 newLeads = 0;
    for (const LeadRow &lead : server.data().leads)
        if (server.data().visible(*lead.conversation, user, inboxScope) && lead.createdAt >= midnight)
            ++newLeads;
    // A missing or non-numeric value converts to 0 and, like a negative one, is raised to 1, so
    // the trend always holds at least today.
    const qint64 days = std::max<qint64>(1, request.queryValue(QStringLiteral("days")).toLongLong());
    const bool team = scope == u"workspace";
    // The statuses repeat two of the counters: processing is 14 or 4 in both places and
    // waiting_customer 6 or 2. Change them as pairs, or the breakdown contradicts the counters.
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
    // Personal answers leave these keys out altogether instead of sending zeros or empty lists.
    if (team) {
        answer["online_employees"] = 6;
        answer["offline_employees"] = 2;
        answer["employees"] = labelled({{"Nguyễn Thị Lan", 9}, {"Trần Văn Minh", 7}, {"Lê Thu Hà", 4}});
    }
    return DemoServer::ok(std::move(answer));
}

} // namespace

// What a branch's dashboard shows beside its lead counts: a branch-sized team overview.
json::object branchDashboardFigures(const DemoServer &server, qint64 days)
{
    // The result carries no scope, days, unread or new_vudar key. As in the overview above,
    // processing (7) and waiting_customer (4) stand both as counters and in the statuses, and have
    // to agree.
    return json::object{{"unanswered", 3},
                        {"conversations_today", 5},
                        {"over_sla", 2},
                        {"processing_conversations", 7},
                        {"waiting_customer", 4},
                        {"online_employees", 4},
                        {"offline_employees", 1},
                        {"converted_vudar", 11},
                        {"vudar_with_phone", 19},
                        {"created_today_supported", true},
                        {"over_sla_filter", "inbox-overdue-v1"},
                        {"first_response_seconds", 486},
                        {"response_rate", 94.2},
                        {"conversion_rate", 20.5},
                        {"trend", trend(server.now(), days)},
                        {"fanpages", labelled({{"Tuyển dụng Bình Dương", 24}, {"Việc làm KCN Sóng Thần", 13}})},
                        {"statuses", labelled({{"unassigned", 2}, {"assigned", 6}, {"processing", 7},
                                               {"waiting_customer", 4}, {"completed", 17}, {"recalled", 1}})},
                        {"employees", labelled({{"Trần Thị Mai", 5}, {"Lê Văn Hùng", 3}, {"Vũ Thị Lan", 2}})}};
}

json::object branchFunnelFigures()
{
    // Has the layout of the lead funnel's answer without the scope. The summary repeats
    // phone_captured (16) and working (5) from the funnel.
    return json::object{{"funnel", json::object{{"new", 26}, {"consulted", 20}, {"phone_captured", 16}, {"appointment", 9},
                                                {"arrived", 7}, {"working", 5}, {"follow_up", 3}, {"rejected", 2},
                                                {"unsuitable", 1}}},
                        {"summary", json::object{{"with_phone", 16}, {"working", 5}}},
                        {"followups", json::object{{"overdue", 2}}}};
}

// Each employee's handling of conversations over the period, narrowed by the filters asked for
// (echoed under "filters.selected"), with the conversations of theirs that need attention. A branch
// report has half the employees.
json::object staffReport(DemoServer &server, const RecordedRequest &request, bool branch)
{
    const qint64 days = std::max<qint64>(1, request.queryValue(QStringLiteral("days")).toLongLong());
    const QString channel = request.queryValue(QStringLiteral("channel_id"));
    const QString source = request.queryValue(QStringLiteral("source"));
    const QString userId = request.queryValue(QStringLiteral("user_id"));
    const DemoData &data = server.data();
    // An unset filter is reported as null, not as an empty string, so "selected" tells no choice
    // from a chosen value.
    const auto orNull = [](const QString &v) { return v.isEmpty() ? json::value(nullptr) : json::value(jsonText(v)); };
    static const char *const roles[] = {"Chuyên viên tuyển dụng", "Trưởng nhóm", "Cộng tác viên"};
    static const char *const presences[] = {"online", "busy", "offline"};
    json::array staff;
    json::array employees;
    qint64 replies = 0;
    qint64 leads = 0;
    qint64 phones = 0;
    // A branch sees at most the first four employees in data order, and fewer when the data holds
    // fewer.
    const std::size_t count = branch ? std::min<std::size_t>(4, data.employees.size()) : data.employees.size();
    for (std::size_t i = 0; i < count; ++i) {
        const DemoEmployee &e = data.employees[i];
        // Added before the filter below, so the list of employees to choose from stays complete
        // when the report is narrowed to one of them.
        employees.push_back(json::object{{"user_id", e.id.toLongLong()}, {"user_name", jsonText(e.name)}});
        if (!userId.isEmpty() && userId != e.id)
            continue;
        // Narrower filters and shorter periods see less.
        const qint64 scale = std::max<qint64>(1, days / 7) * (channel.isEmpty() ? 2 : 1) * (source.isEmpty() ? 2 : 1);
        // One-based position in the data, which also serves as the rank. It is not renumbered
        // under a user filter, so an employee has the same rank alone as in the full list.
        const qint64 k = qint64(i) + 1;
        // Multiplication and remainder bind equally from the left, so this is (6 * k) % 37 and the
        // bracket stays between 4 and 40. For 30 days without channel or source, scale is 4 * 2 *
        // 2 = 16 and the first employee sent 16 * 34 = 544; choosing a channel halves that.
        const qint64 sent = scale * (40 - 6 * k % 37);
        json::array attention;
        for (const ConversationRow &row : data.conversations) {
            // The assignee is compared by address, so e must remain a reference into the server's
            // own employees; a copy would match no conversation. The first three unread ones in
            // data order are kept.
            if (row.assignee != &e || row.unread == 0 || attention.size() >= 3)
                continue;
            // The list is still empty while its first entry is built, so that entry alone is
            // marked over the SLA.
            attention.push_back(json::object{{"conversation_id", row.id.toLongLong()},
                                             {"customer_name", jsonText(row.customerName)},
                                             {"page_name", row.channel ? json::value(jsonText(row.channel->name)) : json::value(nullptr)},
                                             {"last_message_preview", jsonText(row.lastMessage)},
                                             {"over_sla", attention.empty() ? 1 : 0}});
        }
        // The offsets keep the counts plausible for each k: received (12) over replied (10) over
        // sampled (9) over completed (6), and leads (5) over leads with a phone (3). The last
        // employee is disabled only when more than two are reported, so a tiny list stays active.
        json::object record{{"user_id", e.id.toLongLong()},
                            {"user_name", jsonText(e.name)},
                            {"role", roles[i % 3]},
                            {"account_state", i == count - 1 && count > 2 ? "disabled" : "active"},
                            {"presence_status", presences[i % 3]},
                            {"rank", k},
                            {"successful_reply_count", sent},
                            {"received_conversations", scale * (12 + k)},
                            {"replied_conversations", scale * (10 + k)},
                            {"first_response_seconds", 45 + 230 * (k - 1)},
                            {"median_response_seconds", 120 * k},
                            {"response_sample_count", scale * (9 + k)},
                            {"completed_conversations", scale * (6 + k)},
                            {"completion_rate", 92.5 - 7.25 * double(k)},
                            {"lead_count", scale * (5 + k)},
                            {"phone_lead_count", scale * (3 + k)},
                            {"transfer_count", k % 3},
                            {"open_count", 4 + k},
                            {"waiting_reply_count", k % 4},
                            {"sla_due", (k * 2) % 5},
                            {"failed_reply_count", k == 2 ? 1 : 0},
                            {"last_reply_at", jsonText(server.now().addSecs(-900 * k).toString(Qt::ISODate))},
                            {"attention_conversations", std::move(attention)}};
        // The newest colleague has no answered customer yet.
        if (k != 3)
            record["avg_response_seconds"] = 200 * k + 25;
        // Only employees who passed the filter reach this point, so the summary's sums narrow with
        // the staff list. Its rates and response times are constants.
        replies += sent;
        leads += scale * (5 + k);
        phones += scale * (3 + k);
        staff.push_back(std::move(record));
    }
    // The choice of channels holds the Facebook ones whatever channel is selected.
    json::array channels;
    for (const DemoChannel &c : data.channels)
        if (c.connectorKey == u"facebook")
            channels.push_back(json::object{{"id", c.id.toLongLong()}, {"name", jsonText(c.name)}});
    json::object answer{
        {"period_days", days},
        {"summary", json::object{{"successful_reply_count", replies},
                                 {"replied_conversations", replies / 3},
                                 {"first_response_seconds", 312},
                                 {"avg_response_seconds", 486},
                                 {"median_response_seconds", 3725},
                                 {"lead_count", leads},
                                 {"phone_lead_count", phones},
                                 {"completion_rate", 87.25},
                                 {"failed_reply_count", 1}}},
        {"filters", json::object{{"channels", std::move(channels)},
                                 {"sources", json::array{"Facebook", "Zalo", "Website", "Giới thiệu"}},
                                 {"employees", std::move(employees)},
                                 {"selected", json::object{{"channel_id", orNull(channel)}, {"user_id", orNull(userId)},
                                                           {"source", orNull(source)}}}}},
        {"staff", std::move(staff)}};
    return answer;
}

void installAnalyticsRoutes(DemoServer &server)
{
    // The handlers run after this method has returned and keep only this pointer, so the server
    // has to outlive them.
    DemoServer *s = &server;
    installDashboardKpiRoutes(server);
    server.authorized("GET", DemoServer::api(QStringLiteral("/analytics/dashboard")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          return dashboard(*s, r, user);
                      });
    server.authorized("GET", DemoServer::api(QStringLiteral("/analytics/lead-360")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          return leadFunnel(*s, r, user);
                      });
    server.authorized("GET", DemoServer::api(QStringLiteral("/analytics/staff")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          // Managers get this report even without the right to read the workspace,
                          // unlike the workspace scope of the two routes above.
                          if (!user.readsWorkspace() && user.role != u"manager")
                              return DemoServer::failure(403, "staff_forbidden", QStringLiteral("Tài khoản chưa có quyền xem hiệu suất nhân viên."));
                          return DemoServer::ok(staffReport(*s, r, false));
                      });
    server.open("POST", QStringLiteral("/__control/dashboard-scope"), [s](const RecordedRequest &r, const QRegularExpressionMatch &) {
        const std::optional<json::value> body = r.json();
        // Points into body, which must therefore live as long as it is read. It is null when the
        // body is no JSON, no object or lacks the key.
        const json::value *broken = body && body->is_object() ? body->get_object().if_contains("broken") : nullptr;
        // Only a literal true breaks the echo. False, another type or a missing key all mend it,
        // and repeating either call changes nothing.
        if (broken && broken->is_bool() && broken->get_bool())
            brokenEcho().insert(s);
        else
            brokenEcho().remove(s);
        return DemoServer::ok(json::object{{"broken", brokenEcho().contains(s)}});
    });
}

} // namespace vudar::testing::demo
