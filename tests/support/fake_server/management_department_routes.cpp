// The departments of the company ERP's management area: those of each branch (each tied to one of
// the branch's companies) and those the whole workspace shares, 20 a page, searched by name. An
// administrator asking for no branch gets the branch list alone; a branch director gets the branch
// he works in. A write must name the revision it read; it moves the revision.
//
// The rules broken on demand (POST /__control/management) that these answers honour. A page:
// "scope" (another branch echoed), "department-scope" (the page names the other scope),
// "department-page" (another page echoed), "department-per-page" (10 a page), "department-total"
// (no pages), "department-permissions" (a permission as text), "department-branches" (a branch
// listed twice), "department-company" (a department of a company the page does not list),
// "department-repeat" (a department listed twice), "department-name" (a blank name),
// "department-order" (an order of 10000), "department-revision" (a revision in capitals),
// "department-shared-key" (a shared department without its "branch_id"). A write: "version" (the
// old revision echoed), "department-inactive" (an added department echoed inactive),
// "department-other-company" (another company echoed), "department-gone" (404),
// "department-forbidden" (403), "department-conflict" (409).

#include "support/fake_server/routes.h"

#include <QCryptographicHash>

#include <algorithm>
#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// branchId alone decides whose department this is: empty means the whole workspace shares it.
// branchId and companyId are set together or not at all, because record() dereferences the
// companyId of any department that has a branch.
struct Department {
    qint64 id = 0;
    std::optional<qint64> branchId;
    std::optional<qint64> companyId;
    QString name;
    qint64 order = 0;
    bool active = true;
    // Only a hash of it leaves the server, as the revision. It starts at 1 and each accepted PATCH
    // adds one.
    qint64 version = 1;
};

struct Departments {
    DepartmentDirectory directory;
    std::vector<Department> items;
    // Starts beyond the seeded ids, whose highest is 610 + 20 = 630, so an added department cannot
    // take an id already in use.
    qint64 nextId = 650;
};

// The home branch gets 2 + 21 = 23 departments, so its first page is full with 20 and its second
// holds 3. In the generated run ids 614, 619, 624 and 629 are inactive.
std::shared_ptr<Departments> seed(DepartmentDirectory directory)
{
    auto s = std::make_shared<Departments>();
    const qint64 home = directory.homeBranch;
    const qint64 homeCompany = directory.companies.empty() ? 0 : directory.companies.front().id;
    s->directory = std::move(directory);
    s->items = {{601, home, homeCompany, QStringLiteral("Tuyển dụng"), 1, true, 1},
                {602, home, homeCompany, QStringLiteral("Điều phối"), 2, true, 1}};
    // Gives one department to the first company outside the home branch and stops there, since id
    // 603 is fixed and a second pass would add it twice.
    for (const DepartmentDirectory::Entry &c : s->directory.companies) {
        if (c.branchId != home)
            s->items.push_back({603, c.branchId, c.id, QStringLiteral("Tuyển dụng Thủ Đức"), 1, true, 1});
        if (c.branchId != home)
            break;
    }
    s->items.push_back({604, std::nullopt, std::nullopt, QStringLiteral("Kế toán tổng hợp"), 1, true, 1});
    s->items.push_back({605, std::nullopt, std::nullopt, QStringLiteral("Pháp chế"), 2, false, 1});
    // Enough for a second page of the home branch.
    for (int i = 0; i < 21; ++i)
        s->items.push_back({610 + i, home, homeCompany, QStringLiteral("Tổ sản xuất %1").arg(i + 1), 10 + i, i % 5 != 4, 1});
    return s;
}

json::string text(const QString &value)
{
    return json::string(value.toStdString());
}

