// The branch attendance settings of the company ERP: branch 3 with the wide accuracy limits, the
// area controls and days off, branch 5 whose ERP does not know the accuracy version yet (it answers
// a versioned read with 422) and keeps the 1 to 35 m limits. Each save stores what was sent and a
// new fingerprint; a save that names an older fingerprint is answered 409, and
// "/__control/attendance-settings/touch" changes a branch's fingerprint as an edit made elsewhere.

#include "support/fake_server/routes.h"

#include <algorithm>
#include <map>
#include <set>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// One branch as kept in memory. The settings object holds no fingerprint: that is derived from the
// id and the save count whenever an answer needs it.
struct BranchSettings {
    qint64 id = 0;
    const char *name = "";
    // Decides three things at once: whether a read with version 2 is accepted, whether days off
    // may be configured, and whether the answer carries the two version fields.
    bool extendedAccuracy = false;
    // Goes up on a save and on a touch and is not reset, so an outdated fingerprint does not
    // become current again.
    int saves = 0;
    json::object settings;

    // Branch 3 starts at "fp-3-0" and stands at "fp-3-1" after one save or one touch, whether or
    // not any value differs.
    std::string fingerprint() const { return "fp-" + std::to_string(id) + "-" + std::to_string(saves); }
};

// Builds an area in its stored shape. store() reads "id" and "latitude" of kept areas with at(),
// which throws on a missing key, so both must be present here.
json::object area(qint64 id, double latitude, double longitude, int radius, int accuracy, bool enabled = true)
{
    return json::object{{"id", id},           {"latitude", latitude},           {"longitude", longitude},
                        {"radius_m", radius}, {"maximum_accuracy_m", accuracy}, {"enabled", enabled}};
}

// Appends to the list it is given, so nested calls read inside out: shift("13:30", "17:30",
// shift("08:00", "12:00")) yields the morning first, then the afternoon.
json::array shift(const char *start, const char *end, json::array list = {})
{
    list.push_back(json::object{{"start", start}, {"end", end}});
    return list;
}

// The state behind all the routes of this file, filled with the two sample branches and changed in
// place by saves.
struct Store {
    Store()
    {
        BranchSettings wide{3, "Chi nhánh Bình Dương", true, 0, {}};
        wide.settings = json::object{
            {"configured", true},
            {"enabled", true},
            {"weekdays", json::array{1, 2, 3, 4, 5, 6}},
            {"schedule", shift("13:30", "17:30", shift("08:00", "12:00"))},
            {"geofences", json::array{area(301, 10.980412, 106.674851, 120, 80), area(302, 10.991873, 106.658120, 100, 25)}},
            {"unplaced_geofences", json::array{}},
            {"days_off", json::array{"2027-01-01", "2027-02-16", "2027-04-30"}},
            {"notification_roles", json::array{"branch_director"}}};
        BranchSettings narrow{5, "Chi nhánh Thủ Đức", false, 0, {}};
        // Has no "days_off" or "notification_roles", so answers for this branch lack them until a
        // save sends them. Both area lists must exist even when empty, because store() reads each
        // as an array.
        narrow.settings = json::object{
            {"configured", true},
            {"enabled", false},
            {"weekdays", json::array{1, 2, 3, 4, 5}},
            {"schedule", shift("08:30", "17:30")},
            {"geofences", json::array{area(501, 10.850632, 106.771936, 150, 30)}},
            {"unplaced_geofences", json::array{}}};
        branches = {wide, narrow};
    }

    // Returns a pointer into the vector so that callers change the stored branch itself; null for
    // an unknown id. The vector is not resized after construction, which keeps the pointer valid.
    BranchSettings *find(qint64 id)
    {
        for (BranchSettings &b : branches)
            if (b.id == id)
                return &b;
        return nullptr;
    }

    std::vector<BranchSettings> branches;
};

// Asked before any branch is looked up, so a user without the right gets 403 even for a branch
// that does not exist.
bool mayConfigure(const DemoUser &user)
{
    return user.role == u"admin" || user.isBranchDirector();
}

// A director configures the home branch (or the additional one selected); an administrator any.
std::vector<qint64> allowedBranches(const DemoUser &user)
{
    // The first entry doubles as the default of askedBranch(), so the list must not be empty and
    // its order matters.
    return user.role == u"admin" ? std::vector<qint64>{3, 5} : std::vector<qint64>{3};
}

