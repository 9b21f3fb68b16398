// The worker screens' forms, choices and writes under the workers root: saves, status changes,
// change requests for approval, and the identity reconciliation page for company administrators.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"
#include "core/models/json_readers.h"

#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

// Joins the id and the rest under the workers root: 57 with "/status" gives "/57/status". It
// throws before any request for an id below 1 or longer than 18 digits; every 18-digit number fits
// in a qint64.
QString workerPath(qint64 id, const QString &rest = {})
{
    if (id < 1 || QString::number(id).size() > 18)
        throw ApiFailure(QStringLiteral("Hồ sơ lao động không hợp lệ."));
    return u'/' + QString::number(id) + rest;
}

// Gives an empty string for a missing or non-string value. Where empty must not pass for a real
// value, the caller has to check for it separately, as workerStatus does.
QString text(const json::value *value)
{
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

ManagementCall workerCall(QByteArray method = "GET")
{
    ManagementCall call;
    call.method = std::move(method);
    // Sends the request to the workers root, so the paths in this file are relative to it and an
    // empty path means the root itself.
    call.workers = true;
    return call;
}

// Every value becomes a JSON string, ids included: a branch of 3 is sent as "3".
json::object fieldsJson(const QMap<QString, QString> &fields)
{
    json::object body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        body[it.key().toStdString()] = it.value().toStdString();
    return body;
}

} // namespace

// Without an id it fetches the choices for a new worker, with one the edit form of that worker.
// The JSON is handed on unread, so its checking is left to the caller.
QCoro::Task<json::object> ErpManagementApi::workerForm(AuthSessionPtr session, std::optional<qint64> workerId)
{
    ManagementCall call = workerCall();
    if (!workerId) {
        json::object answer = co_await request(session, QStringLiteral("/form-options"), call);
        co_return answer;
    }
    call.query = {{QStringLiteral("quick"), QStringLiteral("1")}};
    json::object answer = co_await request(session, workerPath(*workerId, QStringLiteral("/edit-form")), call);
    co_return answer;
}

// Creates with POST on the root or changes one worker with PATCH, and returns the id the ERP
// confirmed. That is how a caller learns the id of a new worker.
QCoro::Task<qint64> ErpManagementApi::saveWorker(AuthSessionPtr session, std::optional<qint64> workerId, json::object body)
{
    ManagementCall call = workerCall(workerId ? "PATCH" : "POST");
    call.body = json::value(std::move(body));
    const QString path = workerId ? workerPath(*workerId) : QString();
    const json::object answer = co_await request(session, path, call);
    const qint64 saved = apiInt(member(answer, "worker_id"));
    // A create accepts any positive id, while an update of worker 57 must be answered with 57.
    if (saved <= 0 || (workerId && saved != *workerId))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận hồ sơ vừa lưu."));
    co_return saved;
}

// Returns nullopt when the ERP says the status may not be updated, and throws when it may but the
// answer lacks what a later save needs. Callers should keep these two cases apart.
QCoro::Task<std::optional<ManagementWorkerStatus>> ErpManagementApi::workerStatus(AuthSessionPtr session, qint64 workerId)
{
    const QString path = workerPath(workerId, QStringLiteral("/status"));
    const ManagementCall call = workerCall();
    const json::object answer = co_await request(session, path, call);
    if (!flag(answer, "can_update"))
        co_return std::nullopt;
    const bool director = session && session->user().isBranchDirector();
    const json::value *status = member(answer, "status");
    const std::optional<QString> version = hexToken(answer, "expected_version");
    const json::value *allowed = member(answer, "allowed_statuses");
    const std::optional<qint64> assignment = integer(answer, "assignment_id");
    // Everyone needs a current status and a version. A branch director also needs the list of
    // permitted statuses and a positive assignment id, because the later save is bound to that
    // assignment.
    if (!status || !status->is_string() || text(status).isEmpty() || !version
        || (director && (!allowed || !allowed->is_array() || !assignment || *assignment < 1)))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận phiên bản trạng thái."));
    ManagementWorkerStatus out;
    out.currentStatus = text(status);
    out.expectedVersion = *version;
    // Walking this fixed list keeps the choices in the same order whatever the answer's order, and
    // drops statuses not named here.
    for (const QString &choice : {QStringLiteral("Đang làm"), QStringLiteral("Tạm nghỉ"), QStringLiteral("Nghỉ việc")}) {
        // Without a list in the answer all three choices are offered, which only happens for users
        // who are not directors. With a list such as ["Nghỉ việc"] just that one remains, and an
        // empty list leaves none.
        bool listed = !allowed || !allowed->is_array();
        if (!listed) {
            for (const json::value &value : allowed->get_array())
                listed = listed || (value.is_string() && text(&value) == choice);
        }
        if (listed)
            out.allowedStatuses.push_back(choice);
    }
    // Handed out to directors alone; they send it back as expected_assignment_id, which
    // saveWorkerStatus insists on.
    if (director)
        out.assignmentId = assignment;
    co_return out;
}

