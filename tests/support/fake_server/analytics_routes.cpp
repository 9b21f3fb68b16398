// The dashboard figures that the shell's rail shows (unread conversations, today's new leads), counted
// from the sample data in the scope asked for.

#include "support/fake_server/routes.h"

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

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
    return DemoServer::ok(json::object{{"scope", scope.toStdString()},
                                       {"days", days},
                                       {"unread", unread},
                                       {"conversations_today", today},
                                       {"new_vudar", newLeads}});
}

} // namespace

void installAnalyticsRoutes(DemoServer &server)
{
    DemoServer *s = &server;
    server.authorized("GET", DemoServer::api(QStringLiteral("/analytics/dashboard")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          return dashboard(*s, r, user);
                      });
}

} // namespace vudar::testing::demo