// Department 601 at version 1 hashes "department601#1". The name and order are not hashed, so a
// changed department gets a new revision only because PATCH raises its version.
std::string revision(const Department &d, qint64 version)
{
    return QCryptographicHash::hash(QStringLiteral("department%1#%2").arg(d.id).arg(version).toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

QString companyName(const Departments &s, qint64 id)
{
    for (const DepartmentDirectory::Entry &c : s.directory.companies) {
        if (c.id == id)
            return c.name;
    }
    return {};
}

json::object record(const ManagementShared &area, const Departments &s, const Department &d)
{
    // A patch that moves version 1 to 2 would then echo the hash of 1, which is the very revision
    // the client sent.
    const qint64 version = area.breaks("version") ? d.version - 1 : d.version;
    QString name = d.name;
    if (area.breaks("department-name"))
        name = QStringLiteral("   ");
    std::string stamp = revision(d, version);
    if (area.breaks("department-revision"))
        std::transform(stamp.begin(), stamp.end(), stamp.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    json::object out{{"id", d.id}, {"name", text(name)}, {"display_order", area.breaks("department-order") ? 10000 : d.order},
                     {"active", area.breaks("department-inactive") ? false : d.active}, {"revision", stamp}};
    // Shared departments leave here, before companyId is dereferenced; their company keys are sent
    // as null rather than left out.
    if (!d.branchId) {
        out["scope"] = "workspace";
        if (!area.breaks("department-shared-key"))
            out["branch_id"] = nullptr;
        out["company_id"] = nullptr;
        out["company_name"] = nullptr;
        return out;
    }
    qint64 company = *d.companyId;
    // Picks the first company with another id, whatever its branch. With a single company in the
    // directory there is none to pick and the true one is sent.
    if (area.breaks("department-company") || area.breaks("department-other-company")) {
        for (const DepartmentDirectory::Entry &c : s.directory.companies) {
            if (c.id != company) {
                company = c.id;
                break;
            }
        }
    }
    out["scope"] = "branch";
    out["branch_id"] = *d.branchId;
    out["company_id"] = company;
    out["company_name"] = text(companyName(s, company));
    return out;
}

// The branch whose departments a director sees: the additional one the request names, else his own.
qint64 workingBranch(const Departments &s, const RecordedRequest &r)
{
    bool ok = false;
    const qint64 id = r.header("X-ZOZ-Management-Branch").toLongLong(&ok);
    return ok ? id : s.directory.homeBranch;
}

// Shared departments need an administrator who is not a branch director as well; the departments
// of a branch take either. A user who is both counts as a director.
bool manages(const DemoUser &user, bool shared)
{
    const bool admin = user.role == u"admin" && !user.isBranchDirector();
    return shared ? admin : admin || user.isBranchDirector();
}

Response page(const ManagementShared &area, const Departments &s, const RecordedRequest &r, const DemoUser &user)
{
    const bool shared = r.queryValue(QStringLiteral("scope")) == u"workspace";
    if (!manages(user, shared))
        return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không có quyền quản lý phòng ban."));
    const QString asked = r.queryValue(QStringLiteral("branch_id"));
    std::optional<qint64> branch;
    // A director's branch comes from workingBranch(), and the branch_id in his query is not used.
    // For an administrator an empty branch_id leaves branch unset, and text that is not a number
    // becomes 0.
    if (!shared)
        branch = user.isBranchDirector() ? workingBranch(s, r) : asked.isEmpty() ? std::optional<qint64>() : asked.toLongLong();
    const QString search = r.queryValue(QStringLiteral("q")).trimmed();
    const qint64 number = std::max(1, r.queryValue(QStringLiteral("page")).toInt());
    std::vector<const Department *> found;
    for (const Department &d : s.items) {
        // The first test matters when no branch was asked for: an unset branch equals the unset
        // branchId of a shared department, so without it the shared departments would appear in
        // branch scope. In workspace scope that same equality is what selects them.
        if ((shared || branch) && d.branchId == branch && (search.isEmpty() || d.name.contains(search, Qt::CaseInsensitive)))
            found.push_back(&d);
    }
    std::sort(found.begin(), found.end(), [](const Department *a, const Department *b) {
        return a->order != b->order ? a->order < b->order : a->id < b->id;
    });
    // Rounds up and never goes below 1: 23 found give 42 / 20 = 2 pages, 20 give 39 / 20 = 1, and
    // none give 1.
    const qint64 totalPages = std::max<qint64>(1, (qint64(found.size()) + 19) / 20);
    json::array items;
    // Page 2 covers positions 20 to 39, so 23 found leave 3 on it. A page past the last is empty,
    // not an error.
    for (qint64 i = (number - 1) * 20; i < qint64(found.size()) && i < number * 20; ++i)
        items.push_back(record(area, s, *found.at(size_t(i))));
    if (area.breaks("department-repeat") && items.size() >= 2)
        items[1] = items.front();
    json::array branches, companies;
    // Only the echoed branch_id and a director's branch list follow this value. The items and
    // companies are still those of the real branch: asking for branch 5 gives its departments
    // under id 6.
    const std::optional<qint64> shown = branch && area.breaks("scope") ? std::optional<qint64>(*branch + 1) : branch;
    for (const DepartmentDirectory::Entry &b : s.directory.branches) {
        if (!shared && (!user.isBranchDirector() || b.id == shown))
            branches.push_back(json::object{{"id", b.id}, {"name", text(b.name)}});
    }
    if (area.breaks("department-branches") && !branches.empty())
        branches.push_back(branches.front());
    for (const DepartmentDirectory::Entry &c : s.directory.companies) {
        if (branch && c.branchId == *branch)
            companies.push_back(json::object{{"id", c.id}, {"name", text(c.name)}});
    }
    const bool writable = shared || branch.has_value();
    const bool textPermission = area.breaks("department-permissions");
    json::object data{{"scope", (shared != area.breaks("department-scope")) ? "workspace" : "branch"},
                      {"branches", std::move(branches)},
                      {"companies", std::move(companies)},
                      {"items", std::move(items)},
                      {"page", area.breaks("department-page") ? number + 1 : number},
                      {"per_page", area.breaks("department-per-page") ? 10 : 20},
                      {"total_pages", area.breaks("department-total") ? 0 : totalPages},
                      {"permissions", json::object{{"can_create", textPermission ? json::value("true") : json::value(writable)},
                                                   {"can_edit", writable}}}};
    data["branch_id"] = shown ? json::value(*shown) : json::value(nullptr);
    return area.answer(r, std::move(data), 200);
}

// Empty for a missing key and for a value of another type: null, "12" and 1.5 all give nothing.
// refusal() therefore asks body.contains() first.
std::optional<qint64> number(const json::object &body, const char *key)
{
    const json::value *v = body.if_contains(key);
    return v && v->is_int64() ? std::optional<qint64>(v->get_int64()) : std::nullopt;
}

// Why the written values are refused, if they are.
std::optional<QString> refusal(const json::object &body)
{
    // Absent keys are not refused, so a PATCH may send just what it changes. A name that is
    // present but not text becomes an empty string and is refused like a blank one.
    if (const json::value *name = body.if_contains("name")) {
        const QString trimmed = name->is_string() ? QString::fromStdString(std::string(name->get_string())).trimmed() : QString();
        // Counts code points, not UTF-16 units: most emoji have size 2 in a QString but count once
        // toward the 120.
        if (trimmed.isEmpty() || trimmed.toUcs4().size() > 120)
            return QStringLiteral("Tên phòng ban không hợp lệ.");
    }
    if (body.contains("display_order")) {
        const std::optional<qint64> order = number(body, "display_order");
        if (!order || *order < 0 || *order > 9999)
            return QStringLiteral("Thứ tự hiển thị không hợp lệ.");
    }
    return std::nullopt;
}

// The first rule that applies answers, in the order gone, forbidden, conflict. Both writes call
// this after the permission check and before they touch the state, so a broken write changes
// nothing.
std::optional<Response> brokenWrite(const ManagementShared &area)
{
    if (area.breaks("department-gone"))
        return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy phòng ban."));
    if (area.breaks("department-forbidden"))
        return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không còn quyền quản lý phòng ban."));
    if (area.breaks("department-conflict"))
        return DemoServer::failure(409, "stale", QStringLiteral("Phòng ban vừa được người khác sửa."));
    return std::nullopt;
}

} // namespace

void installManagementDepartmentRoutes(DemoServer &server, const ManagementShared &area, DepartmentDirectory directory)
{
    auto state = seed(std::move(directory));
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/organization/departments")),
                      [state, area](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          return page(area, *state, r, user);
                      });
    server.authorized("POST", DemoServer::erp(QStringLiteral("/management/organization/departments")),
                      [state, area](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          const json::object body = DemoServer::body(r);
                          const bool shared = DemoServer::text(body, "scope") == u"workspace";
                          if (!manages(user, shared))
                              return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không có quyền quản lý phòng ban."));
                          if (std::optional<Response> broken = brokenWrite(area))
                              return *broken;
                          if (const std::optional<QString> why = refusal(body))
                              return DemoServer::failure(422, "invalid", *why);
                          // The id is taken before the company check, so a create refused there
                          // leaves a gap in the ids. A new department is active at version 1
                          // whatever the body says, and a missing order becomes 0.
                          Department d{state->nextId++, std::nullopt, std::nullopt, DemoServer::text(body, "name").trimmed(),
                                       number(body, "display_order").value_or(0), true, 1};
                          if (!shared) {
                              d.branchId = user.isBranchDirector() ? workingBranch(*state, r) : number(body, "branch_id").value_or(0);
                              d.companyId = number(body, "company_id");
                              // The company must be listed under the very branch chosen above. A
                              // missing company_id matches nothing and ends in the 422, which is
                              // what lets record() rely on the companyId of a stored branch
                              // department.
                              const auto company = std::find_if(state->directory.companies.cbegin(), state->directory.companies.cend(),
                                                                [&d](const DepartmentDirectory::Entry &c) {
                                                                    return d.companyId && c.id == *d.companyId && c.branchId == *d.branchId;
                                                                });
                              if (company == state->directory.companies.cend())
                                  return DemoServer::failure(422, "invalid", QStringLiteral("Công ty không thuộc chi nhánh."));
                          }
                          state->items.push_back(d);
                          return area.answer(r, record(area, *state, d), 201);
                      });
    server.authorized("PATCH", DemoServer::erp(QStringLiteral("/management/organization/departments/([0-9]+)")),
                      [state, area](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          const json::object body = DemoServer::body(r);
                          const bool shared = DemoServer::text(body, "scope") == u"workspace";
                          if (!manages(user, shared))
                              return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không có quyền quản lý phòng ban."));
                          if (std::optional<Response> broken = brokenWrite(area))
                              return *broken;
                          for (Department &d : state->items) {
                              // Equality here means the wrong kind: a shared department has no
                              // branchId, so has_value() is false, which equals shared when the
                              // body does not say "workspace". Such a request for 604 passes over
                              // it and ends in the 404 below.
                              if (d.id != m.captured(1).toLongLong() || d.branchId.has_value() == shared)
                                  continue;
                              // Staleness is tested before the values, so an old revision sent
                              // with a blank name gives 409, not 422. The comparison uses the real
                              // version, even after a reply that echoed the old one.
                              if (DemoServer::text(body, "expected_revision") != QString::fromStdString(revision(d, d.version)))
                                  return DemoServer::failure(409, "stale", QStringLiteral("Phòng ban vừa được người khác sửa."));
                              if (const std::optional<QString> why = refusal(body))
                                  return DemoServer::failure(422, "invalid", *why);
                              // All checks are done by now, so no refusal can leave a department
                              // half changed. Keys left out keep their values.
                              if (body.contains("name"))
                                  d.name = DemoServer::text(body, "name").trimmed();
                              if (const std::optional<qint64> order = number(body, "display_order"))
                                  d.order = *order;
                              if (const json::value *active = body.if_contains("active"); active && active->is_bool())
                                  d.active = active->get_bool();
                              // Must come before record(), which hashes the version: the reply
                              // then carries the revision the next write has to name. It moves
                              // even when no value changed.
                              ++d.version;
                              return area.answer(r, record(area, *state, d), 200);
                          }
                          return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy phòng ban."));
                      });
}

} // namespace vudar::testing::demo
