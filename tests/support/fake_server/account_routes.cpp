// The account's own resources beyond signing in: work presence, the conversation distribution of the
// Fanpages and its websocket, and a few sign-ins on other devices so that the device list has
// something to sign out.
//
// POST /__control/distribution with {"page_id": 11} tells the page's watchers that its settings
// changed; with "close": 1000 (or 1008 …) it closes their sockets with that code instead.

#include "support/fake_server/distribution_hub.h"
#include "support/fake_server/realtime_hub.h"
#include "support/fake_server/routes.h"
#include "support/fake_server/session_registry.h"

#include <QHash>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// A missing key, null, 1 and "true" all count as false; just a JSON true gives true.
bool flag(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_bool() && value->as_bool();
}

std::optional<qint64> integer(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    // Boost.JSON stores 11 as int64 but 11.0 as a double, so 11.0 and "11" give nothing, as does a
    // number too large for int64.
    return value && value->is_int64() ? std::optional<qint64>(value->as_int64()) : std::nullopt;
}

// A branch director works in the scope's branch, which the request must name; an administrator who
// manages the distribution sees every page unscoped. Anyone else is refused.
struct Scope {
    bool allowed = false;
    // Empty for an administrator, which the handlers pass on to the hub's settings as no branch
    // limit.
    std::optional<qint64> branch;
};

Scope scopeOf(DemoServer &server, const RecordedRequest &r, const DemoUser &user)
{
    if (user.isBranchDirector()) {
        const qint64 branch = server.data().branchId;
        // The header must equal the decimal text exactly: for branch 3, "3" passes while "03" or a
        // missing header does not. The branch is filled in even when access is refused, so callers
        // check allowed first.
        return {r.header("X-VUR-Branch-Crm-Scope") == QByteArray::number(branch), branch};
    }
    return {flag(user.capabilities, "manage_auto_distribution"), std::nullopt};
}

// Does not check the branch header itself; both handlers do that before they call it. Availability
// comes from the shared table, while activity follows from the role alone.
Response presence(DemoServer &server, const DemoUser &user, const QHash<QString, QString> &availability)
{
    if (user.isBranchDirector())
        return DemoServer::ok(json::object{{"activity", "online"}, {"availability", jsonText(availability.value(user.id))}},
                              json::object{{"branch_crm_branch_id", server.data().branchId}});
    // Administrators are reported as offline and other staff as online, whether or not they have a
    // socket open.
    const bool online = user.role != u"admin";
    return DemoServer::ok(json::object{{"activity", online ? "online" : "offline"},
                                       {"availability", jsonText(availability.value(user.id))}});
}

} // namespace