// The header wins over the query, and the first allowed branch is the fallback. Text that is no
// number converts to 0 and falls through: header "abc" with branch_id=5 gives 5. Whether the user
// may use the result is left to the caller.
qint64 askedBranch(const RecordedRequest &r, const DemoUser &user)
{
    const qint64 header = r.header("X-ZOZ-Management-Branch").toLongLong();
    if (header > 0)
        return header;
    const qint64 query = r.queryValue(QStringLiteral("branch_id")).toLongLong();
    if (query > 0)
        return query;
    return allowedBranches(user).front();
}

// Answers both a read and a save, so a client that has just saved receives the fingerprint its
// next save must name.
Response settingsAnswer(const RecordedRequest &r, const DemoUser &user, const BranchSettings &b)
{
    json::array names;
    for (const qint64 id : allowedBranches(user))
        names.push_back(json::object{{"id", id}, {"name", id == 3 ? "Chi nhánh Bình Dương" : "Chi nhánh Thủ Đức"}});
    // A copy, so the fingerprint goes into the answer and not into the stored settings.
    json::object settings = b.settings;
    settings["fingerprint"] = b.fingerprint();
    json::object data{{"can_configure", true},
                      {"can_configure_days_off", b.extendedAccuracy},
                      {"can_toggle_geofences", true},
                      {"branch_id", b.id},
                      {"branches", std::move(names)},
                      {"settings", std::move(settings)}};
    // For a branch without the extended limits these fields are absent rather than zero.
    if (b.extendedAccuracy) {
        data["office_accuracy_version"] = 2;
        data["geofence_controls_version"] = 1;
    }
    json::object body{{"ok", true}, {"data", std::move(data)}};
    const QByteArray header = r.header("X-ZOZ-Management-Branch");
    if (!header.isEmpty())
        body["management_branch_id"] = header.toLongLong();
    return Response::json(body);
}

// What a save sends becomes the stored settings, areas given new ids where they had none.
void store(BranchSettings &b, const json::object &body, qint64 &nextAreaId)
{
    json::object &s = b.settings;
    s["configured"] = true;
    // Each of these parts is replaced as a whole when sent and keeps its old value when the key is
    // missing.
    if (const json::value *v = body.if_contains("weekdays"))
        s["weekdays"] = *v;
    if (const json::value *v = body.if_contains("schedule"))
        s["schedule"] = *v;
    if (const json::value *v = body.if_contains("notification_roles"))
        s["notification_roles"] = *v;
    if (const json::value *v = body.if_contains("days_off"))
        s["days_off"] = *v;
    // The new lists are built beside the stored ones, which the loop further down still has to
    // read.
    json::array placed;
    json::array unplaced;
    std::set<qint64> sent;
    if (const json::value *v = body.if_contains("geofences"); v && v->is_array())
        for (const json::value &item : v->get_array()) {
            json::object a = item.as_object();
            // The counter is shared by both branches, so new ids do not repeat between them: the
            // first new area gets 900, the next 901.
            if (!a.contains("id"))
                a["id"] = nextAreaId++;
            if (!a.contains("enabled"))
                a["enabled"] = true;
            // Remembered so that the stored copy with the same id is skipped below; otherwise the
            // area would be listed twice.
            sent.insert(a.at("id").to_number<qint64>());
            placed.push_back(std::move(a));
        }
    // Maps an area id to its action; if an id is named twice, the later action counts.
    std::map<qint64, std::string> actions;
    if (const json::value *v = body.if_contains("geofence_actions"); v && v->is_array())
        for (const json::value &item : v->get_array())
            actions[item.at("id").to_number<qint64>()] = std::string(item.at("action").as_string());
    // Stored areas that were not sent are carried over, moved or dropped. With 301 and 302 stored,
    // sending 302 and archiving 301 leaves 302 alone; without the action 301 stays as it was.
    for (const char *key : {"geofences", "unplaced_geofences"})
        for (const json::value &item : s[key].as_array()) {
            json::object a = item.as_object();
            const qint64 id = a.at("id").to_number<qint64>();
            // An area that was sent wins over an action for the same id. Looking up an id without
            // an action yields an empty string, which matches neither action.
            if (sent.count(id) || actions[id] == "archive")
                continue;
            // The second test keeps an area without a position in the unplaced list; it is placed
            // again by sending it in "geofences".
            if (actions[id] == "clear_position" || !a.at("latitude").is_number()) {
                a["latitude"] = nullptr;
                a["longitude"] = nullptr;
                a["enabled"] = false;
                a["location_cleared"] = true;
                unplaced.push_back(std::move(a));
            } else {
                placed.push_back(std::move(a));
            }
        }
    // Only now may the stored lists be replaced, as the loop above was iterating over them.
    s["geofences"] = std::move(placed);
    s["unplaced_geofences"] = std::move(unplaced);
    // Derived from the number of placed areas; an "enabled" in the body is not read.
    s["enabled"] = !s["geofences"].as_array().empty();
    ++b.saves;
}

} // namespace

