#pragma once

#include "core/models/chat_message.h"
#include "core/models/conversation.h"
#include "core/models/lead.h"
#include "core/storage/secure_token_store.h"
#include "core/storage/sqlite_connection.h"
#include "core/storage/sqlite_worker.h"
#include "runtime/errors.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vudar {

// The open connection of one principal as LocalDatabase::database() hands it out. Statements
// run on the database's worker: run(job) calls job(SqliteConnection &) there and completes on the
// UI thread. A handle of a connection that has since been closed fails with rt::StateError.
class LocalDatabaseHandle {
public:
    LocalDatabaseHandle() = default;

    template <typename F>
    QCoro::Task<std::invoke_result_t<F &, SqliteConnection &>> run(F job) const {
        return runOn(*this, std::move(job));
    }

    bool isNull() const noexcept { return !m_connection; }
    // The same connection.
    friend bool operator==(const LocalDatabaseHandle &a, const LocalDatabaseHandle &b) noexcept {
        return a.m_connection == b.m_connection;
    }

private:
    friend class LocalDatabase;
    LocalDatabaseHandle(std::shared_ptr<SqliteWorker> worker, std::shared_ptr<SqliteConnection> connection)
        : m_worker(std::move(worker)), m_connection(std::move(connection)) {}

    template <typename F>
    static QCoro::Task<std::invoke_result_t<F &, SqliteConnection &>> runOn(LocalDatabaseHandle self, F job) {
        // A handle that never had a connection fails like one whose connection was closed.
        if (self.isNull())
            throw rt::StateError(QStringLiteral("Local database owner has changed."));
        SqliteConnection *connection = self.m_connection.get();
        auto call = self.m_worker->call([connection, &job] { return job(*connection); });
        co_return co_await call;
    }

    std::shared_ptr<SqliteWorker> m_worker;
    std::shared_ptr<SqliteConnection> m_connection;
};

// One row of the outbox, as stored. The payload stays JSON text: the sender decodes it and
// decides what an unreadable one means.
struct OutboxEntry {
    QString localId;
    QString conversationId;
    QString kind;
    QString payload;
    qint64 attemptCount = 0;
    qint64 isRetryable = 1;
    QString nextAttemptAt;
    QString createdAt;

    bool operator==(const OutboxEntry &) const = default;
};

// Stored message payloads as a statement reads them: copied on the worker into one block (one
// allocation for every row, not one each) and decoded on the caller's thread in one pass, each
// row's JSON tree built in one buffer that the next row reuses, so only the records stay.
class StoredMessages {
public:
    // On the worker: the text of `column` in every row the statement has left.
    static StoredMessages read(SqliteStatement &statement, int column);

    qsizetype size() const { return qsizetype(m_ends.size()); }
    // Throws rt::FormatException, as a stored payload that is not a JSON object is unusable.
    QList<ChatMessage> decode() const;

private:
    std::string m_text;
    std::vector<std::size_t> m_ends;
};

// A realtime event to record: its id, and its number when that advances the cursor.
struct EventRecord {
    QString id;
    std::optional<qint64> cursor;
};

// What recordEvents kept: for each event from the first, true when recorded now and false when
// recorded before, up to the one whose mark failed; that failure, when there was one.
struct RecordedEvents {
    std::vector<bool> fresh;
    std::exception_ptr failure;
};

// Settings of a LocalDatabase; the defaults are the production ones.
struct LocalDatabaseOptions {
    // How long close() waits for the connection to close.
    std::chrono::milliseconds closeTimeout = std::chrono::seconds(6);
    // The current time; the system's UTC clock when empty.
    std::function<QDateTime()> clock;
    // Runs on the worker right after each connection opens, before it is configured and its
    // schema created or upgraded. A seam for tests: an older schema, a held open.
    std::function<void(SqliteConnection &)> onConnected;
};

// The local working store of one signed-in principal: copies of conversations, messages and
// leads, the outbox, composer drafts, handled realtime events and small state values.
//
// The database lives in memory (":memory:"), so closing the instance (sign-out, a change of
// principal, the end of the process) discards everything, the outbox included. The connection
// is opened on first use, one open shared by concurrent callers, and only while the stored
// session still belongs to the expected principal. close() raises the owner generation, so a
// lookup or open that began before it fails instead of handing out the previous owner's handle.
//
// Statements run on a worker thread owned by the instance, one job at a time; every operation
// returns a task that completes on the UI thread, and writes that belong together run as one
// job in one transaction. The instance may be destroyed with operations pending: they keep the
// shared state alive and finish. UI thread only.
class LocalDatabase {
public:
    using Options = LocalDatabaseOptions;