// Users and socket adopters are read while this runs, so both must be set up on the server
// beforehand. The handlers share their state through the hub and the availability table.
void installAccountRoutes(DemoServer &server)
{
    // The handlers run long after this function returns and hold copies of this pointer and of
    // hub, so both objects must live as long as requests can arrive.
    DemoServer *s = &server;
    auto *hub = new DistributionHub(server.data(), &server);

    // Each account is also signed in on a phone and on an office computer.
    for (const DemoUser &user : server.data().users) {
        // The user id is part of the key, so each account gets its own entry, dated two hours
        // before the server's clock; the office one below is a day old.
        server.sessions().issue(user, QStringLiteral("phone-") + user.id, QStringLiteral("iPhone của ") + user.name,
                                server.now().addSecs(-2 * 3600));
        server.sessions().issue(user, QStringLiteral("office-") + user.id, QStringLiteral("Máy tính văn phòng"),
                                server.now().addDays(-1));
    }

    // Staff start ready to receive, directors busy, administrators without distribution.
    auto availability = std::make_shared<QHash<QString, QString>>();
    // The director test comes first and wins over the role. Accounts marked disabled stay so,
    // since the PUT handler below refuses them and accepts no other values than available and
    // busy.
    for (const DemoUser &user : server.data().users)
        availability->insert(user.id, user.isBranchDirector() ? QStringLiteral("busy")
                                      : user.role == u"admin"  ? QStringLiteral("disabled")
                                                               : QStringLiteral("available"));
    const QString presencePath = DemoServer::api(QStringLiteral("/users/me/presence"));
    server.authorized("GET", presencePath, [s, availability](const RecordedRequest &r, const DemoUser &user,
                                                            const QRegularExpressionMatch &) {
        // Just directors are bound to a branch here; other accounts may leave the header out.
        if (user.isBranchDirector() && r.header("X-VUR-Branch-Crm-Scope") != QByteArray::number(s->data().branchId))
            return DemoServer::failure(403, "branch_scope", QStringLiteral("Chi nhánh không thuộc phạm vi."));
        return presence(*s, user, *availability);
    });
    server.authorized("PUT", presencePath, [s, availability](const RecordedRequest &r, const DemoUser &user,
                                                            const QRegularExpressionMatch &) {
        const QString asked = DemoServer::text(DemoServer::body(r), "availability");
        // The value is checked before the permissions: an administrator who sends "away" gets 422,
        // but one who sends "busy" gets 403.
        if (asked != u"available" && asked != u"busy")
            return DemoServer::failure(422, "invalid_availability", QStringLiteral("Trạng thái nhận việc không hợp lệ."));
        if (availability->value(user.id) == u"disabled")
            return DemoServer::failure(403, "not_distributed", QStringLiteral("Tài khoản chưa được cấp quyền phân phối."));
        if (user.isBranchDirector() && r.header("X-VUR-Branch-Crm-Scope") != QByteArray::number(s->data().branchId))
            return DemoServer::failure(403, "branch_scope", QStringLiteral("Chi nhánh không thuộc phạm vi."));
        // Stored after every check has passed, so a refused request changes nothing, and before
        // the event goes out, so whoever reads presence in response finds the new value.
        availability->insert(user.id, asked);
        // The event names the account but not its new state. The filter admits that same account
        // alone, and it borrows user, so it is valid just while this handler runs.
        s->realtime().publish(QStringLiteral("assignment_presence_changed"), json::object{{"user_id", jsonText(user.id)}},
                              [&user](const DemoUser &u) { return u.id == user.id; });
        return presence(*s, user, *availability);
    });

    const QString settingsPath = DemoServer::api(QStringLiteral("/settings/assignment"));
    auto refused = [] { return DemoServer::failure(403, "forbidden", QStringLiteral("Chưa có quyền quản lý phân phối.")); };
    auto noPage = [] { return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy Fanpage.")); };
    server.authorized("GET", settingsPath, [s, hub, refused, noPage](const RecordedRequest &r, const DemoUser &user,
                                                                    const QRegularExpressionMatch &) {
        const Scope scope = scopeOf(*s, r, user);
        // Access is settled before the page is looked up, so a caller without rights gets 403
        // whether or not the page exists. PATCH and POST keep the same order.
        if (!scope.allowed)
            return refused();
        const QString channel = r.queryValue(QStringLiteral("channel_id"));
        std::optional<qint64> page;
        // A missing and an empty channel_id both ask for the settings without a page filter. Text
        // that is not a number converts to 0 and then has to pass hasPage() like any other id.
        if (!channel.isEmpty()) {
            page = channel.toLongLong();
            if (!hub->hasPage(*page))
                return noPage();
        }
        return DemoServer::ok(hub->settings(scope.branch, page));
    });
    server.authorized("PATCH", settingsPath, [s, hub, refused, noPage](const RecordedRequest &r, const DemoUser &user,
                                                                      const QRegularExpressionMatch &) {
        const Scope scope = scopeOf(*s, r, user);
        if (!scope.allowed)
            return refused();
        const json::object body = DemoServer::body(r);
        const std::optional<qint64> page = integer(body, "channel_id");
        // The empty test must come first, as it guards the dereference; past this line page is
        // known to hold an existing id.
        if (!page || !hub->hasPage(*page))
            return noPage();
        // A reference into the hub, so the assignments below take effect at once. The member list
        // is replaced, not merged, and without is_active the policy becomes inactive.
        DistributionHub::Policy &policy = hub->policy(*page);
        policy.active = flag(body, "is_active");
        policy.mode = DemoServer::text(body, "distribution_mode");
        policy.members.clear();
        // Ids arrive as JSON integers and are kept as decimal text: [4, "5", 6] stores "4" and "6"
        // and skips the string. Without an array the list stays empty.
        if (const json::value *ids = body.if_contains("member_ids"); ids && ids->is_array())
            for (const json::value &id : ids->as_array())
                if (id.is_int64())
                    policy.members.insert(QString::number(id.as_int64()));
        // Comes after the last change to the policy, so that a watcher who reloads on the
        // announcement sees the finished settings.
        hub->announce(*page);
        return DemoServer::ok(hub->settings(scope.branch, page));
    });
    // Changes no settings: it hands out what a client needs to open the distribution socket,
    // namely the sub-protocol to ask for and a ticket issued for this page at the server's current
    // time.
    server.authorized("POST", settingsPath, [s, hub, refused, noPage](const RecordedRequest &r, const DemoUser &user,
                                                                     const QRegularExpressionMatch &) {
        const Scope scope = scopeOf(*s, r, user);
        if (!scope.allowed)
            return refused();
        const std::optional<qint64> page = integer(DemoServer::body(r), "channel_id");
        if (!page || !hub->hasPage(*page))
            return noPage();
        return DemoServer::ok(json::object{{"protocol", jsonText(DistributionHub::protocol)},
                                           {"branch_id", s->data().branchId},
                                           {"page_id", *page},
                                           {"ticket", jsonText(hub->issueTicket(*page, s->now()))}});
    });

    // The inbox and the distribution share the address; the sub-protocol tells them apart.
    QStringList protocols{RealtimeHub::protocol, DistributionHub::protocol};
    // The list of accepted protocols is fixed here, so one registered later is not in it. The
    // adopter itself is looked up anew whenever a socket opens.
    protocols.append(server.socketAdopters().keys());
    server.backend().onWebSocket(QStringLiteral("/inbox-ws"),
                                 WebSocketAnswer::accept(protocols).withOnOpen([s, hub](FakeSocket *socket) {
                                     // The distribution is tested first, then the registered
                                     // adopters, where an unknown protocol yields an empty
                                     // function that tests false. What remains, including a socket
                                     // without a sub-protocol, goes to the inbox.
                                     if (socket->subprotocol() == DistributionHub::protocol)
                                         hub->adopt(socket);
                                     else if (const auto adopt = s->socketAdopters().value(socket->subprotocol()))
                                         adopt(socket);
                                     else
                                         s->realtime().adopt(socket);
                                 }));

    // Registered with open(), so the handler receives no user and makes no scope check; a test can
    // call it without signing in.
    server.open("POST", QStringLiteral("/__control/distribution"), [hub](const RecordedRequest &r, const QRegularExpressionMatch &) {
        const json::object body = DemoServer::body(r);
        const std::optional<qint64> page = integer(body, "page_id");
        if (!page || !hub->hasPage(*page))
            return DemoServer::failure(404, "not_found", QStringLiteral("No such page."));
        // An integer close takes precedence and nothing is announced: {"page_id": 11, "close":
        // 1008} closes, whereas "close": "1008" is not an integer and so leads to an announcement.
        if (const std::optional<qint64> code = integer(body, "close"))
            return DemoServer::ok(json::object{{"closed", hub->close(*page, int(*code))}});
        return DemoServer::ok(json::object{{"sockets", hub->announce(*page)}});
    });
}

} // namespace vudar::testing::demo
