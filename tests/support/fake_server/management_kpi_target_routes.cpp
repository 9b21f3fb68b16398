// A branch's monthly recruitment targets in the company ERP's management area: per branch and month
// one target per employee and per customer company, read with GET /management/kpi-targets and
// changed with PUT (one target, or a batch of "changes"). Odd months take a batch, even months one
// target at a time; any month of 2030 holds 1,000 employees, for the large plan. Every target has a
// revision that each save moves; a save naming an old revision answers 409.
//
// The rules broken on demand (POST /__control/management) that these answers honour: "branch",
// "kpi-period" (another month echoed), "kpi-branch" (a branch id not among the branches),
// "kpi-twice" (an employee listed twice), "kpi-revision" (a revision in capitals), "kpi-batch-text"
// (the batch flag as the text "true"), "kpi-branches" (two branches for anyone), "kpi-name" (a blank
// name), "kpi-echo" (a save echoes another value), "conflict" (409), "forbidden" (403),
// "not-found" (404), "expired" (401), "unavailable" (503).

#include "support/fake_server/routes.h"

#include <QCryptographicHash>

#include <map>
#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// One row of a plan. The version never leaves the server as a number: revisionOf hashes it with
// the row's place, and apply raises it on each save, so it must only grow or an old revision would
// become valid again.
struct Target {
    qint64 id = 0;
    QString name;
    qint64 target = 0;
    qint64 version = 1;
};

// Ids are unique within one list only. In a 2030 plan of branch 3 the employees run from 3100 to
// 4099 and so cover the customers' 3700 to 3703, which is why apply picks the list by type before
// it looks for an id.
struct Plan {
    std::vector<Target> employee;
    std::vector<Target> customer;
};

struct Plans {
    // By "branch/period".
    std::map<QString, Plan> plans;
};

// The length of this list is also the size of an ordinary month. A longer plan goes on with
// numbered names from the ninth employee.
const QStringList kEmployees{QStringLiteral("Nguyễn Thị Lan"), QStringLiteral("Trần Văn Minh"),  QStringLiteral("Lê Thu Hà"),
                             QStringLiteral("Phạm Quốc Bảo"),  QStringLiteral("Đỗ Minh Quân"),   QStringLiteral("Vũ Ngọc Ánh"),
                             QStringLiteral("Bùi Thanh Tâm"),  QStringLiteral("Ngô Thị Hạnh")};
const QStringList kCustomers{QStringLiteral("Công ty TNHH Điện tử Sao Mai"), QStringLiteral("Công ty May mặc Tân Uyên"),
                             QStringLiteral("Công ty Thực phẩm Bình An"), QStringLiteral("Công ty Bao bì Phú Thịnh")};

// Any id but 4 gets the second name, so a request for an unlisted branch still has a name to show.
const char *branchName(qint64 branch)
{
    return branch == 4 ? "Chi nhánh Thủ Đức" : "Chi nhánh Bình Dương";
}

// Makes the plan on first use, for a read as for a write, and hands back the stored one
// afterwards. Callers may keep the reference and write through it, because a std::map does not
// move its entries when others are added.
Plan &planOf(Plans &state, qint64 branch, const QString &period)
{
    const QString key = QString::number(branch) + u'/' + period;
    auto found = state.plans.find(key);
    if (found != state.plans.end())
        return found->second;
    Plan plan;
    // Ids carry the branch: branch 3 has employees from 3100 and customers from 3700, branch 4
    // from 4100 and 4700. The month is not in the id, so the same employee keeps one id through
    // all months.
    const qint64 base = branch * 1000;
    const int employees = period.startsWith(u"2030") ? 1000 : int(kEmployees.size());
    for (int i = 0; i < employees; ++i) {
        const QString name = i < kEmployees.size() ? kEmployees.at(i) : QStringLiteral("Nhân viên %1").arg(i + 1);
        // The starting targets vary but are the same on every run: i = 3 gives 10 + 21 = 31, i = 4
        // gives 10 + 28 % 25 = 13, and none falls outside 10 to 34. The customers below start at
        // 40, 55, 70 and 85.
        plan.employee.push_back(Target{base + 100 + i, name, 10 + (i * 7) % 25, 1});
    }
    for (int i = 0; i < kCustomers.size(); ++i)
        plan.customer.push_back(Target{base + 700 + i, kCustomers.at(i), 40 + i * 15, 1});
    return state.plans.emplace(key, std::move(plan)).first->second;
}

