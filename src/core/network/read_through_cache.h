#pragma once

#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "core/network/api_client.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <boost/json/value.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// One answer of ReadThroughCache. Callers that shared a request get copies that point at the same
// payload, so a big list is decoded and held once.
class CachedRead {
public:
    explicit CachedRead(boost::json::value payload, std::optional<QDateTime> cachedAt = std::nullopt);

    // The response body as decoded JSON.
    const boost::json::value &payload() const { return *m_payload; }
    // Absent for a live answer; for an answer from a snapshot, the UTC time it was stored.
    const std::optional<QDateTime> &cachedAt() const { return m_cachedAt; }
    bool fromSnapshot() const { return m_cachedAt.has_value(); }

    // The very same answer (one request, one decoded body), not merely an equal one.
    bool isSameAnswer(const CachedRead &other) const { return m_payload == other.m_payload && m_cachedAt == other.m_cachedAt; }

private:
    std::shared_ptr<const boost::json::value> m_payload;
    std::optional<QDateTime> m_cachedAt;
};

struct ReadThroughCacheOptions {
    // Bound on each snapshot read. Writes are never waited for.
    std::chrono::milliseconds localTimeout{500};
    // Bound on each session read from the token store.
    std::chrono::milliseconds sessionTimeout{6000};
    // The current time; the system's UTC clock when empty.
    std::function<QDateTime()> clock;
};

// The repositories' list and dashboard GETs. Identical requests in flight on one client share one
// request and one answer; each good answer is kept as a snapshot in the principal's local database;
// and when the backend cannot be reached, the last snapshot of the same principal, credential
// generation and role, at most 30 days old, answers instead, marked with its time.
//
// A cheap handle: copies share the client, database and store. The in-flight table belongs to the
// client object and goes with it, so a new session (a new client) never joins an old request.
// UI thread only.
class ReadThroughCache {
public:
    using Options = ReadThroughCacheOptions;
    // Throws when the decoded body is not acceptable; its result is ignored.
    using Validator = std::function<void(const boost::json::value &)>;

    static constexpr qint64 offlineWindowSeconds = 30 * 24 * 3600;

    // The database and the token store may be absent: then nothing is stored and no snapshot is used.
    ReadThroughCache(std::shared_ptr<ApiClient> client, std::shared_ptr<LocalDatabase> database,
                     std::optional<SecureTokenStore> store, Options options = {});

    // GET `path` with `query` through the client. `scope` separates answers that differ by the
    // caller's read scope; with `allowOffline` false nothing is stored and no snapshot is used.
    // Throws ApiFailure, the validator's own failure, or rt::TimeoutException when the session
    // could not be read in time.
    // `options` go to the client with the request.
    QCoro::Task<CachedRead> get(QString path, QueryItems query, Validator validate, QString scope = {},
                                bool allowOffline = true, RequestOptions options = {}) const;

    // "http-v1:" and the SHA-256 of what identifies the answer: profile, principal, credential
    // generation, role, path, query (by key, whatever the order sent) and a non-empty scope.
    static QString cacheKey(const AppConfig &config, const AuthSession *session, const QString &path,
                            const QueryItems &query, const QString &scope = {});

    // Whether a failed request may be answered from a snapshot: the backend was not reached or
    // is overloaded, or a refresh or its answer could not be trusted this time.
    static bool offlineEligible(const HttpError &error);

private:
    struct Core;

    static QCoro::Task<CachedRead> read(std::shared_ptr<Core> core, QString path, QueryItems query, Validator validate,
                                        QString scope, bool allowOffline, RequestOptions options);
    static QCoro::Task<CachedRead> load(std::shared_ptr<Core> core, QString key, AuthSessionPtr session, QString path,
                                        QueryItems query, Validator validate, bool allowOffline, RequestOptions options);
    static QCoro::Task<CachedRead> fallback(std::shared_ptr<Core> core, QString key, AuthSessionPtr session,
                                            HttpError error, Validator validate, bool allowOffline);
    // The answer shares its payload, so the snapshot is written without copying it; from the
    // received text when there is one. Never throws.
    static QCoro::Task<> keepSnapshot(std::shared_ptr<Core> core, QString key, AuthSessionPtr session, CachedRead answer,
                                      QByteArray text);

    std::shared_ptr<Core> m_core;
};

} // namespace vudar
