// The signed-in user's own resources.

#include "support/fake_server/routes.h"

namespace vudar::testing::demo {

void installUserRoutes(DemoServer &server)
{
    // The handler keeps no state: the capabilities come straight from the demo user that the
    // request was authorized as.
    server.authorized("GET", DemoServer::api(QStringLiteral("/users/me/capabilities")),
                      [](const RecordedRequest &, const DemoUser &user, const QRegularExpressionMatch &) {
                          return DemoServer::ok(user.capabilities);
                      });
}

} // namespace vudar::testing::demo
