/*
 * Registers a device for attendance pushes and checks what the server says about it. Registration
 * first needs permission and ownership, may then look the device up and check both again, and ends
 * with a POST whose answer must repeat the request's platform and version. The lookup checks
 * ownership on both sides of its request and keeps confirmed yes, confirmed no and unknown apart.
 * Nothing is stored between calls.
 */
#include "core/notifications/director_attendance_push.h"

#include "core/models/json_readers.h"
#include "core/utils/json_text.h"

namespace vudar {

namespace json = boost::json;

namespace {

// Used for a refused permission and for lost ownership alike, so a caller sees the same 403 for
// both.
ApiFailure permissionMissing()
{
    return ApiFailure(QStringLiteral("Thiết bị chưa được cấp quyền Push."), 403);
}

// The device record of an answer: ok true and a data map.
const json::object *deviceRecord(const json::value &body)
{
    if (!body.is_object())
        return nullptr;
    const json::object &map = body.get_object();
    const json::value *ok = map.if_contains("ok");
    const json::value *data = map.if_contains("data");
    if (!ok || !ok->is_bool() || !ok->get_bool() || !data || !data->is_object())
        return nullptr;
    return &data->get_object();
}

// The string check comes first, so a number whose text form would match is still refused.
bool isText(const json::object &record, std::string_view key, const QString &expected)
{
    const json::value *value = record.if_contains(key);
    return value && value->is_string() && jsonTextForm(*value) == expected;
}

// None for a missing member or another type, so such an answer equals neither true nor false.
std::optional<bool> boolMember(const json::object &record, std::string_view key)
{
    const json::value *value = record.if_contains(key);
    if (!value || !value->is_bool())
        return std::nullopt;
    return value->get_bool();
}

bool isVersion(const json::object &record, qint64 expected)
{
    return isJsonIntegerEqual(record.if_contains("app_version_code"), expected);
}

// Ownership is read last because it may change while the permission read is waiting.
QCoro::Task<void> requirePermission(PermissionRead permission, OwnershipCheck stillCurrent)
{
    const PushPermissionStatus status = co_await permission();
    if (status != PushPermissionStatus::enabled)
        throw permissionMissing();
    const bool current = co_await stillCurrent();
    if (!current)
        throw permissionMissing();
}

} // namespace

QCoro::Task<std::optional<bool>> checkDirectorAttendanceDevice(std::shared_ptr<ApiClient> client, RequestOptions options,
                                                               QString platform, OwnershipCheck stillCurrent,
                                                               int versionCode)
{
    const bool before = co_await stillCurrent();
    if (!before)
        co_return std::nullopt;
    QueryItems query;
    query.append({QStringLiteral("platform"), platform});
    const ApiResponse response = co_await client->get(QStringLiteral("/notifications/devices"), query, options);
    // The session may have changed during the request; its answer is then dropped, however well
    // formed.
    const bool after = co_await stillCurrent();
    if (!after)
        co_return std::nullopt;
    // The record points into the response, which must stay alive while it is read.
    const json::object *record = deviceRecord(response.data);
    if (!record || !isText(*record, "platform", platform))
        co_return std::nullopt;
    const std::optional<bool> registered = boolMember(*record, "registered");
    // With versionCode 63, registered true and version 63 gives true, while registered true and
    // version 62 gives none.
    if (registered == true && isVersion(*record, versionCode))
        co_return true;
    // A confirmed no needs the version member present as null; if it is missing, the result is
    // none.
    const json::value *version = record->if_contains("app_version_code");
    if (registered == false && version && version->is_null())
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<void> registerDirectorAttendanceDevice(std::shared_ptr<ApiClient> client, json::object body,
                                                   RequestOptions options, PermissionRead permission, bool checkFirst,
                                                   OwnershipCheck stillCurrent)
{
    co_await requirePermission(permission, stillCurrent);
    const QString platform = push::memberText(body, "platform");
    // Without a signed integer version_code the expected version becomes -1.
    const qint64 versionCode = body.contains("version_code") && body.at("version_code").is_int64()
        ? body.at("version_code").get_int64()
        : -1;
    if (checkFirst) {
        const std::optional<bool> registered =
            co_await checkDirectorAttendanceDevice(client, options, platform, stillCurrent, int(versionCode));
        // The lookup waited on the network, so both conditions are read again before anything is
        // posted.
        co_await requirePermission(permission, stillCurrent);
        if (registered == true)
            co_return;
        // Only a confirmed no goes on to the POST; an unknown state fails here.
        if (!registered)
            throw ApiFailure(QStringLiteral("ERP chưa xác nhận trạng thái nhận thông báo."));
    }
    std::optional<ApiResponse> response;
    bool conflict = false;
    try {
        response = co_await client->post(QStringLiteral("/notifications/devices"), json::value(body), options);
    } catch (const HttpException &e) {
        // Only a 409 becomes the conflict error; other HTTP errors reach the caller unchanged.
        if (e.error().status != 409)
            throw;
        conflict = true;
    }
    if (conflict)
        throw DirectorAttendanceRegistrationConflict();
    const json::object *record = deviceRecord(response->data);
    if (!record || boolMember(*record, "registered") != true || !isText(*record, "platform", platform)
        || !isVersion(*record, versionCode))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận đăng ký thông báo chấm công."));
}

} // namespace vudar