// Hashes a text such as "kpi3/2027-01/employee/3100#1" into 64 lowercase hex digits. The type
// belongs in it because an employee and a customer may share an id. The target's value is left
// out, so saving the same value again still gives a new revision through the version.
std::string revisionOf(qint64 branch, const QString &period, const QString &type, const Target &t)
{
    return QCryptographicHash::hash(QStringLiteral("kpi%1/%2/%3/%4#%5").arg(branch).arg(period, type).arg(t.id).arg(t.version).toUtf8(),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

json::array targetList(const ManagementShared &area, qint64 branch, const QString &period, const QString &type,
                       const std::vector<Target> &targets)
{
    json::array list;
    for (const Target &t : targets) {
        std::string revision = revisionOf(branch, period, type, t);
        // The list is still empty only while the first row is being built, so this rule and the
        // blank name below spoil that one row and leave the rest well formed.
        if (list.empty() && area.breaks("kpi-revision"))
            revision = QString::fromStdString(revision).toUpper().toStdString();
        list.push_back(json::object{{"id", t.id},
                                    {"name", list.empty() && area.breaks("kpi-name") ? "  " : t.name.toStdString()},
                                    {"revision", revision},
                                    {"target", t.target}});
    }
    // The copy goes to the end with the same id and revision as the first row, so an ordinary
    // month then lists nine employees. Customers are never doubled.
    if (type == u"employee" && !list.empty() && area.breaks("kpi-twice"))
        list.push_back(list.front());
    return list;
}

// The failure a write was asked to meet, if any.
std::optional<Response> brokenWrite(const ManagementShared &area)
{
    // The rules are tried in this order and the first one set decides the answer. The PUT handler
    // asks here before it reads the body, so a write refused this way leaves the plan and its
    // revisions as they were.
    if (area.breaks("conflict"))
        return DemoServer::failure(409, "kpi_conflict", QStringLiteral("Chỉ tiêu đã được người khác thay đổi."));
    if (area.breaks("forbidden"))
        return DemoServer::failure(403, "kpi_forbidden", QStringLiteral("Chưa được cấp quyền cấu hình KPI."));
    if (area.breaks("not-found"))
        return DemoServer::failure(404, "kpi_missing", QStringLiteral("Không tìm thấy chỉ tiêu."));
    if (area.breaks("expired"))
        return DemoServer::failure(401, "unauthenticated", QStringLiteral("Phiên đăng nhập đã hết hạn."));
    if (area.breaks("unavailable"))
        return DemoServer::failure(503, "unavailable", QStringLiteral("Máy chủ đang bận."));
    return std::nullopt;
}

// A positive branch in the request wins, then a positive one in the header, then the fixed home
// branch. Zero, a negative number or text that is no number counts as not given at either step.
qint64 branchOf(const RecordedRequest &r, const DemoUser &user, std::optional<qint64> asked)
{
    if (asked && *asked > 0)
        return *asked;
    const qint64 header = r.header("X-ZOZ-Management-Branch").toLongLong();
    if (header > 0)
        return header;
    Q_UNUSED(user);
    // The home branch of both sample accounts.
    return 3;
}

std::optional<qint64> integerOf(const json::object &map, std::string_view key)
{
    const json::value *v = map.if_contains(key);
    // Only a JSON integer passes. The text "12" and the number 12.0 both give none, which apply
    // treats as a missing field and branchOf as no branch asked for.
    return v && v->is_int64() ? std::optional<qint64>(v->as_int64()) : std::nullopt;
}

// Applies one change; the echo, or none when its revision is not the current one.
std::optional<json::object> apply(const ManagementShared &area, Plan &plan, qint64 branch, const QString &period,
                                  const json::object &change)
{
    const QString type = DemoServer::text(change, "type");
    std::vector<Target> *list = type == u"employee" ? &plan.employee : type == u"customer" ? &plan.customer : nullptr;
    const std::optional<qint64> id = integerOf(change, "id");
    const std::optional<qint64> value = integerOf(change, "target");
    // An unknown type or a missing number ends like an old revision: the caller sees none and
    // answers 409.
    if (!list || !id || !value)
        return std::nullopt;
    for (Target &t : *list) {
        if (t.id != *id)
            continue;
        // The comparison is exact, letter case included, and comes before the first assignment, so
        // a refused change leaves the row untouched.
        if (revisionOf(branch, period, type, t) != DemoServer::text(change, "revision").toStdString())
            return std::nullopt;
        t.target = *value;
        // Raised before the echo is built, so the echo carries the new revision and the client can
        // save the same row again without reading the plan first.
        ++t.version;
        // With "kpi-echo" only the answer is one too high; the row keeps the value that was sent,
        // and a later read shows it.
        return json::object{{"branch_id", branch},
                            {"period", period.toStdString()},
                            {"type", type.toStdString()},
                            {"id", t.id},
                            {"target", area.breaks("kpi-echo") ? t.target + 1 : t.target},
                            {"revision", revisionOf(branch, period, type, t)}};
    }
    // No row has this id in the chosen list, which the caller also turns into 409.
    return std::nullopt;
}

} // namespace

void installManagementKpiTargetRoutes(DemoServer &server, const ManagementShared &area)
{
    // Both handlers hold this one state, so a read after a save shows the new target and revision.
    // It lives as long as the handlers do.
    auto state = std::make_shared<Plans>();
    // The condition passed last holds only when the "view" parameter is absent or empty.
    server.authorized(
        "GET", DemoServer::erp(QStringLiteral("/management/kpi-targets")),
        [state, area](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
            if (user.role != u"admin" && !user.isBranchDirector())
                return DemoServer::failure(403, "kpi_forbidden", QStringLiteral("Chưa được cấp quyền cấu hình KPI."));
            const QString period = r.queryValue(QStringLiteral("period"));
            const QString asked = r.queryValue(QStringLiteral("branch_id"));
            // An empty branch_id must become none here, so that the header or the home branch can
            // decide.
            const qint64 branch = branchOf(r, user, asked.isEmpty() ? std::nullopt : std::optional<qint64>(asked.toLongLong()));
            Plan &plan = planOf(*state, branch, period);
            json::array branches{json::object{{"id", branch}, {"name", branchName(branch)}}};
            // A branch director gets the asked branch alone and an admin a second one. The second
            // is 3 when 4 was asked for and 4 in every other case, so the two never coincide.
            if (!user.isBranchDirector() || area.breaks("kpi-branches")) {
                const qint64 other = branch == 4 ? 3 : 4;
                branches.push_back(json::object{{"id", other}, {"name", branchName(other)}});
            }
            // Reads the last two characters as the month: "2027-03" gives 3 and a batch, "2027-10"
            // gives 10 and none. Text that is no number gives 0, hence no batch.
            const bool batch = period.right(2).toInt() % 2 == 1;
            // Kept as a JSON value, not a bool, so that the rule below can put text in its place.
            json::value batchFlag = batch;
            if (area.breaks("kpi-batch-text"))
                batchFlag = "true";
            // Only the echoed month changes; the targets and their revisions still belong to the
            // month that was asked for.
            const QString shown = area.breaks("kpi-period") ? QStringLiteral("1999-01") : period;
            return area.answer(r,
                               json::object{{"branch_id", area.breaks("kpi-branch") ? qint64(99) : branch},
                                            {"period", shown.toStdString()},
                                            {"branches", std::move(branches)},
                                            {"targets", json::object{{"employee", targetList(area, branch, period, QStringLiteral("employee"), plan.employee)},
                                                                     {"customer", targetList(area, branch, period, QStringLiteral("customer"), plan.customer)}}},
                                            {"supports_batch", batchFlag}},
                               200);
        },
        [](const RecordedRequest &r) { return r.queryValue(QStringLiteral("view")).isEmpty(); });
    server.authorized("PUT", DemoServer::erp(QStringLiteral("/management/kpi-targets")),
                      [state, area](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          if (std::optional<Response> broken = brokenWrite(area))
                              return *broken;
                          const json::object body = DemoServer::body(r);
                          const qint64 branch = branchOf(r, user, integerOf(body, "branch_id"));
                          const QString period = DemoServer::text(body, "period");
                          Plan &plan = planOf(*state, branch, period);
                          const auto conflict = [] {
                              return DemoServer::failure(409, "kpi_conflict", QStringLiteral("Chỉ tiêu đã được người khác thay đổi."));
                          };
                          // The presence of "changes" alone tells a batch from a single save. A
                          // single save carries type, id, target and revision beside the branch
                          // and month, so the body itself is passed on as the change.
                          const json::value *changes = body.if_contains("changes");
                          if (!changes) {
                              std::optional<json::object> echo = apply(area, plan, branch, period, body);
                              return echo ? area.answer(r, std::move(*echo), 200) : conflict();
                          }
                          json::array items;
                          // A "changes" that is not an array is read as an empty one and answers
                          // 200 with no items. An entry that is not an object counts as a
                          // conflict.
                          for (const json::value &change : changes->is_array() ? changes->as_array() : json::array{}) {
                              std::optional<json::object> echo
                                  = change.is_object() ? apply(area, plan, branch, period, change.as_object()) : std::nullopt;
                              if (!echo)
                                  return conflict();
                              items.push_back(std::move(*echo));
                          }
                          return area.answer(
                              r, json::object{{"branch_id", branch}, {"period", period.toStdString()}, {"items", std::move(items)}}, 200);
                      });
}

} // namespace vudar::testing::demo
