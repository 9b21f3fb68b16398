// The company's branch directory and the branches' director accounts, for the top administrator
// only. Every write asks for the administrator's own password, is passive and is accepted only
// when the answer states exactly the change that was asked for.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"

#include <algorithm>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

// Sent as per_page by pageQuery, so branch and director lists and department lists share one page
// length.
constexpr int pageSize = 20;

// The gate for every branch and director call below, reads as well as writes. It runs before any
// request is built, so a refused caller causes no network traffic.
void requireBranchDirectoryAdmin(const AuthSessionPtr &session)
{
    // The null test has to come first, because the role test dereferences the session. Both cases
    // end in the same 403.
    if (!session || !isCompanyWorkspaceAdmin(*session))
        throw ApiFailure(QStringLiteral("Chỉ Admin tổng được quản lý chi nhánh."), 403);
}

// Shared departments need the company-wide administrator, while branch departments accept any role
// that canManageOrganizationDepartments lets through. Callers pass the scope they are about to
// use, not the role they hope to have.
void requireOrganizationRole(const AuthSessionPtr &session, bool workspace)
{
    const bool allowed = session && (workspace ? isCompanyWorkspaceAdmin(*session) : canManageOrganizationDepartments(*session));
    if (!allowed)
        throw ApiFailure(QStringLiteral("Bạn không có quyền quản lý phòng ban."), 403);
}

// Measures the password in UTF-8 bytes, not characters, since that is the form sent in the body.
// The bounds are 1 to 1024 inclusive: 400 letters of three bytes each make 1200 bytes and are
// refused, while 300 of them make 900 and pass. The text is not trimmed, so blanks count too.
bool passwordWithin(const QString &password)
{
    const qsizetype bytes = password.toUtf8().size();
    return bytes >= 1 && bytes <= 1024;
}

// Builds every path below a single branch. The optional rest is handed over with its own leading
// slash, as in "/directors".
QString branchPath(qint64 id, const QString &rest = {})
{
    return ManagementPaths::withId(QStringLiteral("/organization/branches/"), id, rest);
}

// The search term is left out when empty, while page and per_page are always present. The page
// number is not range checked here. The three list calls pass the same number on to their parsers
// next to the answer.
QueryItems pageQuery(qint64 page, const QString &search)
{
    QueryItems query;
    if (!search.isEmpty())
        query.push_back({QStringLiteral("q"), search});
    query.push_back({QStringLiteral("page"), QString::number(page)});
    query.push_back({QStringLiteral("per_page"), QString::number(pageSize)});
    return query;
}

// Marks the call passive and leaves expectedStatus alone; a caller that needs an exact status sets
// it afterwards, as the director save does.
ManagementCall passiveWrite(QByteArray method, json::object body)
{
    ManagementCall call;
    call.method = std::move(method);
    call.passiveSession = true;
    call.body = json::value(std::move(body));
    return call;
}

} // namespace

// The parameters are taken by value because a coroutine can be suspended in co_await after the
// caller's own variables are gone; the copies live in the coroutine frame. The other coroutines
// here follow the same rule.
QCoro::Task<BranchDirectoryPage> ErpManagementApi::organizationBranches(AuthSessionPtr session,
                                                                        std::optional<rt::CancelToken> cancel,
                                                                        qint64 page, QString search)
{
    requireBranchDirectoryAdmin(session);
    ManagementCall call;
    call.cancel = cancel;
    call.query = pageQuery(page, search);
    const json::object answer = co_await request(session, QStringLiteral("/organization/branches"), call);
    // The requested page goes to the parser with the answer, as the answer alone does not tell
    // what was asked for.
    co_return BranchDirectoryPage::parse(answer, page);
}

