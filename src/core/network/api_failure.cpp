/*
 * Builds the failures the client reports and turns transport errors into them. An HttpError either
 * carries a ready-made ApiFailure or describes a reply, and fromTransport reduces both to one
 * ApiFailure. A kind stored in the base class records which subclass a failure belongs to, so
 * rethrow and clone can rebuild that subclass from a base reference. Client-side failures pair a
 * fixed text with a code, and the code decides whether the failure is recoverable.
 */
#include "core/network/api_failure.h"

#include "core/utils/json_text.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <boost/json/parse.hpp>

namespace vudar {

namespace {

ApiFailure clientFailure(const char16_t *message, QLatin1StringView code, std::optional<int> status = std::nullopt)
{
    return ApiFailure(QString::fromUtf16(message), status, QString(code));
}

// A member that is present and not null.
const boost::json::value *member(const boost::json::object &map, std::string_view key)
{
    // Null counts as absent, so {"message":null,"error":"x"} falls through to "error".
    const boost::json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

std::optional<qint64> decimalInteger(const QString &text)
{
    // The whole trimmed text must be an optional sign and digits: " 42 " gives 42, while "4.2",
    // "1e3" and an empty text give nothing. A number too large for qint64 passes the pattern but
    // clears ok below, so it gives nothing as well.
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// Calls `use` with the failure as an object of its own kind.
template <class Use>
void withOwnType(const ApiFailure &failure, ApiFailure::Passkey key, Use &&use)
{
    using K = ApiFailure::Kind;
    // Each case builds a temporary of the matching subclass that lives only for the call to use,
    // so use must copy or throw it, not keep a reference. Without a default label, compilers that
    // warn about unhandled enumerators can point out a new Kind that has no case here.
    switch (failure.kind()) {
    case K::plain:
        return use(failure);
    case K::queuedSend:
        return use(QueuedSendFailure(failure, key));
    case K::directorAttendanceRegistrationConflict:
        return use(DirectorAttendanceRegistrationConflict(failure, key));
    case K::attendanceSettingsWriteUnverified:
        return use(AttendanceSettingsWriteUnverified(failure, key));
    case K::branchKpiWriteUnverified:
        return use(BranchKpiWriteUnverified(failure, key));
    case K::managementCustomerSaveUnverified:
        return use(ManagementCustomerSaveUnverified(failure, key));
    case K::managementCustomerStatusUnverified:
        return use(ManagementCustomerStatusUnverified(failure, key));
    case K::managementDeletionUnverified:
        return use(ManagementDeletionUnverified(failure, key));
    case K::managementLegalStatusUnverified:
        return use(ManagementLegalStatusUnverified(failure, key));
    case K::managementOfficerFinanceUnverified:
        return use(ManagementOfficerFinanceUnverified(failure, key));
    case K::managementOfficerStatusUnverified:
        return use(ManagementOfficerStatusUnverified(failure, key));
    case K::managementSupportCloseUnverified:
        return use(ManagementSupportCloseUnverified(failure, key));
    case K::managementSupportEditUnverified:
        return use(ManagementSupportEditUnverified(failure, key));
    case K::managementWorkerIdentityUploadUnverified:
        return use(ManagementWorkerIdentityUploadUnverified(failure, key));
    }
    use(failure);
}

} // namespace

ApiFailure::ApiFailure(QString message, std::optional<int> statusCode, std::optional<QString> code,
                       std::optional<qint64> workerId)
    : rt::Exception(std::move(message)), m_statusCode(statusCode), m_code(std::move(code)), m_workerId(workerId)
{
}

// Subclasses pass their kind through here; it is what withOwnType later reads to find the type
// again. No worker id is taken on this path.
ApiFailure::ApiFailure(Kind kind, QString message, std::optional<int> statusCode, std::optional<QString> code)
    : rt::Exception(std::move(message)), m_kind(kind), m_statusCode(statusCode), m_code(std::move(code))
{
}

bool ApiFailure::isRecoverableCode(const QString &code)
{
    return code == ApiFailureCode::authRefreshUnavailable || code == ApiFailureCode::secureStorageUnavailable
        || code == ApiFailureCode::invalidResponse;
}

bool ApiFailure::isRecoverable() const
{
    // A failure without a code is never recoverable, whatever its status.
    return m_code && isRecoverableCode(*m_code);
}

void ApiFailure::rethrow() const
{
    // A throw expression copies by static type, so throwing *this directly would slice a subclass
    // to ApiFailure and miss its catch handlers. The generic lambda receives the rebuilt object
    // under its real type.
    withOwnType(*this, Passkey(), [](const auto &own) { throw own; });
    throw *this;
}

std::shared_ptr<const ApiFailure> ApiFailure::clone() const
{
    std::shared_ptr<const ApiFailure> copy;
    withOwnType(*this, Passkey(), [&copy](const auto &own) {
        // own is a const reference, so its qualifiers are stripped to name the type to allocate.
        // The copy made this way keeps the subclass even though it is held through a base pointer.
        copy = std::make_shared<const std::remove_cvref_t<decltype(own)>>(own);
    });
    return copy;
}

ApiFailure ApiFailure::fromTransport(const HttpError &error)
{
    // A carried failure wins over status and body. It is returned as the base type, but its kind
    // travels with it, so a later rethrow still throws the subclass.
    if (error.failure)
        return *error.failure;

    // Only a JSON object can supply a message and a code; an array, a bare string or an
    // undecodable body takes the generic text below, with the status kept.
    const boost::json::object *map = error.hasAnswer() && error.body ? error.body->if_object() : nullptr;
    if (!map) {
        ApiFailure failure(QStringLiteral("Không thể kết nối máy chủ. Vui lòng thử lại."), error.status);
        // Once an answer exists the outcome is not marked unknown here, even if its body could not
        // be used.
        failure.m_outcomeUnknown = error.outcomeUnknown && !error.hasAnswer();
        return failure;
    }

    QString message = QStringLiteral("Không thể kết nối máy chủ.");
    // "message" is preferred to "error"; with neither, the default text stands.
    if (const boost::json::value *text = member(*map, "message"))
        message = jsonTextForm(*text);
    else if (const boost::json::value *text = member(*map, "error"))
        message = jsonTextForm(*text);

    std::optional<QString> code;
    if (const boost::json::value *value = member(*map, "code"))
        code = jsonTextForm(*value);

    std::optional<qint64> workerId;
    // The worker id is read for this code alone. An id that is not a whole number is dropped
    // without affecting the message, status or code.
    if (code == ApiFailureCode::workerCccdDuplicate) {
        if (const boost::json::value *value = member(*map, "worker_id"))
            workerId = decimalInteger(jsonTextForm(*value));
    }
    return ApiFailure(std::move(message), error.status, std::move(code), workerId);
}

bool ApiFailure::recoverableTransport(const HttpError &error)
{
    // Looks only at a carried failure. A recoverable code inside a server's answer body does not
    // count here, although the ApiFailure made from that answer would report isRecoverable().
    return error.failure && error.failure->isRecoverable();
}

ApiFailure ApiFailure::backendProfileMismatchPath()
{
    return clientFailure(u"Đường dẫn không thuộc tài khoản đang chọn.", ApiFailureCode::backendProfileMismatch);
}

ApiFailure ApiFailure::backendProfileMismatchSession()
{
    // Shares its code with the path variant above, so code that branches on the code treats both
    // alike and only the text differs.
    return clientFailure(u"Phiên không thuộc tài khoản đang chọn.", ApiFailureCode::backendProfileMismatch);
}

ApiFailure ApiFailure::principalChangedBeforeSend()
{
    return clientFailure(u"Tài khoản đã thay đổi; thao tác cũ được giữ lại.", ApiFailureCode::principalChanged);
}

ApiFailure ApiFailure::principalChangedAnswer()
{
    return clientFailure(u"Tài khoản đã thay đổi; không nhận dữ liệu của phiên cũ.", ApiFailureCode::principalChanged);
}

ApiFailure ApiFailure::principalChanged()
{
    return clientFailure(u"Tài khoản đã thay đổi.", ApiFailureCode::principalChanged);
}

ApiFailure ApiFailure::accessScopeChanged()
{
    // The one client-side failure among these factories with a status: 403 lets callers that test
    // statusCode handle it like a refusal from the server.
    return clientFailure(u"Quyền tài khoản đã thay đổi. Hãy mở lại chức năng.", ApiFailureCode::accessScopeChanged, 403);
}

ApiFailure ApiFailure::secureStorageUnavailable()
{
    return clientFailure(u"Chưa thể mở phiên bảo mật. Hãy mở khóa thiết bị và thử lại.",
                         ApiFailureCode::secureStorageUnavailable);
}

ApiFailure ApiFailure::invalidResponse()
{
    return clientFailure(u"Máy chủ trả về dữ liệu không hợp lệ. Hãy thử lại.", ApiFailureCode::invalidResponse);
}

ApiFailure ApiFailure::invalidList()
{
    // Uses the same code as invalidResponse(), which makes a malformed list recoverable too; only
    // the text is specific to lists.
    return clientFailure(u"Chưa tải được danh sách. Dữ liệu máy chủ không hợp lệ; hãy thử lại.",
                         ApiFailureCode::invalidResponse);
}

ApiFailure ApiFailure::authRefreshUnavailable()
{
    return clientFailure(u"Chưa thể xác thực lại phiên. Dữ liệu đăng nhập vẫn được giữ; hãy thử lại khi kết nối ổn định.",
                         ApiFailureCode::authRefreshUnavailable);
}

HttpError HttpError::fromReply(const QNetworkReply &reply, const QByteArray &body)
{
    HttpError error;
    error.networkError = reply.error();
    error.timedOut = reply.error() == QNetworkReply::TimeoutError;
    // The attribute is invalid when no HTTP status line was received. The status then stays empty
    // and the body is ignored.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        error.status = status.toInt();
    if (error.status && !body.isEmpty()) {
        boost::json::error_code failed;
        // The error_code overload reports bad JSON without throwing. A 502 with an HTML page
        // therefore keeps its status and leaves error.body empty.
        boost::json::value decoded = boost::json::parse(std::string_view(body.constData(), size_t(body.size())), failed);
        if (!failed)
            error.body = std::move(decoded);
    }
    return error;
}

HttpError HttpError::timeout()
{
    HttpError error;
    // Sets both fields as fromReply does for a timed-out reply, so a timeout raised without a
    // reply looks the same to readers.
    error.networkError = QNetworkReply::TimeoutError;
    error.timedOut = true;
    return error;
}

HttpError HttpError::carrying(const ApiFailure &failure)
{
    HttpError error;
    // Cloning keeps the subclass, and the error owns its copy, so the caller's failure may go out
    // of scope.
    error.failure = failure.clone();
    return error;
}

QString QueuedSendFailure::unconfirmedMessage()
{
    return QStringLiteral("Chưa thể xác nhận đồng bộ. Nội dung đã được lưu an toàn.");
}

// Has neither status nor code, so isRecoverable() is false; the two flags carry what is known
// about the send.
QueuedSendFailure::QueuedSendFailure(bool outcomeUnknown, bool willRetry)
    : ApiFailure(Kind::queuedSend, unconfirmedMessage())
{
    m_outcomeUnknown = outcomeUnknown;
    m_willRetry = willRetry;
}

// Keeps the cause's text, status and code, so isRecoverable() answers as it does for the cause.
// The flags come from the arguments, not from the cause, and the cause's own kind is replaced by
// queuedSend.
QueuedSendFailure::QueuedSendFailure(const ApiFailure &cause, bool outcomeUnknown, bool willRetry)
    : ApiFailure(Kind::queuedSend, cause.message(), cause.statusCode(), cause.code())
{
    m_outcomeUnknown = outcomeUnknown;
    m_willRetry = willRetry;
}

DirectorAttendanceRegistrationConflict::DirectorAttendanceRegistrationConflict()
    : ApiFailure(Kind::directorAttendanceRegistrationConflict,
                 QStringLiteral("ERP chưa thể đăng ký thiết bị này. Vui lòng kiểm tra và kết nối lại."), 409)
{
}

namespace {

QString attendanceSettingsMessage(AttendanceSettingsWriteUnverified::Unconfirmed what)
{
    using U = AttendanceSettingsWriteUnverified::Unconfirmed;
    switch (what) {
    case U::office:
        return QStringLiteral("ERP chưa xác nhận khu vực GPS vừa lưu. Hãy kiểm tra lại cấu hình.");
    case U::scheduleOrRoles:
        return QStringLiteral("ERP chưa xác nhận lịch làm việc hoặc nhóm nhận thông báo. Đang tải lại cấu hình.");
    case U::officeAction:
        return QStringLiteral("ERP chưa xác nhận thao tác khu vực. Hãy tải lại cấu hình.");
    case U::daysOff:
        return QStringLiteral("ERP chưa xác nhận thay đổi ngày nghỉ. Hãy tải lại cấu hình.");
    }
    // The switch covers each enumerator shown. Passing a value outside them is undefined
    // behaviour, so a new enumerator needs its case here; the return only satisfies compilers that
    // expect one.
    Q_UNREACHABLE();
    return {};
}

} // namespace

AttendanceSettingsWriteUnverified::AttendanceSettingsWriteUnverified(Unconfirmed what)
    : ApiFailure(Kind::attendanceSettingsWriteUnverified, attendanceSettingsMessage(what))
{
}

QString fixedFailureMessage(ApiFailure::Kind kind)
{
    using K = ApiFailure::Kind;
    // Covers the kinds whose text depends on nothing but the kind.
    switch (kind) {
    case K::branchKpiWriteUnverified:
        return QStringLiteral("ERP chưa xác nhận chỉ tiêu vừa lưu.");
    case K::managementCustomerSaveUnverified:
        return QStringLiteral("ERP chưa xác nhận đã lưu. Hãy quay lại danh sách hoặc chi tiết để kiểm tra khách hàng.");
    case K::managementCustomerStatusUnverified:
        return QStringLiteral("ERP chưa xác nhận trạng thái khách hàng. Đang tải lại hồ sơ.");
    case K::managementDeletionUnverified:
        return QStringLiteral("ERP chưa xác nhận kết quả. Đang tải lại hồ sơ.");
    case K::managementLegalStatusUnverified:
        return QStringLiteral("ERP chưa xác nhận trạng thái pháp nhân. Đang tải lại hồ sơ.");
    case K::managementOfficerFinanceUnverified:
        return QStringLiteral("Chưa xác nhận được thông tin đã lưu. Hãy mở lại hồ sơ.");
    case K::managementOfficerStatusUnverified:
        return QStringLiteral("ERP chưa xác nhận trạng thái nhân sự. Đang tải lại hồ sơ.");
    case K::managementSupportCloseUnverified:
        return QStringLiteral("ERP chưa xác nhận đã đóng yêu cầu. Đang tải lại chi tiết.");
    case K::managementSupportEditUnverified:
        return QStringLiteral("ERP chưa xác nhận thay đổi yêu cầu. Đang tải lại chi tiết.");
    case K::managementWorkerIdentityUploadUnverified:
        return QStringLiteral("ERP chưa xác nhận được ảnh CCCD đã lưu. Hãy mở lại hồ sơ để kiểm tra trước khi gửi lại.");
    // These kinds get their text from their constructors or callers, so they yield an empty string
    // here. They are listed instead of using a default, which leaves a newly added kind visible to
    // compiler warnings.
    case K::plain:
    case K::queuedSend:
    case K::directorAttendanceRegistrationConflict:
    case K::attendanceSettingsWriteUnverified:
        break;
    }
    return {};
}

} // namespace vudar
