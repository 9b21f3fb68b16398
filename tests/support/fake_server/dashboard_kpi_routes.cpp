// The overview's recruitment figures from the ERP's KPI targets: this month's recruitment and
// placed workers against their targets, and the five best recruiters of a month or a year, for the
// whole firm (administrator) or the director's branch.

#include "support/fake_server/routes.h"

namespace vudar::testing::demo {

namespace json = boost::json;

void installDashboardKpiRoutes(DemoServer &server);

namespace {

// Just 4 has its own name; every other number, including the director's fallback 3, gets the
// second one.
const char *branchName(qint64 branch)
{
    return branch == 4 ? "Chi nhánh Thủ Đức" : "Chi nhánh Bình Dương";
}

struct Recruiter {
    const char *name;
    const char *position;
    qint64 recruited;
    qint64 active;
    qint64 target;
};

// Already ordered by recruited, highest first, and served in this order without sorting. The
// figures stand for one branch in one month until kpi scales them.
constexpr Recruiter recruiters[] = {
    {"Nguyễn Thị Lan", "Trưởng nhóm tuyển dụng", 18, 15, 20}, {"Trần Văn Minh", "Chuyên viên tuyển dụng", 14, 12, 15},
    {"Lê Thu Hà", "Chuyên viên tuyển dụng", 11, 8, 15},        {"Phạm Quốc Bảo", "Cộng tác viên", 7, 7, 10},
    {"Đỗ Minh Quân", "Chuyên viên tuyển dụng", 5, 4, 8},
};

Response kpi(const RecordedRequest &r, const DemoUser &user)
{
    if (user.role != u"admin" && !user.isBranchDirector())
        return DemoServer::failure(403, "kpi_forbidden", QStringLiteral("Chưa được cấp quyền cấu hình KPI."));
    const QString period = r.queryValue(QStringLiteral("period"));
    // toLongLong gives 0 for a missing or non-numeric value, so such a header or branch_id counts
    // as no branch.
    const qint64 header = r.header("X-ZOZ-Management-Branch").toLongLong();
    qint64 branch = r.queryValue(QStringLiteral("branch_id")).toLongLong();
    // A director without a branch_id gets the header's branch, or 3 when that is missing too. An
    // administrator without one stays at 0, the whole firm, and the answer carries no branch
    // fields.
    if (branch <= 0 && user.isBranchDirector())
        branch = header > 0 ? header : 3;
    json::object data{{"period", period.toStdString()}};
    if (branch > 0) {
        data["branch_id"] = branch;
        data["branch_name"] = branchName(branch);
    }
    // A year counts about ten months; a branch a third of the firm.
    const qint64 scale = (period.size() == 4 ? 10 : 1) * (branch > 0 ? 1 : 3);
    // A four-character period such as 2025 is a year, so the whole firm over a year has scale 30:
    // 23 recruited becomes 690 against a target of 900.
    if (r.queryValue(QStringLiteral("view")) == u"summary") {
        data["recruitment"] = json::object{{"actual", 23 * scale}, {"target", 30 * scale}};
        data["customers"] = json::object{{"actual", 142 * scale}, {"target", 160 * scale}};
    } else {
        json::array items;
        // The increment comes before the use, so rows get ids 51 to 55, or 61 to 65 for branch 4.
        qint64 id = branch == 4 ? 60 : 50;
        for (const Recruiter &row : recruiters)
            items.push_back(json::object{{"id", ++id},
                                         {"name", row.name},
                                         {"position", row.position},
                                         {"recruited", row.recruited * scale},
                                         {"active", row.active * scale},
                                         {"target", row.target * scale}});
        data["items"] = std::move(items);
    }
    json::object body{{"ok", true}, {"data", std::move(data)}};
    if (header > 0)
        body["management_branch_id"] = header;
    return Response::json(body);
}

} // namespace

void installDashboardKpiRoutes(DemoServer &server)
{
    server.authorized(
        "GET", DemoServer::erp(QStringLiteral("/management/kpi-targets")),
        [](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) { return kpi(r, user); },
        [](const RecordedRequest &r) {
            // Accepts just the two views kpi builds; kpi itself treats anything other than summary
            // as the ranking.
            const QString view = r.queryValue(QStringLiteral("view"));
            return view == u"summary" || view == u"ranking";
        });
}

} // namespace vudar::testing::demo
