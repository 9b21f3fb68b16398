// Changes an officer's manager makes to the officer's login account. Each asks for the acting
// user's own password, is passive (a 401 never refreshes the session) and ends, when it fails or
// is not confirmed, as one fixed text that keeps the HTTP status.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"
#include "core/models/json_readers.h"

#include <boost/json/serialize.hpp>

#include <algorithm>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

// Picks the wording in accountChangeFailure; each public method below passes its own value from
// its catch. A new value needs a case in the first switch there: without one the pointer stays
// null, and QString::fromUtf8 turns that into an empty message.
enum class AccountChange { create, role, status, password, sessions, identity, companies };

// Counts UTF-8 bytes, not characters, and refuses empty text. With a limit of 72, plain ASCII may
// run to 72 letters, but a letter such as "ậ" takes three bytes, so only 24 of those fit.
bool bytesWithin(const QString &text, qsizetype most)
{
    const qsizetype size = text.toUtf8().size();
    return size >= 1 && size <= most;
}

// Checks length only, 1 to 1024 bytes. Whether the password is the right one is the server's
// answer, which comes back as a 401 with its own code.
bool currentPasswordValid(const QString &password)
{
    return bytesWithin(password, 1024);
}

// The fixed text for a failed or unconfirmed account change, by status.
ApiFailure accountChangeFailure(const ApiFailure &failure, AccountChange change)
{
    const std::optional<int> status = failure.statusCode();
    // Every text leaves with the status of the failure it replaces, while the original code is
    // dropped unless it is passed on here. Only the wrong-password case passes one, so callers can
    // still tell it from the other 401.
    const auto keep = [&status](const char *message, std::optional<QString> code = std::nullopt) {
        return ApiFailure(QString::fromUtf8(message), status, std::move(code));
    };
    // Chosen before the status is looked at because several paths end in it: no status at all, a
    // 400 or 422 without a text of its own, and any status not listed below.
    const char *unconfirmed = nullptr;
    switch (change) {
    case AccountChange::create:
        unconfirmed = "Chưa xác nhận được tài khoản đã tạo. Hãy mở lại hồ sơ để kiểm tra.";
        break;
    case AccountChange::role:
        unconfirmed = "Chưa xác nhận được vai trò đã lưu. Hãy mở lại hồ sơ.";
        break;
    case AccountChange::status:
        unconfirmed = "Chưa xác nhận được trạng thái tài khoản. Hãy mở lại hồ sơ.";
        break;
    case AccountChange::password:
        unconfirmed = "Chưa xác nhận được mật khẩu đã đặt lại. Hãy mở lại hồ sơ.";
        break;
    case AccountChange::sessions:
        unconfirmed = "Chưa xác nhận được phiên đã thu hồi. Hãy mở lại hồ sơ.";
        break;
    case AccountChange::identity:
        unconfirmed = "Chưa xác nhận được thông tin đăng nhập đã lưu. Hãy mở lại hồ sơ.";
        break;
    case AccountChange::companies:
        unconfirmed = "Chưa xác nhận được phạm vi công ty đã lưu. Hãy tải lại.";
        break;
    }
    // A failure without a status includes unconfirmedAnswer(), thrown when the request succeeded
    // but its answer did not match. The server may already have made the change, so the text asks
    // the user to reopen the record and does not say that the change failed.
    if (!status)
        return keep(unconfirmed);
    switch (*status) {
    case 401:
        // Both cases are a 401, and only the code separates them: a mistyped password can be
        // entered again, while an ended session needs the record reopened.
        if (failure.code() == u"officer_role_password_invalid")
            return keep("Mật khẩu hiện tại chưa đúng.", QStringLiteral("officer_role_password_invalid"));
        return keep("Phiên đã hết hiệu lực. Hãy mở lại hồ sơ.");
    case 400:
    case 422: {
        // Role, status and companies have a text of their own for 422 only. A role change answered
        // with 422 names the role or password as invalid; the same change answered with 400
        // reaches the default below and gets the unconfirmed text.
        if (*status == 422 && change == AccountChange::role)
            return keep("Vai trò hoặc mật khẩu không hợp lệ.");
        if (*status == 422 && change == AccountChange::status)
            return keep("Trạng thái hoặc mật khẩu không hợp lệ.");
        if (*status == 422 && change == AccountChange::companies)
            return keep("Lựa chọn công ty chưa đáp ứng quyền hoặc phạm vi ERP.");
        switch (change) {
        case AccountChange::create:
            return keep("Tên đăng nhập, vai trò hoặc mật khẩu tạm thời không đáp ứng yêu cầu ERP.");
        case AccountChange::password:
            return keep("Mật khẩu tạm thời không đáp ứng yêu cầu ERP.");
        case AccountChange::sessions:
            return keep("Hãy nhập mật khẩu hiện tại hợp lệ để xác thực.");
        case AccountChange::identity:
            return keep("Tên đăng nhập, email hoặc số điện thoại không hợp lệ.");
        default:
            return keep(unconfirmed);
        }
    }
    // 403 and 404 are worded alike, as a right that has changed. Role, status, password and
    // companies share the general wording of the default.
    case 403:
    case 404:
        switch (change) {
        case AccountChange::create:
            return keep("Quyền tạo tài khoản đã thay đổi.");
        case AccountChange::sessions:
            return keep("Quyền thu hồi phiên đăng nhập đã thay đổi.");
        case AccountChange::identity:
            return keep("Quyền sửa thông tin đăng nhập đã thay đổi.");
        default:
            return keep("Quyền quản lý tài khoản đã thay đổi.");
        }
    case 409:
        // Has no default because each value is listed and returns. The break after it only matters
        // for a value added without a case here, which then ends in the unconfirmed text.
        switch (change) {
        case AccountChange::create:
            return keep("Hồ sơ đã thay đổi hoặc tên đăng nhập đã được dùng. Hãy mở lại hồ sơ.");
        case AccountChange::role:
            return keep("Vai trò đã thay đổi. Hãy mở lại hồ sơ.");
        case AccountChange::status:
            return keep("Trạng thái hoặc liên kết tài khoản đã thay đổi. Hãy mở lại hồ sơ.");
        case AccountChange::password:
            return keep("Liên kết hoặc trạng thái tài khoản đã thay đổi. Hãy mở lại hồ sơ.");
        case AccountChange::sessions:
            return keep("Phiên bản hoặc liên kết tài khoản đã thay đổi. Hãy mở lại hồ sơ.");
        case AccountChange::identity:
            return keep("Thông tin đã thay đổi hoặc đã được sử dụng. Hãy mở lại hồ sơ.");
        case AccountChange::companies:
            return keep("Phạm vi công ty hoặc liên kết đã thay đổi. Hãy tải lại.");
        }
        break;
    case 428:
        if (change == AccountChange::sessions)
            return keep("Hãy nhập mật khẩu hiện tại hợp lệ để xác thực.");
        return keep("Hãy nhập mật khẩu hiện tại để xác thực.");
    case 429:
        return keep("Có quá nhiều lần xác thực. Vui lòng chờ rồi thử lại.");
    // Any other status, for example 500, says nothing certain about whether the change was made,
    // so it gets the unconfirmed text with the 500 kept.
    default:
        break;
    }
    return keep(unconfirmed);
}