    static constexpr int schemaVersion = 5;

    static inline const QString principalMismatchMessage = QStringLiteral("Local data belongs to another authenticated principal.");
    static inline const QString ownerChangedMessage = QStringLiteral("Local database owner has changed.");
    static inline const QString closedDuringOpenMessage = QStringLiteral("Local database owner closed during initialization.");
    static inline const QString invalidNamespaceMessage = QStringLiteral("Invalid local database namespace.");

    // Nothing is opened here. Without an expected principal every lookup is refused.
    LocalDatabase(SecureTokenStore store, std::optional<QString> expectedPrincipal, Options options = {});
    LocalDatabase(const LocalDatabase &) = delete;
    LocalDatabase &operator=(const LocalDatabase &) = delete;
    // Closes without waiting.
    ~LocalDatabase();

    const std::optional<QString> &expectedPrincipal() const;

    // The open connection of the current principal, opening it on first use. Fails with
    // rt::StateError carrying one of the messages above.
    QCoro::Task<LocalDatabaseHandle> database() const;
    // Forgets the handle and closes it, waiting at most Options::closeTimeout
    // (rt::TimeoutException; the handle is forgotten all the same).
    QCoro::Task<> close();

    // --- Drafts ---
    // "" when there is none.
    QCoro::Task<QString> readDraft(QString conversationId);
    // Text that is blank after trimming deletes the draft; other text is kept as given.
    QCoro::Task<> saveDraft(QString conversationId, QString text);
    // Deletes the draft only while it is still `text`; true when it did.
    QCoro::Task<bool> clearDraftIfCurrent(QString conversationId, QString text);

    // --- Realtime bookkeeping ---
    // 0 when none is stored or the stored text is not an integer.
    QCoro::Task<qint64> readEventCursor();
    // Stores the cursor only when it is above 0 and above the stored one: it never goes back.
    QCoro::Task<> saveEventCursor(qint64 cursor);
    // True when recorded now, false when the id was recorded before; other failures throw.
    QCoro::Task<bool> markEventProcessed(QString eventId);
    // markEventProcessed and, for an id not seen before, saveEventCursor: one job, one
    // transaction, both or neither. False, with nothing changed, for an id recorded before.
    QCoro::Task<bool> recordEvent(QString eventId, std::optional<qint64> cursor);
    // recordEvent for events that arrived together, in order, in one job and one transaction:
    // the marks, and the cursor once, at the highest number among the events not seen before.
    // An event whose mark fails for another reason than "seen before" ends the batch there: the
    // events before it are kept and the failure is answered, the rest is left untouched. When the
    // transaction itself fails nothing is kept and the task throws.
    QCoro::Task<RecordedEvents> recordEvents(std::vector<EventRecord> events);

    // --- Response snapshots ---
    // The stored {"cached_at", "payload"} object; none when absent or not a JSON object.
    QCoro::Task<std::optional<boost::json::object>> readHttpSnapshot(QString key);
    QCoro::Task<> writeHttpSnapshot(QString key, const boost::json::value &payload);
    // The same from the payload's JSON text as it was received and decoded; text that is not
    // JSON makes a snapshot that reads as none.
    QCoro::Task<> writeHttpSnapshotText(QString key, QByteArray payloadText);

    // --- Outbox ---
    // Adds the entry unless one with this local id exists (that one is left as it is). Due at
    // once, except an "internal_note", which starts parked.
    QCoro::Task<> enqueueOutbox(QString conversationId, QString kind, QString localId, boost::json::object payload);
    // With a local id, that entry whatever its state; without, the due retryable entries.
    // Oldest first, at most 50.
    QCoro::Task<QList<OutboxEntry>> pendingOutbox(std::optional<QString> localId = std::nullopt);
    // The entry of a local id as it is now; none when it is gone or, with `dueOnly`, when a pass
    // over the due entries would not pick it (parked, or scheduled for later).
    QCoro::Task<std::optional<OutboxEntry>> outboxEntry(QString localId, bool dueOnly = false);
    // Due again after 2 s × 2^n, n the attempt count clamped to 0..8.
    QCoro::Task<> scheduleOutboxRetry(QString localId, qint64 attemptCount);
    QCoro::Task<> markOutboxPermanent(QString localId);
    QCoro::Task<> removeOutbox(QString localId);
    // Marks an internal note's payload as safe to post again.
    QCoro::Task<> markNoteRetrySafe(QString localId);