void installAttendanceSettingsRoutes(DemoServer &server)
{
    auto settings = std::make_shared<Store>();
    // Starts above the sample ids 301, 302 and 501, so a new area cannot collide with them.
    auto nextAreaId = std::make_shared<qint64>(900);
    const QString path = DemoServer::erp(QStringLiteral("/attendance/smart/settings"));

    server.authorized("GET", path, [settings](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
        if (!mayConfigure(user))
            return DemoServer::failure(403, "not_allowed", QStringLiteral("Không có quyền cấu hình chấm công."));
        const qint64 id = askedBranch(r, user);
        const std::vector<qint64> allowed = allowedBranches(user);
        BranchSettings *b = settings->find(id);
        // An unknown branch and one the user may not configure get the same 404.
        if (!b || std::find(allowed.begin(), allowed.end(), id) == allowed.end())
            return DemoServer::failure(404, "branch_not_found", QStringLiteral("Không tìm thấy chi nhánh."));
        // Only an explicit "2" is refused; a read that names no version is answered.
        if (!b->extendedAccuracy && r.queryValue(QStringLiteral("office_accuracy_version")) == u"2")
            return DemoServer::failure(422, "unsupported_version", QStringLiteral("Phiên bản cấu hình chưa được hỗ trợ."));
        return settingsAnswer(r, user, *b);
    });

    server.authorized("PUT", path, [settings, nextAreaId](const RecordedRequest &r, const DemoUser &user,
                                                          const QRegularExpressionMatch &) {
        if (!mayConfigure(user))
            return DemoServer::failure(403, "not_allowed", QStringLiteral("Không có quyền cấu hình chấm công."));
        const json::object body = DemoServer::body(r);
        const json::value *branch = body.if_contains("branch_id");
        const std::vector<qint64> allowed = allowedBranches(user);
        // A save takes its branch from the body, not from the header or query, and as a JSON
        // integer: the text "3" ends in 404.
        BranchSettings *b = branch && branch->is_int64() ? settings->find(branch->get_int64()) : nullptr;
        if (!b || std::find(allowed.begin(), allowed.end(), b->id) == allowed.end())
            return DemoServer::failure(404, "branch_not_found", QStringLiteral("Không tìm thấy chi nhánh."));
        // Compared before store() runs, so a conflicting save changes nothing.
        if (DemoServer::text(body, "expected_fingerprint").toStdString() != b->fingerprint())
            return DemoServer::failure(409, "settings_changed", QStringLiteral("Cấu hình đã được thay đổi ở nơi khác."));
        store(*b, body, *nextAreaId);
        return settingsAnswer(r, user, *b);
    });

    server.open("POST", QStringLiteral("/__control/attendance-settings/touch"),
                [settings](const RecordedRequest &r, const QRegularExpressionMatch &) {
                    // A missing or non-numeric branch_id becomes 0, which no branch has, and ends
                    // in 404.
                    BranchSettings *b = settings->find(r.queryValue(QStringLiteral("branch_id")).toLongLong());
                    if (!b)
                        return DemoServer::failure(404, "branch_not_found", QStringLiteral("Không tìm thấy chi nhánh."));
                    // Moves the fingerprint without touching a setting: a client still holding
                    // "fp-3-0" now gets 409 on its save.
                    ++b->saves;
                    return DemoServer::ok(json::object{{"fingerprint", b->fingerprint()}});
                });
}

} // namespace vudar::testing::demo
