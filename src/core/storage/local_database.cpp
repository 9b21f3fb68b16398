#include "core/storage/local_database.h"

#include "core/utils/utc_text.h"
#include "runtime/arrival_order.h"
#include "runtime/errors.h"
#include "runtime/shared.h"
#include "runtime/timeout.h"

#include <QRegularExpression>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/serializer.hpp>
#include <boost/json/string.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace vudar {

namespace json = boost::json;

namespace {

// --- Schema ------------------------------------------------------------------------------------

void createSchema(SqliteConnection &connection)
{
    connection.execute("CREATE TABLE conversations (id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL, payload TEXT NOT NULL, "
                       "updated_at TEXT NOT NULL)");
    connection.execute("CREATE TABLE messages (id TEXT PRIMARY KEY, local_id TEXT UNIQUE, conversation_id TEXT NOT NULL, "
                       "payload TEXT NOT NULL, created_at TEXT NOT NULL)");
    connection.execute("CREATE INDEX idx_messages_conversation_created ON messages(conversation_id, created_at)");
    connection.execute("CREATE TABLE vudar (id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL, payload TEXT NOT NULL, "
                       "updated_at TEXT NOT NULL)");
    connection.execute("CREATE TABLE outbox (local_id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL, kind TEXT NOT NULL, "
                       "payload TEXT NOT NULL, attempt_count INTEGER NOT NULL DEFAULT 0, is_retryable INTEGER NOT NULL DEFAULT 1, "
                       "next_attempt_at TEXT NOT NULL, created_at TEXT NOT NULL)");
    connection.execute("CREATE TABLE processed_events (event_id TEXT PRIMARY KEY, processed_at TEXT NOT NULL)");
    connection.execute("CREATE TABLE drafts (conversation_id TEXT PRIMARY KEY, content TEXT NOT NULL, updated_at TEXT NOT NULL)");
    connection.execute("CREATE TABLE app_state (state_key TEXT PRIMARY KEY, state_value TEXT NOT NULL, updated_at TEXT NOT NULL)");
}

void upgradeSchema(SqliteConnection &connection, qint64 from)
{
    if (from < 2)
        connection.execute("CREATE TABLE IF NOT EXISTS app_state (state_key TEXT PRIMARY KEY, state_value TEXT NOT NULL, "
                           "updated_at TEXT NOT NULL)");
    if (from < 3)
        connection.execute("ALTER TABLE outbox ADD COLUMN is_retryable INTEGER NOT NULL DEFAULT 1");
    if (from < 4) {
        // Copies written by older record formats: dropped, the server has them.
        connection.execute("DELETE FROM messages");
        connection.execute("DELETE FROM conversations");
        connection.execute("DELETE FROM vudar");
    }
    if (from < 5)
        connection.execute("DELETE FROM conversations");
}

// Configuration on every open, then creation or upgrade to the current version in one
// exclusive transaction. An in-memory database always meets version 0 here.
void prepareSchema(SqliteConnection &connection)
{
    connection.execute("PRAGMA foreign_keys = ON");
    // Asked for, but SQLite keeps an in-memory database in its own journal mode; the answer
    // row is ignored.
    connection.execute("PRAGMA journal_mode = WAL");
    if (connection.queryInt("PRAGMA user_version") == LocalDatabase::schemaVersion)
        return;
    SqliteTransaction transaction(connection, SqliteTransaction::Mode::Exclusive);
    const qint64 version = connection.queryInt("PRAGMA user_version");
    if (version == 0)
        createSchema(connection);
    else if (version < LocalDatabase::schemaVersion)
        upgradeSchema(connection, version);
    connection.execute("PRAGMA user_version = 5");
    transaction.commit();
}

// --- JSON --------------------------------------------------------------------------------------

json::string jsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(utf8.constData(), std::size_t(utf8.size()));
}

// A stored payload that must be a JSON object; anything else means the row is unusable.
json::object parseStoredObject(std::string_view text)
{
    boost::system::error_code error;
    json::value value = json::parse(text, error);
    if (error)
        throw rt::FormatException(QStringLiteral("Stored payload is not valid JSON: %1").arg(QString::fromStdString(error.message())));
    if (!value.is_object())
        throw rt::FormatException(QStringLiteral("Stored payload is not a JSON object."));
    return std::move(value.as_object());
}