// Creates a branch when existing is empty and renames it otherwise. The page is the listing the
// user acted on: its permissions and rows decide whether the write may be sent at all.
QCoro::Task<> ErpManagementApi::saveOrganizationBranch(AuthSessionPtr session, QString currentPassword, QString name,
                                                       std::optional<DirectoryBranch> existing, BranchDirectoryPage page)
{
    requireBranchDirectoryAdmin(session);
    // The conditional splits the two cases completely: an edit needs canEdit and a branch that the
    // page lists, and a creation needs canCreate only.
    const bool allowed = existing ? page.canEdit && page.lists(*existing) : page.canCreate;
    if (!allowed || !DirectoryBranch::validName(name) || !passwordWithin(currentPassword))
        throw ApiFailure(QStringLiteral("Kiểm tra lại tên chi nhánh và mật khẩu."));
    // The trimmed name is both sent and later compared with the answer. Comparing the raw input
    // would reject a correct save of " Huế ", which comes back as "Huế".
    const QString trimmed = name.trimmed();
    json::object body{{"name", trimmed.toStdString()}, {"current_password", currentPassword.toStdString()}};
    // The revision the user saw travels with an edit. A creation has no earlier state to refer to,
    // so the field is left out.
    if (existing)
        body["expected_revision"] = existing->revision.toStdString();
    const ManagementCall call = passiveWrite(existing ? "PATCH" : "POST", std::move(body));
    const QString path = existing ? branchPath(existing->id) : QStringLiteral("/organization/branches");
    const json::object answer = co_await request(session, path, call);
    const DirectoryBranch saved = DirectoryBranch::parse(member(answer, "item"));
    // A rename must keep the id and the active state, and must bring a new revision unless the
    // name was already the same. Renaming "A" to "B" with an unchanged revision is therefore not
    // confirmed, while saving "A" as "A" may keep it. A new branch only has to carry the name and
    // be active.
    const bool confirmed = saved.name == trimmed
        && (existing ? saved.id == existing->id && saved.active == existing->active
                           && (existing->name == trimmed || saved.revision != existing->revision)
                     : saved.active);
    if (!confirmed)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận đúng chi nhánh đã lưu."));
}

// Switches a branch between active and locked. The branch argument must be one the page lists, and
// its revision serves twice: as the expected state in the request and as the value that the answer
// must have moved away from.
QCoro::Task<> ErpManagementApi::setOrganizationBranchActive(AuthSessionPtr session, bool active, DirectoryBranch branch,
                                                            QString currentPassword, BranchDirectoryPage page)
{
    requireBranchDirectoryAdmin(session);
    // Asking for the state the branch already has is refused here. Such a request could leave the
    // revision unchanged, and the check after the answer would then fail.
    if (!page.canChangeStatus || !page.lists(branch) || active == branch.active || !passwordWithin(currentPassword))
        throw ApiFailure(QStringLiteral("Kiểm tra lại trạng thái chi nhánh và mật khẩu."));
    const ManagementCall call = passiveWrite(
        "PATCH", json::object{{"status", active ? "active" : "locked"},
                              {"expected_revision", branch.revision.toStdString()},
                              {"current_password", currentPassword.toStdString()}});
    const json::object answer = co_await request(session, branchPath(branch.id), call);
    const DirectoryBranch saved = DirectoryBranch::parse(member(answer, "item"));
    // Id and name must be untouched, the state must be the requested one and the revision must
    // differ. Here the revision has no exception as in the rename, since a no-op was ruled out
    // above.
    if (saved.id != branch.id || saved.name != branch.name || saved.active != active || saved.revision == branch.revision)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận đúng trạng thái chi nhánh."));
}

// The branch id is part of the path and is also given to the parser, together with the page
// number.
QCoro::Task<BranchDirectorPage> ErpManagementApi::organizationBranchDirectors(AuthSessionPtr session, qint64 branchId,
                                                                              std::optional<rt::CancelToken> cancel,
                                                                              qint64 page, QString search)
{
    requireBranchDirectoryAdmin(session);
    ManagementCall call;
    call.cancel = cancel;
    call.query = pageQuery(page, search);
    const json::object answer = co_await request(session, branchPath(branchId, QStringLiteral("/directors")), call);
    co_return BranchDirectorPage::parse(answer, branchId, page);
}