// This text never reaches the user. It is thrown only inside the try blocks below, whose catch
// replaces it through accountChangeFailure, and as it carries no status it turns into the
// unconfirmed text of that change.
ApiFailure unconfirmedAnswer()
{
    return ApiFailure(QStringLiteral("unconfirmed"));
}

QString officerPath(qint64 id, const char *rest)
{
    return ManagementPaths::withId(QStringLiteral("/officers/"), id, QString::fromLatin1(rest));
}

// Compares values exactly, including case. An empty list offers nothing, so every role is then
// refused before a request is made.
bool offers(const QList<ManagementChoice> &choices, const QString &value)
{
    return std::any_of(choices.cbegin(), choices.cend(), [&value](const ManagementChoice &c) { return c.value == value; });
}

} // namespace

// Shared sender of the account changes. What it returns is the "data" object that request has
// already taken out of the answer's envelope, so the callers read their fields directly from it.
// Failures pass through untouched for the caller's catch to reword.
QCoro::Task<json::object> ErpManagementApi::accountRequest(AuthSessionPtr session, QString path, QByteArray method,
                                                           json::object body, std::optional<rt::CancelToken> cancel)
{
    ManagementCall call;
    call.method = method;
    call.passiveSession = true;
    call.cancel = cancel;
    call.body = json::value(std::move(body));
    json::object answer = co_await request(session, path, call);
    co_return answer;
}

