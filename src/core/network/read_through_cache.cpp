#include "core/network/read_through_cache.h"

#include "core/utils/vietnam_time.h"
#include "runtime/shared.h"
#include "runtime/timeout.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <exception>

namespace vudar {

namespace json = boost::json;

CachedRead::CachedRead(json::value payload, std::optional<QDateTime> cachedAt)
    : m_payload(std::make_shared<const json::value>(std::move(payload))), m_cachedAt(std::move(cachedAt))
{
}

struct ReadThroughCache::Core {
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<LocalDatabase> database;
    std::optional<SecureTokenStore> store;
    Options options;

    QDateTime now() const { return options.clock ? options.clock().toUTC() : QDateTime::currentDateTimeUtc(); }
};

namespace {

json::string jsonText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// The pending reads of one client, keyed by cache key. A child of the client, so it goes with it
// and a new client starts empty.
class InFlightReads : public QObject {
public:
    explicit InFlightReads(QObject *client) : QObject(client) {}

    static InFlightReads *of(ApiClient *client)
    {
        for (QObject *child : client->children()) {
            if (auto *table = dynamic_cast<InFlightReads *>(child))
                return table;
        }
        return new InFlightReads(client);
    }

    QHash<QString, rt::Shared<CachedRead>> pending;
};

// Started and left to run: clears the entry once its read has settled, unless a newer read took
// its place meanwhile.
QCoro::Task<> forgetWhenSettled(QPointer<InFlightReads> table, QString key, rt::Shared<CachedRead> read)
{
    co_await read.settled();
    if (!table)
        co_return;
    if (const auto found = table->pending.constFind(key); found != table->pending.constEnd() && *found == read)
        table->pending.erase(found);
}

// Who a snapshot belongs to. Snapshots are keyed by this, and a fallback or a write goes ahead
// only while the current session still has the same owner.
struct Owner {
    QString principal;
    QString generation;
    UserRole role;
    bool operator==(const Owner &) const = default;
};

std::optional<Owner> ownerOf(const AuthSessionPtr &session)
{
    if (!session)
        return std::nullopt;
    try {
        return Owner{session->principalNamespace(), session->credentialGeneration(), session->user().role};
    } catch (...) {
        return std::nullopt; // a session without a stable identity owns nothing
    }
}

bool sameOwner(const AuthSessionPtr &current, const AuthSessionPtr &original)
{
    const std::optional<Owner> a = ownerOf(current);
    const std::optional<Owner> b = ownerOf(original);
    return a && b && *a == *b;
}

// The snapshot's payload and time, when it has both and is recent enough. A time ahead of the
// clock passes: the stored time is ours, and refusing it would only hide the data.
std::optional<CachedRead> freshSnapshot(const std::optional<json::object> &snapshot, const QDateTime &now)
{
    if (!snapshot)
        return std::nullopt;
    const json::value *payload = snapshot->if_contains("payload");
    if (!payload)
        return std::nullopt;
    const std::optional<QDateTime> storedAt = parseApiTime(snapshot->if_contains("cached_at"));
    if (!storedAt)
        return std::nullopt;
    if (storedAt->msecsTo(now) > ReadThroughCache::offlineWindowSeconds * 1000)
        return std::nullopt;
    return CachedRead(*payload, storedAt->toUTC());
}

} // namespace

ReadThroughCache::ReadThroughCache(std::shared_ptr<ApiClient> client, std::shared_ptr<LocalDatabase> database,
                                   std::optional<SecureTokenStore> store, Options options)
    : m_core(std::make_shared<Core>(Core{std::move(client), std::move(database), std::move(store), std::move(options)}))
{
}

QCoro::Task<CachedRead> ReadThroughCache::get(QString path, QueryItems query, Validator validate, QString scope,
                                              bool allowOffline, RequestOptions options) const
{
    return read(m_core, std::move(path), std::move(query), std::move(validate), std::move(scope), allowOffline,
                std::move(options));
}

QCoro::Task<CachedRead> ReadThroughCache::read(std::shared_ptr<Core> core, QString path, QueryItems query,
                                               Validator validate, QString scope, bool allowOffline, RequestOptions options)
{
    AuthSessionPtr session;
    if (core->store)
        session = co_await rt::withTimeout(core->store->readSession(), core->options.sessionTimeout);
    const QString key = cacheKey(core->client->config(), session.get(), path, query, scope);

    // Looked up and filled without a wait in between, so identical reads always meet.
    InFlightReads *table = InFlightReads::of(core->client.get());
    if (const auto found = table->pending.constFind(key); found != table->pending.constEnd() && !found->isReady()) {
        const rt::Shared<CachedRead> joined = *found;
        co_return co_await joined;
    }
    const rt::Shared<CachedRead> started(load(core, key, std::move(session), std::move(path), std::move(query),
                                              std::move(validate), allowOffline, std::move(options)));
    table->pending.insert(key, started);
    forgetWhenSettled(QPointer<InFlightReads>(table), key, started);
    co_return co_await started;
}

QCoro::Task<CachedRead> ReadThroughCache::load(std::shared_ptr<Core> core, QString key, AuthSessionPtr session,
                                               QString path, QueryItems query, Validator validate, bool allowOffline,
                                               RequestOptions options)
{
    std::optional<HttpError> failure;
    ApiResponse response;
    try {
        response = co_await core->client->get(std::move(path), std::move(query), std::move(options));
    } catch (const HttpException &error) {
        failure = error.error();
    } catch (const ApiFailure &own) {
        failure = HttpError::carrying(own);
    }
    if (failure)
        co_return co_await fallback(core, std::move(key), std::move(session), std::move(*failure), std::move(validate),
                                    allowOffline);

    if (validate)
        validate(response.data);
    CachedRead answer(std::move(response.data));
    // Written on the side: the answer does not wait for a copy whose failure changes nothing and
    // that only a later request reads, once it has failed; the database runs its operations in
    // the order they were asked for.
    if (allowOffline && core->database && session)
        keepSnapshot(core, std::move(key), std::move(session), answer, std::move(response.bytes));
    co_return answer;
}

QCoro::Task<> ReadThroughCache::keepSnapshot(std::shared_ptr<Core> core, QString key, AuthSessionPtr session,
                                             CachedRead answer, QByteArray text)
{
    try {
        // The session may have moved on while the request ran (a refresh that changed the role
        // does not stop the answer); keep it only under the owner its key names.
        const AuthSessionPtr current = co_await core->store->readSession();
        if (!sameOwner(current, session))
            co_return;
        if (!text.isEmpty())
            co_await core->database->writeHttpSnapshotText(std::move(key), std::move(text));
        else
            co_await core->database->writeHttpSnapshot(std::move(key), answer.payload());
    } catch (...) {
        // A snapshot is a convenience: nothing depends on it being kept.
    }
}

QCoro::Task<CachedRead> ReadThroughCache::fallback(std::shared_ptr<Core> core, QString key, AuthSessionPtr session,
                                                   HttpError error, Validator validate, bool allowOffline)
{
    const ApiFailure mapped = ApiFailure::fromTransport(error);
    if (!allowOffline || !offlineEligible(error) || !session || !core->database || !core->store)
        mapped.rethrow();

    std::optional<CachedRead> answer;
    std::exception_ptr replacement;
    try {
        const AuthSessionPtr current =
            co_await rt::withTimeout(core->store->readSession(), core->options.sessionTimeout);
        if (!sameOwner(current, session))
            throw ApiFailure::principalChanged();
        const std::optional<json::object> snapshot =
            co_await rt::withTimeout(core->database->readHttpSnapshot(key), core->options.localTimeout);
        answer = freshSnapshot(snapshot, core->now());
        if (answer && validate)
            validate(answer->payload());
    } catch (const ApiFailure &) {
        // The account changed, or the validator refused the snapshot with a failure of its own.
        answer.reset();
        replacement = std::current_exception();
    } catch (...) {
        answer.reset();
    }
    if (replacement)
        std::rethrow_exception(replacement);
    if (!answer)
        mapped.rethrow();
    co_return *answer;
}

QString ReadThroughCache::cacheKey(const AppConfig &config, const AuthSession *session, const QString &path,
                                   const QueryItems &query, const QString &scope)
{
    json::array items;
    items.emplace_back(jsonText(config.profile().key()));
    if (session) {
        items.emplace_back(jsonText(session->principalNamespace()));
        items.emplace_back(jsonText(session->credentialGeneration()));
        items.emplace_back(jsonText(session->user().role.name()));
    } else {
        items.emplace_back(nullptr);
        items.emplace_back(nullptr);
        items.emplace_back(nullptr);
    }
    items.emplace_back(jsonText(path));

    // By key in ascending order. A key sent more than once keeps all its values, in the order
    // sent, so two different requests never share a key.
    QMap<QString, QStringList> grouped;
    for (const auto &[name, value] : query)
        grouped[name].append(value);
    json::object parameters;
    for (auto it = grouped.cbegin(); it != grouped.cend(); ++it) {
        if (it->size() == 1) {
            parameters[jsonText(it.key())] = jsonText(it->first());
            continue;
        }
        json::array values;
        for (const QString &value : *it)
            values.emplace_back(jsonText(value));
        parameters[jsonText(it.key())] = std::move(values);
    }
    items.emplace_back(std::move(parameters));
    if (!scope.isEmpty())
        items.emplace_back(jsonText(scope));

    const std::string text = json::serialize(items);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())), QCryptographicHash::Sha256);
    return QStringLiteral("http-v1:") + QString::fromLatin1(digest.toHex());
}

bool ReadThroughCache::offlineEligible(const HttpError &error)
{
    if (error.failure) {
        const std::optional<QString> &code = error.failure->code();
        if (code && (*code == ApiFailureCode::authRefreshUnavailable || *code == ApiFailureCode::invalidResponse))
            return true;
    }
    if (!error.status) {
        if (error.timedOut)
            return true;
        switch (error.networkError) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
            return true;
        case QNetworkReply::UnknownNetworkError:
            // What an unreachable network or host is reported as. The client's own refusals carry
            // their failure with this same default and were never sent.
            return !error.failure;
        default:
            // Cancelled, a rejected certificate, a broken answer: not a connection problem.
            return false;
        }
    }
    const int status = *error.status;
    return status == 408 || status == 429 || status >= 500;
}

} // namespace vudar
