// The company's branch directory and each branch's director accounts in the ERP's management
// area, for the top administrator only. Every write asks for the administrator's own password
// ("123456"); a wrong one is a 401. Twenty-two branches fill two pages, "Chi nhánh Long An"
// among them locked; branch 3 has a director who also holds branch 4 and a locked one still to
// change the first password, branch 5 has enough directors for two pages.
//
// The rules broken on demand (POST /__control/management) that these answers honour: on a page,
// "per_page" (a size other than 20), "page" (another page echoed), "permissions" (a flag given
// as 1), "duplicate" (one record twice), "status" (a record "inactive"), "revision" (a record's
// stamp in capitals), "scope" (directors answered for another branch); on a write, "version"
// (the stamp kept), "id" (another record echoed), "name" (another name echoed), "state" (the
// other status echoed), "forbidden" (403), "conflict" (409), "invalid" (422), "throttled" (429),
// "unavailable" (500, nothing stored).

#include "support/fake_server/routes.h"

#include <QCryptographicHash>

#include <algorithm>
#include <memory>
#include <set>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// A branch as stored. The version is never sent as such: clients see the stamp made from it, and
// an active of false is answered as "locked".
struct DirectoryEntry {
    qint64 id = 0;
    QString name;
    bool active = true;
    qint64 version = 1;
};

// A director account as stored. branchId is the main branch and `granted` holds the additional
// ones: director 21 starts with branch 3 and {4}.
struct Director {
    qint64 id = 0;
    qint64 branchId = 0;
    QString username;
    QString name;
    bool active = true;
    bool forcePasswordChange = false;
    qint64 version = 1;
    std::set<qint64> granted;
};

// What the routes of one server read and change. The next ids start above the seeded ones,
// branches 3 to 24 and directors up to 622, so a created record cannot collide with them.
struct Directory {
    std::vector<DirectoryEntry> branches;
    std::vector<Director> directors;
    qint64 nextBranch = 40;
    qint64 nextDirector = 700;
};

// Builds a new directory on each call, so every installation of the routes starts from the same
// data and shares no changes with another.
std::shared_ptr<Directory> seed()
{
    auto s = std::make_shared<Directory>();
    const QStringList names{QStringLiteral("Chi nhánh Bình Dương"), QStringLiteral("Chi nhánh Thủ Đức"), QStringLiteral("Chi nhánh Đồng Nai"),
                            QStringLiteral("Chi nhánh Bình Phước"), QStringLiteral("Chi nhánh Long An"), QStringLiteral("Chi nhánh Tây Ninh"),
                            QStringLiteral("Chi nhánh Bà Rịa"), QStringLiteral("Chi nhánh Vũng Tàu"), QStringLiteral("Chi nhánh Cần Thơ"),
                            QStringLiteral("Chi nhánh Tiền Giang"), QStringLiteral("Chi nhánh Bến Tre"), QStringLiteral("Chi nhánh Vĩnh Long"),
                            QStringLiteral("Chi nhánh An Giang"), QStringLiteral("Chi nhánh Kiên Giang"), QStringLiteral("Chi nhánh Cà Mau"),
                            QStringLiteral("Chi nhánh Đà Nẵng"), QStringLiteral("Chi nhánh Quảng Nam"), QStringLiteral("Chi nhánh Huế"),
                            QStringLiteral("Chi nhánh Nghệ An"), QStringLiteral("Chi nhánh Hà Nội"), QStringLiteral("Chi nhánh Hải Phòng"),
                            QStringLiteral("Chi nhánh Bắc Ninh")};
    // Ids follow the order of the names, starting at 3: the first is branch 3, the third is branch
    // 5 and the locked one, fifth in the list, is branch 7. Reordering the names would detach the
    // directors below from their branches.
    for (qsizetype i = 0; i < names.size(); ++i)
        s->branches.push_back({3 + i, names.at(i), names.at(i) != u"Chi nhánh Long An", 1});
    s->directors = {{21, 3, QStringLiteral("giamdoc"), QStringLiteral("Lê Quốc Hùng"), true, false, 1, {4}},
                    {22, 3, QStringLiteral("gd.binhduong2"), QStringLiteral("Trần Minh Tâm"), false, true, 1, {}},
                    {23, 4, QStringLiteral("gd.thuduc"), QStringLiteral("Phạm Thị Lan"), true, false, 1, {}}};
    // Directors 601 to 622, all in branch 5: 20 on the first page and 2 on the second. Every third
    // one is locked, starting with 603 (i = 2).
    for (int i = 0; i < 22; ++i)
        s->directors.push_back({601 + i, 5, QStringLiteral("gd.dongnai%1").arg(i + 1), QStringLiteral("Giám đốc Đồng Nai %1").arg(i + 1),
                                i % 3 != 2, false, 1, {}});
    return s;
}