// The stored message's delivery status (and, when given, its error code), rewritten in its
// payload. Nothing happens when no message has the local id.
void rewriteDeliveryStatus(SqliteConnection &connection, const QString &localId, const QString &status,
                           const std::optional<QString> &errorCode)
{
    QString id;
    json::object payload;
    {
        auto select = connection.statement("SELECT id, payload FROM messages WHERE local_id = ? LIMIT 1");
        select.bindText(1, localId);
        if (!select.next())
            return;
        id = select.text(0);
        payload = parseStoredObject(select.utf8(1));
    }
    payload["delivery_status"] = jsonString(status);
    if (errorCode)
        payload["error_code"] = jsonString(*errorCode);
    connection.statement("UPDATE messages SET payload = ? WHERE id = ?").bindText(1, json::serialize(payload)).bindText(2, id).run();
}

std::optional<QString> readState(SqliteConnection &connection, const QString &key)
{
    auto select = connection.statement("SELECT state_value FROM app_state WHERE state_key = ? LIMIT 1");
    select.bindText(1, key);
    if (!select.next())
        return std::nullopt;
    return select.text(0);
}

void writeState(SqliteConnection &connection, const QString &key, std::string_view value, const QString &now)
{
    connection.statement("INSERT OR REPLACE INTO app_state (state_key, state_value, updated_at) VALUES (?, ?, ?)")
        .bindText(1, key)
        .bindBorrowedText(2, value)
        .bindText(3, now)
        .run();
}

const QString realtimeCursorKey = QStringLiteral("realtime_cursor");
const QString internalNoteKind = QStringLiteral("internal_note");

// The columns of an OutboxEntry, in its order. Due entries are bound to the current time.
#define OUTBOX_SELECT "SELECT local_id, conversation_id, kind, payload, attempt_count, is_retryable, next_attempt_at, created_at FROM outbox "
#define OUTBOX_DUE "is_retryable = 1 AND next_attempt_at <= ?"
// rowid breaks ties between entries enqueued within the same millisecond: first in, first out.
const char *const outboxByLocalId = OUTBOX_SELECT "WHERE local_id = ? ORDER BY created_at ASC, rowid ASC LIMIT 50";
const char *const outboxDueEntries = OUTBOX_SELECT "WHERE " OUTBOX_DUE " ORDER BY created_at ASC, rowid ASC LIMIT 50";
const char *const outboxEntryNow = OUTBOX_SELECT "WHERE local_id = ? LIMIT 1";
const char *const outboxEntryIfDue = OUTBOX_SELECT "WHERE local_id = ? AND " OUTBOX_DUE " LIMIT 1";
#undef OUTBOX_DUE
#undef OUTBOX_SELECT

QList<OutboxEntry> readOutboxRows(SqliteStatement &select)
{
    QList<OutboxEntry> rows;
    while (select.next()) {
        rows.append(OutboxEntry{select.text(0), select.text(1), select.text(2), select.text(3), select.integer(4), select.integer(5),
                                select.text(6), select.text(7)});
    }
    return rows;
}

} // namespace

// --- The object --------------------------------------------------------------------------------

struct LocalDatabase::Core {
    SecureTokenStore store;
    std::optional<QString> expectedPrincipal;
    Options options;
    std::shared_ptr<SqliteWorker> worker = std::make_shared<SqliteWorker>(QStringLiteral("LocalDatabase"));
    LocalDatabaseHandle open;
    std::optional<QString> openName;
    rt::Shared<LocalDatabaseHandle> opening;
    // Handles go out in the order they were asked for. A caller that waited for the open reads
    // the session again, and that read may queue behind a later caller's: without this, two
    // writes to one key issued during the first open could land in the wrong order.
    rt::ArrivalOrder order;
    quint64 generation = 0;
    // The last store name that had the required form.
    QString checkedName;
    // The length of the last snapshot text: the next one, often of the same list, starts there.
    std::size_t snapshotLength = 0;

    // Everything a close forgets, and the handle that was open.
    LocalDatabaseHandle forget() {
        ++generation;
        opening = {};
        openName.reset();
        return std::exchange(open, {});
    }
};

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
        prepareSchema(*opened);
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

