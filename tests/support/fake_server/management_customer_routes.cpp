// The ERP's customer sites with all six of their fields, the archived customers over two pages,
// and the audit log with its entries. Installed after the management area, so these answer for
// the same addresses; the archive keeps its own customers (a restored one leaves the archive here
// only).
//
// POST /__control/management with {"break": RULE, "count": N} breaks the next N answers: "site-lose"
// (a new site is stored but its answer fails with 500), "site-conflict" (a site write answers 409),
// "site-forbidden" (a site write answers 403), "restore-unauthorized", "restore-forbidden",
// "restore-gone" (a restore answers 401, 403, 404), "audit-forbidden" (the log answers 403),
// "audit-half" (the log names only the start of the range it applied). Other rules go on to the
// management area.

#include "support/fake_server/routes.h"

#include <QCryptographicHash>

#include <map>
#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Branch a director is taken to work in when the request names none. Together with kSecondBranch
// it also splits the seeded archive.
constexpr qint64 kHomeBranch = 3;
constexpr qint64 kSecondBranch = 4;
// Page size shared by the archive and the audit log. The seed sizes lean on it: 21 archived
// customers make two pages and 46 audit entries make three, so changing it moves those page
// boundaries.
constexpr int kPerPage = 20;

json::string text(const QString &value)
{
    return json::string(value.toStdString());
}

