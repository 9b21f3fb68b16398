/*
 * Reads analytics figures and notification feeds from the backend and posts read marks for
 * notifications. Dashboard and feed reads go through the read-through cache with a validator and
 * may come back as a snapshot; lead and staff analytics go straight to the client. A session that
 * qualifies for the internal feed gets two requests side by side, whose outcomes are kept as
 * values and then joined into one result. Read marks go through one bound post that names the
 * principal and credential generation the caller acted under.
 */
#include "core/repositories/insights_repository.h"

#include "core/config/backend_profile.h"
#include "core/models/json_readers.h"
#include "core/network/path_segments.h"

#include <algorithm>
#include <exception>

namespace vudar {

namespace json = boost::json;

namespace {

const QString dashboardPath = QStringLiteral("/analytics/dashboard");
const QString generalFeedPath = QStringLiteral("/notifications");
const QString internalFeedPath = QStringLiteral("/internal/notifications");
// Marks the ids that belong to the internal feed. It decides the route of a read mark and is cut
// off before the number goes into the request path.
const QString internalPrefix = QStringLiteral("internal:");

// Nothing is converted: a number, a null or a missing value gives no text, so a comparison with an
// expected text then fails.
std::optional<QString> textOf(const json::value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const json::string &s = value->get_string();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// An integer id's text: a JSON integer or a text, as sent.
std::optional<QString> idTextOf(const json::value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return QString::number(value->get_int64());
    // Boost.JSON parses an integer as uint64 only when it is too large for int64, such as
    // 9223372036854775808, so both integer kinds are needed.
    if (value->is_uint64())
        return QString::number(value->get_uint64());
    return textOf(value);
}

QueryItems daysAndScope(int days, const QString &scope)
{
    return {{QStringLiteral("days"), QString::number(days)}, {QStringLiteral("scope"), scope}};
}

// Once attempt() has finished, exactly one of the two fields is set.
struct FeedAttempt {
    std::optional<NotificationFeed> feed;
    std::exception_ptr error;
};

// Turns a failure into a value, so that awaiting one feed cannot throw before the other feed's
// outcome has been collected.
QCoro::Task<FeedAttempt> attempt(QCoro::Task<NotificationFeed> task)
{
    FeedAttempt result;
    try {
        result.feed = co_await std::move(task);
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

// Has three outcomes: done, a kept error, or neither. Neither means that the server refused the
// post with 403 or 404; markAllReadNow relies on that third state.
struct PostAttempt {
    bool done = false;
    std::exception_ptr error;
};

QCoro::Task<PostAttempt> attempt(QCoro::Task<> task)
{
    PostAttempt result;
    try {
        co_await std::move(task);
        result.done = true;
    } catch (const ApiFailure &failure) {
        // Refused, not failed: the account may read-all one list and not the other.
        const std::optional<int> status = failure.statusCode();
        // An empty status differs from both numbers, so a failure without a status code is kept as
        // an error and not taken for a refusal.
        if (status != 403 && status != 404)
            result.error = std::current_exception();
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

// Rethrowing is the only standard way to look inside an exception_ptr. The pointer must not be
// null, since rethrowing a null one is undefined behaviour. Exceptions of other types give
// nullopt.
std::optional<ApiFailure> apiFailureIn(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        return failure;
    } catch (...) {
    }
    return std::nullopt;
}

bool isPrincipalChange(const std::exception_ptr &error)
{
    // The null check comes first because apiFailureIn() needs a real exception; no error simply
    // counts as no change.
    const std::optional<ApiFailure> failure = error ? apiFailureIn(error) : std::nullopt;
    return failure && failure->code() == QString(ApiFailureCode::principalChanged);
}

// Needs a non-null error. Every failure other than 404 and 403, including one without a status or
// of another type, ends in the general text that asks for a retry.
QString internalWarningFor(const std::exception_ptr &error)
{
    const std::optional<ApiFailure> failure = apiFailureIn(error);
    if (failure && failure->statusCode() == 404)
        return QStringLiteral("ERP chưa bật thông báo Nội bộ.");
    if (failure && failure->statusCode() == 403)
        return QStringLiteral("Tài khoản chưa có quyền xem thông báo Nội bộ.");
    return QStringLiteral("Chưa tải được thông báo Nội bộ. Hãy thử lại.");
}

// Runs on the whole answer, before it is unwrapped, so the figures are looked up under "data".
void validateDashboard(const json::value &body, const QString &scope)
{
    const json::object *map = body.if_object();
    const json::value *data = map ? map->if_contains("data") : nullptr;
    if (!data || !data->is_object())
        throw ApiFailure(QStringLiteral("Chưa tải được số liệu tổng quan."), std::nullopt,
                         QString(ApiFailureCode::invalidResponse));
    // A missing or non-text scope gives nullopt, which never equals a text, so figures that do not
    // name their scope are refused like figures of a wrong one.
    if (textOf(data->get_object().if_contains("scope")) != scope)
        throw ApiFailure(QStringLiteral("Chưa xác minh được phạm vi số liệu tổng quan."));
}

// One bad item refuses the whole answer; items are not dropped one by one.
void validateInternalFeed(const json::value &body)
{
    const ApiFailure invalid(QStringLiteral("Dữ liệu thông báo Nội bộ chưa hợp lệ."));
    const json::object *map = body.if_object();
    const json::value *ok = map ? map->if_contains("ok") : nullptr;
    // Only the JSON boolean true passes; 1 or "true" is refused.
    if (!ok || !ok->is_bool() || !ok->get_bool())
        throw invalid;
    for (const json::object &item : ApiClient::items(body)) {
        const std::optional<QString> number =
            InsightsRepository::internalNotificationNumber(textOf(item.if_contains("id")).value_or(QString()));
        // The id and the event number must agree: "internal:42" passes with event_id 42 or "42",
        // and fails with 43 or with no event_id. markReadNow later builds its path from the number
        // in the id alone.
        if (!number || idTextOf(item.if_contains("event_id")) != number)
            throw invalid;
    }
}

} // namespace

// ---- OfflineDataMap ----

OfflineDataMap::OfflineDataMap(json::object answer, QDateTime cachedAt)
    : m_answer(std::make_shared<const json::object>(std::move(answer))), m_cachedAt(std::move(cachedAt))
{
}

QStringList OfflineDataMap::keys() const
{
    QStringList keys;
    for (const auto &entry : *m_answer)
        keys.append(QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size())));
    return keys;
}

// Ignores its arguments and always throws. Copies of the map share one constant answer, so a
// change through one of them would show in the others.
void OfflineDataMap::set(std::string_view, json::value)
{
    throw UnsupportedOperation(QStringLiteral("Read-only cached response"));
}

void OfflineDataMap::remove(std::string_view)
{
    throw UnsupportedOperation(QStringLiteral("Read-only cached response"));
}

// ---- InsightsRepository ----

InsightsRepository::InsightsRepository(std::shared_ptr<ApiClient> client, std::shared_ptr<LocalDatabase> database,
                                       std::optional<SecureTokenStore> store, ReadThroughCache::Options cacheOptions)
    : m_client(client), m_cache([&] {
          // Replaces whatever local timeout the caller passed in. The client is copied into
          // m_client, not moved, because this lambda still hands the same pointer to the cache.
          cacheOptions.localTimeout = std::chrono::milliseconds(500);
          return ReadThroughCache(client, std::move(database), std::move(store), std::move(cacheOptions));
      }())
{
}

// Without a session the answer is false, so callers may pass a null pointer and get the general
// feed's path.
bool InsightsRepository::supportsInternalFeed(const AuthSession *session)
{
    return session && session->backendProfile() == BackendProfile::company && session->user().workspaceId == u"1";
}

// "internal:42" gives "42"; a plain "42" gives nothing, because the prefix is required.
std::optional<QString> InsightsRepository::internalNotificationNumber(const QString &id)
{
    if (!id.startsWith(internalPrefix))
        return std::nullopt;
    const QString number = id.mid(internalPrefix.size());
    if (!isPositiveDecimalId(number, 19))
        return std::nullopt;
    return number;
}

// Hands a copy of the repository to a coroutine that takes it by value, so the members stay alive
// while it waits, even if this object is destroyed meanwhile. The public operations below do the
// same; a member coroutine would hold only the this pointer.
QCoro::Task<DashboardFigures> InsightsRepository::dashboard(int days, QString scope) const
{
    return dashboardNow(*this, days, std::move(scope));
}

QCoro::Task<json::object> InsightsRepository::leadAnalytics(int days, QString scope) const
{
    return leadAnalyticsNow(*this, days, std::move(scope));
}

QCoro::Task<json::object> InsightsRepository::staffAnalytics(StaffAnalyticsQuery query) const
{
    return staffAnalyticsNow(*this, std::move(query));
}

QCoro::Task<NotificationFeed> InsightsRepository::notifications(AuthSessionPtr session) const
{
    return notificationsNow(*this, std::move(session));
}

QCoro::Task<> InsightsRepository::markNotificationRead(QString id, AuthSessionPtr session) const
{
    return markReadNow(*this, std::move(id), std::move(session));
}

QCoro::Task<> InsightsRepository::markAllNotificationsRead(AuthSessionPtr session) const
{
    return markAllReadNow(*this, std::move(session));
}

QCoro::Task<DashboardFigures> InsightsRepository::dashboardNow(InsightsRepository self, int days, QString scope)
{
    // Workspace figures are never shown from a snapshot: they may reach beyond what the user may see now.
    const bool allowOffline = scope != u"workspace";
    // The scope is captured by copy, so the validator does not depend on this coroutine's
    // parameter.
    const auto validate = [scope](const json::value &body) { validateDashboard(body, scope); };
    const CachedRead read = co_await self.m_cache.get(dashboardPath, daysAndScope(days, scope), validate, scope, allowOffline);
    json::object figures = ApiClient::unwrap(read.payload());
    // A cache time marks stored figures. They are returned as the read-only map together with that
    // time, while live figures are returned as a plain object, so the caller can tell them apart.
    if (read.cachedAt()) {
        DashboardFigures offline = OfflineDataMap(std::move(figures), *read.cachedAt());
        co_return offline;
    }
    DashboardFigures live = std::move(figures);
    co_return live;
}

QCoro::Task<json::object> InsightsRepository::leadAnalyticsNow(InsightsRepository self, int days, QString scope)
{
    const QString path = QString::fromLatin1("/analytics/lead-360");
    const ApiResponse response = co_await self.m_client->get(path, daysAndScope(days, scope));
    json::object figures = ApiClient::unwrap(response.data);
    // This read has no cache validator, so the scope is checked here, after unwrapping. A missing
    // scope fails too.
    if (textOf(figures.if_contains("scope")) != scope)
        throw ApiFailure(QStringLiteral("Chưa xác minh được phạm vi số liệu Lead."));
    co_return figures;
}

QCoro::Task<json::object> InsightsRepository::staffAnalyticsNow(InsightsRepository self, StaffAnalyticsQuery query)
{
    QueryItems items{{QStringLiteral("days"), QString::number(query.days)}};
    // An empty filter counts as absent and is left out of the query, as with the two filters
    // below; only the days are always sent.
    if (query.channelId && !query.channelId->isEmpty())
        items.append({QStringLiteral("channel_id"), *query.channelId});
    if (query.source && !query.source->isEmpty())
        items.append({QStringLiteral("source"), *query.source});
    if (query.userId && !query.userId->isEmpty())
        items.append({QStringLiteral("user_id"), *query.userId});
    const QString path = QString::fromLatin1("/analytics/staff");
    const ApiResponse response = co_await self.m_client->get(path, items);
    json::object figures = ApiClient::unwrap(response.data);
    co_return figures;
}

QCoro::Task<NotificationFeed> InsightsRepository::readNotifications(InsightsRepository self, bool internal)
{
    // The list from itemList() is dropped; the call matters only for what it throws. The flag is
    // captured by value, so the validator stands on its own.
    ReadThroughCache::Validator validate = [internal](const json::value &body) {
        (void)ApiClient::itemList(body);
        if (internal)
            validateInternalFeed(body);
    };
    // Built before the wait: GCC 12 miscompiles string literals inside a co_await expression.
    const QueryItems query{{QString::fromLatin1("limit"), QString::fromLatin1("50")}};
    const QString path = internal ? internalFeedPath : generalFeedPath;
    const CachedRead read = co_await self.m_cache.get(path, query, validate);

    NotificationFeed feed;
    for (const json::object &item : ApiClient::items(read.payload()))
        feed.items.push_back(AppNotification::fromJson(item));
    const json::object *body = read.payload().if_object();
    const json::value *meta = body ? body->if_contains("meta") : nullptr;
    const json::value *unread = meta && meta->is_object() ? meta->get_object().if_contains("unread_count") : nullptr;
    // The server's count wins because it may include notifications beyond the 50 requested.
    // Without it, only the loaded items that have no read time are counted.
    if (unread) {
        feed.unreadCount = apiInt(unread);
    } else {
        feed.unreadCount = std::count_if(feed.items.begin(), feed.items.end(),
                                         [](const AppNotification &n) { return !n.readAt.has_value(); });
    }
    feed.fromSnapshot = read.fromSnapshot();
    feed.snapshotAt = read.cachedAt();
    co_return feed;
}

QCoro::Task<NotificationFeed> InsightsRepository::notificationsNow(InsightsRepository self, AuthSessionPtr session)
{
    // With a single feed there is nothing to join, so its failure reaches the caller unchanged.
    if (!supportsInternalFeed(session.get())) {
        NotificationFeed general = co_await readNotifications(self, false);
        co_return general;
    }

    // Both start at once; each attempt keeps its own outcome.
    QCoro::Task<FeedAttempt> generalTask = attempt(readNotifications(self, false));
    QCoro::Task<FeedAttempt> internalTask = attempt(readNotifications(self, true));
    FeedAttempt general = co_await std::move(generalTask);
    FeedAttempt internal = co_await std::move(internalTask);

    if (general.error && internal.error)
        std::rethrow_exception(general.error);
    // A change of principal fails the whole read even when the other feed arrived, since the two
    // parts might then belong to different accounts.
    if (isPrincipalChange(general.error))
        std::rethrow_exception(general.error);
    if (isPrincipalChange(internal.error))
        std::rethrow_exception(internal.error);

    // At least one feed is present from here on.
    NotificationFeed joined;
    for (FeedAttempt *part : {&general, &internal}) {
        if (!part->feed)
            continue;
        // Only the items are moved out; the part's count and snapshot fields are still read
        // afterwards.
        for (AppNotification &n : part->feed->items)
            joined.items.push_back(std::move(n));
        joined.unreadCount += part->feed->unreadCount;
        joined.fromSnapshot = joined.fromSnapshot || part->feed->fromSnapshot;
    }
    // Newest first. The sort is stable, so items with equal times keep the order in which they
    // were appended, general before internal.
    std::stable_sort(joined.items.begin(), joined.items.end(),
                     [](const AppNotification &a, const AppNotification &b) { return a.createdAt > b.createdAt; });
    // The internal feed's snapshot time takes precedence: with general at 10:00 and internal at
    // 09:00, the joined feed says 09:00. The general time, which may be empty, is used only when
    // the internal feed has none.
    if (internal.feed && internal.feed->snapshotAt)
        joined.snapshotAt = internal.feed->snapshotAt;
    else if (general.feed)
        joined.snapshotAt = general.feed->snapshotAt;
    // The general feed did arrive in this case, as two failures were thrown above. The result
    // holds its items, and the warning tells why the internal ones are absent.
    if (internal.error)
        joined.internalWarning = internalWarningFor(internal.error);
    co_return joined;
}

QCoro::Task<> InsightsRepository::postBound(std::shared_ptr<ApiClient> client, QString path, AuthSessionPtr session)
{
    // Without a session there is no principal to bind the post to, so it fails before any request
    // is made. Inside attempt() this failure is caught like one from the post itself.
    if (!session)
        throw ApiFailure::principalChanged();
    RequestOptions options;
    options.expectedPrincipal = session->principalNamespace();
    options.expectedCredentialGeneration = session->credentialGeneration();
    co_await client->post(path, {}, std::move(options));
}

QCoro::Task<> InsightsRepository::markReadNow(InsightsRepository self, QString id, AuthSessionPtr session)
{
    // The prefix picks the route: "internal:42" posts to /internal/notifications/42/read, and "42"
    // posts to /notifications/42/read.
    if (id.startsWith(internalPrefix)) {
        const std::optional<QString> number = internalNotificationNumber(id);
        // A null session also ends here, with the invalid-notification text, before postBound()
        // could report a changed principal.
        if (!number || !supportsInternalFeed(session.get()))
            throw ApiFailure(QStringLiteral("Thông báo Nội bộ không hợp lệ."));
        const QString path = internalFeedPath + u'/' + *number + QString::fromLatin1("/read");
        co_await postBound(self.m_client, path, session);
        co_return;
    }
    bool fits = false;
    (void)id.toLongLong(&fits);
    // Both checks count: 9999999999999999999 has 19 digits but exceeds the largest qint64,
    // 9223372036854775807, so fits is false, while toLongLong() alone would accept "-5".
    if (!isPositiveDecimalId(id, 19) || !fits)
        throw ApiFailure(QStringLiteral("Thông báo không hợp lệ."));
    const QString path = generalFeedPath + u'/' + id + QString::fromLatin1("/read");
    co_await postBound(self.m_client, path, session);
}

QCoro::Task<> InsightsRepository::markAllReadNow(InsightsRepository self, AuthSessionPtr session)
{
    const QString generalPath = generalFeedPath + QStringLiteral("/read-all");
    // A null session takes this branch too, and postBound() then raises the changed-principal
    // failure.
    if (!supportsInternalFeed(session.get())) {
        co_await postBound(self.m_client, generalPath, session);
        co_return;
    }
    QCoro::Task<PostAttempt> generalTask = attempt(postBound(self.m_client, generalPath, session));
    const QString internalPath = internalFeedPath + QString::fromLatin1("/read-all");
    QCoro::Task<PostAttempt> internalTask = attempt(postBound(self.m_client, internalPath, session));
    const PostAttempt general = co_await std::move(generalTask);
    const PostAttempt internal = co_await std::move(internalTask);
    // Both posts have finished by now, so one list may already be marked although an error is
    // thrown. The general error goes first when there are two.
    if (general.error)
        std::rethrow_exception(general.error);
    if (internal.error)
        std::rethrow_exception(internal.error);
    // With no error left, not done means refused. One success is enough: if general succeeds and
    // internal answers 403, the call returns normally; only two refusals fail.
    if (!general.done && !internal.done)
        throw ApiFailure(QStringLiteral("Tài khoản chưa có quyền đánh dấu thông báo."));
}

} // namespace vudar
