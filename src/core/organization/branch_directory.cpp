/*
 * Turns the ERP's answers about branches and their directors into checked values, and decides
 * which director actions a loaded page permits. Each page parser first checks the envelope (the
 * page asked for, the page size, the permissions map), then hands the rows one by one to the row
 * parser and refuses repeated ids. A failed check throws, so a caller gets a complete page or
 * none. The revision read with each row is part of its equality, which BranchDirectorPage::allows
 * relies on to recognise a row it loaded itself.
 */
#include "core/organization/branch_directory.h"

#include "core/management/management_json.h"
#include "core/network/api_failure.h"

#include <QRegularExpression>

#include <algorithm>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

// Builds the failure and leaves the throw to the caller. Both branch parsers use this one text, so
// it doesn't tell which check failed.
ApiFailure invalidBranch()
{
    return ApiFailure(QStringLiteral("ERP trả về dữ liệu chi nhánh không hợp lệ."));
}

ApiFailure invalidDirector()
{
    return ApiFailure(QStringLiteral("ERP trả về dữ liệu Giám đốc không hợp lệ."));
}

// "active" or "locked"; none for anything else.
std::optional<bool> activeStatus(const json::object &map)
{
    const std::optional<QString> status = rawString(map, "status");
    if (status == u"active")
        return true;
    if (status == u"locked")
        return false;
    return std::nullopt;
}

} // namespace

// Counts code points through toUcs4 rather than QString units: 190 emoji outside the basic plane
// take 380 units and still pass. Director names go through the same check.
bool DirectoryBranch::validName(const QString &text)
{
    const qsizetype length = text.trimmed().toUcs4().size();
    return length >= 1 && length <= 190;
}

DirectoryBranch DirectoryBranch::parse(const json::value *value)
{
    if (!value || !value->is_object())
        throw invalidBranch();
    const json::object &map = value->get_object();
    const std::optional<qint64> id = integer(map, "id");
    const std::optional<QString> name = rawString(map, "name");
    const std::optional<bool> active = activeStatus(map);
    const std::optional<QString> revision = hexToken(map, "revision");
    // The name is measured trimmed and also stored trimmed, so surrounding blanks neither count
    // towards the limit nor reach the page.
    if (!id || *id <= 0 || !name || !validName(*name) || !active || !revision)
        throw invalidBranch();
    return DirectoryBranch{*id, name->trimmed(), *active, *revision};
}

BranchDirectoryPage BranchDirectoryPage::parse(const json::object &answer, qint64 page)
{
    const json::value *items = member(answer, "items");
    const std::optional<qint64> total = integer(answer, "total_pages");
    const json::value *permissions = member(answer, "permissions");
    // Comparing an optional with a plain number is unequal when the optional is empty, so a
    // missing "page" or "per_page" is refused by the same test as a wrong one. With perPage at 20,
    // a list of 21 rows is refused, while an empty list passes.
    if (!items || !items->is_array() || items->get_array().size() > perPage || integer(answer, "page") != page
        || integer(answer, "per_page") != perPage || !total || *total <= 0 || !permissions || !permissions->is_object())
        throw invalidBranch();
    const std::optional<bool> create = boolean(permissions->get_object(), "can_create");
    const std::optional<bool> edit = boolean(permissions->get_object(), "can_edit");
    if (!create || !edit)
        throw invalidBranch();
    BranchDirectoryPage out;
    QSet<qint64> seen;
    for (const json::value &value : items->get_array()) {
        DirectoryBranch branch = DirectoryBranch::parse(&value);
        if (seen.contains(branch.id))
            throw invalidBranch();
        seen.insert(branch.id);
        out.items.push_back(std::move(branch));
    }
    out.page = page;
    // Larger counts are cut rather than refused: 25000 pages become 10000.
    out.totalPages = std::min<qint64>(*total, 10000);
    out.canCreate = *create;
    out.canEdit = *edit;
    // Unlike the two permissions above, this one is read without a check that can refuse the page.
    out.canChangeStatus = flag(permissions->get_object(), "can_change_status");
    return out;
}

// BranchDirectorPage::parse walks this list to read the permissions. A new action must be added
// here as well as to the two switches below; left out of this list, its permission is never read
// and allows() always refuses it. The static list keeps the returned reference valid.
const QList<BranchDirectorAction> &branchDirectorAction::all()
{
    static const QList<BranchDirectorAction> list{BranchDirectorAction::provision, BranchDirectorAction::rename,
                                                  BranchDirectorAction::transfer, BranchDirectorAction::lock,
                                                  BranchDirectorAction::unlock};
    return list;
}

QString branchDirectorAction::permissionKey(BranchDirectorAction action)
{
    switch (action) {
    case BranchDirectorAction::provision:
        return QStringLiteral("can_provision");
    case BranchDirectorAction::rename:
        return QStringLiteral("can_rename");
    case BranchDirectorAction::transfer:
        return QStringLiteral("can_transfer");
    case BranchDirectorAction::lock:
        return QStringLiteral("can_lock");
    case BranchDirectorAction::unlock:
        return QStringLiteral("can_unlock");
    }
    return {};
}