// Fingerprint of one version of a record: the SHA-256 hex of a string such as "site3001#1". The
// same id and version give the same stamp, so a handler can recompute it for comparison instead of
// storing it.
std::string stamp(const QString &what, qint64 version)
{
    return QCryptographicHash::hash((what + u'#' + QString::number(version)).toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Keys copied from a request body into Site::fields. The seed spells out the same six names by
// hand, so a key added here must be added there too, or the seeded sites will lack it in their
// answers.
const char *const kSiteKeys[] = {"site_name", "full_address", "province", "contact_name", "contact_phone", "notes"};

// A site of one customer. Its fingerprint is derived from id and version, so a change that leaves
// version alone would go unnoticed by a client holding the older stamp.
struct Site {
    qint64 id = 0;
    qint64 companyId = 0;
    // Keyed by the JSON name, so answers can copy the map without a table of their own. An empty
    // string here goes out as null.
    std::map<std::string, QString> fields;
    bool active = true;
    bool isDefault = false;
    qint64 version = 1;
};

// A customer in the archive. Without a branchId it is hidden from directors and cannot be restored
// (422).
struct Archived {
    qint64 id = 0;
    QString title;
    std::optional<qint64> branchId;
};

// Data behind the site, archive and audit handlers, which share one instance through a shared_ptr.
// A write made through one route is therefore seen by the next read.
struct State {
    std::vector<Site> sites;
    std::vector<Archived> archived;
    // Starts above the seeded ids 3001 to 3004 and only grows, so a new site never takes the id of
    // an existing or deleted one.
    qint64 nextSite = 3100;
    // There is a single slot: arming a new rule replaces the previous one together with its
    // remaining count.
    QString breakRule;
    int breakCount = 0;

    // Asks whether the armed rule applies now and, if so, spends one use. With a count of 2, two
    // matching calls return true and the third returns false. Call it only where the answer will
    // really be broken, since asking has a side effect.
    bool breaks(const char *rule)
    {
        // A rule with another name leaves before the decrement, so a handler can ask about several
        // rules in a row without using up the armed one.
        if (breakCount <= 0 || breakRule != QLatin1StringView(rule))
            return false;
        --breakCount;
        return true;
    }
};

// Builds the starting data. Customer 201 has three sites, one of them inactive, and customer 202
// has one, so filtering by customer and by state can both be seen.
std::shared_ptr<State> seed()
{
    auto s = std::make_shared<State>();
    const auto site = [](qint64 id, qint64 company, QString name, QString address, QString province, QString contact,
                         QString phone, QString notes, bool active, bool isDefault) {
        return Site{id, company,
                    {{"site_name", std::move(name)}, {"full_address", std::move(address)}, {"province", std::move(province)},
                     {"contact_name", std::move(contact)}, {"contact_phone", std::move(phone)}, {"notes", std::move(notes)}},
                    active, isDefault, 1};
    };
    s->sites = {site(3001, 201, QStringLiteral("Nhà máy KCN VSIP 1"), QStringLiteral("Số 8 Đại lộ Hữu Nghị, KCN VSIP 1, Thuận An"),
                     QStringLiteral("Bình Dương"), QStringLiteral("Chị Hạnh"), QStringLiteral("0274 3765 888"),
                     QStringLiteral("Ca ngày vào cổng số 2."), true, true),
                site(3002, 201, QStringLiteral("Kho Sóng Thần"), QStringLiteral("KCN Sóng Thần, Dĩ An"), QStringLiteral("Bình Dương"),
                     QString(), QString(), QString(), true, false),
                site(3003, 201, QStringLiteral("Xưởng cũ Tân Đông Hiệp"), QStringLiteral("Đường ĐT743, Tân Đông Hiệp, Dĩ An"),
                     QString(), QStringLiteral("Anh Phúc"), QString(), QStringLiteral("Tạm ngưng nhận lao động."), false, false),
                site(3004, 202, QStringLiteral("Xưởng may Tân Uyên"), QStringLiteral("KCN Nam Tân Uyên"), QStringLiteral("Bình Dương"),
                     QString(), QString(), QString(), true, true)};
    const QStringList names{QStringLiteral("Công ty TNHH Bao bì Hưng Phát"), QStringLiteral("Công ty CP Gỗ Trường Sơn"),
                            QStringLiteral("Công ty TNHH Nhựa Đông Á"), QStringLiteral("Công ty CP Dệt Thành Công"),
                            QStringLiteral("Công ty TNHH Giày Việt Hưng")};
    // The first has no branch; twenty more over both branches: twenty-one over two pages.
    s->archived.push_back({1200, QStringLiteral("Công ty TNHH Cơ điện Minh Khoa"), std::nullopt});
    // Ids run from 1201 to 1220. Even i goes to branch 3 and odd i to branch 4, ten each: 1201 is
    // in branch 3, 1202 in branch 4. The five names repeat with a running number, so searching for
    // one base name finds four customers.
    for (int i = 0; i < 20; ++i)
        s->archived.push_back({1201 + i, names.at(i % names.size()) + QStringLiteral(" %1").arg(i + 1),
                               i % 2 ? kSecondBranch : kHomeBranch});
    return s;
}

// Branch named in the request header. A header that is absent or not a number fails the conversion
// and gives nullopt, which callers treat as "no branch named" rather than as branch 0.
std::optional<qint64> requestBranch(const RecordedRequest &r)
{
    bool ok = false;
    const qint64 id = r.header("X-ZOZ-Management-Branch").toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Wraps data in the success envelope and repeats the branch the request named, so the client can
// tell which branch the answer belongs to. Failures are built by DemoServer::failure and do not
// pass through here.
Response answer(const RecordedRequest &r, json::object data, int status = 200)
{
    json::object body{{"ok", true}, {"data", std::move(data)}};
    // Without a usable header the key is left out altogether, not sent as null.
    if (const std::optional<qint64> branch = requestBranch(r))
        body["management_branch_id"] = *branch;
    Response out = Response::json(body);
    out.status = status;
    return out;
}

// The customer's full site list in stored order. Writes answer with it too, so the client gets the
// new fingerprints without a second request. A customer with no sites, or an unknown one, gets an
// empty list and not an error.
json::object sitesAnswer(const State &state, qint64 companyId)
{
    json::array items;
    for (const Site &site : state.sites) {
        if (site.companyId != companyId)
            continue;
        // The client must send this fingerprint back when it changes or deletes the site.
        json::object item{{"id", site.id}, {"is_active", site.active}, {"is_default", site.isDefault},
                          {"expected_fingerprint", stamp(QStringLiteral("site%1").arg(site.id), site.version)}};
        // Site 3002, for example, has no contact, so its contact_name, contact_phone and notes are
        // null.
        for (const auto &[key, value] : site.fields)
            item[key] = value.isEmpty() ? json::value(nullptr) : json::value(text(value));
        items.push_back(std::move(item));
    }
    return json::object{{"items", std::move(items)}, {"can_edit", true}};
}

void installSiteRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/companies/([0-9]+)/sites")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          return answer(r, sitesAnswer(*state, m.captured(1).toLongLong()));
                      });
    for (const char *method : {"POST", "PATCH", "DELETE"}) {
        // The site id is optional in the pattern because POST addresses the collection while PATCH
        // and DELETE address one site. One handler serves all three and tells them apart by
        // r.method.
        server.authorized(method, DemoServer::erp(QStringLiteral("/management/companies/([0-9]+)/sites(?:/([0-9]+))?")),
                          [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                              const qint64 company = m.captured(1).toLongLong();
                              const json::object body = DemoServer::body(r);
                              // Both refusals come before any change to the state, so a broken
                              // write leaves the sites as they were and the same request can
                              // succeed afterwards.
                              if (state->breaks("site-conflict"))
                                  return DemoServer::failure(409, "stale", QStringLiteral("Địa điểm đã thay đổi."));
                              if (state->breaks("site-forbidden"))
                                  return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không có quyền sửa địa điểm."));
                              // A flag that is missing or not a boolean counts as false. A PATCH
                              // that omits is_active therefore switches the site off.
                              const auto flagOf = [&body](const char *key) {
                                  const json::value *value = body.if_contains(key);
                                  return value && value->is_bool() && value->as_bool();
                              };
                              // Sets all six fields from the body, so a PATCH replaces the whole
                              // set instead of merging the keys that were sent.
                              const auto fill = [&body](Site &site) {
                                  for (const char *key : kSiteKeys)
                                      site.fields[key] = DemoServer::text(body, key);
                              };
                              if (r.method == "POST") {
                                  // Checked before nextSite is advanced, so a refused create uses
                                  // up no id.
                                  if (DemoServer::text(body, "site_name").isEmpty())
                                      return DemoServer::failure(422, "invalid", QStringLiteral("Cần nhập tên địa điểm."));
                                  // The first created site gets id 3100, the next 3101. The empty
                                  // map is filled on the next line.
                                  Site site{state->nextSite++, company, {}, flagOf("is_active"), flagOf("is_default"), 1};
                                  fill(site);
                                  state->sites.push_back(std::move(site));
                                  // Asked after push_back on purpose: the client sees a failure,
                                  // yet the next GET lists the site. Moving it up would turn the
                                  // lost answer into an ordinary failed create. A create refused
                                  // with 422 never gets here and does not spend the rule.
                                  if (state->breaks("site-lose"))
                                      return DemoServer::failure(500, "server_error", QStringLiteral("Máy chủ gặp lỗi."));
                                  return answer(r, sitesAnswer(*state, company), 201);
                              }
                              // With no id in the address the capture is empty and converts to 0,
                              // which no site has, so the request ends in the 404 below.
                              const qint64 id = m.captured(2).toLongLong();
                              for (auto it = state->sites.begin(); it != state->sites.end(); ++it) {
                                  // The customer in the address must match as well: site 3001
                                  // asked for under customer 202 is not found, because it belongs
                                  // to 201.
                                  if (it->id != id || it->companyId != company)
                                      continue;
                                  // Applies to DELETE as well as PATCH, so both need the
                                  // fingerprint in the body. After one PATCH site 3001 is at
                                  // version 2, and a client still sending the stamp of
                                  // "site3001#1" gets 409.
                                  if (DemoServer::text(body, "expected_fingerprint")
                                      != QString::fromStdString(stamp(QStringLiteral("site%1").arg(id), it->version)))
                                      return DemoServer::failure(409, "stale", QStringLiteral("Địa điểm đã thay đổi."));
                                  if (r.method == "DELETE") {
                                      // The erase invalidates the iterator, which is fine only
                                      // because the handler returns before the loop would advance
                                      // it.
                                      state->sites.erase(it);
                                  } else {
                                      fill(*it);
                                      it->active = flagOf("is_active");
                                      it->isDefault = flagOf("is_default");
                                      // Makes the previous fingerprint stale; the answer below
                                      // already carries the new one.
                                      ++it->version;
                                  }
                                  return answer(r, sitesAnswer(*state, company));
                              }
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy địa điểm."));
                          });
    }
}

void installArchiveRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/companies/archived")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          // An administrator restores company-wide, a director into the branch being worked in.
                          const std::optional<qint64> scope
                              = user.isBranchDirector() ? std::optional<qint64>(requestBranch(r).value_or(kHomeBranch)) : std::nullopt;
                          const QString q = r.queryValue(QStringLiteral("q"));
                          // Pointers into state->archived, valid because nothing in this handler
                          // changes that vector.
                          std::vector<const Archived *> matching;
                          for (const Archived &c : state->archived) {
                              // No scope means no branch filter. With a scope of 3, a customer
                              // without a branch compares unequal, so 1200 stays hidden and a
                              // director sees ten customers, where an unscoped user sees 21.
                              if ((!scope || c.branchId == scope) && (q.isEmpty() || c.title.contains(q, Qt::CaseInsensitive)))
                                  matching.push_back(&c);
                          }
                          // A missing or non-numeric page converts to 0 and is raised to 1, as are
                          // negative numbers.
                          const qint64 page = std::max(1, r.queryValue(QStringLiteral("page")).toInt());
                          // Division rounded up: 21 matches give (21 + 19) / 20 = 2 pages. With no
                          // match the division gives 0, and the answer still reports one page.
                          const qint64 totalPages = std::max<qint64>(1, (qint64(matching.size()) + kPerPage - 1) / kPerPage);
                          json::array items;
                          // Page 2 starts at index 20 and holds the one remaining customer. A page
                          // past the end gives an empty list, not an error.
                          for (qsizetype i = (page - 1) * kPerPage; i < qsizetype(matching.size()) && i < page * kPerPage; ++i) {
                              const Archived &c = *matching.at(size_t(i));
                              // Archived customers have no version field, so the stamp always uses
                              // version 1 and stays the same for a given id.
                              items.push_back(json::object{{"id", c.id}, {"title", text(c.title)}, {"subtitle", "Ngừng hợp tác"},
                                                           {"archived_at", "2026-11-20T02:30:00Z"},
                                                           {"expected_fingerprint", stamp(QStringLiteral("archived%1").arg(c.id), 1)},
                                                           {"branch_id", c.branchId ? json::value(*c.branchId) : json::value(nullptr)}});
                          }
                          json::object data{{"items", std::move(items)}, {"page", page}, {"total_pages", totalPages}};
                          // Reports the branch the list was limited to, null when it was not
                          // limited.
                          data["branch_id"] = scope ? json::value(*scope) : json::value(nullptr);
                          return answer(r, std::move(data));
                      });
    server.authorized("POST", DemoServer::erp(QStringLiteral("/management/companies/([0-9]+)/restore")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          // The three rules are asked before the lookup, so a broken restore
                          // leaves the customer in the archive and a later attempt can still
                          // succeed.
                          if (state->breaks("restore-unauthorized"))
                              return DemoServer::failure(401, "restore_unauthorized", QStringLiteral("Bạn cần đăng nhập lại để khôi phục."));
                          if (state->breaks("restore-forbidden"))
                              return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không có quyền khôi phục khách hàng."));
                          if (state->breaks("restore-gone"))
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy khách hàng."));
                          const qint64 id = m.captured(1).toLongLong();
                          for (auto it = state->archived.begin(); it != state->archived.end(); ++it) {
                              if (it->id != id)
                                  continue;
                              // Refused before the erase, so customer 1200 stays in the archive
                              // however often it is tried.
                              if (!it->branchId)
                                  return DemoServer::failure(422, "no_branch", QStringLiteral("Khách hàng chưa có chi nhánh."));
                              // Copied out before the erase below, which invalidates the iterator.
                              json::object data{{"id", id}, {"branch_id", *it->branchId}};
                              // For a director this is the branch being worked in, taken from the
                              // header or kHomeBranch; branch_id above is the customer's own.
                              // Other users get null.
                              data["restore_branch_id"] = user.isBranchDirector() ? json::value(requestBranch(r).value_or(kHomeBranch))
                                                                                  : json::value(nullptr);
                              // The customer is gone from the next list, and a second restore of
                              // the same id ends in the 404 below.
                              state->archived.erase(it);
                              return answer(r, std::move(data));
                          }
                          return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy khách hàng."));
                      });
}