QCoro::Task<> ErpManagementApi::createOfficerAccount(AuthSessionPtr session, ManagementOfficerAccountCreate block,
                                                     std::optional<rt::CancelToken> cancel, QString currentPassword,
                                                     QString role, QString temporaryPassword, QString username)
{
    // Thrown before the try block, so this text reaches the caller as it stands and nothing is
    // sent. The temporary password is held to 72 bytes, far below the 1024 allowed for the current
    // one.
    if (!ManagementOfficerAccountCreate::validUsername(username) || !offers(block.roles, role)
        || !currentPasswordValid(currentPassword) || !bytesWithin(temporaryPassword, 72))
        throw ApiFailure(QStringLiteral("Thông tin tạo tài khoản chưa hợp lệ."));
    // The revision is the one the form was built from. It lets the server refuse with 409 when the
    // record has changed since, instead of creating an account from old data.
    json::object body{{"expected_revision", block.expectedRevision.toStdString()}, {"username", username.toStdString()},
                      {"role", role.toStdString()}, {"current_password", currentPassword.toStdString()},
                      {"temporary_password", temporaryPassword.toStdString()}};
    try {
        const json::object answer = co_await accountRequest(session, officerPath(block.id, "/account-create"), "POST",
                                                            std::move(body), cancel);
        const json::object &created = map(answer, "officer_account_created");
        const json::value *active = member(created, "active");
        const std::optional<qint64> account = integer(created, "account_id");
        const std::optional<qint64> version = integer(created, "expected_version");
        // A created account counts as confirmed only when it belongs to the same officer, has a
        // positive id and a version of 0 or more, must change its password, and is not active:
        // "active" has to be present and false. The order matters too, since get_bool() may only
        // be called on a value known to be a bool.
        if (!isJsonIntegerEqual(member(answer, "id"), block.id) || !account || *account <= 0 || !version || *version < 0
            || !active || !active->is_bool() || active->get_bool() || !flag(created, "force_password_change"))
            throw unconfirmedAnswer();
    } catch (const ApiFailure &failure) {
        throw accountChangeFailure(failure, AccountChange::create);
    }
}

QCoro::Task<> ErpManagementApi::changeOfficerAccountRole(AuthSessionPtr session, qint64 officerId,
                                                         ManagementOfficerAccountRole block,
                                                         std::optional<rt::CancelToken> cancel, QString currentPassword,
                                                         QString role)
{
    // The officer id comes apart from the block, so a block read for one officer cannot be used to
    // change another. The role must be one that the block itself lists as assignable.
    if (officerId != block.id || !offers(block.assignableRoles, role))
        throw ApiFailure(QStringLiteral("Vai trò này chưa được ERP cấp quyền."));
    if (!currentPasswordValid(currentPassword))
        throw ApiFailure(QStringLiteral("Hãy nhập mật khẩu hiện tại hợp lệ."));
    // Version and account id both describe the state the user saw. The id also covers the case
    // where the officer has been linked to another account since.
    json::object body{{"role", role.toStdString()}, {"expected_version", block.expectedVersion},
                      {"expected_account_id", block.accountId}, {"current_password", currentPassword.toStdString()}};
    try {
        const json::object answer =
            co_await accountRequest(session, officerPath(block.id, "/account-role"), "PATCH", std::move(body), cancel);
        const ManagementItem record = ManagementItem::fromJson(answer);
        // The answer is read as a whole officer record. It must still carry the role block, which
        // is tested before it is dereferenced, and show the same account holding the role that was
        // asked for.
        if (record.id != block.id || !record.officerAccountRole || record.officerAccountRole->accountId != block.accountId
            || record.officerAccountRole->role != role)
            throw unconfirmedAnswer();
    } catch (const ApiFailure &failure) {
        throw accountChangeFailure(failure, AccountChange::role);
    }
}

QCoro::Task<> ErpManagementApi::changeOfficerAccountStatus(AuthSessionPtr session, ManagementOfficerAccountStatus block,
                                                           bool active, std::optional<rt::CancelToken> cancel,
                                                           QString currentPassword)
{
    // Asking for the state the block already shows is refused first, before the password is looked
    // at, so a repeated tap cannot send a change that changes nothing.
    if (active == block.active)
        throw ApiFailure(QStringLiteral("Trạng thái tài khoản chưa thay đổi."));
    if (!currentPasswordValid(currentPassword))
        throw ApiFailure(QStringLiteral("Hãy nhập mật khẩu hiện tại hợp lệ."));
    json::object body{{"active", active}, {"expected_version", block.expectedVersion},
                      {"expected_account_id", block.accountId}, {"current_password", currentPassword.toStdString()}};
    try {
        const json::object answer =
            co_await accountRequest(session, officerPath(block.id, "/account-status"), "PATCH", std::move(body), cancel);
        const ManagementItem record = ManagementItem::fromJson(answer);
        // The record must show the same account in the requested state. An answer that still has
        // the old state is treated as unconfirmed even though its HTTP status was a success.
        if (record.id != block.id || !record.officerAccountStatus || record.officerAccountStatus->accountId != block.accountId
            || record.officerAccountStatus->active != active)
            throw unconfirmedAnswer();
    } catch (const ApiFailure &failure) {
        throw accountChangeFailure(failure, AccountChange::status);
    }
}

