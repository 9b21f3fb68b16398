#include "core/storage/local_database.h"

#include "core/storage/local_database_core.h"
#include "core/utils/utc_text.h"
#include "runtime/timeout.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace vudar {

LocalDatabase::LocalDatabase(SecureTokenStore store, std::optional<QString> expectedPrincipal, Options options)
    : m_core(std::make_shared<Core>(Core{std::move(store), std::move(expectedPrincipal), std::move(options)}))
{
    if (!m_core->options.clock)
        m_core->options.clock = [] { return QDateTime::currentDateTimeUtc(); };
}

LocalDatabase::~LocalDatabase()
{
    const LocalDatabaseHandle handle = m_core->forget();
    if (!handle.isNull())
        m_core->worker->post([connection = handle.m_connection] { connection->close(); });
}

const std::optional<QString> &LocalDatabase::expectedPrincipal() const
{
    return m_core->expectedPrincipal;
}

QString LocalDatabase::utcText(const QDateTime &time)
{
    if (!time.isValid())
        return QStringLiteral("1970-01-01T00:00:00.000Z");
    char text[40];
    if (writeUtcText(time.toMSecsSinceEpoch(), text))
        return QString::fromLatin1(text, 24);
    // Outside four digits (and before year 1, where QDate has no year 0): the general path.
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", date.year(), date.month(), date.day(), clock.hour(),
                  clock.minute(), clock.second(), clock.msec());
    return QString::fromLatin1(text);
}

std::chrono::seconds LocalDatabase::retryDelay(qint64 attemptCount)
{
    return std::chrono::seconds(2LL << std::clamp<qint64>(attemptCount, 0, 8));
}

QString LocalDatabase::now() const
{
    return utcText(m_core->options.clock());
}

// --- Opening and closing -----------------------------------------------------------------------

QCoro::Task<LocalDatabaseHandle> LocalDatabase::database() const
{
    return resolve(m_core);
}

QCoro::Task<LocalDatabaseHandle> LocalDatabase::resolve(std::shared_ptr<Core> core)
{
    // Anchored in full: a bare "$" would also accept a name ending in a line break.
    static const QRegularExpression namePattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]+\\.db")));
    const rt::ArrivalOrder::Turn turn = core->order.arrive();
    const quint64 generation = core->generation;
    while (generation == core->generation) {
        const AuthSessionPtr session = co_await core->store.readSession();
        std::optional<QString> principal;
        if (session) {
            try {
                principal = session->principalNamespace();
            } catch (const rt::FormatException &) {
                // A user without valid ids belongs to no principal.
            }
        }
        if (!principal || !core->expectedPrincipal || *principal != *core->expectedPrincipal)
            throw rt::StateError(principalMismatchMessage);

        // The name of the session just checked, not of a second read: that one could already
        // belong to someone else, and on a keychain every read is a round trip.
        const QString name = core->store.databaseFileNameOf(session);
        if (generation != core->generation)
            throw rt::StateError(ownerChangedMessage);
        // The name rarely changes: only a new one goes through the pattern.
        if (name != core->checkedName) {
            if (!namePattern.match(name).hasMatch())
                throw rt::StateError(invalidNamespaceMessage);
            core->checkedName = name;
        }

        if (!core->opening.isNull()) {
            // Its failure is this caller's failure; on success look again.
            co_await core->opening;
            continue;
        }
        if (!core->open.isNull() && core->openName == name) {
            // A copy: QCoro's co_return moves from a non-const lvalue.
            if (turn.isReached())
                co_return LocalDatabaseHandle(core->open);
        } else {
            const rt::Shared<LocalDatabaseHandle> opening(openConnection(core, name, generation));
            core->opening = opening;
            try {
                LocalDatabaseHandle handle = co_await opening;
                if (core->opening == opening)
                    core->opening = {};
                if (turn.isReached())
                    co_return handle;
            } catch (...) {
                if (core->opening == opening)
                    core->opening = {};
                throw;
            }
        }
        // An earlier caller has no handle yet: after it has (and has queued its job), look again.
        co_await turn.reached();
    }
    throw rt::StateError(ownerChangedMessage);
}

QCoro::Task<LocalDatabaseHandle> LocalDatabase::openConnection(std::shared_ptr<Core> core, QString name, quint64 generation)
{
    if (!core->open.isNull()) {
        const LocalDatabaseHandle previous = std::exchange(core->open, {});
        core->openName.reset();
        co_await closeHandle(previous);
    }
    if (generation != core->generation)
        throw rt::StateError(ownerChangedMessage);
    core->open = {};
    core->openName.reset();

    // On failure the connection is destroyed inside the job, which closes it.
    auto opening = core->worker->call([hook = core->options.onConnected] {
        std::shared_ptr<SqliteConnection> opened = SqliteConnection::open(QStringLiteral(":memory:"));
        if (hook)
            hook(*opened);
        localdb::prepareSchema(*opened);
        return opened;
    });
    std::shared_ptr<SqliteConnection> connection = co_await opening;
    const LocalDatabaseHandle handle(core->worker, std::move(connection));
    if (generation != core->generation) {
        co_await closeHandle(handle);
        throw rt::StateError(closedDuringOpenMessage);
    }
    core->open = handle;
    core->openName = name;
    co_return handle;
}

QCoro::Task<> LocalDatabase::closeHandle(LocalDatabaseHandle handle)
{
    auto closing = handle.m_worker->call([connection = handle.m_connection.get()] { connection->close(); });
    co_await closing;
}

QCoro::Task<> LocalDatabase::close()
{
    return closeNow(m_core);
}

QCoro::Task<> LocalDatabase::closeNow(std::shared_ptr<Core> core)
{
    const LocalDatabaseHandle handle = core->forget();
    if (handle.isNull())
        co_return;
    auto closing = rt::withTimeout(closeHandle(handle), core->options.closeTimeout);
    co_await closing;
}

} // namespace vudar