// The stamp is the SHA-256 of a text such as "branch3#1", in 64 lower-case hex digits. It is
// computed whenever needed, so raising the version is all it takes to outdate the stamps clients
// hold. The kind is part of the text, which keeps branch 21 and director 21 apart.
std::string stampOf(const QString &what, qint64 version)
{
    return QCryptographicHash::hash((what + u'#' + QString::number(version)).toUtf8(), QCryptographicHash::Sha256).toHex().toStdString();
}

// The admin role alone is not enough: a branch director carrying it is turned away.
bool topAdmin(const DemoUser &user)
{
    return user.role == u"admin" && !user.isBranchDirector();
}

Response notAdmin()
{
    return DemoServer::failure(403, "forbidden", QStringLiteral("Chỉ Admin tổng được quản lý chi nhánh."));
}

// Pages count from 1. A missing or unreadable number converts to 0 and, like a negative one,
// becomes page 1.
qint64 askedPage(const RecordedRequest &r)
{
    return std::max(1, r.queryValue(QStringLiteral("page")).toInt());
}

// A record's stamp, or with "revision" broken the same in capitals.
std::string recordStamp(const ManagementShared &area, const QString &what, qint64 version)
{
    std::string stamp = stampOf(what, version);
    // Only the answer is altered. Writes compare with stampOf() directly, so a client that sends
    // the capitals back gets a 409.
    if (area.breaks("revision"))
        std::transform(stamp.begin(), stamp.end(), stamp.begin(), [](char c) { return char(std::toupper(c)); });
    return stamp;
}

json::object branchRecord(const ManagementShared &area, const DirectoryEntry &b)
{
    // The "branch%1" text has to be the one saveBranch hashes for its comparison, or no
    // expected_revision would match.
    return json::object{{"id", b.id},
                        {"name", b.name.toStdString()},
                        {"status", area.breaks("status") ? "inactive" : b.active ? "active" : "locked"},
                        {"revision", recordStamp(area, QStringLiteral("branch%1").arg(b.id), b.version)}};
}

// Like branchRecord(), with "director%1" as the text the PATCH handler must share. The granted ids
// come out in ascending order because they are kept in a std::set.
json::object directorRecord(const ManagementShared &area, const Director &d)
{
    json::array granted;
    for (const qint64 id : d.granted)
        granted.push_back(id);
    return json::object{{"id", d.id},
                        {"branch_id", d.branchId},
                        {"username", d.username.toStdString()},
                        {"name", d.name.toStdString()},
                        {"status", area.breaks("status") ? "inactive" : d.active ? "active" : "locked"},
                        {"force_password_change", d.forcePasswordChange},
                        {"revision", recordStamp(area, QStringLiteral("director%1").arg(d.id), d.version)},
                        {"granted_branch_ids", std::move(granted)}};
}

