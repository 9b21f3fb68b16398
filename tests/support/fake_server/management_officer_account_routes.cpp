// Officers' login accounts in the company ERP's management area: officer 951 has no account yet
// and may be given one; 952 has an active account and 953 a locked one, each with its role,
// status, password and sign-out blocks. 952's company scope is the workspace's (no branch) and
// 953's is branch 3's; both choose among 30 client companies, 12 a page, with at least one kept.
// Every change asks for the acting user's own password, "123456".
//
// POST /__control/management with {"break": RULE, "count": N} makes the next N answers break one
// rule: "account-answer-STATUS" (a refusal with that status; "account-answer-401-password" the
// wrong-password one), "account-lost" (stored, then 500), "account-unconfirmed" (an answer that
// does not echo the change), "company-scope-moved" (a later page names another revision), and
// "company-scope-page" (another page is echoed). Other rules are the other management areas'.

#include "support/fake_server/routes.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Branch of 953's company scope. The company-scope change also derives its deliberately wrong
// branch from it, kScopeBranch + 1 = 4, which no seeded account has.
constexpr qint64 kScopeBranch = 3;
// With 30 companies and no search text, this gives pages of 12, 12 and 6.
constexpr int kCompaniesPerPage = 12;

// One officer together with the login account they may have. While exists is false, the account
// fields are only placeholders, and record() leaves the account blocks out of its answer.
struct Account {
    qint64 officerId = 0;
    QString name;
    QString position;
    bool exists = true;
    qint64 accountId = 0;
    // Shared by the role, status, password and sign-out changes. Each of them raises it by one, so
    // a form read before any of the others was saved is refused as stale.
    qint64 version = 1;
    bool active = true;
    QString role = QStringLiteral("recruitment_staff");
    QString username;
    // Goes into the create revision instead of version, because there is no account to version
    // yet.
    qint64 createVersion = 1;
    // Empty means the scope is the workspace's. The answers then leave the branch key out rather
    // than sending a null or zero.
    std::optional<qint64> scopeBranch;
    QSet<qint64> companies;
    std::optional<qint64> primary;
    // Counts company scope changes apart from version: saving companies does not make an open role
    // form stale, and saving a role does not make an open company list stale.
    qint64 scopeVersion = 1;
};

// Held by shared pointer in every route's lambdas, so a change made through one route shows in the
// next answer of another. Only one rule is armed at a time; arming a new one replaces both rule
// and count.
struct State {
    std::map<qint64, Account> accounts;
    std::vector<std::pair<qint64, QString>> companies;
    QString rule;
    int count = 0;

    // Asking uses up one count when the rule matches, so call it once per answer and only at the
    // point where the answer will really be bent. With count 2, the first two matching calls
    // return true and the third returns false. A zero or negative count matches nothing.
    bool breaks(const char *name)
    {
        if (count <= 0 || rule != QLatin1StringView(name))
            return false;
        --count;
        return true;
    }
    // The status of an "account-answer-STATUS" rule, taken once.
    std::optional<int> refusal(bool &wrongPassword)
    {
        // Matches by prefix, unlike breaks(), because the status is part of the rule's name. On
        // this early return wrongPassword is left untouched, so callers must set it to false
        // first.
        if (count <= 0 || !rule.startsWith(QStringLiteral("account-answer-")))
            return std::nullopt;
        --count;
        // 15 is the length of "account-answer-". From "account-answer-401-password" the rest is
        // "401-password", which splits into 401 and "password"; from "account-answer-409" there is
        // one part, and the flag becomes false.
        const QStringList parts = rule.mid(15).split(u'-');
        wrongPassword = parts.size() > 1 && parts.at(1) == u"password";
        return parts.at(0).toInt();
    }
};

// Decides which control requests this area takes. A new rule here needs one of these two prefixes,
// or the control route below will not accept it.
bool ownRule(const QString &rule)
{
    return rule.startsWith(QStringLiteral("account-")) || rule.startsWith(QStringLiteral("company-scope-"));
}

