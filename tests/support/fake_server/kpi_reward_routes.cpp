// The KPI rewards: a month's summary and ranking by who asks (the whole workspace for an
// administrator, the team for a manager, the branch for a branch director, one's own figures
// otherwise), the monthly targets, the company reward rules with their preview, the
// reconciliation records over several pages with their decisions, and the delegation grants.
//
// POST /__control/kpi-rewards {"broken": true} makes the next answers break their echo (another
// branch in meta, another month for targets); {"broken": false} mends it.

#include "support/fake_server/routes.h"

#include <QDate>
#include <boost/json/parse.hpp>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// One record to reconcile. seed() fills it by position as an aggregate, so the order of the fields
// matters there.
struct Record {
    qint64 id;
    QString company;
    QString worker;
    QString startDate;
    QString status;
    // Goes up with each accepted decision. A decision must name the current value, which stops one
    // based on an outdated view.
    qint64 version = 1;
    // Null while no reward is set. Kept as a JSON value because the adjust action stores what the
    // client sent without converting it.
    json::value reward;
};

// Shared by all handlers through one shared_ptr, so a change made by one request is seen by the
// next.
struct KpiState {
    bool broken = false;
    json::array targets;
    json::array rules;
    std::vector<Record> records;
    // The grants listing pairs these keys, in ascending order, with fixed arrays of three names.
    // No route adds a key; a new one here needs a name and a department there as well.
    QMap<qint64, bool> grants{{31, true}, {41, false}, {42, false}};
    // The seeded rules take 1 to 3. This holds the next free id.
    qint64 nextRule = 4;
};

// Used with % 3 while seeding. The options carry the same names.
const char *companies[] = {"Công ty May Việt Tiến", "Nhà máy Điện tử Sao Mai", "Công ty Giày Thái Bình"};

// Builds the starting state from constants and fixed dates, so it is the same on each run whatever
// the clock says.
std::shared_ptr<KpiState> seed()
{
    auto state = std::make_shared<KpiState>();
    // No row has a "month", which makes it show up in every month until a PUT sets one. The last
    // two also lack a target_name, so a client meets rows without it.
    state->targets = json::parse(R"([
        {"id": 1, "target_type": "employee", "target_id": 7, "target_name": "Trần Thị Mai", "target_count": 12},
        {"id": 2, "target_type": "employee", "target_id": 8, "target_count": 8},
        {"id": 3, "target_type": "department", "target_id": 2, "target_count": 30}])").as_array();
    // The ids and versions must stay plain integers, because the rule editor reads them with
    // as_int64(), which throws on any other kind. Optional keys differ from rule to rule, such as
    // the missing company_name in the second and the missing dates in the third.
    state->rules = json::parse(R"([
        {"id": 1, "company_id": 1, "company_name": "Công ty May Việt Tiến", "starts_on": "2026-01-01", "ends_on": "2027-12-31",
         "mode": "flat", "amount_vnd": 500000, "enabled": true, "version": 3},
        {"id": 2, "company_id": 2, "starts_on": "2026-06-01", "ends_on": "2027-06-30", "mode": "tiered", "enabled": true,
         "tiers": [{"min_count": 1, "amount_vnd": 300000}, {"min_count": 5, "amount_vnd": 450000}], "version": 1},
        {"id": 3, "company_id": 3, "company_name": "Công ty Giày Thái Bình", "mode": "flat", "amount_vnd": 250000, "version": 2}])").as_array();
    // Four rounds of these seven over 28 records give 12 pending and four each of ambiguous,
    // verified, duplicate and cancelled.
    const char *statuses[] = {"pending", "ambiguous", "verified", "pending", "duplicate", "cancelled", "pending"};
    const char *workers[] = {"Nguyễn Văn Bình", "Lê Thị Cúc", "Phạm Văn Dũng", "Hoàng Thị Én", "Vũ Văn Giang"};
    for (qint64 i = 0; i < 28; ++i) {
        // Ids fall from 400 to 373 while the dates go back from 28 to 1 December 2026. The falling
        // order is what the reconcile paging relies on. i % 7 == 2 is the verified status, so just
        // those records start with a reward.
        Record r{400 - i, QString::fromUtf8(companies[i % 3]), QString::fromUtf8(workers[i % 5]),
                 QDate(2026, 12, 28).addDays(-i).toString(Qt::ISODate), QString::fromLatin1(statuses[i % 7]), 1,
                 i % 7 == 2 ? json::value(500000) : json::value(nullptr)};
        state->records.push_back(r);
    }
    return state;
}