// Sends the fields as given and accepts the answer only if it names this worker, says whether it
// was a replay, and shows the wanted status where one is due.
QCoro::Task<> ErpManagementApi::saveWorkerStatus(AuthSessionPtr session, qint64 workerId, QMap<QString, QString> fields)
{
    const QString path = workerPath(workerId, QStringLiteral("/status"));
    // Anchored so that the whole value must match: "12" passes, while "0", "012", "12a" and an
    // empty or missing value are refused.
    static const QRegularExpression assignment(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]*")));
    if (session && session->user().isBranchDirector()
        && !assignment.match(fields.value(QStringLiteral("expected_assignment_id"))).hasMatch())
        throw ApiFailure(QStringLiteral("ERP chưa xác minh kỳ làm việc thuộc chi nhánh."));
    ManagementCall call = workerCall("POST");
    call.body = json::value(fieldsJson(fields));
    const json::object answer = co_await request(session, path, call);
    const json::value *replayed = member(answer, "replayed");
    // if_contains tells an absent key from one holding null. A replay without "status" passes, but
    // a replay with "status": null fails, and so does a first change that leaves it out.
    const json::value *status = answer.if_contains("status");
    const bool statusShown = status && status->is_string() && text(status) == fields.value(QStringLiteral("status"));
    // A replayed change may leave the status out: the first answer already gave it.
    if (!isJsonIntegerEqual(member(answer, "worker_id"), workerId) || !replayed || !replayed->is_bool()
        || !((replayed->get_bool() && !status) || statusShown))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận lượt đổi trạng thái."));
}

// Asks the workers root itself, with a query flag that requests the filter choices, and returns
// the JSON unread.
QCoro::Task<json::object> ErpManagementApi::workerFilterOptions(AuthSessionPtr session)
{
    ManagementCall call = workerCall();
    call.query = {{QStringLiteral("filter_options"), QStringLiteral("1")}};
    json::object answer = co_await request(session, QString(), call);
    co_return answer;
}

QCoro::Task<json::object> ErpManagementApi::workerChangeOptions(AuthSessionPtr session, qint64 workerId,
                                                                std::optional<rt::CancelToken> cancel)
{
    ManagementCall call = workerCall();
    call.cancel = cancel;
    json::object answer = co_await request(session, workerPath(workerId, QStringLiteral("/change-requests")), call);
    // The options must belong to the requested worker and name a branch; otherwise a change could
    // be filled in from another worker's form.
    if (!isJsonIntegerEqual(member(answer, "worker_id"), workerId) || apiInt(member(answer, "branch_id")) <= 0)
        throw ApiFailure(QStringLiteral("ERP trả về biểu mẫu của hồ sơ khác."));
    co_return answer;
}