// Every operation: the current principal's handle, then one job on the worker.
template <typename F>
QCoro::Task<std::invoke_result_t<F &, SqliteConnection &>> LocalDatabase::runJob(std::shared_ptr<Core> core, F job)
{
    const LocalDatabaseHandle handle = co_await resolve(core);
    auto call = handle.m_worker->call([connection = handle.m_connection.get(), &job] { return job(*connection); });
    co_return co_await call;
}

// --- Drafts ------------------------------------------------------------------------------------

QCoro::Task<QString> LocalDatabase::readDraft(QString conversationId)
{
    return runJob(m_core, [conversationId = std::move(conversationId)](SqliteConnection &connection) {
        auto select = connection.statement("SELECT content FROM drafts WHERE conversation_id = ? LIMIT 1");
        select.bindText(1, conversationId);
        return select.next() ? select.text(0) : QString();
    });
}

QCoro::Task<> LocalDatabase::saveDraft(QString conversationId, QString text)
{
    return runJob(m_core, [conversationId = std::move(conversationId), text = std::move(text), now = now()](SqliteConnection &connection) {
        if (text.trimmed().isEmpty()) {
            connection.statement("DELETE FROM drafts WHERE conversation_id = ?").bindText(1, conversationId).run();
            return;
        }
        connection.statement("INSERT OR REPLACE INTO drafts (conversation_id, content, updated_at) VALUES (?, ?, ?)")
            .bindText(1, conversationId)
            .bindText(2, text)
            .bindText(3, now)
            .run();
    });
}

QCoro::Task<bool> LocalDatabase::clearDraftIfCurrent(QString conversationId, QString text)
{
    return runJob(m_core, [conversationId = std::move(conversationId), text = std::move(text)](SqliteConnection &connection) {
        return connection.statement("DELETE FROM drafts WHERE conversation_id = ? AND content = ?")
                   .bindText(1, conversationId)
                   .bindText(2, text)
                   .run() > 0;
    });
}

// --- Realtime bookkeeping ----------------------------------------------------------------------

namespace {

qint64 storedCursor(SqliteConnection &connection)
{
    const std::optional<QString> text = readState(connection, realtimeCursorKey);
    if (!text)
        return 0;
    bool ok = false;
    const qint64 cursor = text->toLongLong(&ok);
    return ok ? cursor : 0;
}

void advanceCursor(SqliteConnection &connection, qint64 cursor, const QString &now)
{
    if (cursor <= 0 || cursor <= storedCursor(connection))
        return;
    writeState(connection, realtimeCursorKey, QString::number(cursor).toStdString(), now);
}

bool insertProcessedEvent(SqliteConnection &connection, const QString &eventId, const QString &now)
{
    try {
        connection.statement("INSERT INTO processed_events (event_id, processed_at) VALUES (?, ?)")
            .bindText(1, eventId)
            .bindText(2, now)
            .run();
        return true;
    } catch (const SqliteError &error) {
        // Only "already there" is an answer; any other failure means the event may be lost.
        if (error.code() == SQLITE_CONSTRAINT_PRIMARYKEY || error.code() == SQLITE_CONSTRAINT_UNIQUE)
            return false;
        throw;
    }
}

} // namespace

QCoro::Task<qint64> LocalDatabase::readEventCursor()
{
    return runJob(m_core, [](SqliteConnection &connection) { return storedCursor(connection); });
}

QCoro::Task<> LocalDatabase::saveEventCursor(qint64 cursor)
{
    // Read and write in one job, so nothing can slip in between the comparison and the write.
    return runJob(m_core, [cursor, now = now()](SqliteConnection &connection) { advanceCursor(connection, cursor, now); });
}

QCoro::Task<bool> LocalDatabase::markEventProcessed(QString eventId)
{
    return runJob(m_core, [eventId = std::move(eventId), now = now()](SqliteConnection &connection) {
        return insertProcessedEvent(connection, eventId, now);
    });
}

QCoro::Task<bool> LocalDatabase::recordEvent(QString eventId, std::optional<qint64> cursor)
{
    return runJob(m_core, [eventId = std::move(eventId), cursor, now = now()](SqliteConnection &connection) {
        SqliteTransaction transaction(connection);
        if (!insertProcessedEvent(connection, eventId, now))
            return false;
        if (cursor)
            advanceCursor(connection, *cursor, now);
        transaction.commit();
        return true;
    });
}

