/*
 * Decides whether a branch task push still holds for the signed-in user by asking the backend
 * twice: first for the capabilities, then for the task itself. Ownership of the session is asked
 * before, between and after the two requests, and the first failed check ends the run with false.
 * One time limit and one cancel token span the whole sequence.
 */
#include "core/notifications/branch_task_push.h"

#include "core/models/json_readers.h"
#include "core/network/api_client.h"
#include "core/network/path_segments.h"
#include "core/utils/json_text.h"
#include "runtime/timeout.h"

#include <chrono>

namespace vudar {

namespace json = boost::json;

namespace {

constexpr std::chrono::seconds kLimit{7};

// Strict on type: a missing member, the text "true" or the number 1 all count as false.
bool isTrue(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_bool() && value->get_bool();
}

bool isInteger(const json::object &map, std::string_view key, qint64 expected)
{
    return isJsonIntegerEqual(map.if_contains(key), expected);
}

QCoro::Task<bool> verifySteps(std::shared_ptr<ApiClient> client, BranchTaskPush push, RequestOptions options,
                              OwnershipCheck stillOwns)
{
    const bool ownsBefore = co_await stillOwns();
    if (!ownsBefore)
        co_return false;
    const ApiResponse capabilities = co_await client->get(QStringLiteral("/users/me/capabilities"), {}, options);
    json::object granted = ApiClient::unwrap(capabilities.data);
    // The flags may sit in a nested object or at the top level; the nested object wins when
    // present.
    if (const json::value *nested = granted.if_contains("capabilities"); nested && nested->is_object())
        granted = nested->as_object();
    // Cancellation is looked at after the await, since an answer can still arrive once the limit
    // has passed.
    if (capabilities.statusCode != 200 || !isTrue(granted, "branch_internal_tasks")
        || !isTrue(granted, "branch_internal_task_push")
        || !isInteger(granted, "branch_internal_branch_id", push.internalBranchId) || options.cancel->isCancelled())
        co_return false;

    const bool ownsBetween = co_await stillOwns();
    if (!ownsBetween)
        co_return false;
    // A copy, so the branch headers go with the task request alone while the session and cancel
    // settings carry over.
    RequestOptions taskOptions = options;
    taskOptions.headers.set("X-VUR-Branch-Internal", "1");
    taskOptions.headers.set("X-VUR-Branch-Internal-Scope", QByteArray::number(push.internalBranchId));
    const ApiResponse task = co_await client->get(QStringLiteral("/internal/tasks/") + pathSegment(push.taskId), {},
                                                  taskOptions);
    if (!task.data.is_object() || !isTrue(task.data.get_object(), "ok"))
        co_return false;
    const json::value *data = task.data.get_object().if_contains("data");
    if (!data || !data->is_object() || task.statusCode != 200)
        co_return false;
    const json::value *id = data->get_object().if_contains("id");
    // A positive answer is not enough: it must name the same task and the same branch as the push.
    if (!id || jsonTextForm(*id) != push.taskId
        || !isInteger(data->get_object(), "branch_internal_branch_id", push.internalBranchId)
        || options.cancel->isCancelled())
        co_return false;
    co_return co_await stillOwns();
}

} // namespace

QCoro::Task<bool> verifyBranchTaskPush(std::shared_ptr<ApiClient> client, AuthSessionPtr session, BranchTaskPush push,
                                       OwnershipCheck stillOwns)
{
    // The client and the session are passed separately, so the profile of each is checked, the
    // session's through belongsTo.
    if (!client || !session || client->config().profile() != BackendProfile::company || !push.belongsTo(*session))
        co_return false;
    const rt::CancelToken cancel;
    RequestOptions options;
    bool result = false;
    try {
        options.expectedPrincipal = session->principalNamespace();
        options.expectedCredentialGeneration = session->credentialGeneration();
        options.passiveSession = true;
        options.sendTimeout = kLimit;
        options.receiveTimeout = kLimit;
        options.cancel = cancel;
        // The limit covers all steps together: when the capabilities take 5 seconds, 2 are left
        // for the rest.
        result = co_await rt::withTimeout(verifySteps(client, push, options, stillOwns), kLimit);
    } catch (...) {
        result = false;
    }
    // After a timeout a step may still be running; the token it shares through the options tells
    // it to stop.
    cancel.cancel();
    co_return result;
}

} // namespace vudar