// One page of 20 out of `records`, answered for the page asked even past the last one.
json::object pageOf(const ManagementShared &area, const RecordedRequest &r, json::array records)
{
    // Takes the records already filtered, so the totals describe the matches. With 22 records,
    // page 2 runs from index 20 to 21; page 3 would start at 40, gives no items and still reports
    // page 3 of 2.
    const qint64 page = askedPage(r);
    const auto total = qint64(records.size());
    json::array items;
    for (qint64 i = (page - 1) * 20; i < std::min(total, page * 20); ++i)
        items.push_back(records.at(size_t(i)));
    // Added after the slice, so a full page has 21 items while "total" stays the true count.
    if (!items.empty() && area.breaks("duplicate"))
        items.push_back(items.front());
    // The pages are rounded up, (22 + 19) / 20 = 2, and an empty result still counts as one page.
    // A broken "page" or "per_page" changes only the number reported, not which records were
    // picked.
    return json::object{{"items", std::move(items)},
                        {"page", area.breaks("page") ? page + 1 : page},
                        {"per_page", area.breaks("per_page") ? 25 : 20},
                        {"total", total},
                        {"total_pages", std::max<qint64>(1, (total + 19) / 20)}};
}

// An empty search matches everything; otherwise any part of the text will do, whatever its case.
bool matches(const QString &text, const QString &q)
{
    return q.isEmpty() || text.contains(q, Qt::CaseInsensitive);
}

// The refusals a write can be asked to give; the password is checked before them.
std::optional<Response> refusedWrite(const ManagementShared &area, const json::object &body)
{
    // Called by each write before it touches the directory, so a refusal stores nothing. When
    // several rules are broken at once, the first in this order decides the answer.
    if (DemoServer::text(body, "current_password") != u"123456")
        return DemoServer::failure(401, "password_invalid", QStringLiteral("Mật khẩu không đúng."));
    if (area.breaks("forbidden"))
        return DemoServer::failure(403, "forbidden", QStringLiteral("Chỉ Admin tổng được quản lý chi nhánh."));
    if (area.breaks("conflict"))
        return DemoServer::failure(409, "conflict", QStringLiteral("Dữ liệu đã thay đổi. Hãy tải lại."));
    if (area.breaks("invalid"))
        return DemoServer::failure(422, "invalid", QStringLiteral("Tên đã được dùng."));
    if (area.breaks("throttled"))
        return DemoServer::failure(429, "throttled", QStringLiteral("Thử lại sau ít phút."));
    if (area.breaks("unavailable"))
        return DemoServer::failure(500, "unavailable", QStringLiteral("Máy chủ đang bận."));
    return std::nullopt;
}

// The echo of a write, broken on demand.
json::object echoed(const ManagementShared &area, json::object record)
{
    // Changes only the copy to be sent, so the next list shows the record as it is stored. Branch
    // 3, for instance, is echoed as 1003 but stays 3 in the directory.
    if (area.breaks("id"))
        record["id"] = record.at("id").as_int64() + 1000;
    if (area.breaks("name"))
        record["name"] = "Tên khác";
    // Works on the status already in the record: "active" becomes "locked", and anything else
    // becomes "active".
    if (area.breaks("state"))
        record["status"] = record.at("status").as_string() == "active" ? "locked" : "active";
    return json::object{{"item", std::move(record)}};
}

} // namespace

