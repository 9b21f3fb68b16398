/*
 * Checks a page of departments against the scope it was asked for: one branch, or the workspace
 * shared by all branches. The page parser settles the scope first, then the branch and company
 * options, then the permissions, and finally the rows, which must agree with the scope and options
 * already read. Two failures are kept apart: a scope that doesn't match carries status 403, while
 * malformed data carries no status.
 */
#include "core/organization/organization_departments.h"

#include "core/network/api_failure.h"

#include <QSet>

#include <algorithm>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

ApiFailure scopeChanged()
{
    return ApiFailure(QStringLiteral("Phạm vi phòng ban đã thay đổi."), 403);
}

ApiFailure invalid()
{
    return ApiFailure(QStringLiteral("ERP trả về dữ liệu phòng ban không hợp lệ."));
}

// Tells a key that is present with null from one that is absent, which if_contains reports as a
// null pointer. Shared departments must state their missing branch and company outright.
bool presentNull(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_null();
}

// Reads a list of ids and names, refusing repeated ids and blank names. An empty list is valid
// here; whether it fits the scope is decided by the page parser.
QList<ManagementIdName> options(const json::object &answer, std::string_view key)
{
    const json::value *list = member(answer, key);
    if (!list || !list->is_array())
        throw invalid();
    QList<ManagementIdName> out;
    QSet<qint64> seen;
    for (const json::value &value : list->get_array()) {
        if (!value.is_object())
            throw invalid();
        const std::optional<qint64> id = integer(value.get_object(), "id");
        const std::optional<QString> name = rawString(value.get_object(), "name");
        if (!id || *id <= 0 || seen.contains(*id) || !name || name->trimmed().isEmpty())
            throw invalid();
        seen.insert(*id);
        out.push_back({*id, name->trimmed()});
    }
    return out;
}

bool hasOption(const QList<ManagementIdName> &list, qint64 id)
{
    return std::any_of(list.cbegin(), list.cend(), [id](const ManagementIdName &option) { return option.id == id; });
}

} // namespace

// Code points are counted after trimming, so an emoji outside the basic plane counts as one
// although QString stores it as two units.
bool ManagementDepartment::validName(const QString &text)
{
    const qsizetype length = text.trimmed().toUcs4().size();
    return length >= 1 && length <= 120;
}

// The scope is checked before the department's own fields, so a row wrong in both respects fails
// with the 403. A shared row leaves the branch and company fields empty; any other row always sets
// them, which the page parser relies on.
ManagementDepartment ManagementDepartment::parse(const json::value *value, bool shared)
{
    if (!value || !value->is_object())
        throw invalid();
    const json::object &map = value->get_object();
    const std::optional<QString> scope = rawString(map, "scope");
    ManagementDepartment out;
    out.shared = shared;
    if (shared) {
        if (scope != u"workspace" || !presentNull(map, "branch_id") || !presentNull(map, "company_id")
            || !presentNull(map, "company_name"))
            throw scopeChanged();
    } else {
        const std::optional<qint64> branch = integer(map, "branch_id");
        const std::optional<qint64> company = integer(map, "company_id");
        const std::optional<QString> companyName = rawString(map, "company_name");
        // "scope" may be left out for a branch department, but if the key is there it must say
        // "branch".
        if ((map.if_contains("scope") && scope != u"branch") || !branch || *branch < 1 || !company || *company < 1
            || !companyName || companyName->trimmed().isEmpty())
            throw scopeChanged();
        out.branchId = branch;
        out.companyId = company;
        out.companyName = companyName->trimmed();
    }
    const std::optional<qint64> id = integer(map, "id");
    const std::optional<QString> name = rawString(map, "name");
    const std::optional<qint64> order = integer(map, "display_order");
    const std::optional<bool> active = boolean(map, "active");
    const std::optional<QString> revision = hexToken(map, "revision");
    if (!id || *id <= 0 || !name || !validName(*name) || !order || *order < 0 || *order > 9999 || !active || !revision)
        throw invalid();
    out.id = *id;
    out.name = name->trimmed();
    out.displayOrder = *order;
    out.active = *active;
    out.revision = *revision;
    return out;
}

ManagementOrganizationPage ManagementOrganizationPage::parse(const json::object &answer, bool branchDirector,
                                                             std::optional<qint64> branchId, qint64 page, bool shared)
{
    // Read with if_contains because null has a meaning here, a page without a branch, while a
    // missing key is refused.
    const json::value *branch = answer.if_contains("branch_id");
    const std::optional<QString> scope = rawString(answer, "scope");
    if (!branch)
        throw scopeChanged();
    std::optional<qint64> pageBranch;
    if (shared) {
        if (branchDirector || branchId || scope != u"workspace" || !branch->is_null())
            throw scopeChanged();
    } else {
        if (answer.if_contains("scope") && scope != u"branch")
            throw scopeChanged();
        if (!branch->is_null()) {
            pageBranch = integer(branch);
            if (!pageBranch || *pageBranch < 1)
                throw scopeChanged();
        }
        // An empty optional differs from any number, so asking for branch 7 and getting null is
        // refused, as is getting 8. With no branch requested, a director must still get one, and
        // anyone else must get null.
        if ((branchId && pageBranch != branchId) || (branchDirector && !pageBranch)
            || (!branchDirector && !branchId && pageBranch))
            throw scopeChanged();
    }
    ManagementOrganizationPage out;
    out.shared = shared;
    out.branchId = pageBranch;
    out.branches = options(answer, "branches");
    out.companies = options(answer, "companies");
    const json::value *items = member(answer, "items");
    const std::optional<qint64> totalPages = integer(answer, "total_pages");
    const json::value *permissions = member(answer, "permissions");
    if (!items || !items->is_array() || items->get_array().size() > perPage || integer(answer, "page") != page
        || integer(answer, "per_page") != perPage || !totalPages || *totalPages <= 0 || !permissions
        || !permissions->is_object())
        throw invalid();
    const std::optional<bool> create = boolean(permissions->get_object(), "can_create");
    const std::optional<bool> edit = boolean(permissions->get_object(), "can_edit");
    if (!create || !edit)
        throw invalid();
    // A director sees exactly one branch, which must be the page's own. A shared page lists no
    // branches or companies. A page that is neither shared nor tied to a branch may offer branches
    // to choose from, but no rows, companies or permission to create or edit.
    if ((pageBranch && !hasOption(out.branches, *pageBranch)) || (branchDirector && out.branches.size() != 1)
        || (shared && (!out.branches.isEmpty() || !out.companies.isEmpty()))
        || (!shared && !pageBranch && (!items->get_array().empty() || !out.companies.isEmpty() || *create || *edit)))
        throw invalid();
    QSet<qint64> seen;
    for (const json::value &value : items->get_array()) {
        ManagementDepartment department = ManagementDepartment::parse(&value, shared);
        // On a shared page both branch ids are empty and so compare equal. The company id is read
        // only for rows that aren't shared, where the row parser has set it; it must be among the
        // page's companies. A repeated id also counts as a changed scope here, not as malformed
        // data.
        if (department.branchId != pageBranch || (!shared && !hasOption(out.companies, *department.companyId))
            || seen.contains(department.id))
            throw scopeChanged();
        seen.insert(department.id);
        out.items.push_back(std::move(department));
    }
    out.page = page;
    // The count is capped, not refused: 12000 pages become 10000.
    out.totalPages = std::min<qint64>(*totalPages, 10000);
    out.canCreate = *create;
    out.canEdit = *edit;
    return out;
}

bool ManagementOrganizationPage::offersCompany(qint64 id) const
{
    return hasOption(companies, id);
}

} // namespace vudar