    // Parks the entry with the reason in its payload and fails its message with the window's
    // error code, both or neither.
    QCoro::Task<> markMessengerWindowBlocked(QString localId, MessengerWindowState state);

    // --- Sends ---
    // Both run beside the sender's own work: the caller is not held while the job runs.
    // A send's pending message (with its conversation and local id) and its outbox entry, as
    // upsertMessages and enqueueOutbox write them: one job, one transaction, both or neither.
    QCoro::Task<> stageSend(ChatMessage pending, QString kind, boost::json::object payload);
    // A confirmed send: the confirmed message takes its pending copy's place and the entry of its
    // local id goes, both or neither.
    QCoro::Task<> confirmSend(ChatMessage confirmed);

    // --- Conversations, leads and messages ---
    // Each list in one transaction: every row or none. Rows are replaced by id.
    QCoro::Task<> upsertConversations(QString workspaceId, QList<Conversation> conversations);
    // Keyed by the workspace id, ":" and the lead id.
    QCoro::Task<> upsertVudar(QString workspaceId, QList<Lead> leads);
    // Also replaces the row with the same local id, so a confirmed message takes the place of
    // its "local:" copy.
    QCoro::Task<> upsertMessages(QList<ChatMessage> messages);
    // The conversation's messages that still have an outbox entry and are sending, failed or of
    // unknown delivery; oldest first.
    QCoro::Task<QList<ChatMessage>> readPendingMessages(QString conversationId);
    // Rewrites the stored message's "delivery_status"; nothing when no message has the local id.
    QCoro::Task<> updateMessageDeliveryStatus(QString localId, QString status);

    // The times this store writes: UTC, "yyyy-MM-ddTHH:mm:ss.zzzZ".
    static QString utcText(const QDateTime &time);
    // The retry delay of an attempt count.
    static std::chrono::seconds retryDelay(qint64 attemptCount);

private:
    struct Core;

    // Without `spin` the caller suspends at once instead of waiting awake for a short job.
    template <typename F>
    static QCoro::Task<std::invoke_result_t<F &, SqliteConnection &>> runJob(std::shared_ptr<Core> core, F job, bool spin = true);
    static QCoro::Task<LocalDatabaseHandle> resolve(std::shared_ptr<Core> core);
    static QCoro::Task<LocalDatabaseHandle> openConnection(std::shared_ptr<Core> core, QString name, quint64 generation);
    static QCoro::Task<> closeHandle(LocalDatabaseHandle handle);
    static QCoro::Task<> closeNow(std::shared_ptr<Core> core);
    QString now() const;

    // A record as one table row: the key, the local id (messages only), the owning workspace or
    // conversation, the JSON payload and the row's time.
    struct Row {
        QString id;
        std::optional<QString> localId;
        QString owner;
        std::string payload;
        QString time;
    };
    // All rows in one transaction, or none.
    QCoro::Task<> upsertRows(const char *sql, bool withLocalId, std::vector<Row> rows);
    static void writeRows(SqliteConnection &connection, const char *sql, bool withLocalId, const std::vector<Row> &rows);
    static Row messageRow(const ChatMessage &message);
    static void insertOutboxRow(SqliteConnection &connection, const QString &conversationId, const QString &kind,
                                const QString &localId, std::string_view payload, const QString &now);
    static void deleteOutboxRow(SqliteConnection &connection, const QString &localId);
    static QCoro::Task<StoredMessages> pendingPayloads(std::shared_ptr<Core> core, QString conversationId);
    static QCoro::Task<QList<ChatMessage>> readPending(std::shared_ptr<Core> core, QString conversationId);
    QCoro::Task<> markWindowBlocked(QString localId, QString errorCode);

    std::shared_ptr<Core> m_core;
};

} // namespace vudar