// Seeds one directory and hands it to every handler registered here, so a write shows up in the
// next list. Each handler holds a shared_ptr to it, which keeps it alive after this function has
// returned.
void installManagementBranchRoutes(DemoServer &server, const ManagementShared &area)
{
    auto state = seed();
    const QString branches = DemoServer::erp(QStringLiteral("/management/organization/branches"));
    server.authorized("GET", branches, [state, area](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
        if (!topAdmin(user))
            return notAdmin();
        // The search is applied before the paging, so the page count is that of the matches.
        const QString q = r.queryValue(QStringLiteral("q"));
        json::array records;
        for (const DirectoryEntry &b : state->branches) {
            if (matches(b.name, q))
                records.push_back(branchRecord(area, b));
        }
        json::object data = pageOf(area, r, std::move(records));
        // The branch list is answered without a total; the list of directors below keeps it.
        data.erase("total");
        // Both sides are spelled out as json::value because a plain `? 1 : true` has type int and
        // would send 1 even when nothing is broken.
        data["permissions"] = json::object{{"can_create", area.breaks("permissions") ? json::value(1) : json::value(true)},
                                           {"can_edit", true},
                                           {"can_change_status", true}};
        return area.answer(r, std::move(data), 200);
    });
    // Serves both POST and PATCH and tells them apart by the method. Only the PATCH path captures
    // an id, so m.captured(1) is read only after the POST branch has returned.
    const auto saveBranch = [state, area](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
        if (!topAdmin(user))
            return notAdmin();
        const json::object body = DemoServer::body(r);
        if (std::optional<Response> refusal = refusedWrite(area, body))
            return *refusal;
        if (r.method == "POST") {
            DirectoryEntry b{state->nextBranch++, DemoServer::text(body, "name"), true, 1};
            // Stores a copy, so what happens to b afterwards reaches only the echo.
            state->branches.push_back(b);
            // A new record has no earlier stamp to keep, so here the broken rule shows as an echo
            // that says "locked" while the stored branch is active.
            if (area.breaks("version"))
                b.active = false;
            return area.answer(r, echoed(area, branchRecord(area, b)), 201);
        }
        // Iterates by reference, since the edits must land in the stored entry.
        for (DirectoryEntry &b : state->branches) {
            if (b.id != m.captured(1).toLongLong())
                continue;
            // The optimistic lock, checked before any field changes. A client that read version 1
            // can save once; that raises the version to 2, and the same stamp sent again gets the
            // 409.
            if (DemoServer::text(body, "expected_revision") != QString::fromStdString(stampOf(QStringLiteral("branch%1").arg(b.id), b.version)))
                return DemoServer::failure(409, "conflict", QStringLiteral("Chi nhánh đã thay đổi. Hãy tải lại."));
            // Fields left out of the body keep their value, so a rename does not touch the status.
            if (body.contains("name"))
                b.name = DemoServer::text(body, "name");
            // Every status other than "active" locks the branch.
            if (body.contains("status"))
                b.active = DemoServer::text(body, "status") == u"active";
            // With the rule broken, the edit is stored but the stamp stays, so the client gets
            // back the revision it sent.
            if (!area.breaks("version"))
                ++b.version;
            return area.answer(r, echoed(area, branchRecord(area, b)), 200);
        }
        return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy chi nhánh."));
    };
    server.authorized("POST", branches, saveBranch);
    server.authorized("PATCH", branches + QStringLiteral("/([0-9]+)"), saveBranch);

    // Group 1 is the branch. The PATCH path below appends the director's id as group 2.
    const QString directors = branches + QStringLiteral("/([0-9]+)/directors");
    server.authorized("GET", directors, [state, area](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
        if (!topAdmin(user))
            return notAdmin();
        const qint64 branch = m.captured(1).toLongLong();
        // Tells an unknown branch, a 404, from one without directors, which is answered with an
        // empty page. The entry found also supplies branch_status further down.
        const auto entry = std::find_if(state->branches.cbegin(), state->branches.cend(),
                                        [branch](const DirectoryEntry &b) { return b.id == branch; });
        if (entry == state->branches.cend())
            return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy chi nhánh."));
        const QString q = r.queryValue(QStringLiteral("q"));
        json::array records;
        for (const Director &d : state->directors) {
            // Either the name or the login may match the search.
            if (d.branchId == branch && (matches(d.name, q) || matches(d.username, q)))
                records.push_back(directorRecord(area, d));
        }
        json::object data = pageOf(area, r, std::move(records));
        // Only this outer id is wrong when the rule is broken: asked for branch 3, the answer says
        // 4 while its records still say 3.
        data["branch_id"] = area.breaks("scope") ? branch + 1 : branch;
        data["branch_status"] = entry->active ? "active" : "locked";
        const bool flagBroken = area.breaks("permissions");
        data["permissions"] = json::object{{"can_provision", flagBroken ? json::value(1) : json::value(true)},
                                           {"can_rename", true},
                                           {"can_transfer", true},
                                           {"can_lock", true},
                                           {"can_unlock", true}};
        return area.answer(r, std::move(data), 200);
    });
    server.authorized("POST", directors, [state, area](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
        if (!topAdmin(user))
            return notAdmin();
        const json::object body = DemoServer::body(r);
        if (std::optional<Response> refusal = refusedWrite(area, body))
            return *refusal;
        const QString username = DemoServer::text(body, "username");
        // Logins are unique across all branches and regardless of case, so "GiamDoc" in branch 5
        // collides with "giamdoc" in branch 3.
        for (const Director &d : state->directors) {
            if (d.username.compare(username, Qt::CaseInsensitive) == 0)
                return DemoServer::failure(422, "username_taken", QStringLiteral("Tên đăng nhập đã được dùng."));
        }
        // A new director starts locked, with the first password still to change and no granted
        // branches.
        Director d{state->nextDirector++, m.captured(1).toLongLong(), username, DemoServer::text(body, "name"), false, true, 1, {}};
        state->directors.push_back(d);
        // As with a new branch, the stored copy is already made: only the echo claims that no
        // password change is due.
        if (area.breaks("version"))
            d.forcePasswordChange = false;
        return area.answer(r, echoed(area, directorRecord(area, d)), 201);
    });
    server.authorized("PATCH", directors + QStringLiteral("/([0-9]+)"),
                      [state, area](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          if (!topAdmin(user))
                              return notAdmin();
                          const json::object body = DemoServer::body(r);
                          if (std::optional<Response> refusal = refusedWrite(area, body))
                              return *refusal;
                          const qint64 branch = m.captured(1).toLongLong();
                          for (Director &d : state->directors) {
                              // Both ids of the path must fit. Director 21 asked for under branch
                              // 4 is passed over and ends in the 404, even though that branch is
                              // granted to the account.
                              if (d.id != m.captured(2).toLongLong() || d.branchId != branch)
                                  continue;
                              if (DemoServer::text(body, "expected_revision")
                                  != QString::fromStdString(stampOf(QStringLiteral("director%1").arg(d.id), d.version)))
                                  return DemoServer::failure(409, "conflict", QStringLiteral("Tài khoản Giám đốc đã thay đổi."));
                              if (body.contains("name"))
                                  d.name = DemoServer::text(body, "name");
                              if (body.contains("status"))
                                  d.active = DemoServer::text(body, "status") == u"active";
                              // Promotion makes another branch the main one and keeps the old one
                              // as granted: director 21, in branch 3 with {4}, promoted to 4 ends
                              // in branch 4 with {3}. A transfer to 5 leaves branch 5, no granted
                              // branches and a locked account. With both keys in one body, the
                              // promotion is applied first.
                              for (const char *key : {"promote_branch_id", "target_branch_id"}) {
                                  const json::value *target = body.if_contains(key);
                                  // A missing key, or a value that is not an integer such as "4"
                                  // in quotes, is skipped without an error.
                                  if (!target || !target->is_int64())
                                      continue;
                                  const bool promote = std::string_view(key) == "promote_branch_id";
                                  d.granted.erase(target->as_int64());
                                  // Has to run before branchId is overwritten, since a promotion
                                  // grants the branch being left.
                                  if (promote)
                                      d.granted.insert(d.branchId);
                                  else
                                      d.granted.clear();
                                  d.branchId = target->as_int64();
                                  // Comes after the status was applied, so a transfer locks the
                                  // account even if the same body asks for "active".
                                  if (!promote)
                                      d.active = false;
                              }
                              // Raised once per request, however many fields changed, so one save
                              // outdates a stamp exactly once.
                              if (!area.breaks("version"))
                                  ++d.version;
                              return area.answer(r, echoed(area, directorRecord(area, d)), 200);
                          }
                          return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy tài khoản Giám đốc."));
                      });
}

} // namespace vudar::testing::demo