QCoro::Task<> ErpManagementApi::resetOfficerAccountPassword(AuthSessionPtr session, ManagementOfficerAccountPassword block,
                                                            std::optional<rt::CancelToken> cancel, QString currentPassword,
                                                            QString temporaryPassword)
{
    if (!currentPasswordValid(currentPassword))
        throw ApiFailure(QStringLiteral("Hãy nhập mật khẩu hiện tại hợp lệ."));
    // The temporary password goes as typed: the ERP judges it.
    json::object body{{"expected_account_id", block.accountId}, {"expected_version", block.expectedVersion},
                      {"current_password", currentPassword.toStdString()},
                      {"temporary_password", temporaryPassword.toStdString()}};
    try {
        const json::object answer =
            co_await accountRequest(session, officerPath(block.id, "/account-password"), "POST", std::move(body), cancel);
        const json::object &reset = map(answer, "officer_account_password");
        const std::optional<qint64> version = integer(reset, "expected_version");
        // The version has to grow, not just be present: with expected version 7, an answer of 7 is
        // unconfirmed and 8 is accepted. The answer must also say that the password has to be
        // changed at next use and that the open sessions were revoked.
        if (!isJsonIntegerEqual(member(answer, "id"), block.id) || !isJsonIntegerEqual(member(reset, "account_id"), block.accountId)
            || !version || *version <= block.expectedVersion || !flag(reset, "force_password_change")
            || !flag(reset, "sessions_revoked"))
            throw unconfirmedAnswer();
    } catch (const ApiFailure &failure) {
        throw accountChangeFailure(failure, AccountChange::password);
    }
}

QCoro::Task<> ErpManagementApi::revokeOfficerAccountSessions(AuthSessionPtr session, ManagementOfficerAccountSessions block,
                                                             std::optional<rt::CancelToken> cancel, QString currentPassword)
{
    if (!currentPasswordValid(currentPassword))
        throw ApiFailure(QStringLiteral("Hãy nhập mật khẩu hiện tại hợp lệ."));
    json::object body{{"expected_account_id", block.accountId}, {"expected_version", block.expectedVersion},
                      {"current_password", currentPassword.toStdString()}};
    try {
        const json::object answer =
            co_await accountRequest(session, officerPath(block.id, "/account-sessions"), "POST", std::move(body), cancel);
        const json::object &revoked = map(answer, "officer_account_sessions");
        const std::optional<qint64> version = integer(revoked, "expected_version");
        // As with the password reset, an answer that repeats the old version does not prove that
        // anything was revoked. The version is tested for presence before it is dereferenced.
        if (!isJsonIntegerEqual(member(answer, "id"), block.id)
            || !isJsonIntegerEqual(member(revoked, "account_id"), block.accountId) || !version
            || *version <= block.expectedVersion || !flag(revoked, "sessions_revoked"))
            throw unconfirmedAnswer();
    } catch (const ApiFailure &failure) {
        throw accountChangeFailure(failure, AccountChange::sessions);
    }
}

