/*
 * Holds the API and realtime addresses of one backend profile and decides which URLs count as
 * belonging to them. An API address passes through a chain of checks: form, origin, path segments,
 * the general API prefix, then the ERP paths, which exist for the company profile alone and are
 * matched by pattern, method and query. Whatever no rule accepts is refused, so a new ERP endpoint
 * needs a rule here before it can be used. Addresses built from a profile are validated first,
 * while the testing factories skip that step.
 */
#include "core/config/app_config.h"

#include "runtime/errors.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrlQuery>

#include <initializer_list>

namespace vudar {

namespace {

constexpr int versionCodeValue = 63;

const QString &apiPath()
{
    static const QString path = QStringLiteral("/api/v1");
    return path;
}

// The patterns below spell this prefix out in full, so a change here has to be made in each of
// them as well.
const QString &erpPrefix()
{
    static const QString prefix = QStringLiteral("/api/erp-mobile/v1");
    return prefix;
}

// The port a connection really uses: the given one, else the scheme's.
int effectivePort(const QUrl &url)
{
    if (url.port() != -1)
        return url.port();
    const QString scheme = url.scheme();
    if (scheme == u"https" || scheme == u"wss")
        return 443;
    if (scheme == u"http" || scheme == u"ws")
        return 80;
    return 0;
}

// The realtime side counts every scheme but "wss" as port 80.
int realtimePort(const QUrl &url)
{
    // An "https" address without a port counts as 80 here, unlike in effectivePort. The realtime
    // check also compares schemes, so this cannot make two different schemes pass as one.
    if (url.port() != -1)
        return url.port();
    return url.scheme() == u"wss" ? 443 : 80;
}

// "." and ".." segments are resolved by servers and proxies, so a path that passes a prefix check
// could still reach elsewhere; an empty segment is an identifier that was left out, and would
// turn "/conversations/{id}" into the collection. Such paths are never ours.
bool hasUnsafeSegment(const QString &path)
{
    // Every segment after a "/" (what precedes the first one is not looked at).
    qsizetype slash = path.indexOf(u'/');
    // Walks from slash to slash. In "/a//b" the segment between the second and third slash is
    // empty, so the path is refused; a trailing slash, as in "/a/", also leaves an empty last
    // segment. A path with no slash at all passes.
    while (slash >= 0) {
        const qsizetype next = path.indexOf(u'/', slash + 1);
        const QStringView segment = QStringView(path).sliced(slash + 1, (next < 0 ? path.size() : next) - slash - 1);
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return true;
        slash = next;
    }
    return false;
}

QRegularExpression anchored(const QString &pattern)
{
    // \A…\z: "$" alone would also match before a final line break.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

// The first three patterns are accepted for any method and any query; the others are tied to a
// method, and often to having no query, where they are used. Ids start with 1 to 9, so "0" and
// "007" never match. The bound {0,9} allows ten digits and {0,17} allows eighteen, which still
// fits a signed 64-bit integer.
struct ErpPatterns {
    QRegularExpression attendance = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/attendance(?:/capture(?:/session)?|/requests(?:/[1-9][0-9]*/decision)?|/smart/(?:config|settings|today|observations|background/grant|history|team-detail|team-map|team-summary|location-sharing|notifications(?:/read)?|branch-requests(?:/[1-9][0-9]*/(?:decision|evidence))?))?$"));
    // Covers an officer's contracts as a collection only: "/officers/12/contracts" matches, but
    // "/officers/12/contracts/5" does not and is left to officerContractRecord. In the same way
    // "/companies/archived" and "/companies/12/restore" fall outside it and have rules of their
    // own.
    QRegularExpression management = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/management(?:/(?:officers|companies|legal-entities|support)(?:/[1-9][0-9]*)?|/(?:officers|companies|legal-entities)/[1-9][0-9]*/status|/officers/attendance-schedule/batch|/officers/[1-9][0-9]*/(?:account-(?:role|status|password|create|sessions|identity)|attendance-schedule|company-assignments|financial-profile|identity/(?:front|back|metadata)|documents(?:/[1-9][0-9]*/download)?|contracts)|/companies/[1-9][0-9]*/(?:sites|recruitment-needs)(?:/[1-9][0-9]*)?|/(?:companies|legal-entities)/[1-9][0-9]*/documents(?:/contracts|/[1-9][0-9]*/download)?|/(?:legal-entities|companies)/[1-9][0-9]*/logo|/support/[1-9][0-9]*/(?:status|assignee|classification|messages|notes|read|attachments(?:/[1-9][0-9]*)?))?$"));
    // After a worker id, "identity" may stand alone, while "360" and "detail" need one of the
    // listed sections: "/workers/12/360" does not match.
    QRegularExpression workers = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/workers(?:/(?:form-options|cccd/prepare)|/[1-9][0-9]*(?:/(?:edit-form|status|attendance|change-requests|identity(?:/(?:front|back))?|360/(?:information|profile|documents|employment|contracts|timeline|activity|income)|detail/(?:profile|documents|recruitment|coordination|activity|timeline|income|salary|insurance|rewards|changes)))?)?$"));

    QRegularExpression contractRegisterRecord = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/management/(?:contracts|contract-appendices)/[1-9][0-9]{0,9}$"));
    QRegularExpression contractDocumentRecord = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/management/(?:contracts|contract-appendices)/[1-9][0-9]{0,9}/documents/[1-9][0-9]{0,9}$"));
    QRegularExpression contractDocumentsCollection = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/management/(?:contracts|contract-appendices)/[1-9][0-9]{0,9}/documents$"));
    // A download names either the word "original" or a document id.
    QRegularExpression contractDocumentFile = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/management/(?:contracts|contract-appendices)/[1-9][0-9]{0,9}/documents/(?:original|[1-9][0-9]{0,9})/download$"));
    QRegularExpression branchDirectors = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/management/organization/branches/[1-9][0-9]{0,17}/directors$"));
    QRegularExpression branchDirectorRecord = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/management/organization/branches/[1-9][0-9]{0,17}/directors/[1-9][0-9]{0,17}$"));
    QRegularExpression branchRecord = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/management/organization/branches/[1-9][0-9]*$"));
    QRegularExpression departmentRecord = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/management/organization/departments/[1-9][0-9]*$"));
    QRegularExpression customerRestore = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/management/companies/[1-9][0-9]*/restore$"));
    // Matches the list, one document, and that document's versions or download.
    // "/documents/manage" does not match, because an id must be numeric; it has its own rule.
    QRegularExpression documentLibrary = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/documents(?:/[1-9][0-9]{0,9}(?:/(?:versions|download))?)?$"));
    QRegularExpression auditRecord = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/management/audit-logs/[1-9][0-9]{0,17}$"));
    QRegularExpression officerContractRecord = anchored(QStringLiteral(
        "^/api/erp-mobile/v1/management/officers/[1-9][0-9]{0,17}/contracts/[1-9][0-9]{0,17}$"));
};

const ErpPatterns &patterns()
{
    // Compiled once, on the first call, and shared from then on, since building this many
    // expressions for each request would be wasteful.
    static const ErpPatterns compiled;
    return compiled;
}

bool matches(const QRegularExpression &pattern, const QString &path)
{
    return pattern.match(path).hasMatch();
}

// Every query key is one of `allowed` and carries exactly one value (a key given twice has two).
// No query at all passes.
bool singleValuedKeysWithin(const QUrl &address, std::initializer_list<QStringView> allowed)
{
    QHash<QString, int> counts;
    // Keys are compared in decoded form, so writing a key with percent escapes does not get it
    // past the list. A bare "?" has no items and passes, although hasQuery() is true for it.
    for (const auto &[key, value] : QUrlQuery(address).queryItems(QUrl::FullyDecoded)) {
        Q_UNUSED(value);
        if (std::find(allowed.begin(), allowed.end(), QStringView(key)) == allowed.end())
            return false;
        // For "page=1&page=2" the second item raises the count to 2 and the address is refused.
        if (++counts[key] > 1)
            return false;
    }
    return true;
}

QString erpPath(QStringView rest)
{
    return QString(erpPrefix()).append(rest);
}

// The ERP addresses that may be read but are not covered by the three general patterns. The caller
// has already established that the method is GET and the origin is right, and passes the path in
// its encoded form.
bool acceptsReadOnlyErpUri(const QUrl &address, const QString &path)
{
    const ErpPatterns &p = patterns();
    const bool hasQuery = address.hasQuery();

    if (path == erpPath(u"/management/channel-connections"))
        return !hasQuery;
    if (path == erpPath(u"/management/audit-logs") || path == erpPath(u"/management/audit-logs/export"))
        return singleValuedKeysWithin(address, {u"q", u"module", u"from", u"to", u"page", u"per_page"});
    if (path == erpPath(u"/management/branch-context"))
        return !hasQuery;
    // These lists accept any query, unlike the audit log above, whose keys are checked one by one.
    for (const QStringView list : {u"/management/companies/archived", u"/management/contracts",
                                   u"/management/contract-appendices", u"/management/organization/departments",
                                   u"/management/organization/branches", u"/workers/identity-reconciliation"}) {
        if (path == erpPath(list))
            return true;
    }
    if (matches(p.documentLibrary, path) || matches(p.branchDirectors, path)
        || matches(p.contractDocumentsCollection, path))
        return true;
    // Single records and files are named completely by their path, so a query on them is refused.
    if (matches(p.auditRecord, path) || matches(p.officerContractRecord, path)
        || matches(p.contractDocumentFile, path) || matches(p.contractRegisterRecord, path))
        return !hasQuery;
    return false;
}

} // namespace

AppConfig::AppConfig(BackendProfile profile, QUrl apiBaseUri, QUrl realtimeUri)
    : m_profile(profile), m_apiBaseUri(std::move(apiBaseUri)), m_realtimeUri(std::move(realtimeUri))
{
}

// Validates before constructing, so a profile with unsuitable addresses throws and no config comes
// into being.
AppConfig AppConfig::fromEnvironment(BackendProfile profile)
{
    const QUrl api = profile.api();
    const QUrl socket = profile.socket();
    validateBackendUris(api, socket, profile);
    return AppConfig(profile, api, socket);
}

AppConfig AppConfig::forTesting(const QUrl &apiBaseUri, const QUrl &realtimeUri, BackendProfile profile)
{
    return AppConfig(profile, apiBaseUri, realtimeUri);
}

// Makes ERP requests count as belonging to the given API address. Without the flag they would be
// held to the company profile's own origin, which a test address need not match.
AppConfig AppConfig::forTestingErp(const QUrl &apiBaseUri, const QUrl &realtimeUri)
{
    AppConfig config(BackendProfile::company, apiBaseUri, realtimeUri);
    config.m_erpOnApiOrigin = true;
    return config;
}

bool AppConfig::isErpOrigin(const QUrl &address) const
{
    if (!m_erpOnApiOrigin)
        return BackendProfile::company.acceptsOrigin(address);
    return address.userInfo().isEmpty() && address.scheme() == m_apiBaseUri.scheme()
        && address.host() == m_apiBaseUri.host() && effectivePort(address) == effectivePort(m_apiBaseUri);
}

// Throws unless both addresses are bare, carry exactly the expected paths and belong to the
// profile. The path comparison is exact: "/api/v1/" with a trailing slash is refused.
void AppConfig::validateBackendUris(const QUrl &api, const QUrl &socket, BackendProfile profile)
{
    const auto plain = [](const QUrl &url) {
        return url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
    };
    if (!plain(api) || !plain(socket) || api.path() != apiPath()
        || socket.path() != QStringLiteral("/api/v1/realtime"))
        throw rt::StateError(QStringLiteral("Invalid Zoviri backend configuration."));

    const bool onProfile = profile.acceptsOrigin(api) && profile.acceptsSocketOrigin(socket);
    if (!onProfile)
        throw rt::StateError(QStringLiteral("Production backend must match the selected profile."));
}

QString AppConfig::versionName() const
{
    return QStringLiteral("1.1.22");
}

int AppConfig::versionCode() const
{
    return versionCodeValue;
}

// Answers whether a request may be made to this address with this method. The order matters: the
// checks on form, origin and segments come before every accepting rule, so no rule further down
// can let an address skip them.
bool AppConfig::acceptsApiUri(const QUrl &address, const QString &method) const
{
    // A malformed address reads as parts it does not have (a broken port as none): refused first.
    if (!address.isValid() || !address.userInfo().isEmpty() || address.hasFragment())
        return false;
    // This holds for ERP paths too, which therefore have to match both the API origin and the ERP
    // origin tested further down.
    if (address.scheme() != m_apiBaseUri.scheme() || address.host() != m_apiBaseUri.host()
        || effectivePort(address) != effectivePort(m_apiBaseUri))
        return false;

    // Tested on the decoded path, so "%2e%2e" is recognised as "..". An encoded slash becomes a
    // real one here, which means the pieces on either side of it are examined as well.
    if (hasUnsafeSegment(address.path()))
        return false;
    // Matched as sent: an encoded "/" inside an identifier is not a separator of the patterns.
    const QString path = address.path(QUrl::FullyEncoded);
    // The prefix must end at a segment boundary: "/api/v1" and "/api/v1/items" pass, "/api/v10"
    // does not. Method and query are not restricted here.
    if (path.startsWith(apiPath()) && (path.size() == apiPath().size() || path.at(apiPath().size()) == u'/'))
        return true;

    if (m_profile != BackendProfile::company)
        return false;
    if (!isErpOrigin(address))
        return false;

    const ErpPatterns &p = patterns();
    if (matches(p.attendance, path) || matches(p.management, path) || matches(p.workers, path))
        return true;

    const bool hasQuery = address.hasQuery();
    // The comparison is case-sensitive, so a method written "get" fits none of the rules below.
    const bool isGet = method == u"GET";
    const bool isPut = method == u"PUT";
    const bool isPost = method == u"POST";
    const bool isPatch = method == u"PATCH";
    const bool isDelete = method == u"DELETE";

    // PUT takes no query, and GET takes a short list of keys: "period" is accepted for the KPI
    // targets but refused for the reward rules. Other methods drop through and match nothing
    // further down.
    if (path == erpPath(u"/management/kpi-targets") || path == erpPath(u"/management/reward-rules")) {
        if (isPut)
            return !hasQuery;
        if (isGet) {
            if (path.endsWith(u"/kpi-targets"))
                return singleValuedKeysWithin(address, {u"branch_id", u"period", u"view"});
            return singleValuedKeysWithin(address, {u"branch_id"});
        }
    }

    // The writes in this block are accepted without a query only. With one, as in a DELETE of
    // "/management/contracts/5?x=1", the address falls through to the end and is refused.
    if (!hasQuery) {
        if ((isDelete || isPatch) && matches(p.contractRegisterRecord, path))
            return true;
        if (isDelete && matches(p.contractDocumentRecord, path))
            return true;
        if (isPost
            && (path == erpPath(u"/management/organization/departments")
                || path == erpPath(u"/management/organization/branches") || matches(p.branchDirectors, path)))
            return true;
        // A single department, branch or branch director can be changed here but not fetched, as
        // the read-only rules do not list these records.
        if (isPatch
            && (matches(p.departmentRecord, path) || matches(p.branchRecord, path)
                || matches(p.branchDirectorRecord, path)))
            return true;
        if (isPost
            && (matches(p.customerRestore, path) || matches(p.contractDocumentsCollection, path)
                || path == erpPath(u"/management/contracts") || path == erpPath(u"/management/contract-appendices")))
            return true;
    }

    // The document library's form, writes and template archives share one address.
    if (path == erpPath(u"/documents/manage") && (isGet || isPost))
        return true;

    // Last resort: anything not accepted so far must be a GET on the read-only list.
    return isGet && acceptsReadOnlyErpUri(address, path);
}

// Requires the host, port and scheme of the configured realtime address and no query at all. Two
// paths are accepted on that origin: the configured one and "/inbox-ws".
bool AppConfig::acceptsRealtimeUri(const QUrl &address) const
{
    if (!address.isValid() || !address.userInfo().isEmpty() || address.hasQuery() || address.hasFragment())
        return false;
    if (address.host() != m_realtimeUri.host())
        return false;
    if (realtimePort(address) != realtimePort(m_realtimeUri))
        return false;
    if (address.scheme() != m_realtimeUri.scheme())
        return false;
    const QString path = address.path(QUrl::FullyEncoded);
    return path == m_realtimeUri.path(QUrl::FullyEncoded) || path == u"/inbox-ws";
}

QUrl AppConfig::privacyPolicyUri()
{
    return QUrl(QStringLiteral("https://www.vxrp.vn/chinh-sach-bao-mat"));
}

QUrl AppConfig::accountDeletionUri()
{
    QUrl uri;
    uri.setScheme(QStringLiteral("https"));
    uri.setHost(BackendProfile::company.host());
    uri.setPath(QStringLiteral("/lien-he"));
    uri.setQuery(QStringLiteral("topic=account-deletion"));
    return uri;
}

// Starts from the API address, so the page opens on the same scheme, host and port as the backend
// in use. A null string removes the query or fragment altogether, where an empty one would leave a
// bare "?" or "#".
QUrl AppConfig::passwordRecoveryUri() const
{
    QUrl uri = m_apiBaseUri;
    uri.setPath(QStringLiteral("/auth/forgot-password.php"));
    uri.setQuery(QString());
    uri.setFragment(QString());
    return uri;
}

} // namespace vudar
