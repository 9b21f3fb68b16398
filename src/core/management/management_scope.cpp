/*
 * Decides which method and path pairs a selected branch may use, and what a session may manage,
 * from fixed strings, compiled patterns and session fields. A path is tested against special
 * families first, and the first family that matches gives the final answer; the rest falls through
 * to genericRule. The order of those tests therefore matters, since a refusal by an early family
 * is not reconsidered later. The patterns are built once and shared read-only by all the path
 * checks. The role checks build on two helpers, one for the company workspace and one for the
 * branch director code.
 */
#include "core/management/management_scope.h"

#include <QRegularExpression>

namespace vudar {

namespace {

// anchoredPattern makes the expression cover the whole string, alternatives included. Without it,
// "/support/5/anything" would pass as the record "/support/5".
QRegularExpression anchored(const char *pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

// Ids start with 1 to 9, so "0" and leading zeros match nothing. Most ids run to 18 digits, which
// fits a qint64, but contract register and library ids stop at 10. An 11-digit contract id thus
// passes withId and still matches no register pattern. Groups are non-capturing except where a
// caller reads group 1, and a new capturing group in front of those would shift the number.
struct Patterns {
    QRegularExpression audit = anchored("/audit-logs(?:/[1-9][0-9]{0,17})?");
    // Accepts "/companies/7/documents", "/companies/7/documents/contracts" and
    // "/companies/7/documents/9/download", but not the bare entry "/companies/7/documents/9",
    // which documentEntry covers.
    QRegularExpression customerOrLegalFile = anchored(
        "/(?:companies|legal-entities)/[1-9][0-9]{0,17}/(?:logo|documents(?:/(?:contracts|[1-9][0-9]{0,17}/download))?)");
    QRegularExpression officerDocument = anchored("/officers/[1-9][0-9]{0,17}/documents(?:/[1-9][0-9]{0,17}(?:/download)?)?");
    QRegularExpression officerContract = anchored("/officers/[1-9][0-9]{0,17}/contracts(?:/[1-9][0-9]{0,17})?");
    // "original" is accepted only together with "/download":
    // "/contracts/5/documents/original/download" matches and "/contracts/5/documents/original"
    // does not. A numbered document matches with or without it.
    QRegularExpression contractRegister = anchored(
        "/(?:contracts|contract-appendices)(?:/[1-9][0-9]{0,9}(?:/documents(?:/(?:original/download|[1-9][0-9]{0,9}(?:/download)?))?)?)?");
    // Tied to the end of the path only, so it is a suffix test that relies on
    // isContractRegisterPath having accepted the whole path first. It matches
    // "/contracts/5/documents/9" but not the same path with "/download" added.
    QRegularExpression contractDocumentEntry = QRegularExpression(QStringLiteral("/documents/[1-9][0-9]{0,9}\\z"));
    QRegularExpression workerChangeRequest = anchored("/[1-9][0-9]{0,17}/change-requests");
    QRegularExpression workerDetail = anchored("/[1-9][0-9]{0,17}/detail/([a-z]+)");
    // Group 1 takes part only when one entry is named, which is what matchWithId reports; the
    // customerSite pattern follows the same convention.
    QRegularExpression customerRecruitment = anchored("/companies/[1-9][0-9]{0,17}/recruitment-needs(?:/([1-9][0-9]{0,17}))?");
    QRegularExpression customerSite = anchored("/companies/[1-9][0-9]{0,17}/sites(?:/([1-9][0-9]{0,17}))?");
    QRegularExpression libraryFile = anchored("/api/erp-mobile/v1/documents/[1-9][0-9]{0,9}/download");
    QRegularExpression department = anchored("/organization/departments/[1-9][0-9]{0,17}");

    QRegularExpression item = anchored("/(?:officers|companies|legal-entities|support)/[1-9][0-9]{0,17}");
    QRegularExpression assignments = anchored("/officers/[1-9][0-9]{0,17}/company-assignments");
    QRegularExpression logo = anchored("/(?:legal-entities|companies)/[1-9][0-9]{0,17}/logo");
    QRegularExpression documents = anchored("/(?:legal-entities|companies)/[1-9][0-9]{0,17}/documents");
    QRegularExpression documentEntry = anchored("/(?:legal-entities|companies)/[1-9][0-9]{0,17}/documents/(?:contracts|[1-9][0-9]{0,17})");
    QRegularExpression supportPost = anchored("/support/[1-9][0-9]{0,17}/(?:messages|read|notes|attachments)");
    QRegularExpression customerRestore = anchored("/companies/[1-9][0-9]{0,17}/restore");
    QRegularExpression officerAccountPost = anchored("/officers/[1-9][0-9]{0,17}/account-(?:create|password|sessions)");
    QRegularExpression recordStatus = anchored("/(?:officers|companies|legal-entities)/[1-9][0-9]{0,17}/status");
    QRegularExpression supportPatch = anchored("/support/[1-9][0-9]{0,17}/(?:status|assignee|classification)");
    QRegularExpression officerAccountPatch = anchored("/officers/[1-9][0-9]{0,17}/account-(?:identity|role|status)");

    QRegularExpression workerRecord = anchored("/[1-9][0-9]{0,17}");
    QRegularExpression workerStatus = anchored("/[1-9][0-9]{0,17}/status");
    QRegularExpression workerReads = anchored("/[1-9][0-9]{0,17}/(?:edit-form|attendance|360/(?:information|employment|contracts))");
    QRegularExpression workerSubmission = anchored("/submissions/[A-Za-z0-9_-]{16,128}");

    QRegularExpression libraryRecord = anchored("/[1-9][0-9]{0,9}(?:/versions)?");
    QRegularExpression evidence = anchored("/api/erp-mobile/v1/attendance/smart/branch-requests/[1-9][0-9]{0,17}/evidence");
    QRegularExpression managementFile = anchored(
        "/api/erp-mobile/v1/management/(?:(?:legal-entities|companies)/[1-9][0-9]{0,17}/(?:logo|documents/[1-9][0-9]{0,17}/download)|support/[1-9][0-9]{0,17}/attachments/[1-9][0-9]{0,17})");
};

// The function-local static is compiled on the first call and its initialisation is thread-safe,
// so later checks reuse the same expressions.
const Patterns &patterns()
{
    static const Patterns compiled;
    return compiled;
}

bool matches(const QRegularExpression &pattern, const QString &path)
{
    return pattern.match(path).hasMatch();
}

// Writes `withId` only on a match, so a caller that ignores a false result reads its own old
// value. "/companies/7/sites" gives false in `withId`, "/companies/7/sites/3" gives true.
bool matchWithId(const QRegularExpression &pattern, const QString &path, bool *withId)
{
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return false;
    if (withId)
        *withId = match.hasCaptured(1);
    return true;
}

const QString managementPrefix = QStringLiteral("/api/erp-mobile/v1/management");

bool isOneOf(const QString &value, std::initializer_list<const char *> options)
{
    for (const char *option : options) {
        if (value == QLatin1StringView(option))
            return true;
    }
    return false;
}

// Fallback for paths that no special family claimed. Methods are compared case-sensitively, so
// "get" or an unlisted method ends in the final false, and a path with a query string matches
// nothing.
bool genericRule(const QString &method, const QString &path)
{
    const Patterns &p = patterns();
    const bool collection = isOneOf(path, {"/officers", "/companies", "/legal-entities", "/support"});
    const bool item = matches(p.item, path);
    if (method == u"GET")
        return path.isEmpty() || collection || item || matches(p.assignments, path) || matches(p.documents, path)
            || matches(p.documentEntry, path) || path == u"/companies/archived";
    // The item pattern covers four kinds of record, so the prefix test narrows it: a POST to
    // "/officers/5" passes, one to "/companies/5" does not.
    if (method == u"POST")
        return collection || (item && path.startsWith(u"/officers/")) || matches(p.logo, path)
            || matches(p.documents, path) || matches(p.supportPost, path) || matches(p.customerRestore, path)
            || matches(p.officerAccountPost, path);
    if (method == u"PATCH")
        return item || matches(p.assignments, path) || matches(p.recordStatus, path) || matches(p.supportPatch, path)
            || matches(p.officerAccountPatch, path);
    if (method == u"DELETE")
        return item;
    return false;
}

} // namespace

bool ManagementPaths::isAuditPath(const QString &path) { return matches(patterns().audit, path); }
bool ManagementPaths::isCustomerOrLegalFilePath(const QString &path) { return matches(patterns().customerOrLegalFile, path); }
bool ManagementPaths::isOfficerDocumentPath(const QString &path) { return matches(patterns().officerDocument, path); }
bool ManagementPaths::isOfficerContractPath(const QString &path) { return matches(patterns().officerContract, path); }
bool ManagementPaths::isContractRegisterPath(const QString &path) { return matches(patterns().contractRegister, path); }
bool ManagementPaths::isWorkerChangeRequestPath(const QString &path) { return matches(patterns().workerChangeRequest, path); }

bool ManagementPaths::isWorkerDetailSection(const QString &path)
{
    // The pattern accepts any lowercase word as the section, and the list then decides:
    // "/12/detail/salary" passes while "/12/detail/other" matches the pattern and still fails.
    const QRegularExpressionMatch match = patterns().workerDetail.match(path);
    return match.hasMatch()
        && isOneOf(match.captured(1), {"profile", "documents", "recruitment", "coordination", "activity", "timeline",
                                       "income", "salary", "insurance", "rewards", "changes"});
}

bool ManagementPaths::isCustomerRecruitmentPath(const QString &path, bool *withId)
{
    return matchWithId(patterns().customerRecruitment, path, withId);
}

bool ManagementPaths::isCustomerSitePath(const QString &path, bool *withId)
{
    return matchWithId(patterns().customerSite, path, withId);
}

bool ManagementPaths::isSelectedLibraryFile(const QString &fullPath) { return matches(patterns().libraryFile, fullPath); }

QString ManagementPaths::withId(const QString &prefix, qint64 id, const QString &rest)
{
    // Rejecting ids below 1 first means the digit count never includes a minus sign. The prefix
    // and rest are joined as given, so the caller supplies the slashes: "/officers/", 42 and
    // "/contracts" give "/officers/42/contracts".
    if (id <= 0 || QString::number(id).size() > 18)
        throw ApiFailure(QStringLiteral("Đường dẫn không thuộc tài khoản đang chọn."));
    return prefix + QString::number(id) + rest;
}

// Each block below returns for its whole family, so a refused method does not reach genericRule. A
// GET on "/organization/departments/4" is false because that family allows PATCH alone.
bool ManagementPaths::supportsSelectedBranch(const QString &method, const QString &path)
{
    const Patterns &p = patterns();
    const bool get = method == u"GET", post = method == u"POST", patch = method == u"PATCH",
               del = method == u"DELETE";
    if (path == u"/organization/departments")
        return get || post;
    if (matches(p.department, path))
        return patch;
    bool withId = false;
    // The flag picks the rule: an entry can be read, changed or deleted, the collection read or
    // added to. If this test fails the flag is untouched and still false for the next one.
    if (isCustomerRecruitmentPath(path, &withId))
        return withId ? get || patch || del : get || post;
    // Differs from recruitment needs in that a single site has no GET; sites are read through
    // their collection.
    if (isCustomerSitePath(path, &withId))
        return withId ? patch || del : get || post;
    if (isAuditPath(path))
        return get;
    // The suffix limits POST to the collection, since a single contract path ends in its id.
    if (isOfficerContractPath(path))
        return get || (post && path.endsWith(u"/contracts"));
    if (isOfficerDocumentPath(path))
        return get || (post && path.endsWith(u"/documents"));
    // Reading is open for every register path, while writing depends on the shape of the path.
    // "/contracts/5" splits into "", "contracts" and "5", the three parts required for changing or
    // deleting one record.
    if (isContractRegisterPath(path)) {
        if (get)
            return true;
        if (del && matches(p.contractDocumentEntry, path))
            return true;
        // Searching from index 1 skips the leading slash, so finding no other slash means the path
        // is a bare collection such as "/contracts".
        if (post && (path.indexOf(u'/', 1) < 0 || path.endsWith(u"/documents")))
            return true;
        // One record: "", its collection and its id.
        return (del || patch) && path.split(u'/').size() == 3;
    }
    if (path == u"/kpi-targets" || path == u"/reward-rules")
        return get || method == u"PUT";
    return genericRule(method, path);
}

// Paths here are relative to the workers root, so an empty path is the worker collection itself:
// GET and POST may use it, PATCH needs one record.
bool ManagementPaths::supportsSelectedWorkerBranch(const QString &method, const QString &path)
{
    const Patterns &p = patterns();
    if (method == u"GET")
        return path.isEmpty() || matches(p.workerRecord, path) || matches(p.workerStatus, path)
            || isWorkerChangeRequestPath(path) || isWorkerDetailSection(path) || path == u"/form-options"
            || matches(p.workerReads, path) || matches(p.workerSubmission, path);
    if (method == u"POST")
        return path.isEmpty() || matches(p.workerStatus, path) || isWorkerChangeRequestPath(path);
    if (method == u"PATCH")
        return matches(p.workerRecord, path);
    return false;
}

// Takes no method, so the answer is the same for reading and writing.
bool ManagementPaths::supportsSelectedLibraryBranch(const QString &path)
{
    return path.isEmpty() || path == u"/manage" || matches(patterns().libraryRecord, path);
}

bool ManagementPaths::supportsSelectedManagementFile(const QString &fullPath)
{
    const Patterns &p = patterns();
    if (isSelectedLibraryFile(fullPath) || fullPath == u"/api/erp-mobile/v1/management/audit-logs/export")
        return true;
    // The added slash keeps a longer name that merely begins with the prefix from matching. The
    // suffix test is needed because both classifiers below also accept lists and plain entries.
    // Slicing by the prefix length leaves the slash in place, giving a relative path such as
    // "/officers/5/documents/9/download".
    if (fullPath.startsWith(managementPrefix + u'/') && fullPath.endsWith(u"/download")) {
        const QString rest = fullPath.sliced(managementPrefix.size());
        if (isOfficerDocumentPath(rest) || isContractRegisterPath(rest))
            return true;
    }
    return matches(p.evidence, fullPath) || matches(p.managementFile, fullPath);
}

// ---- roles ----

namespace {

bool onCompanyWorkspace(const AuthSession &session)
{
    return session.backendProfile() == BackendProfile::company && session.user().workspaceId == u"1";
}

bool branchDirector(const AuthSession &session)
{
    // A missing role code becomes empty text and so is no director; case and surrounding spaces do
    // not matter.
    return session.user().companyRoleCode.value_or(QString()).trimmed().toLower() == u"branch_director";
}

} // namespace

bool isCompanyWorkspaceAdmin(const AuthSession &session)
{
    // The director test keeps this group and isCompanyBranchDirector apart, even for a director
    // whose user role is admin.
    return onCompanyWorkspace(session) && session.user().role == UserRole::admin && !branchDirector(session);
}

bool isCompanyBranchDirector(const AuthSession &session)
{
    return onCompanyWorkspace(session) && branchDirector(session);
}

bool canManageBranchKpi(const AuthSession &session)
{
    return isCompanyWorkspaceAdmin(session) || isCompanyBranchDirector(session);
}

bool canManageOrganizationDepartments(const AuthSession &session)
{
    return canManageBranchKpi(session);
}

bool canUseOfficerCompanyScope(const AuthSession &session, std::optional<qint64> branchId)
{
    // The two cases do not overlap: a workspace admin passes without a branch and is refused with
    // one. A zero or negative id is refused for everyone.
    if (!branchId)
        return isCompanyWorkspaceAdmin(session);
    if (*branchId <= 0 || session.backendProfile() != BackendProfile::company)
        return false;
    return isCompanyBranchDirector(session);
}

bool isManagementAccessDenied(const ApiFailure &failure)
{
    const std::optional<int> status = failure.statusCode();
    // A failure that carries no status code gives false, so it is not taken as a lost right.
    return status && (*status == 401 || *status == 403 || *status == 404);
}

bool sameManagementOwner(const AuthSession &a, const AuthSession *b)
{
    if (!b)
        return false;
    // Reading the generation or the principal can throw; a session that cannot be identified then
    // counts as a different owner.
    try {
        return a.credentialGeneration() == b->credentialGeneration() && a.principalNamespace() == b->principalNamespace();
    } catch (const rt::Exception &) {
        return false;
    }
}

} // namespace vudar
