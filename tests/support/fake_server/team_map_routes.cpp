// The workplace-area map of the teams a director or an administrator may see (people of branch 3,
// and of branch 4 for an administrator, verified at check-in a few minutes ago), and each user's
// opt-in to appear on it.

#include "support/fake_server/routes.h"

#include <QHash>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

json::string text(const QString &value)
{
    return json::string(value.toStdString());
}

// A workplace with its centre point; its office id goes out as geofence_id, and the map never
// sends a person's own position.
struct Area {
    qint64 branch;
    qint64 office;
    const char *name;
    double latitude;
    double longitude;
};

// Sharers refer to these rows by index, so new areas belong at the end.
const Area areas[] = {{3, 31, "Văn phòng chính", 10.9804, 106.6519},
                      {3, 32, "Kho Tân Uyên", 11.0593, 106.7081},
                      {4, 41, "Văn phòng Thủ Đức", 10.8494, 106.7537}};

// One person on the map; area is an index into areas and is not range-checked, and minutesAgo is
// taken back from the time of the request.
struct Sharer {
    const char *employee;
    const char *name;
    int area;
    int minutesAgo;
};

// The ages stay below the 10 minutes after which an entry expires, so nobody listed is already out
// of date.
const Sharer sharers[] = {{"41", "Trần Thị Mai", 0, 2}, {"42", "Phạm Thu Trang", 0, 4}, {"43", "Đỗ Minh Quân", 1, 3},
                          {"44", "Lê Văn Hùng", 0, 6}, {"51", "Ngô Thị Hạnh", 2, 1}};

const char *branchName(qint64 branch)
{
    return branch == 4 ? "Chi nhánh Thủ Đức" : "Chi nhánh Bình Dương";
}

// Managers pass here as well as directors and administrators. The opt-in answer reports this same
// result as can_view_team_map, so it agrees with the 403 of the map route.
bool seesMap(const DemoUser &user)
{
    return user.isBranchDirector() || user.role == u"admin" || user.role == u"manager";
}

json::object privacyTerms(json::object data)
{
    data["precision"] = "workplace_area";
    // Must match the 600 seconds that the map adds to observed_at for expires_at.
    data["expires_after_seconds"] = 600;
    return data;
}

} // namespace

void installTeamMapRoutes(DemoServer &server)
{
    DemoServer *s = &server;
    server.authorized(
        "GET", DemoServer::erp(QStringLiteral("/attendance/smart/team-map")),
        [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
            if (!seesMap(user))
                return DemoServer::failure(403, "forbidden", QStringLiteral("Không có quyền."));
            // Read once, so that generated_at and the times of all items are measured from the
            // same moment.
            const QDateTime now = s->now().toUTC();
            // Here and in the filter, 0 stands for absent or not a number, and the checks for a
            // value above 0 treat it as not given.
            const qint64 header = r.header("X-ZOZ-Management-Branch").toLongLong();
            const qint64 filter = r.queryValue(QStringLiteral("branch_id")).toLongLong();
            // A director sees the branch they review; an administrator every branch.
            QList<qint64> allowed = user.role == u"admin" ? QList<qint64>{3, 4} : QList<qint64>{header > 0 ? header : 3};
            json::array branches;
            // Lists all branches the user may see; the branch_id filter narrows the items but not
            // this list.
            for (qint64 b : allowed)
                branches.push_back(json::object{{"id", b}, {"name", branchName(b)}});
            json::array items;
            for (const Sharer &p : sharers) {
                const Area &a = areas[p.area];
                // A branch in the header replaces the area's own, so a director with header 4 gets
                // all five people under branch 4. Without a header, a director gets the four
                // people whose areas belong to branch 3.
                const qint64 branch = header > 0 ? header : a.branch;
                if (!allowed.contains(branch) || (filter > 0 && branch != filter))
                    continue;
                // For someone seen 6 minutes ago, a request at 09:00 gives observed_at 08:54 and
                // expires_at 09:04.
                const QDateTime observed = now.addSecs(-60 * p.minutesAgo);
                items.push_back(json::object{{"employee_id", p.employee},
                                             {"subject_display_name", p.name},
                                             {"branch_id", branch},
                                             {"branch_name", branchName(branch)},
                                             {"geofence_id", a.office},
                                             {"area_name", a.name},
                                             {"latitude", a.latitude},
                                             {"longitude", a.longitude},
                                             {"radius_m", 120},
                                             {"observed_at", text(observed.toString(Qt::ISODate))},
                                             {"expires_at", text(observed.addSecs(600).toString(Qt::ISODate))}});
            }
            json::object body{{"ok", true},
                              {"data", privacyTerms(json::object{{"available", true},
                                                                 {"live", false},
                                                                 {"generated_at", text(now.toString(Qt::ISODate))},
                                                                 {"items", std::move(items)},
                                                                 {"branches", std::move(branches)}})}};
            if (header > 0)
                body["management_branch_id"] = header;
            return Response::json(body);
        });

    // The opt-in of each user, kept while the server runs.
    auto enabled = std::make_shared<QHash<QString, bool>>();
    // Shared by the read and the write below, so both return the same shape.
    auto answer = [](const DemoUser &user, bool on) {
        return Response::json(json::object{
            {"ok", true},
            {"data", privacyTerms(json::object{{"available", true}, {"enabled", on}, {"can_view_team_map", seesMap(user)}})}});
    };
    server.authorized("GET", DemoServer::erp(QStringLiteral("/attendance/smart/location-sharing")),
                      [enabled, answer](const RecordedRequest &, const DemoUser &user, const QRegularExpressionMatch &) {
                          // A user who has never chosen is not in the hash, and value() then gives
                          // false: sharing is off by default.
                          return answer(user, enabled->value(user.id));
                      });
    server.authorized("POST", DemoServer::erp(QStringLiteral("/attendance/smart/location-sharing")),
                      [enabled, answer](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          const std::optional<json::value> body = r.json();
                          // Null when the body is missing, is not an object or lacks the key. The
                          // pointer refers into body, which must stay alive while it is used.
                          const json::value *on = body && body->is_object() ? body->as_object().if_contains("enabled") : nullptr;
                          // Only a JSON boolean is accepted; 1 or "true" gets a 422 and leaves the
                          // stored choice as it was.
                          if (!on || !on->is_bool())
                              return DemoServer::failure(422, "invalid", QStringLiteral("Yêu cầu không hợp lệ."));
                          // Replaces an earlier choice. The map does not read it, as its people
                          // come from the fixed list.
                          enabled->insert(user.id, on->get_bool());
                          return answer(user, on->get_bool());
                      });
}

} // namespace vudar::testing::demo
