/*
 * Builds, sends and checks one attendance call. attendanceApiRequest picks the headers, method and
 * options from the path and the call; attendanceRequest sends the result and unwraps "data". The
 * branch chosen for a call ties both halves together: it may go out as a header, and the answer
 * must name the same branch. An answer of the wrong shape or for another branch ends in the same
 * ApiFailure text.
 */
#include "core/attendance/attendance_request.h"

#include "core/network/api_failure.h"

#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;

namespace {

const QString readFailure = QStringLiteral("Chưa đọc được dữ liệu chấm công.");

// The paths that say for which branch they are asked; the server answers them for that branch.
bool sendsReviewBranch(const QString &path)
{
    // Ids have 1 to 18 digits and no leading zero, so they fit in qint64: ".../42/decision"
    // matches, ".../042/decision" does not.
    static const QRegularExpression decision(QRegularExpression::anchoredPattern(QStringLiteral("/smart/branch-requests/[1-9][0-9]{0,17}/decision")));
    return path == u"/smart/team-detail" || path == u"/smart/team-summary" || path == u"/smart/team-map"
        || path == u"/smart/branch-requests" || decision.match(path).hasMatch();
}

QByteArray featureWords(const QString &path)
{
    // The words add up by path: "/capture" gets only the first, while "/smart/team-detail" gets
    // pages, smart, camera evidence and location link.
    QByteArray words = "attendance-pages-v1";
    if (path.startsWith(QStringLiteral("/smart/")))
        words += ",attendance-smart-v1";
    if (path == u"/smart/team-detail" || path == u"/smart/team-summary")
        words += ",attendance-camera-evidence-v1";
    if (path == u"/smart/team-detail")
        words += ",attendance-location-link-v1";
    if (path == u"/smart/settings")
        words += ",attendance-settings-branch-v1";
    return words;
}

// A number equal to the branch; a text never is.
bool echoesBranch(const json::value *echo, qint64 branch)
{
    if (!echo)
        return false;
    if (echo->is_int64())
        return echo->get_int64() == branch;
    // The sign test comes first because a branch of -1 would turn into the largest unsigned value
    // in the cast.
    if (echo->is_uint64())
        return branch >= 0 && echo->get_uint64() == quint64(branch);
    if (echo->is_double())
        return echo->get_double() == double(branch);
    return false;
}

} // namespace

QUrl attendanceUrl(const AppConfig &config, const QString &path)
{
    QUrl url = config.apiBaseUri();
    url.setPath(QStringLiteral("/api/erp-mobile/v1/attendance") + path);
    // Anything the configured base address carries as query or fragment is dropped, so only the
    // call's own query counts.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

ApiRequest attendanceApiRequest(const AppConfig &config, const QString &path, const AuthSessionPtr &session,
                                AttendanceCall call)
{
    if (config.profile() != BackendProfile::company)
        throw ApiFailure(QStringLiteral("Chấm công chỉ có trên REZ Eroru."));
    // The same precedence is used in attendanceRequest, so the branch sent and the branch expected
    // back agree; change both together.
    const std::optional<qint64> branch = call.settingsBranch ? call.settingsBranch : call.reviewBranch;
    ApiRequest request;
    request.path = attendanceUrl(config, path).toString();
    request.options.headers.set("X-VUR-Client", "duv-idida");
    if (path == u"/smart/config" && session)
        request.options.headers.set("X-VUR-Device", session->deviceId().toUtf8());
    // A branch set for a path outside these two cases is not sent as a header.
    const bool settingsHeader = path == u"/smart/settings" && call.settingsBranch;
    const bool reviewHeader = call.reviewBranch && sendsReviewBranch(path);
    if (branch && (settingsHeader || reviewHeader))
        request.options.headers.set("X-ZOZ-Management-Branch", QByteArray::number(*branch));
    request.options.headers.set("X-VUR-ERP-Features", featureWords(path));
    request.options.decodeIntoArena = call.decodeIntoArena;
    // The hook is passed on only for a capture that has a body; on other calls it is left behind.
    if (path == u"/capture" && call.body && call.beforeCaptureDispatch)
        request.options.beforeAttendanceCaptureDispatch = std::move(call.beforeCaptureDispatch);
    // Lets the client tie the request to the principal and credential generation that were current
    // when it was built.
    if (session) {
        request.options.expectedPrincipal = session->principalNamespace();
        request.options.expectedCredentialGeneration = session->credentialGeneration();
    }
    // Three outcomes: a settings write is a PUT, another body a POST, and only a call without a
    // body carries its query.
    if (call.body && call.updateSettings && path == u"/smart/settings") {
        request.method = "PUT";
        request.body = std::move(*call.body);
    } else if (call.body) {
        request.method = "POST";
        request.body = std::move(*call.body);
    } else {
        request.query = std::move(call.query);
    }
    return request;
}

QCoro::Task<json::object> attendanceRequest(std::shared_ptr<ApiClient> client, AppConfig config, QString path,
                                            AuthSessionPtr session, AttendanceCall call)
{
    // Read before the call is moved from; afterwards its fields can no longer be relied on.
    const std::optional<qint64> branch = call.settingsBranch ? call.settingsBranch : call.reviewBranch;
    ApiRequest request = attendanceApiRequest(config, path, session, std::move(call));
    // Tested after the request is built, so a wrong profile is reported first.
    if (!client)
        throw ApiFailure(QStringLiteral("Chấm công chỉ có trên REZ Eroru."));
    ApiResponse response = co_await client->send(std::move(request));
    json::object *answer = response.data.if_object();
    const json::value *ok = answer ? answer->if_contains("ok") : nullptr;
    json::value *data = answer ? answer->if_contains("data") : nullptr;
    if (!ok || !ok->is_bool() || !ok->get_bool() || !data || !data->is_object())
        throw ApiFailure(readFailure);
    // Applies whenever a branch was given, even if the path sent no header for it; a missing echo
    // fails too.
    if (branch && !echoesBranch(answer->if_contains("management_branch_id"), *branch))
        throw ApiFailure(readFailure);
    // Moved, not copied: the map keeps the answer's storage.
    co_return std::move(data->get_object());
}

QCoro::Task<json::object> attendanceRequest(std::shared_ptr<ApiClient> client, AppConfig config, QString path,
                                            AuthSessionPtr session, std::optional<json::object> body,
                                            QueryItems query)
{
    AttendanceCall call;
    if (body)
        call.body = json::value(std::move(*body));
    call.query = std::move(query);
    // Not a coroutine itself: the arguments are moved into the parameters of the overload above,
    // whose frame keeps them while it runs.
    return attendanceRequest(std::move(client), std::move(config), std::move(path), std::move(session),
                             std::move(call));
}

bool isAttendanceLeaveRequest(const json::value *type)
{
    if (!type || !type->is_string())
        return false;
    const json::string &text = type->get_string();
    return text == "leave" || text == "unpaid_leave";
}

bool isAttendanceLeaveRequest(const QString &type)
{
    return type == u"leave" || type == u"unpaid_leave";
}

} // namespace vudar
