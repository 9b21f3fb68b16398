/*
 * Reads the branch approval queue out of the ERP's JSON, fetches one page of it for one status,
 * and sends the decisions taken on single requests. A page is accepted whole or refused: one
 * malformed item, a repeated id, or a page number or status other than the one asked for throws
 * ApiFailure. Both server calls note the review branch before the request and compare it again
 * once the answer is in, so a reply that outlives a change of branch is not accepted. A decision
 * works from a parsed request, whose id, status and finalApproval shape both the body sent and the
 * reply expected.
 */
#include "core/attendance/branch_attendance_queue.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/attendance/attendance_request.h"
#include "core/management/management_scope.h"
#include "core/models/json_readers.h"
#include "core/network/api_failure.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "core/utils/vietnam_time.h"

#include <QRegularExpression>
#include <QSet>

#include <limits>

namespace vudar {

namespace json = boost::json;

namespace {

const QString invalidPage = QStringLiteral("ERP trả về danh sách yêu cầu chưa hợp lệ.");
const QString invalidItem = QStringLiteral("ERP trả về yêu cầu chưa hợp lệ.");

// The trimmed text of a text value; anything else is empty.
QString asText(const json::value *value)
{
    if (!value || !value->is_string())
        return QString();
    const json::string &s = value->get_string();
    return QString::fromUtf8(s.data(), qsizetype(s.size())).trimmed();
}

// A JSON integer (never a real or a text) above 0.
std::optional<qint64> positiveInteger(const json::value *value)
{
    // The stored kind is tested and nothing is converted, so 5 passes while 5.0 and "5" give none.
    if (value && value->is_int64() && value->get_int64() > 0)
        return value->get_int64();
    // An integer held as unsigned is bounded before the cast, which would otherwise wrap large
    // values to negative ids.
    if (value && value->is_uint64() && value->get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->get_uint64());
    return std::nullopt;
}

// Only a real JSON true counts: a missing key, null, 1 or "true" all read as false, so a
// permission flag is never granted by a loosely typed answer.
bool isTrue(const json::value *value)
{
    return value && value->is_bool() && value->get_bool();
}

// The comparison is exact, so another letter case or an added parameter such as "image/png; q=1"
// gives none, as does any type outside these four.
std::optional<QString> evidenceMimeOf(const json::value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const json::string &mime = value->get_string();
    if (mime == "image/jpeg" || mime == "image/png" || mime == "image/webp" || mime == "application/pdf")
        return QString::fromUtf8(mime.data(), qsizetype(mime.size()));
    return std::nullopt;
}

// Builds the time column from start_time, end_time and proposed_time, each normalised by
// branchRequestTime first. A leave request needs both ends or neither, while other requests may
// show a single time.
QString timeTextOf(const json::object &item)
{
    const QString start = branchRequestTime(asText(item.if_contains("start_time")));
    const QString end = branchRequestTime(asText(item.if_contains("end_time")));
    if (isAttendanceLeaveRequest(item.if_contains("request_type"))) {
        const auto emptyText = [](const json::value *value) {
            return value && value->is_string() && value->get_string().empty();
        };
        // A full day is recognised only when both keys are present as empty texts. The raw values
        // are checked because an unreadable or missing time also comes out of branchRequestTime
        // empty, and that must not be shown as a whole day off.
        if (start.isEmpty() && end.isEmpty() && emptyText(item.if_contains("start_time"))
            && emptyText(item.if_contains("end_time")))
            return QStringLiteral("Cả ngày");
        // Half a range, or times that could not be read, leave the text empty for a leave request;
        // proposed_time is not consulted for it.
        if (start.isEmpty() || end.isEmpty())
            return QString();
        return start + QStringLiteral(" – ") + end;
    }
    if (!start.isEmpty() && !end.isEmpty())
        return start + QStringLiteral(" – ") + end;
    // One of the two is empty here, so joining them yields the one that was given: start "08:05"
    // with no end shows "08:05".
    if (!start.isEmpty() || !end.isEmpty())
        return start + end;
    // Reached only when neither end could be read.
    return branchRequestTime(asText(item.if_contains("proposed_time")));
}

} // namespace

// These texts serve both as the status filter of the query and as the value each returned item
// must carry, so a change here affects requests and parsing together. Note that awaitingFinal
// travels as "regional_approved".
QString branchAttendanceStatus::wire(BranchAttendanceStatus status)
{
    switch (status) {
    case BranchAttendanceStatus::pending:
        return QStringLiteral("pending");
    case BranchAttendanceStatus::awaitingFinal:
        return QStringLiteral("regional_approved");
    case BranchAttendanceStatus::approved:
        return QStringLiteral("approved");
    case BranchAttendanceStatus::rejected:
        return QStringLiteral("rejected");
    case BranchAttendanceStatus::cancelled:
        return QStringLiteral("cancelled");
    }
    return QString();
}

QString branchAttendanceStatus::label(BranchAttendanceStatus status)
{
    switch (status) {
    case BranchAttendanceStatus::pending:
        return QStringLiteral("Chờ duyệt cấp đầu");
    case BranchAttendanceStatus::awaitingFinal:
        return QStringLiteral("Chờ phê duyệt cuối");
    case BranchAttendanceStatus::approved:
        return QStringLiteral("Đã duyệt");
    case BranchAttendanceStatus::rejected:
        return QStringLiteral("Từ chối");
    case BranchAttendanceStatus::cancelled:
        return QStringLiteral("Đã hủy");
    }
    return QString();
}

QList<BranchAttendanceStatus> branchAttendanceStatus::all()
{
    return {BranchAttendanceStatus::pending, BranchAttendanceStatus::awaitingFinal, BranchAttendanceStatus::approved,
            BranchAttendanceStatus::rejected, BranchAttendanceStatus::cancelled};
}

QString branchAttendanceDecision::wire(BranchAttendanceDecision decision)
{
    return decision == BranchAttendanceDecision::approve ? QStringLiteral("approved") : QStringLiteral("rejected");
}

// An approval is sent as "approved" at either level, but a first-level one is answered with
// "regional_approved", because the request then still waits for the final level. decide() handles
// the final level itself.
QString branchAttendanceDecision::replyStatus(BranchAttendanceDecision decision)
{
    return decision == BranchAttendanceDecision::approve ? QStringLiteral("regional_approved")
                                                         : QStringLiteral("rejected");
}

QString branchAttendanceDecision::label(BranchAttendanceDecision decision)
{
    return decision == BranchAttendanceDecision::approve ? QStringLiteral("Duyệt cấp đầu") : QStringLiteral("Từ chối");
}

// Tries the zoned form first, then the local one. "2024-05-06T01:30:00Z" is an instant and becomes
// "08:30 06/05/2024" at UTC+7, whereas "2024-05-06 08:30:00" has no zone and keeps its clock time
// unshifted.
QString branchRequestTime(const QString &text)
{
    // Looks only at the end of the text: Z, or an offset such as +07:00 or +0700. The hyphens
    // inside a date do not match, as no four-digit offset follows them.
    static const QRegularExpression zoned(QStringLiteral("(?:[zZ]|[+-]\\d{2}:?\\d{2})$"));
    // Group 1 is the optional date and group 2 the "HH:mm" part. Hours stop at 23, and seconds are
    // accepted but left outside the groups, so they are dropped.
    static const QRegularExpression local(QStringLiteral(
        "^(?:(\\d{4}-\\d{2}-\\d{2})[ T])?((?:[01]\\d|2[0-3]):[0-5]\\d)(?::[0-5]\\d)?$"));
    if (zoned.match(text).hasMatch()) {
        const std::optional<QDateTime> instant = parseApiTime(text);
        return instant ? VietnamTime::format(*instant, QStringLiteral("HH:mm dd/MM/yyyy")) : QString();
    }
    const QRegularExpressionMatch match = local.match(text);
    if (!match.hasMatch())
        return QString();
    const QString time = match.captured(2);
    const std::optional<QString> day = attendanceCalendarDateLabel(match.captured(1));
    // Without a date, or with one the calendar helper refuses, the time is still shown alone.
    return day ? time + u' ' + *day : time;
}

bool canLoadBranchAttendanceQueue(const AuthSession &session)
{
    return session.backendProfile() == BackendProfile::company && session.user().isBranchDirector();
}

// Identity, names and status are mandatory and throw when broken; the remaining fields fall back
// to empty, false or none, so a missing reason or evidence does not cost the whole page.
BranchAttendanceRequest BranchAttendanceRequest::parse(const json::object &item, BranchAttendanceStatus asked)
{
    const std::optional<qint64> id = positiveInteger(item.if_contains("id"));
    const std::optional<qint64> userId = positiveInteger(item.if_contains("user_id"));
    BranchAttendanceRequest request;
    request.userName = asText(item.if_contains("user_name"));
    request.requestLabel = asText(item.if_contains("request_label"));
    const json::value *status = item.if_contains("status");
    // The item's status is compared untrimmed with the one asked for, which keeps a request of
    // another status out of the list and lets request.status be set from `asked` below.
    const bool statusMatches = status && status->is_string()
        && QString::fromUtf8(status->get_string().data(), qsizetype(status->get_string().size()))
            == branchAttendanceStatus::wire(asked);
    if (!id || !userId || request.userName.isEmpty() || request.requestLabel.isEmpty() || !statusMatches)
        throw ApiFailure(invalidItem);
    request.id = *id;
    request.userId = *userId;
    const json::value *workDate = item.if_contains("work_date");
    const QString wireDate = workDate && workDate->is_string() ? asText(workDate) : QString();
    request.workDate = attendanceCalendarDateLabel(wireDate).value_or(QString());
    request.timeText = timeTextOf(item);
    request.reason = asText(item.if_contains("reason"));
    request.canDecide = isTrue(item.if_contains("can_decide"));
    request.finalApproval = isTrue(item.if_contains("final_approval"));
    request.status = asked;
    request.target = SmartAttendanceTarget::forEmployeeDate(item.if_contains("user_id"), workDate);
    request.evidenceMime = evidenceMimeOf(item.if_contains("evidence_mime"));
    request.approverName = asText(item.if_contains("approver_name"));
    request.approverNote = asText(item.if_contains("approver_note"));
    return request;
}

// Combines the request's level, the server's permission and ownership. A pending request is open
// regardless of finalApproval, but one awaiting the final level is open only when finalApproval is
// set.
bool BranchAttendanceRequest::canDecideFor(const AuthSession &session) const
{
    const bool open = status == BranchAttendanceStatus::pending
        || (status == BranchAttendanceStatus::awaitingFinal && finalApproval);
    // The session keeps its user id as text, so the numeric id is formatted before comparing:
    // userId 42 against "42" blocks deciding one's own request.
    return open && canDecide && QString::number(userId) != session.user().id;
}

// The envelope is checked before any item is read. An empty items array is valid and gives an
// empty page.
BranchAttendanceQueue BranchAttendanceQueue::parse(const json::object &data, int page, BranchAttendanceStatus asked)
{
    const std::optional<qint64> branchId = positiveInteger(data.if_contains("branch_id"));
    const json::value *pageValue = data.if_contains("page");
    // The server must echo the page number, so an answer for page 1 is refused when page 2 was
    // asked for.
    const bool samePage = pageValue && pageValue->is_int64() && pageValue->get_int64() == page;
    const json::value *hasMore = data.if_contains("has_more");
    const json::value *items = data.if_contains("items");
    if (!branchId || !samePage || !hasMore || !hasMore->is_bool() || !items || !items->is_array())
        throw ApiFailure(invalidPage);
    BranchAttendanceQueue queue;
    queue.branchId = *branchId;
    queue.page = page;
    queue.hasMore = hasMore->get_bool();
    queue.finalApproval = isTrue(data.if_contains("final_approval"));
    QSet<qint64> ids;
    for (const json::value &item : items->get_array()) {
        if (!item.is_object())
            throw ApiFailure(invalidPage);
        BranchAttendanceRequest request = BranchAttendanceRequest::parse(item.get_object(), asked);
        // Ids must be unique within the page, since a decision addresses its request by id alone.
        if (ids.contains(request.id))
            throw ApiFailure(invalidPage);
        ids.insert(request.id);
        queue.items.append(std::move(request));
    }
    return queue;
}

SmartAttendanceBranchApi::SmartAttendanceBranchApi(std::shared_ptr<ApiClient> client, AppConfig config,
                                                   AttendanceSelectionReader selection)
    : m_client(std::move(client)), m_config(std::move(config)), m_selection(std::move(selection))
{
}

// Reads the selection afresh on each call, which is what lets queue() and decide() detect a change
// made while they were waiting.
std::optional<qint64> SmartAttendanceBranchApi::additionalBranch(const AuthSessionPtr &session) const
{
    if (!m_selection)
        return std::nullopt;
    return additionalManagementBranchId(m_selection(session));
}

QCoro::Task<std::optional<BranchAttendanceQueue>> SmartAttendanceBranchApi::queue(AuthSessionPtr session, int page,
                                                                                 BranchAttendanceStatus status)
{
    if (!session || !canLoadBranchAttendanceQueue(*session))
        co_return std::nullopt;
    const std::optional<ManagementBranchChoice> selection = m_selection ? m_selection(session) : std::nullopt;
    // Taken before the request goes out; it is both sent with the call and kept for the comparison
    // after the answer.
    const std::optional<qint64> review = additionalManagementBranchId(selection);
    AttendanceCall call;
    call.query.append({QStringLiteral("status"), branchAttendanceStatus::wire(status)});
    call.query.append({QStringLiteral("page"), QString::number(page)});
    call.reviewBranch = review;
    const QString path = QStringLiteral("/smart/branch-requests");
    json::object data;
    bool denied = false;
    try {
        data = co_await attendanceRequest(m_client, m_config, path, session, std::move(call));
    } catch (const ApiFailure &failure) {
        // A refusal of access means the user has no queue and ends in none; every other failure
        // goes on to the caller.
        if (!isManagementAccessDenied(failure))
            throw;
        denied = true;
    }
    if (denied)
        co_return std::nullopt;
    BranchAttendanceQueue parsed = BranchAttendanceQueue::parse(data, page, status);
    // Two separate checks: the review branch must be the same as before the wait, and the page
    // must belong to the branch selected at the start. With no selection, the server's own
    // branch_id is accepted.
    if (additionalBranch(session) != review || (selection && parsed.branchId != selection->id))
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận chi nhánh của yêu cầu."));
    co_return parsed;
}

// The parameters are taken by value so that they live in the coroutine frame across the wait.
// Eligibility is checked again here, so a stale button cannot send a decision this session may not
// take.
QCoro::Task<> SmartAttendanceBranchApi::decide(AuthSessionPtr session, BranchAttendanceRequest request,
                                               BranchAttendanceDecision decision, QString note, qint64 branchId)
{
    if (!session || !canLoadBranchAttendanceQueue(*session) || !request.canDecideFor(*session))
        throw ApiFailure(QStringLiteral("Yêu cầu chưa thể xử lý trong phiên này."));
    const std::optional<ManagementBranchChoice> selection = m_selection ? m_selection(session) : std::nullopt;
    const std::optional<qint64> review = additionalManagementBranchId(selection);
    // `branchId` comes from the page the user was looking at. If the selection has moved on since,
    // nothing is sent.
    if (selection && selection->id != branchId)
        throw ApiFailure(QStringLiteral("Chi nhánh đã thay đổi. Hãy mở lại danh sách."));
    json::object body;
    body["status"] = branchAttendanceDecision::wire(decision).toStdString();
    // Tells the server which status the decision was based on: "pending" or "regional_approved",
    // the only two that canDecideFor lets through.
    body["expected_status"] = branchAttendanceStatus::wire(request.status).toStdString();
    if (request.finalApproval)
        body["final_approval"] = true;
    if (!note.isEmpty())
        body["decision_note"] = note.toStdString();
    AttendanceCall call;
    call.body = json::value(std::move(body));
    call.reviewBranch = review;
    const QString path = QStringLiteral("/smart/branch-requests/") + QString::number(request.id)
        + QStringLiteral("/decision");
    const json::object reply = co_await attendanceRequest(m_client, m_config, path, session, std::move(call));
    // Approving with finalApproval expects "approved", approving without it "regional_approved",
    // and rejecting expects "rejected" at both levels.
    const QString expected = decision == BranchAttendanceDecision::approve && request.finalApproval
        ? QStringLiteral("approved")
        : branchAttendanceDecision::replyStatus(decision);
    const json::value *status = reply.if_contains("status");
    // A successful reply is not enough: it must name the same request and the expected status,
    // with the review branch unchanged. A failure here comes after sending, so the decision may
    // already be stored, which is why the message asks for a reload.
    const bool confirmed = additionalBranch(session) == review && isJsonIntegerEqual(reply.if_contains("id"), request.id)
        && status && status->is_string()
        && QString::fromUtf8(status->get_string().data(), qsizetype(status->get_string().size())) == expected;
    if (!confirmed)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận kết quả. Hãy tải lại danh sách."));
}

SmartAttendanceBranchApiPtr build::smartAttendanceBranchApi(rt::Ref &ref)
{
    return std::make_shared<SmartAttendanceBranchApi>(ref.watch(apiClientProvider), ref.watch(appConfigProvider),
                                                      attendanceSelectionReader(ref));
}

} // namespace vudar