// Sends a change request as multipart when both card images are given and as JSON otherwise, with
// the same fields either way. The answer must then repeat the worker, branch and type and show the
// request waiting for approval.
QCoro::Task<> ErpManagementApi::submitWorkerChange(AuthSessionPtr session, qint64 workerId, QMap<QString, QString> fields,
                                                   std::optional<rt::CancelToken> cancel, std::optional<QByteArray> back,
                                                   std::optional<QByteArray> front)
{
    const QString path = workerPath(workerId, QStringLiteral("/change-requests"));
    ManagementCall call = workerCall("POST");
    call.cancel = cancel;
    // Applies to both body forms: the request has to be created, so a plain 200 is not the
    // expected answer.
    call.expectedStatus = 201;
    // One card side alone is never sent: the change needs both or neither.
    if (back && front) {
        MultipartForm form;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            form.addField(it.key(), it.value());
        form.addFile(QStringLiteral("identity_front"), *front, QStringLiteral("front"));
        form.addFile(QStringLiteral("identity_back"), *back, QStringLiteral("back"));
        call.body = std::move(form);
    } else {
        call.body = json::value(fieldsJson(fields));
    }
    const json::object answer = co_await request(session, path, call);
    bool branchOk = false;
    // branchOk is needed because a missing or non-numeric branch_id converts to 0, which must not
    // be taken for a branch.
    const qint64 branch = fields.value(QStringLiteral("branch_id")).toLongLong(&branchOk);
    const QString status = text(member(answer, "status"));
    // The contains check matters: without it, a missing request_type and a missing "type" in the
    // answer would both read as empty and match. Only the two pending states count, since any
    // other status means the request is not in the approval queue.
    if (!isJsonIntegerEqual(member(answer, "worker_id"), workerId) || !branchOk || apiInt(member(answer, "branch_id")) != branch
        || !fields.contains(QStringLiteral("request_type")) || text(member(answer, "type")) != fields.value(QStringLiteral("request_type"))
        || apiInt(member(answer, "id")) <= 0 || (status != u"pending_manager" && status != u"pending_final"))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận yêu cầu đã vào hàng duyệt."));
}

// Fetches one page of the reconciliation list. The cursor and the filter are passed to the parser
// as well as to the ERP, so the page is read in light of what was asked.
QCoro::Task<WorkerIdentityReconciliationPage> ErpManagementApi::workerIdentityReconciliation(
    AuthSessionPtr session, std::optional<qint64> beforeId, std::optional<rt::CancelToken> cancel,
    std::optional<WorkerIdentityClassification> classification)
{
    // Raised with status 403 before any request, so callers can handle it like a refusal from the
    // ERP.
    if (!session || !isCompanyWorkspaceAdmin(*session))
        throw ApiFailure(QStringLiteral("Bạn không có quyền đối soát chi nhánh lao động."), 403);
    if (beforeId && (*beforeId < 1 || *beforeId > WorkerIdentityReconciliationPage::maxId))
        throw ApiFailure(QStringLiteral("Mốc phân trang đối soát không hợp lệ."));
    ManagementCall call = workerCall();
    call.cancel = cancel;
    // Both parameters are left out when unset: no classification means no filter, and no before_id
    // means no cursor.
    if (classification)
        call.query.push_back({QStringLiteral("classification"), workerIdentityClassification::wireValue(*classification)});
    if (beforeId)
        call.query.push_back({QStringLiteral("before_id"), QString::number(*beforeId)});
    const json::object answer = co_await request(session, QStringLiteral("/identity-reconciliation"), call);
    co_return WorkerIdentityReconciliationPage::parse(answer, beforeId, classification);
}

// Answers false, without a request or an exception, for anyone who is not a company administrator.
// A failing request still throws, so false does not stand for "could not ask".
QCoro::Task<bool> ErpManagementApi::workerIdentityReconciliationEnabled(AuthSessionPtr session,
                                                                        std::optional<rt::CancelToken> cancel)
{
    if (!session || !isCompanyWorkspaceAdmin(*session))
        co_return false;
    // Built without workerCall on purpose of the root: the capabilities are read from the
    // management root, not from the workers root.
    ManagementCall call;
    call.cancel = cancel;
    const json::object answer = co_await request(session, QString(), call);
    co_return flag(map(answer, "capabilities"), "worker_identity_reconciliation");
}

} // namespace vudar