// --- Response snapshots ------------------------------------------------------------------------

QCoro::Task<std::optional<json::object>> LocalDatabase::readHttpSnapshot(QString key)
{
    auto reading = runJob(m_core, [key = std::move(key)](SqliteConnection &connection) -> std::optional<std::string> {
        auto select = connection.statement("SELECT state_value FROM app_state WHERE state_key = ? LIMIT 1");
        select.bindText(1, key);
        if (!select.next())
            return std::nullopt;
        return std::string(select.utf8(0));
    });
    const std::optional<std::string> text = co_await reading;
    if (!text)
        co_return std::nullopt;
    // Parsed here, where the tree is used and freed: a tree built on the worker and freed on this
    // thread costs more than the parse itself.
    // An unreadable snapshot is as good as none: the caller fetches afresh.
    boost::system::error_code error;
    json::value value = json::parse(*text, error);
    if (error || !value.is_object())
        co_return std::nullopt;
    json::object snapshot = std::move(value.as_object());
    co_return snapshot;
}

QCoro::Task<> LocalDatabase::writeHttpSnapshot(QString key, const json::value &payload)
{
    // The text of {"cached_at": now, "payload": payload}, written out here rather than built as
    // an object: a page's payload is then neither copied nor held until the job runs.
    const QString now = this->now();
    std::string text = "{\"cached_at\":\"" + now.toStdString() + "\",\"payload\":";
    // Serialised straight into the text, growing it as a page needs, instead of into a string of
    // its own that is then copied.
    json::serializer serializer;
    serializer.reset(&payload);
    std::size_t used = text.size();
    text.resize(std::max<std::size_t>(4096, m_core->snapshotLength + 64));
    while (!serializer.done()) {
        if (used == text.size())
            text.resize(2 * text.size());
        used += serializer.read(text.data() + used, text.size() - used).size();
    }
    text.resize(used);
    text += '}';
    m_core->snapshotLength = text.size();
    return runJob(m_core, [key = std::move(key), text = std::move(text), now](SqliteConnection &connection) {
        writeState(connection, key, text, now);
    });
}

// --- Outbox ------------------------------------------------------------------------------------

QCoro::Task<> LocalDatabase::enqueueOutbox(QString conversationId, QString kind, QString localId, json::object payload)
{
    return runJob(m_core, [conversationId = std::move(conversationId), kind = std::move(kind), localId = std::move(localId),
                           payload = json::serialize(payload), now = now()](SqliteConnection &connection) {
        connection
            .statement("INSERT OR IGNORE INTO outbox (local_id, conversation_id, kind, payload, attempt_count, is_retryable, "
                       "next_attempt_at, created_at) VALUES (?, ?, ?, ?, 0, ?, ?, ?)")
            .bindText(1, localId)
            .bindText(2, conversationId)
            .bindText(3, kind)
            .bindText(4, std::string_view(payload))
            .bindInt(5, kind == internalNoteKind ? 0 : 1)
            .bindText(6, now)
            .bindText(7, now)
            .run();
    });
}

QCoro::Task<QList<OutboxEntry>> LocalDatabase::pendingOutbox(std::optional<QString> localId)
{
    return runJob(m_core, [localId = std::move(localId), now = now()](SqliteConnection &connection) {
        if (localId) {
            auto select = connection.statement(outboxByLocalId);
            select.bindText(1, *localId);
            return readOutboxRows(select);
        }
        auto select = connection.statement(outboxDueEntries);
        select.bindText(1, now);
        return readOutboxRows(select);
    });
}

QCoro::Task<std::optional<OutboxEntry>> LocalDatabase::outboxEntry(QString localId, bool dueOnly)
{
    return runJob(m_core, [localId = std::move(localId), dueOnly, now = now()](SqliteConnection &connection) {
        auto select = connection.statement(dueOnly ? outboxEntryIfDue : outboxEntryNow);
        select.bindText(1, localId);
        if (dueOnly)
            select.bindText(2, now);
        const QList<OutboxEntry> rows = readOutboxRows(select);
        return rows.isEmpty() ? std::nullopt : std::optional<OutboxEntry>(rows.first());
    });
}