// Parsed afresh on each call, so a caller can take parts out of the result without affecting
// others. Both sites belong to company 2.
json::object options()
{
    return json::parse(R"({
        "companies": [{"id": 1, "name": "Công ty May Việt Tiến"}, {"id": 2, "name": "Nhà máy Điện tử Sao Mai"},
                      {"id": 3, "name": "Công ty Giày Thái Bình"}],
        "sites": [{"id": 11, "company_id": 2, "name": "Xưởng Bến Cát"}, {"id": 12, "company_id": 2, "name": "Xưởng Tân Uyên"}],
        "departments": [{"id": 1, "name": "Phòng Tuyển dụng 1"}, {"id": 2, "name": "Phòng Tuyển dụng 2"}],
        "employees": [{"id": 7, "name": "Trần Thị Mai"}, {"id": 8, "name": "Phạm Minh Tuấn"}, {"id": 9, "name": "Võ Thị Hồng"},
                      {"id": 10, "name": "Đặng Văn Khoa"}]})").as_object();
}

// The branch echo of a branch-scoped request; none otherwise.
json::object metaFor(const KpiState &state, const RecordedRequest &r)
{
    bool ok = false;
    // A missing or non-numeric header fails to parse, and the answer then gets an empty meta.
    const qint64 branch = r.header("X-VUR-Branch-Crm-Scope").toLongLong(&ok);
    if (!ok)
        return {};
    // In broken mode a request for branch 5 is answered as branch 6.
    return json::object{{"scope", "branch"}, {"branch_crm_branch_id", state.broken ? branch + 1 : branch}};
}

// The figures are constants; what varies is the scope, the rights that follow from it and the
// dates of the month.
json::object summary(const RecordedRequest &r, const DemoUser &user)
{
    const bool branch = r.headers.contains("X-VUR-Branch-Crm-Scope");
    // The branch header wins over the role, so an administrator who sends it sees the branch scope
    // and loses the workspace rights below.
    const QString scope = branch                        ? QStringLiteral("branch")
                          : user.roleCode == u"admin"   ? QStringLiteral("workspace")
                          : user.roleCode == u"manager" ? QStringLiteral("team")
                                                        : QStringLiteral("personal");
    // Workspace gets all four rights, team and branch get manage_targets and resolve, and personal
    // gets none.
    json::object capabilities{{"manage", scope == u"workspace"}, {"manage_targets", scope != u"personal"},
                              {"resolve", scope != u"personal"}, {"delegate", scope == u"workspace"}};
    const QDate day = QDate::fromString(r.queryValue(QStringLiteral("date")), Qt::ISODate);
    // Any day stands for its whole month, and a missing or invalid date falls back to December
    // 2026, the month of the seeded records. For 2026-02-14 the range is 2026-02-01 to 2026-02-28:
    // the end is the first day plus a month, less a day.
    const QDate first = day.isValid() ? QDate(day.year(), day.month(), 1) : QDate(2026, 12, 1);
    // The rows do not come sorted by verified_count: they run 9, 11, 9, 5, 3, 2, with a tie at 9.
    // One reward is null, one is absent, and one target is 0.
    json::array ranking = json::parse(R"([
        {"employee_id": 8, "employee_name": "Phạm Minh Tuấn", "verified_count": 9, "pending_count": 2, "target_count": 8, "reward_vnd": 4500000, "undetermined_count": 0},
        {"employee_id": 7, "employee_name": "Trần Thị Mai", "verified_count": 11, "pending_count": 1, "target_count": 12, "reward_vnd": 5500000, "undetermined_count": 0},
        {"employee_id": 9, "employee_name": "Võ Thị Hồng", "verified_count": 9, "pending_count": 4, "target_count": 10, "reward_vnd": null, "undetermined_count": 2},
        {"employee_id": 10, "employee_name": "Đặng Văn Khoa", "verified_count": 5, "pending_count": 0, "target_count": 0},
        {"employee_id": 21, "employee_name": "Lê Quốc Hùng", "verified_count": 3, "pending_count": 1, "target_count": 4, "reward_vnd": 900000},
        {"employee_id": 12, "employee_name": "Ngô Thị Lan", "verified_count": 2, "pending_count": 3, "target_count": 6, "reward_vnd": 600000}])").as_array();
    // The verified, pending and target counts are the sums over the ranking, 39, 11 and 40, and
    // the two departments add up to the same 39 and 40. Change them together.
    return json::object{
        {"scope", jsonText(scope)},
        {"capabilities", std::move(capabilities)},
        {"summary", json::object{{"verified_count", 39}, {"pending_count", 11}, {"target_count", 40}, {"target_verified_count", 37},
                                 {"reward_vnd", 12000000}, {"undetermined_count", 2}}},
        {"department_targets", json::parse(R"([{"department_name": "Phòng Tuyển dụng 1", "verified_count": 21, "target_count": 20},
                                              {"department_name": "Phòng Tuyển dụng 2", "verified_count": 18, "target_count": 20}])")},
        {"ranking", std::move(ranking)},
        {"options", json::object{{"companies", options()["companies"]}, {"employees", options()["employees"]}}},
        {"start_date", jsonText(first.toString(Qt::ISODate))},
        {"end_date", jsonText(first.addMonths(1).addDays(-1).toString(Qt::ISODate))}};
}