QCoro::Task<> ErpManagementApi::updateOfficerAccountIdentity(AuthSessionPtr session, ManagementOfficerAccountIdentity block,
                                                             std::optional<rt::CancelToken> cancel,
                                                             QMap<QString, QString> changes, QString currentPassword)
{
    // Needs at least one change, and each value must already be in normalized form, that is, come
    // out of normalize unchanged. A value that normalize would alter is refused rather than
    // silently rewritten, because the answer is later compared with exactly what was sent. The
    // loop stops at the first bad value.
    bool valid = !changes.isEmpty() && currentPasswordValid(currentPassword);
    for (auto it = changes.cbegin(); valid && it != changes.cend(); ++it)
        valid = ManagementOfficerAccountIdentity::normalize(it.key(), it.value()) == std::optional<QString>(it.value());
    if (!valid)
        throw ApiFailure(QStringLiteral("Thông tin đăng nhập chưa hợp lệ."));
    json::object body{{"expected_account_id", block.accountId}, {"expected_version", block.expectedVersion},
                      {"current_password", currentPassword.toStdString()}};
    // Only the changed fields are added, each under its own key; a field left out of the map is
    // absent from the body.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        body[it.key().toStdString()] = it.value().toStdString();
    try {
        const json::object answer =
            co_await accountRequest(session, officerPath(block.id, "/account-identity"), "PATCH", std::move(body), cancel);
        const std::optional<ManagementOfficerAccountIdentity> fresh = ManagementOfficerAccountIdentity::parse(answer);
        if (!fresh)
            throw unconfirmedAnswer();
        // True for a save that had nothing to do: the version stayed the same, and each requested
        // value equals the old one once that is normalized. Such a save is accepted without a
        // newer version.
        bool applied = fresh->expectedVersion == block.expectedVersion;
        for (auto it = changes.cbegin(); applied && it != changes.cend(); ++it)
            applied = ManagementOfficerAccountIdentity::normalize(it.key(), block.values.value(it.key()))
                == std::optional<QString>(it.value());
        // With expected version 5, an answer of 6 goes on to the value check. An answer of 5 does
        // so only when nothing needed changing, and 4 is never confirmed.
        bool confirmed = fresh->id == block.id && fresh->accountId == block.accountId
            && (fresh->expectedVersion > block.expectedVersion || applied);
        // Goes through all three fields, not just the changed ones, so an unrequested difference
        // also leaves the save unconfirmed. After a real change the requested fields must hold the
        // new values and the others the old; after a save with nothing to do, all three must match
        // the old values as they were stored.
        for (const QString &key : {QStringLiteral("username"), QStringLiteral("email"), QStringLiteral("phone")}) {
            const QString wanted = !applied && changes.contains(key) ? changes.value(key) : block.values.value(key);
            confirmed = confirmed && fresh->values.value(key) == wanted;
        }
        if (!confirmed)
            throw unconfirmedAnswer();
    } catch (const ApiFailure &failure) {
        throw accountChangeFailure(failure, AccountChange::identity);
    }
}

QCoro::Task<> ErpManagementApi::changeOfficerCompanyAssignments(AuthSessionPtr session, ManagementOfficerCompanyAssignments block,
                                                                std::optional<rt::CancelToken> cancel, QSet<qint64> companyIds,
                                                                QString currentPassword)
{
    // The null test must come first, as the session is dereferenced right after it. This 403 is
    // set here and thrown outside the try, so it keeps its own wording.
    if (!session || !canUseOfficerCompanyScope(*session, block.branchId))
        throw ApiFailure(QStringLiteral("Bạn không có quyền quản lý phạm vi công ty."), 403);
    // A set has no order. Sorting gives the request a fixed order and puts the smallest id in
    // front, so one look at front() checks them all: {7, 0, 3} becomes 0, 3, 7 and is refused for
    // the 0. An empty list passes only when the minimum is 0, and front() is not called on it.
    QList<qint64> sorted(companyIds.cbegin(), companyIds.cend());
    std::sort(sorted.begin(), sorted.end());
    if (sorted.size() < block.minimumSelected || (!sorted.isEmpty() && sorted.front() < 1))
        throw ApiFailure(QStringLiteral("Hãy chọn đủ công ty được phép."));
    if (!currentPasswordValid(currentPassword))
        throw ApiFailure(QStringLiteral("Hãy nhập mật khẩu hiện tại hợp lệ."));
    json::array ids;
    for (const qint64 id : sorted)
        ids.push_back(id);
    json::object body{{"expected_account_id", block.accountId}, {"expected_revision", block.expectedRevision.toStdString()},
                      {"company_ids", std::move(ids)}, {"current_password", currentPassword.toStdString()}};
    // Measures the finished body in bytes, password and field names included; exactly 16384 still
    // passes. For scale, 2000 ids of seven digits take 15999 bytes with their commas. It runs
    // before the body is moved into the request.
    if (json::serialize(body).size() > 16384)
        throw ApiFailure(QStringLiteral("Danh sách công ty vượt giới hạn ERP cho một lần lưu."));
    try {
        const json::object answer = co_await accountRequest(session, officerPath(block.officerId, "/company-assignments"),
                                                            "PATCH", std::move(body), cancel);
        const ManagementItem record = ManagementItem::fromJson(answer);
        // The returned record must be the same officer in the same branch, and the session must
        // still be allowed to manage its scope. The session can be used after the wait because the
        // coroutine holds its own shared pointer.
        if (record.id != block.officerId || !canManageOfficerCompanyScope(*session, record)
            || record.officerCompanyAssignmentsBranchId != block.branchId)
            throw unconfirmedAnswer();
    } catch (const ApiFailure &failure) {
        throw accountChangeFailure(failure, AccountChange::companies);
    }
}

} // namespace vudar