// A log line. The id is a JSON value so that it can be null. The day is a zero-padded
// year-month-day string, which lets plain string comparison put days in date order.
struct AuditEntry {
    json::value id;
    QString action;
    QString module;
    QString day;
    QString time;
    QString user;
};

// Builds the same 46 entries on each call. The list and the single-entry route both call it, and
// they agree because nothing in it depends on the time or on State.
std::vector<AuditEntry> auditEntries()
{
    const QStringList actions{QStringLiteral("Cập nhật hồ sơ nhân sự"), QStringLiteral("Thêm địa điểm khách hàng"),
                              QStringLiteral("Khôi phục khách hàng"), QStringLiteral("Đổi trạng thái người lao động"),
                              QStringLiteral("Tải lên tài liệu")};
    // Runs parallel to actions: both have five items and are picked with the same index, so each
    // action keeps its module. Extend the two together.
    const QStringList modules{QStringLiteral("officers"), QStringLiteral("companies"), QStringLiteral("companies"),
                              QStringLiteral("workers"), QStringLiteral("documents")};
    const QStringList users{QStringLiteral("Trần Thị Mai"), QStringLiteral("Lê Văn Hùng"), QStringLiteral("Quản trị hệ thống")};
    std::vector<AuditEntry> out;
    for (int i = 0; i < 45; ++i) {
        // Ids fall from 9000 to 8956. Days go from 31 down to 04 and start again at i = 28, so the
        // list is not sorted by day throughout. For i = 12 this gives id 8988 on 2026-12-19 at
        // 10:12.
        out.push_back({json::value(9000 - i), actions.at(i % actions.size()), modules.at(i % modules.size()),
                       QStringLiteral("2026-12-%1").arg(31 - i % 28, 2, 10, QLatin1Char('0')),
                       QStringLiteral("%1:%2").arg(8 + i % 10, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')),
                       users.at(i % users.size())});
    }
    // One the ERP wrote without an id: shown, never opened.
    out.insert(out.begin() + 2, AuditEntry{json::value(nullptr), QStringLiteral("Đồng bộ tự động"), QString(),
                                           QStringLiteral("2026-12-30"), QStringLiteral("02:00"), QString()});
    return out;
}

void installAuditRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/audit-logs")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
                          // The single-entry route asks the same rule, so a count of 1 is spent by
                          // whichever of the two is called first.
                          if (state->breaks("audit-forbidden"))
                              return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không có quyền xem nhật ký."));
                          const QString q = r.queryValue(QStringLiteral("q"));
                          const QString module = r.queryValue(QStringLiteral("module"));
                          // Without a range the ERP applies December.
                          const QString from = r.queryValue(QStringLiteral("from")).isEmpty() ? QStringLiteral("2026-12-01")
                                                                                              : r.queryValue(QStringLiteral("from"));
                          const QString to = r.queryValue(QStringLiteral("to")).isEmpty() ? QStringLiteral("2026-12-31")
                                                                                          : r.queryValue(QStringLiteral("to"));
                          // Holds copies, unlike the archive list: the vector auditEntries()
                          // returns lives only until the loop ends, and pointers into it would
                          // dangle.
                          std::vector<AuditEntry> matching;
                          for (const AuditEntry &e : auditEntries()) {
                              // The search covers action and user name. This local hides the
                              // text() helper inside the loop body only; the calls further down
                              // reach the function again.
                              const bool text = q.isEmpty() || e.action.contains(q, Qt::CaseInsensitive) || e.user.contains(q, Qt::CaseInsensitive);
                              // The module must match as a whole, ignoring case, so the entry
                              // without a module drops out once a module is asked for. Both ends
                              // of the range are included.
                              if (text && (module.isEmpty() || e.module.compare(module, Qt::CaseInsensitive) == 0) && e.day >= from
                                  && e.day <= to)
                                  matching.push_back(e);
                          }
                          const qint64 page = std::max(1, r.queryValue(QStringLiteral("page")).toInt());
                          // Counts all matches before paging. Without filters that is 46, which
                          // makes (46 + 19) / 20 = 3 pages, the last with six entries.
                          const qint64 total = qint64(matching.size());
                          json::array items;
                          for (qint64 i = (page - 1) * kPerPage; i < total && i < page * kPerPage; ++i) {
                              const AuditEntry &e = matching.at(size_t(i));
                              items.push_back(json::object{{"id", e.id}, {"action", text(e.action)},
                                                           {"created_at", text(e.day + u' ' + e.time)},
                                                           {"module", text(e.module)}, {"user_name", text(e.user)}});
                          }
                          // Repeats the range actually applied, so a client that sent none learns
                          // the December default.
                          json::object filters{{"from", text(from)}, {"to", text(to)}};
                          // Asked after filtering, so the items still respect both ends; the key
                          // stays in the answer with null as its value.
                          if (state->breaks("audit-half"))
                              filters["to"] = nullptr;
                          return answer(r, json::object{{"items", std::move(items)}, {"total", total},
                                                        {"total_pages", std::max<qint64>(1, (total + kPerPage - 1) / kPerPage)},
                                                        {"filters", std::move(filters)},
                                                        {"permissions", json::object{{"can_export", true}}}});
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/audit-logs/([0-9]+)")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          if (state->breaks("audit-forbidden"))
                              return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không có quyền xem nhật ký."));
                          const qint64 id = m.captured(1).toLongLong();
                          for (const AuditEntry &e : auditEntries()) {
                              // The kind is tested first because the entry without an id holds
                              // null, which as_int64 cannot read. It can never match here.
                              if (!e.id.is_int64() || e.id.as_int64() != id)
                                  continue;
                              // The fields below user_name are the same for each entry. The two
                              // maps differ in their keys, with headcount only before and tags
                              // only after, and tags mixes a string with a number, so a client has
                              // to cope with both.
                              return answer(r, json::object{{"id", id},
                                                            {"action", text(e.action)},
                                                            {"module", text(e.module)},
                                                            {"created_at", text(e.day + u' ' + e.time)},
                                                            {"user_name", text(e.user)},
                                                            {"ip_address", "10.0.3.17"},
                                                            {"target_table", "management_companies"},
                                                            {"target_id", 0},
                                                            {"note", ""},
                                                            {"before", json::object{{"is_active", false}, {"headcount", 0}}},
                                                            {"after", json::object{{"is_active", true}, {"tags", json::array{"mới", 2}}}}});
                          }
                          return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy sự kiện."));
                      });
}

