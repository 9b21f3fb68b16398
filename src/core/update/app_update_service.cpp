/*
 * Asks the backend for its version record and the gateway for a verified update, at most once per
 * interval. Both presentIfNeeded and check lead to checkNow, which answers from a running check,
 * from the cached result or from a new fetch. The static coroutines hold the state by shared
 * pointer, so a check under way does not depend on the service object staying alive.
 */
#include "core/update/app_update_service.h"

#include "core/providers/session_providers.h"
#include "core/utils/json_text.h"
#include "runtime/timeout.h"

#include <string_view>

namespace vudar {

namespace json = boost::json;

namespace {

// A null member counts as absent, so the readers below need a single test for both.
const json::value *member(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

QString textOf(const json::object &map, std::string_view key)
{
    const json::value *value = member(map, key);
    return value ? jsonTextForm(*value) : QString();
}

// Goes through the text form, so 42 and "42" both give 42, while 42.0 becomes "42.0" and gives
// none.
std::optional<qint64> integerOf(const json::object &map, std::string_view key)
{
    const json::value *value = member(map, key);
    if (!value)
        return 0;
    bool isInteger = false;
    const qint64 number = jsonTextForm(*value).toLongLong(&isInteger, 10);
    return isInteger ? std::optional<qint64>(number) : std::nullopt;
}

// Accepts true, 1 and 1.0; the string "true" and the number 2 both read as false.
bool flagOf(const json::object &map, std::string_view key)
{
    const json::value *value = member(map, key);
    if (!value)
        return false;
    if (value->is_bool())
        return value->as_bool();
    if (value->is_int64())
        return value->as_int64() == 1;
    if (value->is_uint64())
        return value->as_uint64() == 1;
    return value->is_double() && value->as_double() == 1.0;
}

// Takes the client by value, so the coroutine itself keeps it alive while the request runs.
QCoro::Task<AppUpdateInfo> fetchVersion(std::shared_ptr<ApiClient> client)
{
    RequestOptions options;
    options.skipAuth = true;
    options.sendTimeout = std::chrono::seconds(8);
    options.receiveTimeout = std::chrono::seconds(8);
    QueryItems query;
    query.append({QStringLiteral("platform"), QStringLiteral("android")});
    const ApiResponse response = co_await client->get(QStringLiteral("/app-version"), std::move(query), std::move(options));
    co_return AppUpdateInfo::fromJson(ApiClient::unwrap(response.data));
}

} // namespace

AppUpdateInfo AppUpdateInfo::fromJson(const json::object &map)
{
    AppUpdateInfo info;
    info.version = textOf(map, "version");
    info.build = integerOf(map, "build");
    info.minimumBuild = integerOf(map, "minimum_build");
    info.forceUpdate = flagOf(map, "force_update");
    info.storeUrl = textOf(map, "store_url");
    info.directUrl = textOf(map, "direct_url");
    info.releaseNotes = textOf(map, "release_notes");
    info.sha256 = textOf(map, "sha256");
    info.bytes = integerOf(map, "bytes");
    return info;
}

QCoro::Task<std::optional<VerifiedUpdate>> StoreUpdateGateway::available() const
{
    co_return std::nullopt;
}

struct AppUpdateService::State {
    StoreUpdateGateway gateway;
    VersionFetcher fetchVersion;
    Options options;
    std::optional<QDateTime> lastCheck;
    std::optional<VerifiedUpdate> cached;
    rt::Shared<std::optional<VerifiedUpdate>> inFlight;
    bool presenting = false;
};

AppUpdateService::AppUpdateService(AppConfig config, std::shared_ptr<ApiClient> client, Options options)
{
    if (!options.clock)
        options.clock = rt::Clock::system();
    // The initialisers are positional and must follow the order of State's fields. The clock has
    // to be filled in before options is moved.
    m_state = std::make_shared<State>(State{StoreUpdateGateway(std::move(config)), versionFetcher(std::move(client)),
                                            std::move(options), {}, {}, {}, false});
}

AppUpdateService::VersionFetcher AppUpdateService::versionFetcher(std::shared_ptr<ApiClient> client)
{
    return [client] { return fetchVersion(client); };
}

QCoro::Task<std::optional<VerifiedUpdate>> AppUpdateService::check()
{
    return checkNow(m_state);
}

QCoro::Task<std::optional<VerifiedUpdate>> AppUpdateService::checkNow(std::shared_ptr<State> state)
{
    // Must come before the interval test: while a fetch runs, lastCheck is already set and cached
    // already cleared, so the interval test would answer none instead of waiting for the result.
    if (!state->inFlight.isNull()) {
        std::optional<VerifiedUpdate> shared = co_await state->inFlight;
        co_return shared;
    }
    const QDateTime now = state->options.clock->now();
    // With the default 900 s the limit is 900,000 ms: a call 899 s after the last check gets the
    // cached answer, one at 900 s starts a new fetch.
    if (state->lastCheck && state->lastCheck->msecsTo(now) < qint64(state->options.interval.count()) * 1000)
        co_return state->cached;
    // Set before the outcome is known, so a check that fails also uses up its interval.
    state->lastCheck = now;
    const rt::Shared<std::optional<VerifiedUpdate>> check(fetch(state));
    // Stored before forgetWhenDone starts; a check that had already settled could otherwise be
    // cleared first and then stay here as if running.
    state->inFlight = check;
    forgetWhenDone(state, check);
    std::optional<VerifiedUpdate> result = co_await check;
    co_return result;
}

QCoro::Task<> AppUpdateService::forgetWhenDone(std::shared_ptr<State> state,
                                               rt::Shared<std::optional<VerifiedUpdate>> check)
{
    co_await check.settled();
    // Removes only the check it was started for, so a later one in the same place would be kept.
    if (state->inFlight == check)
        state->inFlight = {};
}

QCoro::Task<std::optional<VerifiedUpdate>> AppUpdateService::fetch(std::shared_ptr<State> state)
{
    state->cached.reset();
    // The record is asked for (the backend counts the checks) and then set aside: only a store
    // gateway could turn it into an offer.
    try {
        // The result is dropped and a failure swallowed, so the gateway is asked either way.
        co_await rt::withTimeout(state->fetchVersion(), state->options.versionLimit);
    } catch (...) {
    }
    std::optional<VerifiedUpdate> update;
    try {
        update = co_await rt::withTimeout(state->gateway.available(), state->options.gatewayLimit);
    } catch (...) {
        // A gateway failure counts as no update, so callers sharing the check receive none rather
        // than an exception.
        update.reset();
    }
    state->cached = update;
    co_return update;
}

QCoro::Task<> AppUpdateService::presentIfNeeded(QPointer<QObject> context)
{
    return presentNow(m_state, std::move(context));
}

QCoro::Task<> AppUpdateService::presentNow(std::shared_ptr<State> state, QPointer<QObject> context)
{
    // A second call made while the first still waits for its check returns at once, without
    // waiting.
    if (state->presenting)
        co_return;
    state->presenting = true;
    std::optional<VerifiedUpdate> update;
    try {
        update = co_await checkNow(state);
    } catch (...) {
        // Lowered before the exception is passed on; left raised, it would make later calls return
        // at the top for good.
        state->presenting = false;
        throw;
    }
    state->presenting = false;
    // The context may have been destroyed during the wait; the QPointer is then null.
    if (!update || !context)
        co_return;
    // A verified update would be offered to `context` here; no store gives one in this edition.
}

std::shared_ptr<AppUpdateService> build::appUpdateService(rt::Ref &ref)
{
    return std::make_shared<AppUpdateService>(ref.watch(appConfigProvider), ref.watch(apiClientProvider));
}

} // namespace vudar