// Makes an opaque revision: the SHA-256 of "what#version" as 64 hex digits. 952's first company
// scope hashes "company-scope-952#1"; after one change it is "company-scope-952#2", so the old
// string no longer matches. Nothing has to be stored but the counter.
std::string stamp(const QString &what, qint64 version)
{
    return QCryptographicHash::hash(QStringLiteral("%1#%2").arg(what).arg(version).toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string text(const QString &value)
{
    return value.toStdString();
}

json::array roles()
{
    return json::array{json::object{{"label", "Chuyên viên tuyển dụng"}, {"value", "recruitment_staff"}},
                       json::object{{"label", "Điều phối"}, {"value", "coordinator"}},
                       json::object{{"label", "Kế toán nội bộ"}, {"value", "accountant"}}};
}

// Each call builds a new, independent state, so changes made on one installed server do not reach
// another.
std::shared_ptr<State> seed()
{
    auto s = std::make_shared<State>();
    Account fresh;
    fresh.officerId = 951;
    fresh.name = QStringLiteral("Lương Thị Thảo");
    fresh.position = QStringLiteral("Chuyên viên tuyển dụng");
    fresh.exists = false;
    fresh.active = false;
    Account active;
    active.officerId = 952;
    active.name = QStringLiteral("Quách Văn Phúc");
    active.position = QStringLiteral("Điều phối lao động");
    active.accountId = 652;
    active.version = 4;
    active.username = QStringLiteral("phuc.quach");
    active.companies = {301, 304, 313};
    active.primary = 301;
    Account locked;
    locked.officerId = 953;
    locked.name = QStringLiteral("Mạc Thị Yên");
    locked.position = QStringLiteral("Kế toán");
    locked.accountId = 653;
    locked.version = 2;
    locked.active = false;
    locked.role = QStringLiteral("accountant");
    locked.username = QStringLiteral("yen.mac");
    locked.scopeBranch = kScopeBranch;
    locked.companies = {302};
    locked.primary = 302;
    // Keyed by officer id, not account id, since the routes carry the officer id in their path.
    for (const Account &a : {fresh, active, locked})
        s->accounts[a.officerId] = a;
    const QStringList kinds{QStringLiteral("Điện tử"), QStringLiteral("May mặc"), QStringLiteral("Bao bì"), QStringLiteral("Cơ khí"),
                            QStringLiteral("Thực phẩm"), QStringLiteral("Gỗ nội thất")};
    const QStringList places{QStringLiteral("Bình Dương"), QStringLiteral("Đồng Nai"), QStringLiteral("Long An"),
                             QStringLiteral("Bắc Ninh"), QStringLiteral("Hải Phòng")};
    // Ids run from 301 to 330. The 6 kinds and 5 places repeat at different steps, so all 30 pairs
    // differ: i = 7 gives id 308, kind 1, place 2 and the number 8. The first arg() call fills %1
    // and %2 together, and the second fills the remaining %3.
    for (int i = 0; i < 30; ++i)
        s->companies.emplace_back(301 + i, QStringLiteral("Công ty TNHH %1 %2 %3").arg(kinds.at(i % kinds.size()), places.at(i % places.size())).arg(i + 1));
    return s;
}

// Empty when the header does not hold a whole number, so a missing branch is told apart from
// branch 0.
std::optional<qint64> requestBranch(const RecordedRequest &r)
{
    bool ok = false;
    const qint64 id = r.header("X-ZOZ-Management-Branch").toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Wraps every successful answer in this area apart from the control route's. The branch is echoed
// from the request, not taken from the account, and the key is left out when the request named
// none.
Response answer(const RecordedRequest &r, json::object data)
{
    json::object body{{"ok", true}, {"data", std::move(data)}};
    if (const std::optional<qint64> branch = requestBranch(r))
        body["management_branch_id"] = *branch;
    return Response::json(body);
}

std::string scopeRevision(const Account &a)
{
    return stamp(QStringLiteral("company-scope-%1").arg(a.officerId), a.scopeVersion);
}

// The officer's page as the client reads it, and also the answer to the role, status and company
// changes. The officer's own expected_version and fingerprint stay fixed here, because account
// changes do not touch the officer's record.
json::object record(const Account &a)
{
    // Creating is allowed exactly when the other five are not, so an account that has just been
    // created flips all six.
    json::object permissions{{"can_create_officer_account", !a.exists},
                             {"can_edit_officer_account_role", a.exists},
                             {"can_change_officer_account_status", a.exists},
                             {"can_reset_officer_account_password", a.exists},
                             {"can_revoke_officer_account_sessions", a.exists},
                             {"can_manage_officer_company_assignments", a.exists}};
    json::object out{{"id", a.officerId},
                     {"title", text(a.name)},
                     {"subtitle", text(a.position)},
                     {"status", "active"},
                     {"expected_version", 1},
                     {"expected_fingerprint", stamp(QStringLiteral("account-officer%1").arg(a.officerId), 1)},
                     {"fields", json::array{json::object{{"label", "Chức danh"}, {"value", text(a.position)}},
                                            json::object{{"label", "Tên đăng nhập"}, {"value", text(a.username)}}}},
                     {"permissions", std::move(permissions)}};
    // Without an account there is only the create block with its revision and roles. Returning
    // here keeps the placeholder account id 0 and version 1 out of the answer.
    if (!a.exists) {
        out["officer_account_create"] =
            json::object{{"expected_revision", stamp(QStringLiteral("account-create%1").arg(a.officerId), a.createVersion)},
                         {"roles", roles()}};
        return out;
    }
    // These four blocks carry the same account id and version, the pair that checkChange()
    // compares when the change comes back.
    out["officer_account_role"] = json::object{{"account_id", a.accountId}, {"role", text(a.role)},
                                               {"expected_version", a.version}, {"roles", roles()}};
    out["officer_account_status"] = json::object{{"account_id", a.accountId}, {"active", a.active}, {"expected_version", a.version}};
    out["officer_account_password"] =
        json::object{{"account_id", a.accountId}, {"expected_version", a.version}, {"force_password_change", false}};
    out["officer_account_sessions"] = json::object{{"account_id", a.accountId}, {"expected_version", a.version}};
    if (a.scopeBranch)
        out["officer_company_assignments_branch_id"] = *a.scopeBranch;
    return out;
}

// The password code needs both the 401 and the flag; a plain "account-answer-401" gets the general
// "refused" code. checkChange() uses the same path for a password that is really wrong, so the
// forced and the real refusal look the same to the client.
Response refusedWith(int status, bool wrongPassword)
{
    if (status == 401 && wrongPassword)
        return DemoServer::failure(401, "officer_role_password_invalid", QStringLiteral("Mật khẩu không đúng."));
    return DemoServer::failure(status, "refused", QStringLiteral("Yêu cầu bị từ chối."));
}

// What every change checks first: a refusal on demand, the password, the account it was read on.
std::optional<Response> checkChange(State &state, const Account &a, const json::object &body, bool versioned)
{
    bool wrongPassword = false;
    // Comes before the password check, so a forced refusal arrives, and uses up its count,
    // whatever password was sent.
    if (const std::optional<int> status = state.refusal(wrongPassword))
        return refusedWith(*status, wrongPassword);
    if (DemoServer::text(body, "current_password") != u"123456")
        return refusedWith(401, true);
    if (!versioned)
        return std::nullopt;
    const json::value *account = body.if_contains("expected_account_id");
    const json::value *version = body.if_contains("expected_version");
    // Both numbers must be present as JSON integers and match exactly; a version sent as the
    // string "4" is refused like an old one. For 952 as seeded, only account 652 with version 4
    // passes.
    if (!a.exists || !account || !account->is_int64() || account->get_int64() != a.accountId || !version || !version->is_int64()
        || version->get_int64() != a.version)
        return DemoServer::failure(409, "stale", QStringLiteral("Tài khoản đã thay đổi."));
    return std::nullopt;
}

using Change = std::function<Response(const RecordedRequest &, const json::object &, Account &)>;

// Registers one route below an officer's path and hands the handler the parsed body and the stored
// account by reference, so what the handler assigns is kept. The lambdas keep the rest pointer
// itself, not a copy of the text, so it must outlive the server's routes; the callers pass string
// literals.
void accountChange(DemoServer &server, const std::shared_ptr<State> &state, const char *method, const char *rest, Change change)
{
    server.authorized(
        method, DemoServer::erp(QStringLiteral("/management/officers/([0-9]+)/") + QString::fromLatin1(rest)),
        [state, change](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
            // at() throws for an officer who is not in the map, which is why the second lambda
            // accepts only ids the map holds.
            return change(r, DemoServer::body(r), state->accounts.at(m.captured(1).toLongLong()));
        },
        [state, rest](const RecordedRequest &r) {
            static const QRegularExpression id(QStringLiteral("/officers/([0-9]+)/"));
            const QRegularExpressionMatch m = id.match(r.path);
            return m.hasMatch() && state->accounts.count(m.captured(1).toLongLong()) && r.path.endsWith(QString::fromLatin1(rest));
        });
}

// A change stored, then its answer lost or bent on demand.
Response confirmed(State &state, const RecordedRequest &r, json::object data)
{
    if (state.breaks("account-lost"))
        return DemoServer::failure(500, "server_error", QStringLiteral("Lỗi máy chủ."));
    return answer(r, std::move(data));
}

void installAccountRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    server.authorized(
        "GET", DemoServer::erp(QStringLiteral("/management/officers/([0-9]+)")),
        [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
            return answer(r, record(state->accounts.at(m.captured(1).toLongLong())));
        },
        [state](const RecordedRequest &r) {
            // The closing $ keeps this to the officer's own page; paths that go on, such as
            // /officers/952/account-role, do not match.
            static const QRegularExpression id(QStringLiteral("/officers/([0-9]+)$"));
            const QRegularExpressionMatch m = id.match(r.path);
            return m.hasMatch() && state->accounts.count(m.captured(1).toLongLong());
        });
    accountChange(server, state, "POST", "account-create", [state](const RecordedRequest &r, const json::object &body, Account &a) {
        if (std::optional<Response> refused = checkChange(*state, a, body, false))
            return *refused;
        // Once the account exists, a repeated create is stale even with the right revision, so one
        // officer cannot be given two accounts.
        if (a.exists || DemoServer::text(body, "expected_revision")
                            != QString::fromStdString(stamp(QStringLiteral("account-create%1").arg(a.officerId), a.createVersion)))
            return DemoServer::failure(409, "stale", QStringLiteral("Hồ sơ đã thay đổi."));
        const QString username = DemoServer::text(body, "username");
        for (const auto &[id, other] : state->accounts) {
            // Only existing accounts hold a username; the empty one of an officer without an
            // account does not count. The comparison is case-sensitive.
            if (other.exists && other.username == username)
                return DemoServer::failure(409, "username_taken", QStringLiteral("Tên đăng nhập đã được dùng."));
        }
        if (DemoServer::text(body, "temporary_password").size() < 12)
            return DemoServer::failure(400, "weak_password", QStringLiteral("Mật khẩu tạm thời quá ngắn."));
        // Stored only after every check has passed, so a refused create leaves the officer free to
        // try again.
        a.exists = true;
        // Follows the seeded pairs, 952 with 652 and 953 with 653, so 951 gets 651 and cannot
        // collide with them.
        a.accountId = a.officerId - 300;
        // A new account starts at version 0 and locked. Its first change must therefore send
        // expected_version 0, and a client that treats 0 as missing would be refused.
        a.version = 0;
        a.active = false;
        a.username = username;
        a.role = DemoServer::text(body, "role");
        // When bent, the answer says the account is active while the stored one is locked.
        const bool bent = state->breaks("account-unconfirmed");
        return confirmed(*state, r,
                         json::object{{"id", a.officerId},
                                      {"officer_account_created", json::object{{"account_id", a.accountId},
                                                                               {"expected_version", a.version},
                                                                               {"active", bent},
                                                                               {"force_password_change", true}}}});
    });
    accountChange(server, state, "PATCH", "account-role", [state](const RecordedRequest &r, const json::object &body, Account &a) {
        if (std::optional<Response> refused = checkChange(*state, a, body, true))
            return *refused;
        // The bent case skips the assignment but still raises the version, so the answer looks
        // like a completed change and yet shows the old role.
        if (!state->breaks("account-unconfirmed"))
            a.role = DemoServer::text(body, "role");
        ++a.version;
        return confirmed(*state, r, record(a));
    });
    accountChange(server, state, "PATCH", "account-status", [state](const RecordedRequest &r, const json::object &body, Account &a) {
        if (std::optional<Response> refused = checkChange(*state, a, body, true))
            return *refused;
        const json::value *active = body.if_contains("active");
        // As with the role, a bent answer keeps the old value under a new version. Otherwise a
        // missing or non-boolean "active" locks the account.
        if (!state->breaks("account-unconfirmed"))
            a.active = active && active->is_bool() && active->get_bool();
        ++a.version;
        return confirmed(*state, r, record(a));
    });
    accountChange(server, state, "POST", "account-password", [state](const RecordedRequest &r, const json::object &body, Account &a) {
        if (std::optional<Response> refused = checkChange(*state, a, body, true))
            return *refused;
        // Checked before the version is raised, so after a password that is too short the client
        // can try again with the same version.
        if (DemoServer::text(body, "temporary_password").size() < 12)
            return DemoServer::failure(400, "weak_password", QStringLiteral("Mật khẩu tạm thời quá ngắn."));
        // The password itself is not kept; the new version is the only stored trace of the change.
        ++a.version;
        return confirmed(*state, r,
                         json::object{{"id", a.officerId},
                                      {"officer_account_password",
                                       json::object{{"account_id", a.accountId},
                                                    {"expected_version", a.version},
                                                    {"force_password_change", true},
                                                    {"sessions_revoked", !state->breaks("account-unconfirmed")}}}});
    });
    accountChange(server, state, "POST", "account-sessions", [state](const RecordedRequest &r, const json::object &body, Account &a) {
        if (std::optional<Response> refused = checkChange(*state, a, body, true))
            return *refused;
        ++a.version;
        // The stored version always goes up; only the reported one is held back. From version 4
        // the account moves to 5, and the bent answer still says 4.
        const qint64 version = state->breaks("account-unconfirmed") ? a.version - 1 : a.version;
        return confirmed(*state, r,
                         json::object{{"id", a.officerId},
                                      {"officer_account_sessions",
                                       json::object{{"account_id", a.accountId}, {"expected_version", version}, {"sessions_revoked", true}}}});
    });
}

// Builds one page of the companies matching the query, along with the whole current selection. An
// empty query matches all 30.
json::object assignmentsPage(State &state, const Account &a, qint64 page, const QString &query)
{
    std::vector<std::pair<qint64, QString>> found;
    for (const auto &company : state.companies) {
        if (query.isEmpty() || company.second.contains(query, Qt::CaseInsensitive))
            found.push_back(company);
    }
    json::array items;
    // Pages count from 1. Page 3 of 30 starts at index 24 and holds 6 items; a page past the end
    // gives an empty list.
    const qsizetype from = (page - 1) * kCompaniesPerPage;
    for (qsizetype i = from; i < qsizetype(found.size()) && i < from + kCompaniesPerPage; ++i)
        items.push_back(json::object{{"id", found.at(i).first}, {"name", text(found.at(i).second)}});
    // The full selection goes out on every page, whatever the search, so a client knows of chosen
    // companies it has not loaded. QSet has no fixed order, so the ids are sorted to keep the
    // answers the same from one read to the next.
    QList<qint64> ids(a.companies.cbegin(), a.companies.cend());
    std::sort(ids.begin(), ids.end());
    json::array selected;
    for (const qint64 id : ids)
        selected.push_back(id);
    // The page is tested first, so reading page 1 does not use up the rule. The break shows on a
    // later page, where the client already has a revision to compare with.
    const bool moved = page > 1 && state.breaks("company-scope-moved");
    json::object out{{"account_id", a.accountId},
                     {"expected_revision", moved ? stamp(QStringLiteral("company-scope-moved"), 1) : scopeRevision(a)},
                     {"selected_company_ids", std::move(selected)},
                     {"minimum_selected", 1},
                     {"page", state.breaks("company-scope-page") ? page + 1 : page},
                     {"has_more", from + kCompaniesPerPage < qsizetype(found.size())},
                     {"items", std::move(items)}};
    if (a.primary)
        out["primary_company_id"] = *a.primary;
    if (a.scopeBranch)
        out["branch_id"] = *a.scopeBranch;
    return out;
}

void installCompanyScopeRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    accountChange(server, state, "GET", "company-assignments", [state](const RecordedRequest &r, const json::object &, Account &a) {
        bool wrongPassword = false;
        // This read also honours a forced refusal and uses up its count, so a rule meant for a
        // following change can be spent here. Reading the officer's own page does not.
        if (const std::optional<int> status = state->refusal(wrongPassword))
            return refusedWith(*status, wrongPassword);
        if (!a.exists)
            return DemoServer::failure(404, "not_found", QStringLiteral("Hồ sơ chưa có tài khoản."));
        // A missing, unreadable, zero or negative page is read as page 1, which keeps the start
        // index from going below zero.
        const qint64 page = std::max<qint64>(1, r.queryValue(QStringLiteral("page")).toLongLong());
        return answer(r, assignmentsPage(*state, a, page, r.queryValue(QStringLiteral("q")).trimmed()));
    });
    accountChange(server, state, "PATCH", "company-assignments", [state](const RecordedRequest &r, const json::object &body, Account &a) {
        // Not versioned: the scope has its own revision, so an account version that has moved
        // since the list was read does not matter here.
        if (std::optional<Response> refused = checkChange(*state, a, body, false))
            return *refused;
        const json::value *account = body.if_contains("expected_account_id");
        if (!account || !account->is_int64() || account->get_int64() != a.accountId
            || DemoServer::text(body, "expected_revision") != QString::fromStdString(scopeRevision(a)))
            return DemoServer::failure(409, "stale", QStringLiteral("Phạm vi đã thay đổi."));
        QSet<qint64> ids;
        const json::value *list = body.if_contains("company_ids");
        // A missing or non-array list is walked as an empty one and ends in the 422 below. Entries
        // that are not integers are skipped, and duplicates collapse in the set.
        for (const json::value &v : list && list->is_array() ? list->get_array() : json::array()) {
            if (v.is_int64())
                ids.insert(v.get_int64());
        }
        if (ids.isEmpty())
            return DemoServer::failure(422, "minimum", QStringLiteral("Cần ít nhất một công ty."));
        // The list replaces the old selection rather than adding to it, so the client must send
        // every company it wants kept.
        a.companies = ids;
        // A primary company that is no longer selected gives way to the smallest id left. If 952
        // drops 301 and keeps 304 and 313, the primary becomes 304.
        if (a.primary && !ids.contains(*a.primary))
            a.primary = *std::min_element(ids.cbegin(), ids.cend());
        ++a.scopeVersion;
        json::object out = record(a);
        // The new scope is stored correctly; only the branch named in the answer is wrong.
        if (state->breaks("account-unconfirmed"))
            out["officer_company_assignments_branch_id"] = kScopeBranch + 1;
        return confirmed(*state, r, std::move(out));
    });
}

} // namespace

void installManagementOfficerAccountRoutes(DemoServer &server)
{
    // Both installers must get this same state, or the rules armed below would not reach their
    // routes.
    auto state = seed();
    installAccountRoutes(server, state);
    installCompanyScopeRoutes(server, state);
    // Only this area's rules; the others fall through to the other areas' controls.
    server.open(
        "POST", QStringLiteral("/__control/management"),
        [state](const RecordedRequest &r, const QRegularExpressionMatch &) {
            const json::object body = DemoServer::body(r);
            // Replaces whatever was armed before, including counts not yet used.
            state->rule = DemoServer::text(body, "break");
            const json::value *count = body.if_contains("count");
            // Without an integer count the rule applies once; a count of 0 switches the breaking
            // off.
            state->count = count && count->is_int64() ? int(count->get_int64()) : 1;
            return DemoServer::ok(json::object{{"break", state->rule.toStdString()}, {"count", state->count}});
        },
        [](const RecordedRequest &r) { return ownRule(DemoServer::text(DemoServer::body(r), "break")); });
}

} // namespace vudar::testing::demo