// Decides whether a control request belongs to this handler. It looks at the prefix and not at
// full names, so an unknown rule such as "site-other" is accepted but breaks nothing. An empty
// rule is not accepted, so it does not clear a rule armed here.
bool ownRule(const RecordedRequest &r)
{
    const QString rule = DemoServer::text(DemoServer::body(r), "break");
    return rule.startsWith(u"site-") || rule.startsWith(u"restore-") || rule.startsWith(u"audit-");
}

} // namespace

void installManagementCustomerRoutes(DemoServer &server)
{
    // Each installation starts from fresh data. The handlers hold copies of the shared_ptr, which
    // keep the State alive after this function returns.
    auto state = seed();
    installSiteRoutes(server, state);
    installArchiveRoutes(server, state);
    installAuditRoutes(server, state);
    server.open(
        "POST", QStringLiteral("/__control/management"),
        [state](const RecordedRequest &r, const QRegularExpressionMatch &) {
            const json::object body = DemoServer::body(r);
            state->breakRule = DemoServer::text(body, "break");
            const json::value *count = body.if_contains("count");
            // A count that is missing or not an integer means one answer. Zero or less disarms the
            // rule, since breaks() requires a positive count.
            state->breakCount = count && count->is_int64() ? int(count->get_int64()) : 1;
            return DemoServer::ok(json::object{{"break", text(state->breakRule)}, {"count", state->breakCount}});
        },
        ownRule);
}

} // namespace vudar::testing::demo