// Handles five actions through one request. Each case fills in its own body fields and adjusts
// expectedName, expectedActive and targetBranch; after the switch the answer is compared with
// those expectations. A new action has to set both sides, or a correct answer would be reported as
// unconfirmed.
QCoro::Task<> ErpManagementApi::saveOrganizationBranchDirector(AuthSessionPtr session, BranchDirectorAction action,
                                                               QString currentPassword,
                                                               std::optional<DirectoryBranch> destination,
                                                               std::optional<BranchDirectorAccount> account, QString name,
                                                               BranchDirectorPage page, QString temporaryPassword,
                                                               QString username)
{
    requireBranchDirectoryAdmin(session);
    const auto refuse = [] { return ApiFailure(QStringLiteral("Kiểm tra lại dữ liệu Giám đốc và mật khẩu.")); };
    const bool provision = action == BranchDirectorAction::provision;
    // The last condition ties the account to the action: provisioning must come without one, and
    // the other actions must have one. The dereferences of account further down rely on this.
    if (!page.allows(action, account) || !passwordWithin(currentPassword) || currentPassword.contains(QChar(u'\0'))
        || account.has_value() == provision)
        throw refuse();
    json::object body{{"current_password", currentPassword.toStdString()}};
    if (account)
        body["expected_revision"] = account->revision.toStdString();
    // These start as the account's present values, so an action that leaves the name or state
    // alone also demands that the answer leaves them alone. A newly provisioned account is
    // expected to be inactive.
    QString expectedName = account ? account->name : name.trimmed();
    bool expectedActive = account ? account->active : false;
    qint64 targetBranch = page.branchId;
    switch (action) {
    case BranchDirectorAction::lock:
    case BranchDirectorAction::unlock: {
        const bool unlock = action == BranchDirectorAction::unlock;
        body["status"] = unlock ? "active" : "locked";
        expectedActive = unlock;
        break;
    }
    case BranchDirectorAction::transfer:
        // The target has to be a different, active branch. The current one is page.branchId, so
        // choosing it again would move nothing.
        if (!destination || !destination->active || destination->id == page.branchId)
            throw refuse();
        // Moving onto a branch the director already holds only makes it the primary one; any
        // other branch locks the account.
        if (account->grantedBranchIds.contains(destination->id)) {
            body["promote_branch_id"] = destination->id;
        } else {
            body["target_branch_id"] = destination->id;
            expectedActive = false;
        }
        // Both forms of transfer end with the account read under the destination branch, so the
        // parser must be given that id and not the one in the path.
        targetBranch = destination->id;
        break;
    case BranchDirectorAction::rename:
        // Both names are trimmed before they are compared, so a change in surrounding blanks alone
        // is refused as no rename.
        if (!DirectoryBranch::validName(name) || name.trimmed() == account->name.trimmed())
            throw refuse();
        body["name"] = name.trimmed().toStdString();
        expectedName = name.trimmed();
        break;
    case BranchDirectorAction::provision: {
        // The lower limit counts code points and the upper one counts UTF-8 bytes, so both can
        // matter for one password. Twelve letters of three bytes make 36 bytes and pass; 25 of
        // them make 75 bytes and fail, although the character count is fine.
        const qsizetype bytes = temporaryPassword.toUtf8().size();
        if (!BranchDirectorAccount::validUsername(username) || temporaryPassword.toUcs4().size() < 12 || bytes > 72
            || temporaryPassword.contains(QChar(u'\0')) || !DirectoryBranch::validName(name))
            throw refuse();
        body["username"] = username.trimmed().toStdString();
        body["temporary_password"] = temporaryPassword.toStdString();
        body["name"] = name.trimmed().toStdString();
        break;
    }
    }
    ManagementCall call = passiveWrite(provision ? "POST" : "PATCH", std::move(body));
    // Set after passiveWrite, which has no parameter for it: 201 for a new account and 200 for a
    // change.
    call.expectedStatus = provision ? 201 : 200;
    // The path uses the branch being viewed even for a transfer; the destination appears in the
    // body only.
    const QString path = provision ? branchPath(page.branchId, QStringLiteral("/directors"))
                                   : branchPath(page.branchId, QStringLiteral("/directors/") + QString::number(account->id));
    const json::object answer = co_await request(session, path, call);
    const BranchDirectorAccount saved = BranchDirectorAccount::parse(member(answer, "item"), targetBranch);
    // The username can't change by any action, so it is compared with the old or the submitted
    // one. The flag for a forced password change must be set on a new account and unchanged on an
    // existing one.
    bool confirmed = saved.username == (account ? account->username : username.trimmed()) && saved.name == expectedName
        && saved.active == expectedActive && saved.forcePasswordChange == (account ? account->forcePasswordChange : true);
    if (account) {
        confirmed = confirmed && saved.id == account->id && saved.revision != account->revision;
    } else {
        // A new account must have an id that the viewed page did not list, so an answer that
        // merely returns one of the known directors is not taken as a creation. Accounts on other
        // pages are outside this check.
        confirmed = confirmed
            && std::none_of(page.items.cbegin(), page.items.cend(),
                            [&saved](const BranchDirectorAccount &listed) { return listed.id == saved.id; });
    }
    if (!confirmed)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận đúng thay đổi tài khoản."));
}

