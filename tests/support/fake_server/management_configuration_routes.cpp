// The company ERP's channel connections: the firm's Zalo Official Account and personal Zalo link as
// the ERP last checked them, for the company workspace administrator only.
//
// POST /__control/management-channels with a map makes it the status answered from then on (its
// keys "checked_at", "oa", "personal" as the ERP gives them; an absent key is an absent channel);
// an empty map brings back the sample. The rules of POST /__control/management break it on
// demand: "channels-malformed" (no "checked_at"), "forbidden" (403), "missing" (404), "failing" (500).

#include "support/fake_server/routes.h"

#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

json::object sampleChannels()
{
    return json::object{{"checked_at", "2027-01-01T02:30:00Z"},
                        {"oa", json::object{{"display_name", "  Tuyển dụng Vudar  "}, {"status", "verified"},
                                            {"verified_at", "2026-12-20T08:15:00Z"}}},
                        {"personal", json::object{{"connected", false}, {"status", "pending"}}}};
}

} // namespace

void installManagementConfigurationRoutes(DemoServer &server, std::function<bool(const char *)> breaks)
{
    auto channels = std::make_shared<json::object>(sampleChannels());
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/channel-connections")),
                      [channels, breaks](const RecordedRequest &, const DemoUser &user, const QRegularExpressionMatch &) {
                          if (user.role != u"admin" || user.isBranchDirector() || breaks("forbidden"))
                              return DemoServer::failure(403, "management_forbidden", QStringLiteral("Không có quyền xem kết nối kênh."));
                          if (breaks("missing"))
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy kết nối kênh."));
                          if (breaks("failing"))
                              return DemoServer::failure(500, "erp_unavailable", QStringLiteral("ERP đang bận, hãy thử lại."));
                          json::object data = *channels;
                          if (breaks("channels-malformed"))
                              data.erase("checked_at");
                          return Response::json(json::object{{"ok", true}, {"data", std::move(data)}});
                      });
    server.open("POST", QStringLiteral("/__control/management-channels"),
                [channels](const RecordedRequest &r, const QRegularExpressionMatch &) {
                    const json::object body = DemoServer::body(r);
                    *channels = body.empty() ? sampleChannels() : body;
                    return DemoServer::ok(*channels);
                });
}

} // namespace vudar::testing::demo
