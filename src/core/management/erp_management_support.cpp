// Changes to a support request: the read mark, the assignee, the classification, the status and
// file attachments, each confirmed by the answer's version.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/models/json_readers.h"

#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

// Ids of up to 18 digits pass and a 19-digit one is refused. Callers build the path as an argument
// of the request, so a bad id throws before anything is sent.
QString supportPath(qint64 id)
{
    if (id <= 0 || QString::number(id).size() > 18)
        throw ApiFailure(QStringLiteral("Đường dẫn không thuộc tài khoản đang chọn."));
    return QStringLiteral("/support/") + QString::number(id);
}

// A missing or non-string value gives a null QString, which Qt treats as equal to an empty one, so
// comparisons cannot tell the two apart.
QString text(const json::value *value)
{
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

// The version has to grow but not by exactly one: after sending 4, both 5 and 9 pass, while 4 or
// no version fails.
bool newerVersion(const json::object &answer, qint64 sent)
{
    const std::optional<qint64> version = integer(answer, "expected_version");
    return version && *version > sent;
}

// The match is exact, including case, and an empty list offers nothing.
bool offers(const QList<ManagementChoice> &choices, const QString &value)
{
    return std::any_of(choices.cbegin(), choices.cend(), [&value](const ManagementChoice &c) { return c.value == value; });
}

} // namespace

QCoro::Task<> ErpManagementApi::markSupportRead(AuthSessionPtr session, ManagementItem item)
{
    // Without a positive id and read cursor there is nothing to mark, so the call ends quietly
    // with no request.
    if (item.id <= 0 || item.supportReadCursor <= 0)
        co_return;
    ManagementCall call;
    call.method = "POST";
    call.body = json::value(json::object{{"last_seen_message_id", item.supportReadCursor}});
    // The answer's content is not examined here; a failure shows only as an exception from the
    // request.
    co_await request(session, supportPath(item.id) + QStringLiteral("/read"), call);
}

QCoro::Task<> ErpManagementApi::assignSupport(AuthSessionPtr session, ManagementItem item, qint64 userId)
{
    // The user id is sent as given, without a local check, and the answer must repeat it as
    // assignee_id.
    ManagementCall call;
    call.method = "PATCH";
    call.body = json::value(json::object{{"assigned_user_id", userId}, {"expected_version", item.expectedVersion}});
    const json::object answer = co_await request(session, supportPath(item.id) + QStringLiteral("/assignee"), call);
    if (!isJsonIntegerEqual(member(answer, "id"), item.id) || !isJsonIntegerEqual(member(answer, "assignee_id"), userId)
        || !newerVersion(answer, item.expectedVersion))
        throw ManagementSupportEditUnverified();
}

QCoro::Task<> ErpManagementApi::changeSupportClassification(AuthSessionPtr session, ManagementItem item, QString categoryKey,
                                                            QString priority)
{
    // The reference points into item, which the coroutine holds by value, so it does not depend on
    // the caller's copy.
    const std::optional<ManagementSupportClassification> &current = item.supportClassification;
    // The presence of a classification is tested before its lists are read; both the category and
    // the priority must be among the choices that came with the item.
    if (item.id <= 0 || !current || !offers(current->categories, categoryKey) || !offers(current->priorities, priority))
        throw ApiFailure(QStringLiteral("Lựa chọn phân loại yêu cầu chưa hợp lệ."));
    // The classification carries its own version, separate from the item's, so the newer one is
    // looked for inside the nested support_classification object.
    const qint64 version = current->expectedVersion;
    ManagementCall call;
    call.method = "PATCH";
    call.body = json::value(json::object{
        {"category_key", categoryKey.toStdString()}, {"priority", priority.toStdString()}, {"expected_version", version}});
    const json::object answer = co_await request(session, supportPath(item.id) + QStringLiteral("/classification"), call);
    const json::object &classification = map(answer, "support_classification");
    if (!isJsonIntegerEqual(member(answer, "id"), item.id) || text(member(classification, "category_key")) != categoryKey
        || text(member(classification, "priority")) != priority || !newerVersion(classification, version))
        throw ManagementSupportEditUnverified();
}

