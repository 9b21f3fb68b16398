// The control endpoints through which a person or a test makes the server do something of its own accord.
// They need no session: the server listens on 127.0.0.1 only.
//
// POST /__control/event with a JSON map:
//   {"type": "message_created", "conversation_id": "1001", "text": "…"}  a customer writes (both fields optional)
//   {"type": "personal_zalo_changed"}                                  the personal Zalo threads changed
//   {"type": "<anything else>", "data": {…}}                           that event, pushed to everyone
// The answer: {"ok": true, "data": {"event_id": …, "sockets": …}}.
//
// POST /__control/expire-tokens ends every access token at once, so that the next request of each client
// refreshes its session.
//
// POST /__control/pause answers every other request with 503 until POST /__control/resume, so that a send
// fails and "Gửi lại" can be tried by hand. Both answer {"ok": true, "data": {"paused": …}}.

#include "support/fake_server/realtime_hub.h"
#include "support/fake_server/routes.h"
#include "support/fake_server/session_registry.h"

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

Response control(DemoServer &server, const RecordedRequest &request)
{
    const std::optional<json::value> parsed = request.json();
    if (!parsed || !parsed->is_object())
        return DemoServer::failure(400, "invalid_body", QStringLiteral("The body must be a JSON map."));
    const json::object &body = parsed->get_object();
    const QString type = DemoServer::text(body, "type");
    qint64 eventId = 0;
    if (type.isEmpty() || type == u"message_created") {
        eventId = receiveCustomerMessage(server, DemoServer::text(body, "conversation_id"), DemoServer::text(body, "text"));
        if (eventId == 0)
            return DemoServer::failure(404, "not_found", QStringLiteral("No such conversation."));
    } else if (type == u"personal_zalo_changed") {
        if (!server.data().zaloThreads.empty())
            server.data().zaloThreads.front().lastAt = server.now();
        return DemoServer::ok(json::object{{"sockets", server.realtime().publishPersonalZaloChange()}});
    } else {
        const json::value *data = body.if_contains("data");
        eventId = server.realtime().publish(type, data && data->is_object() ? data->get_object() : json::object());
    }
    return DemoServer::ok(json::object{{"event_id", eventId}, {"sockets", server.realtime().readySockets()}});
}

} // namespace

void installControlRoutes(DemoServer &server)
{
    DemoServer *s = &server;
    server.open("POST", QStringLiteral("/__control/event"),
                [s](const RecordedRequest &r, const QRegularExpressionMatch &) { return control(*s, r); });
    server.open("POST", QStringLiteral("/__control/expire-tokens"), [s](const RecordedRequest &, const QRegularExpressionMatch &) {
        return DemoServer::ok(json::object{{"sessions", s->sessions().expireAccessTokens(s->now())}});
    });
    for (const bool pause : {true, false}) {
        server.open("POST", pause ? QStringLiteral("/__control/pause") : QStringLiteral("/__control/resume"),
                    [s, pause](const RecordedRequest &, const QRegularExpressionMatch &) {
                        s->setPaused(pause);
                        return DemoServer::ok(json::object{{"paused", pause}});
                    });
    }
}

} // namespace vudar::testing::demo
