/*
 * Downloads one evidence photo as raw bytes, for the viewer and branch selection it was opened
 * under. The provider checks the session, role, connection and selection first, then builds the
 * request and attaches a cancel token and a check on the answer's headers and size. That check,
 * the request's body cap and the final size test all take their limit from the key's thumbnail
 * flag, so they have to stay in step. A refused view and a failed download both end as an empty
 * result.
 */
#include "core/attendance/attendance_evidence_photo.h"

#include "core/attendance/attendance_request.h"
#include "core/management/management_branch_selection.h"
#include "core/models/notification_session.h"
#include "core/network/api_client_transport.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "runtime/cancel_token.h"

namespace vudar {

namespace {

QString roleOf(const AuthSession &session)
{
    return session.user().companyRoleCode.value_or(session.user().role.name());
}

} // namespace

ApiRequest attendancePhoto::request(const AppConfig &config, const AttendancePhotoKey &key)
{
    const AttendancePhotoRef &photo = key.photo;
    ApiRequest request;
    request.path = attendanceUrl(config, QStringLiteral("/smart/team-detail")).toString();
    request.query.append({QStringLiteral("employee_id"), photo.target.employeeId});
    request.query.append({QStringLiteral("work_date"), photo.target.workDate});
    // The photo's own branch goes in the query every time, while the management branch header
    // below is sent only when one was selected at opening.
    request.query.append({QStringLiteral("branch_id"), QString::number(photo.branch)});
    request.query.append({QStringLiteral("photo"), photo.slot});
    request.query.append({QStringLiteral("size"), key.thumbnail ? QStringLiteral("thumb") : QStringLiteral("full")});
    request.options.headers.set("X-VUR-Client", "duv-idida");
    request.options.headers.set("X-VUR-ERP-Features",
                                "attendance-pages-v1,attendance-smart-v1,attendance-camera-evidence-v1");
    if (photo.selectedBranch)
        request.options.headers.set("X-ZOZ-Management-Branch", QByteArray::number(*photo.selectedBranch));
    request.options.responseType = ResponseType::bytes;
    request.options.maxBodyBytes = key.thumbnail ? thumbnailBytes : fullBytes;
    // Ties the request to the principal and credential generation of the session that opened the
    // photo. A key without an owner leaves both unset, but the provider refuses such a key before
    // it gets here.
    if (photo.owner) {
        request.options.expectedPrincipal = photo.owner->principalNamespace();
        request.options.expectedCredentialGeneration = photo.owner->credentialGeneration();
    }
    return request;
}

bool attendancePhoto::admits(const AnswerProgress &answer, const AttendancePhotoKey &key)
{
    const std::optional<QByteArray> branch = answer.header("x-zoz-management-branch");
    const std::optional<QByteArray> type = answer.header("content-type");
    // The match is on the whole value, so "image/jpeg; charset=binary" is refused.
    const bool image = type && (*type == "image/jpeg" || *type == "image/png" || *type == "image/webp");
    const qint64 limit = key.thumbnail ? thumbnailBytes : fullBytes;
    // The limit is inclusive: a thumbnail may reach 131072 bytes, and one more is refused.
    return answer.status >= 200 && answer.status < 300 && branch && *branch == QByteArray::number(key.photo.branch)
        && image && answer.received <= limit;
}

QCoro::Task<std::optional<QByteArray>> build::attendancePhotoBytes(rt::Ref ref, AttendancePhotoKey key)
{
    // The key is taken by value, so this reference stays valid across the await below.
    const AttendancePhotoRef &photo = key.photo;
    const AuthSessionPtr current = ref.watch(currentSessionProvider);
    const bool online = !knownOffline(ref.watch(connectivityProvider));
    ref.watch(managementBranchSelectionProvider);
    const std::optional<qint64> selected = additionalManagementBranchId(
        ref.container().read(managementBranchSelectionProvider.notifier())->forOwner(photo.owner));
    // The null tests come first because the later terms dereference both sessions.
    const bool allowed = current && photo.owner && current->backendProfile() == BackendProfile::company
        && roleOf(*current) == roleOf(*photo.owner) && isSameNotificationSession(photo.owner, current) && online
        && selected == photo.selectedBranch;
    if (!allowed)
        co_return std::nullopt;
    ref.watch(managementAccessRevisionProvider);
    const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    const AppConfig config = ref.watch(appConfigProvider);
    rt::CancelToken cancel;
    // The hook keeps its own copy of the token that travels with the request, so disposing of the
    // provider cancels a running download.
    ref.onDispose([cancel] { cancel.cancel(); });
    ApiRequest request = attendancePhoto::request(config, key);
    request.options.cancel = cancel;
    // Captures the key by value, so the check does not lean on this coroutine's variables.
    request.options.admitAnswer = [key](const AnswerProgress &answer) { return attendancePhoto::admits(answer, key); };
    std::optional<QByteArray> bytes;
    try {
        const ApiResponse response = co_await client->send(std::move(request));
        const qint64 limit = key.thumbnail ? attendancePhoto::thumbnailBytes : attendancePhoto::fullBytes;
        // The finished body is measured again, and an empty one counts as no photo.
        if (!cancel.isCancelled() && !response.bytes.isEmpty() && response.bytes.size() <= limit)
            bytes = response.bytes;
    } catch (...) {
        // Any exception, whatever its cause, becomes an empty result, so watchers see a missing
        // photo and not an error.
        bytes.reset();
    }
    co_return bytes;
}

} // namespace vudar