// Shared by the list, the detail and the answer to a decision, so a record has the same keys in
// all three.
json::object recordRow(const Record &r)
{
    return json::object{{"id", r.id}, {"company_name", jsonText(r.company)}, {"worker_name", jsonText(r.worker)},
                        {"start_date", jsonText(r.startDate)}, {"status", jsonText(r.status)}, {"version", r.version},
                        {"reward_vnd", r.reward}};
}

// Gives a pointer into the vector, or null for an unknown id. It stays valid because records are
// added in seed() alone; adding one later could move them all.
Record *recordById(KpiState &state, qint64 id)
{
    for (Record &r : state.records)
        if (r.id == id)
            return &r;
    return nullptr;
}

} // namespace

// Each handler captures the same state, which lives as long as any of them does.
void installKpiRewardRoutes(DemoServer &server)
{
    auto state = seed();
    const QString base = DemoServer::api(QStringLiteral("/kpi/rewards"));
    server.authorized("GET", base, [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
        return DemoServer::ok(summary(r, user), metaFor(*state, r));
    });
    server.authorized("GET", base + QStringLiteral("/grants"), [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
        const char *names[] = {"Nguyễn Văn Quản", "Bùi Thị Hạnh", "Trịnh Văn Lộc"};
        const char *departments[] = {"Phòng Tuyển dụng 1", "Phòng Tuyển dụng 2", ""};
        json::array items;
        int i = 0;
        // i runs in step with the map's key order, so 31, 41 and 42 get the names 0, 1 and 2. The
        // last department is an empty string.
        for (auto it = state->grants.cbegin(); it != state->grants.cend(); ++it, ++i)
            items.push_back(json::object{{"user_id", it.key()}, {"name", names[i]}, {"department_name", departments[i]},
                                         {"enabled", it.value()}});
        return DemoServer::ok(json::object{{"items", std::move(items)}}, metaFor(*state, r));
    });
    server.authorized("PUT", base + QStringLiteral("/grants"), [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
        const json::object body = DemoServer::body(r);
        const qint64 id = DemoServer::text(body, "user_id").toLongLong();
        const json::value *enabled = body.if_contains("enabled");
        // The id must be known before grants[id] is used below, since operator[] would add a new
        // entry. An unreadable user_id parses as 0, which is not a key, and ends here too.
        if (!state->grants.contains(id) || !enabled || !enabled->is_bool())
            return DemoServer::failure(422, "invalid_grant", QStringLiteral("Quản lý không đủ điều kiện."));
        state->grants[id] = enabled->get_bool();
        return DemoServer::ok(json::object{{"user_id", id}, {"enabled", state->grants[id]}});
    });
    server.authorized("GET", base + QStringLiteral("/reconcile"), [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
        const QString status = r.queryValue(QStringLiteral("status"));
        const QString before = r.queryValue(QStringLiteral("before_id"));
        // Without a cursor the bound is the largest qint64, so the listing starts at the first
        // record.
        const qint64 below = before.isEmpty() ? std::numeric_limits<qint64>::max() : before.toLongLong();
        json::array items;
        qint64 last = 0;
        bool more = false;
        // Pages hold three records. For pending the first page is 400, 397, 394 with cursor 394,
        // and the next is 393, 390, 387. This works because the records are stored with falling
        // ids.
        for (const Record &rec : state->records) {
            if (rec.status != status || rec.id >= below)
                continue;
            // Tested after the filter, so the cursor is given just when a fourth matching record
            // exists. An exactly full last page ends with null.
            if (items.size() == 3) {
                more = true;
                break;
            }
            items.push_back(recordRow(rec));
            last = rec.id;
        }
        return DemoServer::ok(json::object{{"items", std::move(items)}, {"next_cursor", more ? json::value(last) : json::value(nullptr)}},
                              metaFor(*state, r));
    });
    server.authorized("GET", base + QStringLiteral("/reconcile/([0-9]+)"),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          const Record *rec = recordById(*state, m.captured(1).toLongLong());
                          if (!rec)
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hồ sơ đối soát."));
                          json::array matches;
                          // Records still open offer two candidates, for instance 4001 and 4002
                          // for record 400. The second has a blank name and no assignment_status.
                          // Settled records offer none.
                          if (rec->status == u"pending" || rec->status == u"ambiguous") {
                              matches.push_back(json::object{{"assignment_id", rec->id * 10 + 1}, {"worker_name", jsonText(rec->worker)},
                                                             {"assignment_status", "working"}});
                              matches.push_back(json::object{{"assignment_id", rec->id * 10 + 2}, {"worker_name", ""}});
                          }
                          return DemoServer::ok(json::object{{"id", rec->id}, {"item", recordRow(*rec)}, {"matches", std::move(matches)},
                                                             {"status", jsonText(rec->status)}, {"version", rec->version}},
                                                metaFor(*state, r));
                      });
    // Checks run from the record to the version to the action, and nothing is written until all
    // have passed.
    server.authorized("POST", base + QStringLiteral("/reconcile/([0-9]+)"),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          Record *rec = recordById(*state, m.captured(1).toLongLong());
                          const json::object body = DemoServer::body(r);
                          if (!rec)
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hồ sơ đối soát."));
                          // Two people who both read version 1: the first decision raises it to 2,
                          // and the second gets 409. An unreadable version parses as 0 and cannot
                          // match, because versions start at 1.
                          if (DemoServer::text(body, "version").toLongLong() != rec->version)
                              return DemoServer::failure(409, "stale", QStringLiteral("Hồ sơ đã thay đổi."));
                          // Resolve and cancel set the status and leave the reward; adjust sets
                          // the reward and leaves the status. An adjust without reward_vnd is
                          // refused like an unknown action.
                          const QString action = DemoServer::text(body, "action");
                          if (action == u"resolve")
                              rec->status = QStringLiteral("verified");
                          else if (action == u"cancel")
                              rec->status = QStringLiteral("cancelled");
                          else if (action == u"adjust" && body.contains("reward_vnd"))
                              rec->reward = body.at("reward_vnd");
                          else
                              return DemoServer::failure(422, "invalid_action", QStringLiteral("Thao tác không hợp lệ."));
                          // Raised after the refusals above, so a rejected action does not make
                          // other clients' copies stale. The answer carries the new version for
                          // the next decision.
                          ++rec->version;
                          json::object answer = recordRow(*rec);
                          return DemoServer::ok(std::move(answer), metaFor(*state, r));
                      });
    server.authorized("GET", base + QStringLiteral("/rules"), [state](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &) {
        return DemoServer::ok(json::object{{"items", state->rules}, {"options", options()}});
    });
    // Serves both the preview and the save, told apart by preview=1 in the query. The preview
    // returns before the state is touched.
    server.authorized("POST", base + QStringLiteral("/rules"), [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
        json::object body = DemoServer::body(r);
        const bool preview = r.queryValue(QStringLiteral("preview")) == u"1";
        // An incomplete rule is a normal answer with valid set to false, not an error status, for
        // a save as well as a preview.
        if (DemoServer::text(body, "starts_on").isEmpty() || !body.contains("company_id"))
            return DemoServer::ok(json::object{{"valid", false}});
        if (preview)
            return DemoServer::ok(json::object{{"valid", true}, {"rule", body}});
        // The stored rule names its company, as the list shows it.
        const json::object known = options();
        // Both ids are compared as text. For a company not in the options the body keeps whatever
        // name it came with.
        for (const auto &company : known.at("companies").as_array())
            if (DemoServer::text(company.as_object(), "id") == DemoServer::text(body, "company_id"))
                body["company_name"] = company.as_object().at("name");
        // Without a usable rule_id this is 0, no row can match, and the rule is added as new.
        const qint64 ruleId = DemoServer::text(body, "rule_id").toLongLong();
        for (auto &row : state->rules) {
            json::object &rule = row.as_object();
            if (ruleId > 0 && rule.at("id").as_int64() == ruleId) {
                // The same guard as for records: an edit must name the stored version, and a
                // mismatch leaves the rule as it was.
                if (DemoServer::text(rule, "version") != DemoServer::text(body, "version"))
                    return DemoServer::failure(409, "stale", QStringLiteral("Chính sách đã thay đổi."));
                body["id"] = ruleId;
                // Read from the stored rule before it is overwritten below, so the server decides
                // the number: an edit of rule 1 at version 3 gives 4.
                body["version"] = rule.at("version").as_int64() + 1;
                // rule_id and reason belong to the request, so they are removed before the body is
                // stored and listed.
                body.erase("rule_id");
                body.erase("reason");
                // The body replaces the whole rule and is not merged, so a key the client leaves
                // out is gone afterwards.
                rule = body;
                return DemoServer::ok(json::object{{"rule", rule}});
            }
        }
        body["id"] = state->nextRule++;
        body["version"] = 1;
        state->rules.push_back(body);
        return DemoServer::ok(json::object{{"rule", body}});
    });
    server.authorized("GET", base + QStringLiteral("/targets"), [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
        const QString month = r.queryValue(QStringLiteral("month"));
        json::array items;
        for (const auto &t : state->targets) {
            const QString own = DemoServer::text(t.as_object(), "month");
            // A row without a month applies to every month; one with a month is listed for that
            // month alone.
            if (own.isEmpty() || own == month)
                items.push_back(t);
        }
        // In broken mode just the echoed month is wrong. The items still belong to the month asked
        // for.
        const QString echoed = state->broken ? QStringLiteral("1999-01") : month;
        return DemoServer::ok(json::object{{"month", jsonText(echoed)}, {"items", std::move(items)}, {"options", options()}},
                              metaFor(*state, r));
    });
    server.authorized("PUT", base + QStringLiteral("/targets"), [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
        json::object body = DemoServer::body(r);
        // The empty check comes first, so at(), which throws on a missing key, runs when there is
        // something to read.
        if (DemoServer::text(body, "target_id").isEmpty() || body.at("target_id").is_null())
            return DemoServer::failure(422, "invalid_target", QStringLiteral("Thiếu đối tượng chỉ tiêu."));
        bool replaced = false;
        for (auto &row : state->targets) {
            json::object &t = row.as_object();
            // Type and id together identify a target, as an employee and a department may share a
            // number. The row keeps its id and name, and once it has a month it is listed for that
            // month alone.
            if (DemoServer::text(t, "target_type") == DemoServer::text(body, "target_type")
                && DemoServer::text(t, "target_id") == DemoServer::text(body, "target_id")) {
                t["target_count"] = body.at("target_count");
                t["month"] = body.at("month");
                replaced = true;
            }
        }
        // A target not seen before is stored as sent, with no id added.
        if (!replaced)
            state->targets.push_back(body);
        return DemoServer::ok(body, metaFor(*state, r));
    });
    server.open("POST", QStringLiteral("/__control/kpi-rewards"), [state](const RecordedRequest &r, const QRegularExpressionMatch &) {
        const json::object body = DemoServer::body(r);
        const json::value *broken = body.if_contains("broken");
        // Just a JSON true breaks the echo. Anything else, even an empty body, mends it, and the
        // setting holds until the next call.
        state->broken = broken && broken->is_bool() && broken->get_bool();
        return DemoServer::ok(json::object{{"broken", state->broken}});
    });
}

} // namespace vudar::testing::demo