// The requester and the operator follow different rules both before sending and when the answer is
// checked.
QCoro::Task<> ErpManagementApi::changeSupportStatus(AuthSessionPtr session, ManagementItem item, QString status)
{
    const bool requester = item.supportRequester;
    // A requester can ask for "done" and no other status, and the item itself must allow the
    // close.
    if (requester && (status != u"done" || !item.canRequesterClose()))
        throw ApiFailure(QStringLiteral("Bạn không có quyền đóng yêu cầu hỗ trợ."), 403);
    // An operator's change must be permitted by the item, differ from the present status and be
    // among the offered options, so resending the current status is refused without a request.
    if (!requester && (!item.canOperatorChangeSupportStatus() || status == item.status || !offers(item.statusOptions, status)))
        throw ApiFailure(QStringLiteral("ERP chưa cấp quyền đổi sang trạng thái hỗ trợ này."), 403);
    ManagementCall call;
    call.method = "PATCH";
    call.body = json::value(json::object{{"status", status.toStdString()}, {"expected_version", item.expectedVersion}});
    const json::object answer = co_await request(session, supportPath(item.id) + QStringLiteral("/status"), call);
    const bool sameRequest = isJsonIntegerEqual(member(answer, "id"), item.id) && text(member(answer, "status")) == status;
    // A requester's close is confirmed by id, status and the requester flag; the version is not
    // compared, and a mismatch has its own exception type.
    if (requester) {
        if (!sameRequest || !flag(answer, "support_requester"))
            throw ManagementSupportCloseUnverified();
        co_return;
    }
    // An answer flagged as the requester's does not confirm an operator's change, even when the id
    // and status match.
    if (!sameRequest || flag(answer, "support_requester") || !newerVersion(answer, item.expectedVersion))
        throw ManagementSupportEditUnverified();
}

QCoro::Task<> ErpManagementApi::uploadSupportAttachment(AuthSessionPtr session, qint64 supportId, QByteArray bytes,
                                                        QString clientMessageId, QString fileName, ProgressCallback onProgress)
{
    // Anchoring makes the whole id match: 11 characters are refused and 80 accepted. Without it, a
    // longer id would pass on a valid stretch inside it.
    static const QRegularExpression messageId(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._:-]{12,80}")));
    // A file of exactly imageBytes is still accepted; an empty one is not.
    if (supportId <= 0 || bytes.isEmpty() || bytes.size() > imageBytes || !validUploadName(fileName)
        || !messageId.match(clientMessageId).hasMatch())
        throw ApiFailure(QStringLiteral("Tệp đính kèm chưa hợp lệ."));
    // The size is taken before the bytes are moved into the form, since it is needed later to
    // check file_size.
    const qint64 size = bytes.size();
    MultipartForm form;
    form.addField(QStringLiteral("client_message_id"), clientMessageId);
    form.addFile(QStringLiteral("file"), std::move(bytes), fileName);
    ManagementCall call;
    call.method = "POST";
    call.body = std::move(form);
    call.onProgress = std::move(onProgress);
    const json::object answer = co_await request(session, supportPath(supportId) + QStringLiteral("/attachments"), call);
    const std::optional<qint64> attachment = integer(answer, "attachment_id");
    const std::optional<qint64> message = integer(answer, "message_id");
    // The download path is rebuilt from the ids and must match in full: request 12 with attachment
    // 34 has to give /api/erp-mobile/v1/management/support/12/attachments/34. A path for another
    // request or attachment is therefore rejected.
    if (!attachment || *attachment <= 0 || !message || *message <= 0 || !isJsonIntegerEqual(member(answer, "file_size"), size)
        || text(member(answer, "download_path"))
            != QStringLiteral("/api/erp-mobile/v1/management") + supportPath(supportId) + QStringLiteral("/attachments/")
                + QString::number(*attachment))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận được tệp đã gửi."));
}

} // namespace vudar
