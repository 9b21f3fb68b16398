/*
 * Keeps the queue of outgoing operations, one entry per local id, and the state of their retries.
 * An entry is due at once when inserted, unless it is an internal note, and is later postponed,
 * parked or removed by its local id. Being due means is_retryable is 1 and next_attempt_at is not
 * after the current time. The job bodies share helpers that open no transaction of their own, so
 * message writes can be combined with them.
 */
#include "core/storage/local_database_core.h"

#include <boost/json/serialize.hpp>

namespace vudar {

namespace json = boost::json;
using localdb::jsonString;
using localdb::parseStoredObject;

namespace {

const QString internalNoteKind = QStringLiteral("internal_note");

// The columns of an OutboxEntry, in its order. Due entries are bound to the current time.
#define OUTBOX_SELECT "SELECT local_id, conversation_id, kind, payload, attempt_count, is_retryable, next_attempt_at, created_at FROM outbox "
// The times are compared as text, so now() and utcText() must both give texts that sort in time
// order.
#define OUTBOX_DUE "is_retryable = 1 AND next_attempt_at <= ?"
// rowid breaks ties between entries enqueued within the same millisecond: first in, first out.
const char *const outboxByLocalId = OUTBOX_SELECT "WHERE local_id = ? ORDER BY created_at ASC, rowid ASC LIMIT 50";
// The time is parameter 1 here, but parameter 2 in outboxEntryIfDue, after the local id.
const char *const outboxDueEntries = OUTBOX_SELECT "WHERE " OUTBOX_DUE " ORDER BY created_at ASC, rowid ASC LIMIT 50";
// Finds parked and postponed entries as well.
const char *const outboxEntryNow = OUTBOX_SELECT "WHERE local_id = ? LIMIT 1";
const char *const outboxEntryIfDue = OUTBOX_SELECT "WHERE local_id = ? AND " OUTBOX_DUE " LIMIT 1";
#undef OUTBOX_DUE
#undef OUTBOX_SELECT

// The payload stays text, so unreadable JSON in one entry does not stop the others from being
// listed.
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

void LocalDatabase::deleteOutboxRow(SqliteConnection &connection, const QString &localId)
{
    connection.statement("DELETE FROM outbox WHERE local_id = ?").bindText(1, localId).run();
}

// A second insert for a local id is ignored, which preserves the first entry's payload and attempt
// count. Both times are set to now, so a retryable entry is due immediately. An internal note
// starts with is_retryable 0 and is left out of the due queries until scheduleOutboxRetry sets it
// to 1.
void LocalDatabase::insertOutboxRow(SqliteConnection &connection, const QString &conversationId, const QString &kind,
                                    const QString &localId, std::string_view payload, const QString &now)
{
    connection
        .statement("INSERT OR IGNORE INTO outbox (local_id, conversation_id, kind, payload, attempt_count, is_retryable, "
                   "next_attempt_at, created_at) VALUES (?, ?, ?, ?, 0, ?, ?, ?)")
        .bindText(1, localId)
        .bindText(2, conversationId)
        .bindText(3, kind)
        .bindText(4, payload)
        .bindInt(5, kind == internalNoteKind ? 0 : 1)
        .bindText(6, now)
        .bindText(7, now)
        .run();
}

// Adds the entry alone; stageSend is the call that also stores the message.
QCoro::Task<> LocalDatabase::enqueueOutbox(QString conversationId, QString kind, QString localId, json::object payload)
{
    return runJob(m_core, [conversationId = std::move(conversationId), kind = std::move(kind), localId = std::move(localId),
                           payload = json::serialize(payload), now = now()](SqliteConnection &connection) {
        insertOutboxRow(connection, conversationId, kind, localId, payload, now);
    });
}

// With a local id the entry is returned whether due or not; without one, the oldest 50 due entries
// are. Due is judged by the time of the call, not of the job.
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

// With dueOnly, an empty result can mean an unknown id, a parked entry or one that is still
// waiting.
QCoro::Task<std::optional<OutboxEntry>> LocalDatabase::outboxEntry(QString localId, bool dueOnly)
{
    return runJob(m_core, [localId = std::move(localId), dueOnly, now = now()](SqliteConnection &connection) {
        auto select = connection.statement(dueOnly ? outboxEntryIfDue : outboxEntryNow);
        select.bindText(1, localId);
        // Only the due query has a second parameter to bind.
        if (dueOnly)
            select.bindText(2, now);
        const QList<OutboxEntry> rows = readOutboxRows(select);
        return rows.isEmpty() ? std::nullopt : std::optional<OutboxEntry>(rows.first());
    });
}

// Stores the attempt count it is given instead of adding to the old one. It also sets is_retryable
// to 1, which makes a parked entry or an internal note eligible again.
QCoro::Task<> LocalDatabase::scheduleOutboxRetry(QString localId, qint64 attemptCount)
{
    // Worked out before the job is queued, so waiting for the worker does not lengthen the delay:
    // a call at 12:00:00 with a delay of 8 gives 12:00:08.
    const QString due = utcText(m_core->options.clock().addSecs(retryDelay(attemptCount).count()));
    return runJob(m_core, [localId = std::move(localId), attemptCount, due](SqliteConnection &connection) {
        connection.statement("UPDATE outbox SET attempt_count = ?, is_retryable = 1, next_attempt_at = ? WHERE local_id = ?")
            .bindInt(1, attemptCount)
            .bindText(2, due)
            .bindText(3, localId)
            .run();
    });
}

// The entry is kept and can still be found by its local id, but the due queries pass over it.
QCoro::Task<> LocalDatabase::markOutboxPermanent(QString localId)
{
    return runJob(m_core, [localId = std::move(localId)](SqliteConnection &connection) {
        connection.statement("UPDATE outbox SET is_retryable = 0 WHERE local_id = ?").bindText(1, localId).run();
    });
}

QCoro::Task<> LocalDatabase::removeOutbox(QString localId)
{
    return runJob(m_core, [localId = std::move(localId)](SqliteConnection &connection) { deleteOutboxRow(connection, localId); });
}

// Sets a flag in the payload of an internal note and leaves is_retryable as it was. Entries of
// another kind, or unknown ids, are not touched.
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
    // Stays empty when there is no outbox entry; the message is then still marked as failed.
    std::optional<json::object> payload;
    {
        auto select = connection.statement("SELECT payload FROM outbox WHERE local_id = ? LIMIT 1");
        select.bindText(1, localId);
        if (select.next())
            payload = parseStoredObject(select.utf8(0));
    }
    if (payload) {
        (*payload)[windowBlockKey] = jsonString(errorCode);
        // One update sets both the reason and the parking, so no retry can pick up the entry
        // between them.
        connection.statement("UPDATE outbox SET payload = ?, is_retryable = 0 WHERE local_id = ?")
            .bindText(1, json::serialize(*payload))
            .bindText(2, localId)
            .run();
    }
    // Runs inside this transaction; if the message's payload cannot be parsed, the exception
    // leaves before the commit.
    localdb::rewriteDeliveryStatus(connection, localId, failedStatus, errorCode);
    transaction.commit();
}

} // namespace

QCoro::Task<> LocalDatabase::markWindowBlocked(QString localId, QString errorCode)
{
    return runJob(m_core, [localId = std::move(localId), errorCode = std::move(errorCode)](SqliteConnection &connection) {
        blockForWindow(connection, localId, errorCode);
    });
}

// Only the state's error code is stored, not the state itself.
QCoro::Task<> LocalDatabase::markMessengerWindowBlocked(QString localId, MessengerWindowState state)
{
    return markWindowBlocked(std::move(localId), state.errorCode());
}

} // namespace vudar