QCoro::Task<> LocalDatabase::scheduleOutboxRetry(QString localId, qint64 attemptCount)
{
    const QString due = utcText(m_core->options.clock().addSecs(retryDelay(attemptCount).count()));
    return runJob(m_core, [localId = std::move(localId), attemptCount, due](SqliteConnection &connection) {
        connection.statement("UPDATE outbox SET attempt_count = ?, is_retryable = 1, next_attempt_at = ? WHERE local_id = ?")
            .bindInt(1, attemptCount)
            .bindText(2, due)
            .bindText(3, localId)
            .run();
    });
}

QCoro::Task<> LocalDatabase::markOutboxPermanent(QString localId)
{
    return runJob(m_core, [localId = std::move(localId)](SqliteConnection &connection) {
        connection.statement("UPDATE outbox SET is_retryable = 0 WHERE local_id = ?").bindText(1, localId).run();
    });
}

QCoro::Task<> LocalDatabase::removeOutbox(QString localId)
{
    return runJob(m_core, [localId = std::move(localId)](SqliteConnection &connection) {
        connection.statement("DELETE FROM outbox WHERE local_id = ?").bindText(1, localId).run();
    });
}

QCoro::Task<> LocalDatabase::markNoteRetrySafe(QString localId)
{
    return runJob(m_core, [localId = std::move(localId)](SqliteConnection &connection) {
        SqliteTransaction transaction(connection);
        json::object payload;
        {
            auto select = connection.statement("SELECT payload FROM outbox WHERE local_id = ? AND kind = ? LIMIT 1");
            select.bindText(1, localId).bindText(2, internalNoteKind);
            if (!select.next())
                return;
            payload = parseStoredObject(select.utf8(0));
        }
        payload["_native_note_safe_retry"] = true;
        connection.statement("UPDATE outbox SET payload = ? WHERE local_id = ?").bindText(1, json::serialize(payload)).bindText(2, localId).run();
        transaction.commit();
    });
}

namespace {

const char *const windowBlockKey = "_native_messenger_window_block";
const QString failedStatus = QStringLiteral("failed");

// The entry is parked with the reason in its payload and its message shows the failure, both or
// neither.
void blockForWindow(SqliteConnection &connection, const QString &localId, const QString &errorCode)
{
    SqliteTransaction transaction(connection);
    std::optional<json::object> payload;
    {
        auto select = connection.statement("SELECT payload FROM outbox WHERE local_id = ? LIMIT 1");
        select.bindText(1, localId);
        if (select.next())
            payload = parseStoredObject(select.utf8(0));
    }
    if (payload) {
        (*payload)[windowBlockKey] = jsonString(errorCode);
        connection.statement("UPDATE outbox SET payload = ?, is_retryable = 0 WHERE local_id = ?")
            .bindText(1, json::serialize(*payload))
            .bindText(2, localId)
            .run();
    }
    rewriteDeliveryStatus(connection, localId, failedStatus, errorCode);
    transaction.commit();
}

} // namespace

QCoro::Task<> LocalDatabase::markWindowBlocked(QString localId, QString errorCode)
{
    return runJob(m_core, [localId = std::move(localId), errorCode = std::move(errorCode)](SqliteConnection &connection) {
        blockForWindow(connection, localId, errorCode);
    });
}

// --- Messages ----------------------------------------------------------------------------------

QCoro::Task<> LocalDatabase::upsertRows(const char *sql, bool withLocalId, std::vector<Row> rows)
{
    return runJob(m_core, [sql, withLocalId, rows = std::move(rows)](SqliteConnection &connection) {
        SqliteTransaction transaction(connection);
        auto insert = connection.statement(sql);
        for (const Row &row : rows) {
            insert.reset();
            int index = 1;
            insert.bindText(index++, row.id);
            if (withLocalId)
                insert.bindOptionalText(index++, row.localId);
            insert.bindText(index, row.owner).bindBorrowedText(index + 1, row.payload).bindText(index + 2, row.time).run();
        }
        transaction.commit();
    });
}

