/*
 * Matches a request's method and path against one constant endpoint table and, from the result,
 * sets a header, keeps a feature token or runs the caller's hook. The bell, the offboard token and
 * the capture hook go through applies(), while the branch-management feature is decided by
 * AppConfig alone. The feature header is rebuilt from its present value, so merging it again for
 * the same address and method changes nothing.
 */
#include "core/network/request_policy.h"

#include <QLatin1StringView>
#include <QList>
#include <QRegularExpression>

#include <array>
#include <iterator>

namespace vudar {

namespace {

using Rule = RequestPolicy::Rule;

enum class PathMatch {
    suffix,  // the path ends with the text
    exact,   // the path is the text
    whole,   // the pattern matches the whole path
    search,  // the pattern matches somewhere in the path
};

struct Endpoint {
    Rule rule;
    const char *method;
    PathMatch match;
    const char *path;
};

// Every endpoint a rule applies to; a rule's rows are read only when its other conditions hold.
constexpr Endpoint endpoints[] = {
    {Rule::branchBell, "GET", PathMatch::suffix, "/users/me/capabilities"},
    {Rule::branchBell, "GET", PathMatch::suffix, "/notifications"},
    {Rule::branchBell, "POST", PathMatch::search, "/notifications/(?:read-all|[1-9][0-9]{0,17}/read)\\z"},
    {Rule::offboardReceipt, "GET", PathMatch::whole, "/api/erp-mobile/v1/management/officers/[1-9][0-9]*"},
    {Rule::offboardReceipt, "PATCH", PathMatch::whole, "/api/erp-mobile/v1/management/officers/[1-9][0-9]*/status"},
    {Rule::attendanceCapture, "POST", PathMatch::exact, "/api/erp-mobile/v1/attendance/capture"},
};
constexpr std::size_t endpointCount = std::size(endpoints);

// The patterns of the table, compiled once; rows matched by text have an empty one.
const std::array<QRegularExpression, endpointCount> &patterns()
{
    // Built on the first call and kept; index i here belongs to row i of the table, so both are
    // read with the same row number.
    static const std::array<QRegularExpression, endpointCount> compiled = [] {
        std::array<QRegularExpression, endpointCount> built;
        for (std::size_t i = 0; i < endpointCount; ++i) {
            const QString text = QString::fromLatin1(endpoints[i].path);
            // Anchoring makes the pattern cover the path from start to end: ".../officers/12"
            // matches the GET officer row, ".../officers/12/status" does not. A search pattern may
            // begin anywhere and has to carry its own end anchor.
            if (endpoints[i].match == PathMatch::whole)
                built[i] = QRegularExpression(QRegularExpression::anchoredPattern(text));
            else if (endpoints[i].match == PathMatch::search)
                built[i] = QRegularExpression(text);
        }
        return built;
    }();
    return compiled;
}

bool pathMatches(std::size_t row, const QString &path)
{
    const QLatin1StringView text(endpoints[row].path);
    switch (endpoints[row].match) {
    case PathMatch::suffix:
        // Whatever stands before the text is accepted, so the row holds under any API base path.
        return path.endsWith(text);
    case PathMatch::exact:
        return path == text;
    case PathMatch::whole:
    case PathMatch::search:
        return patterns()[row].match(path).hasMatch();
    }
    return false;
}

const QByteArray featuresHeader = QByteArrayLiteral("X-VUR-ERP-Features");
const QByteArray branchManagementFeature = QByteArrayLiteral("branch-management-v1");
const QByteArray offboardReceiptFeature = QByteArrayLiteral("officer-offboard-receipt-v1");

} // namespace

bool RequestPolicy::applies(Rule rule, QStringView method, const QString &path)
{
    for (std::size_t row = 0; row < endpointCount; ++row) {
        // The comparison is case-sensitive, so "get" matches no row. The path comes last, so a
        // pattern runs only for rows whose rule and method already fit.
        if (endpoints[row].rule == rule && method == QLatin1StringView(endpoints[row].method) && pathMatches(row, path))
            return true;
    }
    return false;
}

bool RequestPolicy::branchManagementAt(const AppConfig &config, const QUrl &address, const QString &method)
{
    return config.profile() == BackendProfile::company && config.isErpOrigin(address)
        && config.acceptsApiUri(address, method);
}

void RequestPolicy::addBranchBell(HttpHeaders &headers, const AppConfig &config, const AuthSession &session,
                                  const QString &method, const QString &path)
{
    if (config.profile() == BackendProfile::company && session.user().isBranchDirector()
        && applies(Rule::branchBell, method, path))
        headers.set("X-VUR-Desktop-Branch-Bell", "1");
}

std::optional<QByteArray> RequestPolicy::erpFeatures(const AppConfig &config, const std::optional<QByteArray> &present,
                                                     const QUrl &address, const QString &method)
{
    QList<QByteArray> tokens;
    bool offboardReceipt = false;
    const QList<QByteArray> parts = present && !present->isEmpty() ? present->split(',') : QList<QByteArray>();
    for (const QByteArray &part : parts) {
        const QByteArray token = part.trimmed();
        // A caller's own branch-management token is dropped here and comes back below only if the
        // address qualifies. " a, b,,a" leaves "a,b".
        if (token.isEmpty() || token == branchManagementFeature || tokens.contains(token))
            continue;
        if (token == offboardReceiptFeature) {
            // Only remembered, since whether it may stay depends on the endpoint; if kept, it
            // moves to the end of the list.
            offboardReceipt = true;
            continue;
        }
        tokens.append(token);
    }
    if (branchManagementAt(config, address, method))
        tokens.append(branchManagementFeature);
    if (offboardReceipt && applies(Rule::offboardReceipt, method, address.path()))
        tokens.append(offboardReceiptFeature);
    if (tokens.isEmpty())
        return std::nullopt;
    return tokens.join(',');
}

void RequestPolicy::mergeErpFeatures(HttpHeaders &headers, const AppConfig &config, const QUrl &address,
                                     const QString &method)
{
    // The present value is read before it is replaced. Without the removal, a token that does not
    // fit this address would stay in the header.
    if (auto features = erpFeatures(config, headers.value(featuresHeader), address, method))
        headers.set(featuresHeader, *features);
    else
        headers.remove(featuresHeader);
}

void RequestPolicy::beforeDispatch(const RequestOptions &options, const QString &method, const QString &path)
{
    // An unset hook ends the test before the table is read. The hook runs synchronously, so a
    // throw from it reaches the caller before this returns.
    if (options.beforeAttendanceCaptureDispatch && applies(Rule::attendanceCapture, method, path))
        options.beforeAttendanceCaptureDispatch();
}

} // namespace vudar
