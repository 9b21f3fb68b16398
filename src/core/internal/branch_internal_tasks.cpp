/*
 * Sends the task calls of one branch room and hands back what the answers hold only after they
 * name that branch. The public methods fill a Call and await request(), which builds the path and
 * headers, asks whether the session is still current before and after the wait, and requires a
 * true `ok`. That alone does not prove the branch, so the methods then put the answer through
 * scoped() or task(). A mismatch found by these checks ends in the same scopeFailure().
 */
#include "core/internal/branch_internal_tasks.h"

#include "core/internal/branch_room.h"
#include "core/models/json_readers.h"
#include "core/network/path_segments.h"

namespace vudar {

namespace json = boost::json;

namespace {

const QString tasksPath = QStringLiteral("/internal/tasks");

// Applied to ids going into a request path as well as to ids read from an answer.
bool safeTaskId(const QString &id)
{
    return isPositiveDecimalId(id, 18);
}

} // namespace

BranchInternalTasks::BranchInternalTasks(std::shared_ptr<ApiClient> client, qint64 branchId, const rt::Provider<bool> *scope,
                                         IsCurrent isCurrent, std::function<void()> onAccessRejected)
    : m_client(std::move(client)), m_branchId(branchId), m_scope(scope), m_isCurrent(std::move(isCurrent)),
      m_onAccessRejected(std::move(onAccessRejected))
{
}

ApiFailure BranchInternalTasks::scopeFailure()
{
    return ApiFailure(QStringLiteral("ERP chưa xác nhận phạm vi công việc."), 403);
}

// Null and non-objects count as out of scope, so callers can pass the result of if_contains()
// directly. True also proves that the value is an object, which list() relies on when it calls
// get_object() on `meta`.
bool BranchInternalTasks::scoped(const json::value *value) const
{
    const json::object *map = value ? value->if_object() : nullptr;
    return map && isJsonIntegerEqual(map->if_contains("branch_internal_branch_id"), m_branchId);
}

InternalTask BranchInternalTasks::task(const json::value *value, const std::optional<QString> &expectedId) const
{
    // The branch is tested before parsing, so a null value never reaches the dereference below.
    if (!scoped(value))
        throw scopeFailure();
    InternalTask task = InternalTask::fromJson(*value);
    if (!safeTaskId(task.id) || (expectedId && task.id != *expectedId))
        throw scopeFailure();
    return task;
}

QCoro::Task<json::object> BranchInternalTasks::request(AuthSessionPtr session, Call call)
{
    // The null test comes first because the session is dereferenced further down. m_isCurrent is
    // called without a test for emptiness, so the constructor must be given a callable; only
    // onAccessRejected may be empty.
    if (!session || !m_isCurrent(session))
        throw scopeFailure();
    QString path = tasksPath;
    if (call.taskId) {
        if (!safeTaskId(*call.taskId))
            throw scopeFailure();
        path += u'/' + pathSegment(*call.taskId);
    }
    ApiRequest request{call.method, std::move(path), std::move(call.query), std::move(call.body),
                       branchRoomOptions(session->principalNamespace(), session->credentialGeneration(), m_branchId)};
    // Kept apart from the client, which may be dropped with its session while this waits.
    const IsCurrent isCurrent = m_isCurrent;
    const std::function<void()> onAccessRejected = m_onAccessRejected;
    std::optional<HttpException> failure;
    ApiResponse response;
    try {
        response = co_await m_client->send(std::move(request));
    } catch (const HttpException &e) {
        failure = e;
    }
    if (failure) {
        const std::optional<int> status = failure->error().status;
        // A refusal that arrives after the session stopped being current must not report lost
        // access for its successor. The failure itself is thrown to the caller either way.
        if ((status == 401 || status == 403 || status == 409) && isCurrent(session) && onAccessRejected)
            onAccessRejected();
        throw *failure;
    }
    // The session can change during the wait, and an answer fetched for the old one is dropped
    // even when it succeeded.
    if (!isCurrent(session))
        throw scopeFailure();
    const json::object *answer = response.data.if_object();
    const json::value *ok = answer ? answer->if_contains("ok") : nullptr;
    // Only the JSON boolean true passes; 1 or "true" is refused.
    if (!ok || !ok->is_bool() || !ok->get_bool())
        throw scopeFailure();
    co_return *answer;
}

QCoro::Task<BranchInternalTasks::Page> BranchInternalTasks::list(AuthSessionPtr session, std::optional<QString> before)
{
    QueryItems query{{QStringLiteral("limit"), QStringLiteral("50")}};
    if (before)
        query.append({QStringLiteral("before_id"), *before});
    Call call{"GET", std::nullopt, std::move(query), {}};
    const json::object answer = co_await request(std::move(session), std::move(call));
    const json::value *meta = answer.if_contains("meta");
    const json::value *data = answer.if_contains("data");
    // `meta` must name the branch even when the list is empty, as there are then no rows to prove
    // it.
    if (!scoped(meta) || !data || !data->is_array())
        throw scopeFailure();
    Page page;
    // One row of another branch fails the whole page instead of being left out.
    for (const json::value &item : data->get_array())
        page.tasks.append(task(&item));
    // Without a boolean true here the page counts as the last one and its cursor stays unset.
    const json::value *hasMore = meta->get_object().if_contains("has_more");
    if (hasMore && hasMore->is_bool() && hasMore->get_bool()) {
        const json::value *next = meta->get_object().if_contains("next_before_id");
        if (page.tasks.isEmpty() || !next || !next->is_string())
            throw scopeFailure();
        // The cursor must be the id of the last row: if the page ends with task 41, only "41" is
        // accepted. The emptiness test above has to come first, because constLast() needs a row.
        const QString cursor = QString::fromUtf8(next->get_string().data(), qsizetype(next->get_string().size()));
        // A cursor that does not move would read the same page for ever.
        if (cursor != page.tasks.constLast().id || cursor == before)
            throw scopeFailure();
        page.cursor = cursor;
    }
    co_return page;
}

QCoro::Task<InternalTask> BranchInternalTasks::detail(AuthSessionPtr session, QString taskId, std::optional<QString> linkedMessageId)
{
    Call call{"GET", taskId, {}, {}};
    const json::object answer = co_await request(std::move(session), std::move(call));
    InternalTask found = task(answer.if_contains("data"), taskId);
    // A task opened from a chat message must name that same message, or it is refused although its
    // id and branch fit.
    if (linkedMessageId && found.messageId != *linkedMessageId)
        throw scopeFailure();
    co_return found;
}

QCoro::Task<QList<InternalMember>> BranchInternalTasks::members(AuthSessionPtr session, QString search)
{
    QueryItems query{{QStringLiteral("members"), QStringLiteral("1")}, {QStringLiteral("q"), search}};
    Call call{"GET", std::nullopt, std::move(query), {}};
    const json::object answer = co_await request(std::move(session), std::move(call));
    const json::value *data = answer.if_contains("data");
    // The member rows are not checked for the branch one by one, so `meta` is the only proof of
    // scope here.
    if (!scoped(answer.if_contains("meta")) || !data || !data->is_array())
        throw scopeFailure();
    QList<InternalMember> members;
    for (const json::value &item : data->get_array())
        members.append(InternalMember::fromJson(item));
    co_return members;
}

QCoro::Task<InternalTask> BranchInternalTasks::createTask(AuthSessionPtr session, json::object body)
{
    const json::value *linked = body.if_contains("chat_message_id");
    QString messageId;
    // Read before the body is moved into the call, since `linked` points into it. With no link the
    // id stays empty, and the created task is compared with that empty id.
    if (linked && !linked->is_null())
        messageId = internal_json::id(linked);
    Call call{"POST", std::nullopt, {}, json::value(std::move(body))};
    const json::object answer = co_await request(std::move(session), std::move(call));
    InternalTask created = task(answer.if_contains("data"));
    if (created.messageId != messageId)
        throw scopeFailure();
    co_return created;
}

QCoro::Task<InternalTask> BranchInternalTasks::updateTask(AuthSessionPtr session, QString taskId, json::object body)
{
    Call call{"PATCH", taskId, {}, json::value(std::move(body))};
    const json::object answer = co_await request(std::move(session), std::move(call));
    // The answer must carry the id that was patched, not just some task of the branch.
    co_return task(answer.if_contains("data"), taskId);
}

} // namespace vudar