QString branchDirectorAction::label(BranchDirectorAction action)
{
    switch (action) {
    case BranchDirectorAction::provision:
        return QStringLiteral("Tạo Giám đốc");
    case BranchDirectorAction::rename:
        return QStringLiteral("Đổi tên hiển thị");
    case BranchDirectorAction::transfer:
        return QStringLiteral("Chuyển chi nhánh");
    case BranchDirectorAction::lock:
        return QStringLiteral("Khóa tài khoản");
    case BranchDirectorAction::unlock:
        return QStringLiteral("Mở khóa tài khoản");
    }
    return {};
}

BranchDirectorAccount BranchDirectorAccount::parse(const json::value *value, qint64 branchId)
{
    if (!value || !value->is_object())
        throw invalidDirector();
    const json::object &map = value->get_object();
    const std::optional<qint64> id = integer(map, "id");
    const std::optional<QString> username = rawString(map, "username");
    const std::optional<QString> name = rawString(map, "name");
    const std::optional<bool> active = activeStatus(map);
    const std::optional<bool> force = boolean(map, "force_password_change");
    const std::optional<QString> revision = hexToken(map, "revision");
    // The row must name the branch the page was asked for. The username limit counts QString units
    // of the untrimmed text, unlike the name limit, which counts code points after trimming.
    // Username and name are then stored as read, without the trimming that branch names get.
    if (!id || *id <= 0 || integer(map, "branch_id") != branchId || !username || username->trimmed().isEmpty()
        || username->size() > 190 || !name || !DirectoryBranch::validName(*name) || !active || !force || !revision)
        throw invalidDirector();
    BranchDirectorAccount out{*id, *username, *name, *active, *force, *revision, {}};
    // The key is optional: when no value is found, the set stays empty.
    if (const json::value *granted = member(map, "granted_branch_ids")) {
        if (!granted->is_array())
            throw invalidDirector();
        for (const json::value &entry : granted->get_array()) {
            const std::optional<qint64> other = integer(&entry);
            // The set holds only branches other than the account's own, so for branch 7 the list
            // [7, 9] is refused. In [9, 9] the repeat simply merges into one entry.
            if (!other || *other <= 0 || *other == branchId)
                throw invalidDirector();
            out.grantedBranchIds.insert(*other);
        }
    }
    return out;
}

// Surrounding blanks are ignored, so a caller that sends the text must trim it itself. What
// remains is 3 to 50 ASCII characters starting with a letter or digit: "an.1" passes, "ab" and
// ".abc" don't.
bool BranchDirectorAccount::validUsername(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]{2,49}")));
    return pattern.match(text.trimmed()).hasMatch();
}

BranchDirectorPage BranchDirectorPage::parse(const json::object &answer, qint64 branchId, qint64 page)
{
    if (branchId <= 0 || integer(answer, "branch_id") != branchId)
        throw invalidDirector();
    const std::optional<QString> status = rawString(answer, "branch_status");
    if (status != u"active" && status != u"locked")
        throw invalidDirector();
    const json::value *items = member(answer, "items");
    if (!items || !items->is_array() || items->get_array().size() > perPage || integer(answer, "page") != page
        || integer(answer, "per_page") != perPage)
        throw invalidDirector();
    const std::optional<qint64> total = integer(answer, "total");
    const std::optional<qint64> totalPages = integer(answer, "total_pages");
    const json::value *permissions = member(answer, "permissions");
    // "total" counts accounts over all pages, so it may exceed this page's rows but not fall below
    // them: 5 rows with a total of 3 are refused.
    if (!total || *total < qint64(items->get_array().size()) || !totalPages || *totalPages < 1 || !permissions
        || !permissions->is_object())
        throw invalidDirector();
    BranchDirectorPage out;
    out.branchId = branchId;
    out.branchActive = status == u"active";
    out.page = page;
    out.totalPages = std::min<qint64>(*totalPages, 10000);
    for (const BranchDirectorAction action : branchDirectorAction::all()) {
        // All five permissions must be present as booleans. One that is missing refuses the page
        // instead of counting as denied.
        const std::optional<bool> allowed =
            boolean(permissions->get_object(), branchDirectorAction::permissionKey(action).toStdString());
        if (!allowed)
            throw invalidDirector();
        if (*allowed)
            out.allowedActions.insert(action);
    }
    QSet<qint64> seen;
    for (const json::value &value : items->get_array()) {
        BranchDirectorAccount account = BranchDirectorAccount::parse(&value, branchId);
        if (seen.contains(account.id))
            throw invalidDirector();
        seen.insert(account.id);
        out.items.push_back(std::move(account));
    }
    return out;
}

// Combines the permission the ERP gave for the page with the state of the branch and the account.
// Provisioning needs no account, only an active branch, so it is settled before the account is
// looked at.
bool BranchDirectorPage::allows(BranchDirectorAction action, const std::optional<BranchDirectorAccount> &account) const
{
    if (!allowedActions.contains(action))
        return false;
    if (action == BranchDirectorAction::provision)
        return branchActive;
    // Membership compares whole accounts, revision included. A copy kept from an earlier load is
    // therefore refused once any of its fields has changed.
    if (!account || !items.contains(*account))
        return false;
    // Locking is open even in a locked branch, whereas unlocking needs an active one. Rename and
    // transfer depend on neither status.
    if (action == BranchDirectorAction::lock)
        return account->active;
    if (action == BranchDirectorAction::unlock)
        return branchActive && !account->active;
    return true;
}

} // namespace vudar