QCoro::Task<QList<QByteArray>> LocalDatabase::pendingPayloads(std::shared_ptr<Core> core, QString conversationId)
{
    return runJob(std::move(core), [conversationId = std::move(conversationId)](SqliteConnection &connection) {
        auto select = connection.statement("SELECT m.* FROM messages m JOIN outbox o ON o.local_id=m.local_id WHERE m.conversation_id=? "
                                           "ORDER BY m.created_at ASC LIMIT 50");
        select.bindText(1, conversationId);
        QList<QByteArray> payloads;
        while (select.next()) {
            const std::string_view text = select.utf8(3);
            payloads.append(QByteArray(text.data(), qsizetype(text.size())));
        }
        return payloads;
    });
}

QCoro::Task<> LocalDatabase::markMessengerWindowBlocked(QString localId, MessengerWindowState state)
{
    return markWindowBlocked(std::move(localId), state.errorCode());
}

QCoro::Task<> LocalDatabase::upsertConversations(QString workspaceId, QList<Conversation> conversations)
{
    // Serialised here, before the job: a record that cannot be written stops the list before
    // anything is stored.
    std::vector<Row> rows;
    rows.reserve(std::size_t(conversations.size()));
    for (const Conversation &conversation : conversations)
        rows.push_back(Row{conversation->id, std::nullopt, workspaceId, conversation.toJsonText(), utcText(conversation->updatedAt)});
    // The row of an id is replaced in place: the same row as a delete and insert would leave (the
    // id is the table's only key, and nothing reads the rowid), at about two thirds of the cost.
    return upsertRows("INSERT INTO conversations (id, workspace_id, payload, updated_at) VALUES (?, ?, ?, ?) ON CONFLICT(id) DO UPDATE "
                      "SET workspace_id = excluded.workspace_id, payload = excluded.payload, updated_at = excluded.updated_at",
                      false, std::move(rows));
}

QCoro::Task<> LocalDatabase::upsertVudar(QString workspaceId, QList<Lead> leads)
{
    std::vector<Row> rows;
    rows.reserve(std::size_t(leads.size()));
    // Lead ids are only unique within their workspace.
    for (const Lead &lead : leads)
        rows.push_back(Row{workspaceId + u':' + lead->id, std::nullopt, workspaceId, json::serialize(lead.toJson()), utcText(lead->updatedAt)});
    return upsertRows("INSERT OR REPLACE INTO vudar (id, workspace_id, payload, updated_at) VALUES (?, ?, ?, ?)", false, std::move(rows));
}

QCoro::Task<> LocalDatabase::upsertMessages(QList<ChatMessage> messages)
{
    std::vector<Row> rows;
    rows.reserve(std::size_t(messages.size()));
    for (const ChatMessage &message : messages)
        // An empty local id is no local id: stored as one, it would make server messages replace each other.
        rows.push_back(Row{message->id, message->localId && !message->localId->isEmpty() ? message->localId : std::nullopt,
                           message->conversationId, json::serialize(message.toJson()), utcText(message->createdAt)});
    return upsertRows("INSERT OR REPLACE INTO messages (id, local_id, conversation_id, payload, created_at) VALUES (?, ?, ?, ?, ?)", true,
                      std::move(rows));
}

QCoro::Task<QList<ChatMessage>> LocalDatabase::readPendingMessages(QString conversationId)
{
    return readPending(m_core, std::move(conversationId));
}

QCoro::Task<QList<ChatMessage>> LocalDatabase::readPending(std::shared_ptr<Core> core, QString conversationId)
{
    auto reading = pendingPayloads(std::move(core), std::move(conversationId));
    const QList<QByteArray> payloads = co_await reading;
    QList<ChatMessage> pending;
    // Parsed on this thread, as the snapshots are.
    for (const QByteArray &payload : payloads) {
        ChatMessage message = ChatMessage::fromJson(parseStoredObject(std::string_view(payload.constData(), std::size_t(payload.size()))));
        const QString &status = message->deliveryStatus;
        // After the limit: a page of 50 may hold fewer.
        if (status == u"sending" || status == u"failed" || status == u"unknown_delivery")
            pending.append(std::move(message));
    }
    co_return pending;
}

QCoro::Task<> LocalDatabase::updateMessageDeliveryStatus(QString localId, QString status)
{
    return runJob(m_core, [localId = std::move(localId), status = std::move(status)](SqliteConnection &connection) {
        rewriteDeliveryStatus(connection, localId, status, std::nullopt);
    });
}

} // namespace vudar