// Lists departments in one of three ways: the shared workspace ones, those of a given branch, or,
// with neither set, a request without any scope field.
QCoro::Task<ManagementOrganizationPage> ErpManagementApi::organizationDepartments(AuthSessionPtr session,
                                                                                  std::optional<qint64> branchId,
                                                                                  std::optional<rt::CancelToken> cancel,
                                                                                  qint64 page, QString search, bool workspace)
{
    requireOrganizationRole(session, workspace);
    // The workspace scope and a branch exclude each other. Without this check the branch would be
    // dropped silently by the if chain below.
    if (workspace && branchId)
        throw ApiFailure(QStringLiteral("Phạm vi phòng ban không hợp lệ."));
    ManagementCall call;
    call.cancel = cancel;
    if (workspace)
        call.query.push_back({QStringLiteral("scope"), QStringLiteral("workspace")});
    else if (branchId)
        call.query.push_back({QStringLiteral("branch_id"), QString::number(*branchId)});
    call.query.append(pageQuery(page, search));
    const json::object answer = co_await request(session, QStringLiteral("/organization/departments"), call);
    // The parser receives the caller's role, branch, page and scope along with the answer. The
    // session is known to be non-null from the role check at the top.
    co_return ManagementOrganizationPage::parse(answer, session->user().isBranchDirector(), branchId, page, workspace);
}

// Creates a department when none is given and edits the given one otherwise. Unset optionals are
// left out of the body and out of the final comparison, so an edit can touch one field alone.
// Unlike the branch writes, this call takes no password and does not mark itself passive.
QCoro::Task<ManagementDepartment> ErpManagementApi::saveOrganizationDepartment(
    AuthSessionPtr session, std::optional<bool> active, std::optional<qint64> companyId, std::optional<QString> name,
    std::optional<qint64> displayOrder, std::optional<ManagementDepartment> department, ManagementOrganizationPage page)
{
    requireOrganizationRole(session, page.shared);
    // A shared page must come without a company, and any other page must have a branch. The second
    // half is what makes the dereference of page.branchId below valid.
    bool valid = page.shared ? !companyId : page.branchId.has_value();
    if (department) {
        valid = valid && page.canEdit && department->shared == page.shared && department->branchId == page.branchId
            && page.items.contains(*department);
    } else {
        // A new branch department needs a company that the page offers, so companyId is set
        // whenever the body reads it. A shared one must not name a company.
        valid = valid && page.canCreate && (page.shared ? !companyId : companyId && page.offersCompany(*companyId));
    }
    valid = valid && (!name || ManagementDepartment::validName(*name))
        && (!displayOrder || (*displayOrder >= 0 && *displayOrder <= 9999));
    if (!valid)
        throw ApiFailure(QStringLiteral("Dữ liệu hoặc quyền sửa phòng ban chưa hợp lệ."));
    json::object body;
    if (page.shared)
        body["scope"] = "workspace";
    else
        body["branch_id"] = *page.branchId;
    if (!department && !page.shared)
        body["company_id"] = *companyId;
    if (department)
        body["expected_revision"] = department->revision.toStdString();
    if (name)
        body["name"] = name->trimmed().toStdString();
    if (displayOrder)
        body["display_order"] = *displayOrder;
    if (active)
        body["active"] = *active;
    ManagementCall call;
    call.method = department ? "PATCH" : "POST";
    call.body = json::value(std::move(body));
    QString path = QStringLiteral("/organization/departments");
    if (department) {
        // Checked by hand because this path is not built by a helper. Up to 18 digits are
        // accepted, so the largest qint64, which has 19, is refused before anything is sent.
        if (department->id <= 0 || QString::number(department->id).size() > 18)
            throw ApiFailure(QStringLiteral("Dữ liệu hoặc quyền sửa phòng ban chưa hợp lệ."));
        path += u'/' + QString::number(department->id);
    }
    const json::object answer = co_await request(session, path, call);
    // The parser takes a pointer to a json::value, so the object is wrapped in a named local that
    // stays alive during the call.
    const json::value data(answer);
    const ManagementDepartment saved = ManagementDepartment::parse(&data, page.shared);
    // company_id is sent for a creation only, so an edit expects the company the department
    // already had, and a creation the one submitted. For a shared department both are empty and
    // the answer must have none either.
    const std::optional<qint64> company = department && department->companyId ? department->companyId : companyId;
    // Each supplied field must come back as sent, and an edit must also keep the id and move the
    // revision. With name unset and displayOrder 5, only the order is compared. A new department
    // must be active.
    const bool confirmed = saved.branchId == page.branchId && saved.companyId == company
        && (!department || (saved.id == department->id && saved.revision != department->revision))
        && (!name || saved.name == name->trimmed()) && (!displayOrder || saved.displayOrder == *displayOrder)
        && (!active || saved.active == *active) && (department || saved.active);
    if (!confirmed)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận đúng phòng ban đã lưu."));
    co_return saved;
}

} // namespace vudar
