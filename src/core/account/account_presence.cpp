/*
 * Reads and changes the signed-in user's presence at one REST endpoint. The provider's build
 * function works out who is asking and in which branch scope, then hands over to the read call;
 * the update call takes the same kind of client and scope. Both bind their request to the scope
 * through the same options and check the branch named in the answer before parsing it, so an
 * answer about another branch ends as a failure, never as a presence.
 */
#include "core/account/account_presence.h"

#include "core/models/json_readers.h"
#include "core/network/api_client.h"
#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/session_providers.h"

namespace vudar {

namespace json = boost::json;

namespace {

const QString presencePath = QStringLiteral("/users/me/presence");

// Without a scope the options stay at their defaults. With one, the branch header and the expected
// sign-in (principal and generation) are set together, so that a request for the branch is also
// tied to the sign-in the scope was made for.
RequestOptions presenceOptions(const std::optional<BranchCrmScope> &scope)
{
    RequestOptions options;
    if (!scope)
        return options;
    options.headers.set("X-VUR-Branch-Crm-Scope", QByteArray::number(scope->branchId));
    options.expectedPrincipal = scope->principal;
    options.expectedCredentialGeneration = scope->generation;
    return options;
}

// A missing key and a value that is not a string both give none; an empty string is still a value.
// The length is passed on because the conversion then does not depend on a terminating zero.
std::optional<QString> textAt(const json::object &map, const char *key)
{
    const json::value *value = map.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromUtf8(value->as_string().data(), qsizetype(value->as_string().size()));
}

// A scoped answer must name the scope's branch at its top level, not inside data.
AccountPresence confirmedPresence(const json::value &body, const std::optional<BranchCrmScope> &scope)
{
    // Each step gives null when the level above it is missing or not an object, so an answer
    // without meta is refused just like one for a wrong branch. With scope branch 7, an answer
    // naming 8 throws before its presence is read.
    if (scope) {
        const json::object *top = body.if_object();
        const json::value *meta = top ? top->if_contains("meta") : nullptr;
        const json::object *metaMap = meta ? meta->if_object() : nullptr;
        if (!metaMap || !isJsonIntegerEqual(metaMap->if_contains("branch_crm_branch_id"), scope->branchId))
            throw ApiFailure(QStringLiteral("ERP chưa xác nhận trạng thái của chi nhánh này."));
    }
    return AccountPresence::fromResponse(body);
}

} // namespace

QString availabilityWireValue(AccountAvailability availability)
{
    switch (availability) {
    case AccountAvailability::available:
        return QStringLiteral("available");
    case AccountAvailability::busy:
        return QStringLiteral("busy");
    case AccountAvailability::paused:
        return QStringLiteral("paused");
    // Leaves the switch for the return below, which also serves a value outside the enum.
    case AccountAvailability::disabled:
        break;
    }
    return QStringLiteral("disabled");
}

QString availabilityLabel(AccountAvailability availability)
{
    switch (availability) {
    case AccountAvailability::available:
        return QStringLiteral("Sẵn sàng nhận tin");
    case AccountAvailability::busy:
        return QStringLiteral("Đang bận");
    case AccountAvailability::paused:
        return QStringLiteral("Đã tạm dừng phân phối");
    case AccountAvailability::disabled:
        break;
    }
    return QStringLiteral("Chưa được cấp quyền phân phối");
}

// Compares with the texts of availabilityWireValue, so both directions share one spelling. A new
// enumerator has to be added to this list as well, or its text is not recognised.
std::optional<AccountAvailability> parseAvailability(const QString &wire)
{
    for (AccountAvailability a : {AccountAvailability::available, AccountAvailability::busy,
                                  AccountAvailability::paused, AccountAvailability::disabled})
        if (wire == availabilityWireValue(a))
            return a;
    return std::nullopt;
}

AccountPresence AccountPresence::fromResponse(const json::value &body)
{
    const json::object map = ApiClient::unwrap(body);
    const std::optional<QString> activity = textAt(map, "activity");
    const std::optional<QString> wire = textAt(map, "availability");
    const std::optional<AccountAvailability> availability = wire ? parseAvailability(*wire) : std::nullopt;
    // An empty optional is unequal to both texts, so a missing activity fails here too, and the
    // dereferences below are reached only with both values present.
    if ((activity != u"online" && activity != u"offline") || !availability)
        throw ApiFailure(QStringLiteral("Máy chủ chưa trả về đủ thông tin trạng thái."));
    return AccountPresence{*activity == u"online", *availability};
}

QCoro::Task<std::optional<AccountPresence>> readAccountPresence(std::shared_ptr<ApiClient> client,
                                                                std::optional<BranchCrmScope> scope)
{
    ApiResponse response;
    try {
        response = co_await client->get(presencePath, {}, presenceOptions(scope));
    } catch (const HttpException &e) {
        // The status is optional: a failure that carries none equals none of the three codes and
        // is thrown on, so the caller can tell "not offered" from "could not be read".
        const std::optional<int> status = e.statusCode();
        if (status == 403 || status == 404 || status == 405)
            co_return std::nullopt;
        throw;
    }
    // Outside the try block, so a badly formed or unconfirmed answer reaches the caller as a
    // failure and is not turned into none.
    co_return confirmedPresence(response.data, scope);
}

QCoro::Task<AccountPresence> updateAccountAvailability(std::shared_ptr<ApiClient> client,
                                                       AccountAvailability availability,
                                                       std::optional<BranchCrmScope> scope)
{
    // Checked before anything is sent. As this is a coroutine, the caller gets the exception when
    // it awaits the task.
    if (availability != AccountAvailability::available && availability != AccountAvailability::busy)
        throw ApiFailure(QStringLiteral("Không thể chọn trạng thái nhận việc này."));
    json::object body;
    body["availability"] = availabilityWireValue(availability).toStdString();
    RequestOptions options = presenceOptions(scope);
    const ApiResponse response = co_await client->put(presencePath, json::value(std::move(body)), std::move(options));
    const AccountPresence presence = confirmedPresence(response.data, scope);
    // A successful status is not enough: if available was asked for and the answer says paused,
    // the call fails. Unlike the read, a 403, 404 or 405 is not caught here.
    if (presence.availability != availability)
        throw ApiFailure(QStringLiteral("Máy chủ chưa xác nhận thay đổi nhận việc."));
    co_return presence;
}

QCoro::Task<std::optional<AccountPresence>> build::accountPresence(rt::Ref ref)
{
    // The inputs are watched one after another, each only once the one before it has a value, so a
    // signed-out state ends without a request.
    const std::optional<QString> principal = ref.watch(activePrincipalProvider);
    if (!principal)
        co_return std::nullopt;
    const AuthSessionPtr session = ref.watch(currentSessionProvider);
    if (!session)
        co_return std::nullopt;
    std::optional<BranchCrmScope> scope;
    if (session->user().isBranchDirector()) {
        scope = ref.watch(branchCrmScopeProvider);
        if (!scope)
            co_return std::nullopt;
    }
    std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
    const std::optional<AccountPresence> presence = co_await readAccountPresence(std::move(client), std::move(scope));
    co_return presence;
}

} // namespace vudar
