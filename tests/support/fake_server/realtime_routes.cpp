// The realtime side: the inbox ticket and the websocket it opens.

#include "support/fake_server/realtime_hub.h"
#include "support/fake_server/routes.h"

namespace vudar::testing::demo {

namespace json = boost::json;

void installRealtimeRoutes(DemoServer &server)
{
    // Captured by the handlers below, so the server must outlive them.
    DemoServer *s = &server;
    server.authorized("POST", DemoServer::api(QStringLiteral("/realtime/ticket")),
                      [s](const RecordedRequest &, const DemoUser &user, const QRegularExpressionMatch &) {
                          // The 60 seconds in expires_at repeat the lifetime set in issueTicket,
                          // so change both together. The protocol named here is the same constant
                          // the websocket route accepts.
                          return DemoServer::ok(json::object{
                              {"ticket", jsonText(s->realtime().issueTicket(user, s->now()))},
                              {"url", jsonText(s->backend().wsUrl(QStringLiteral("/inbox-ws")).toString())},
                              {"protocol", jsonText(RealtimeHub::protocol)},
                              {"expires_at", jsonText(apiTime(s->now().addSecs(60)))}});
                      });
    // The socket is handed to the hub as soon as it opens, so that the hub is connected to its
    // signals and receives the authenticate frame.
    server.backend().onWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::accept({RealtimeHub::protocol})
                                                                  .withOnOpen([s](FakeSocket *socket) { s->realtime().adopt(socket); }));
}

} // namespace vudar::testing::demo
