/*
 * Stores conversations, leads and messages as JSON payload rows, and reads back the messages that
 * still wait in the outbox. Upserts serialise their records into rows first, then one job writes
 * the whole list in a transaction. Staging and confirming a send change the message and its outbox
 * entry in the same transaction, so the two tables stay in step. Reading takes the opposite path:
 * the job only copies payload texts out, and they are decoded after the await.
 */
#include "core/storage/local_database_core.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/parser.hpp>
#include <boost/json/serialize.hpp>

namespace vudar {

namespace json = boost::json;

namespace localdb {

[[noreturn]] void failUnreadable(const boost::system::error_code &error)
{
    throw rt::FormatException(QStringLiteral("Stored payload is not valid JSON: %1").arg(QString::fromStdString(error.message())));
}

[[noreturn]] void failNotObject()
{
    throw rt::FormatException(QStringLiteral("Stored payload is not a JSON object."));
}

// The returned object owns its strings, so the text may be a view into a statement's current row
// that is gone afterwards.
json::object parseStoredObject(std::string_view text)
{
    boost::system::error_code error;
    json::value value = json::parse(text, error);
    if (error)
        failUnreadable(error);
    if (!value.is_object())
        failNotObject();
    return std::move(value.as_object());
}

// Changes the status inside the stored JSON and leaves the row's other columns alone. An unknown
// local id changes nothing, and without an errorCode the payload's error_code stays as it is. No
// transaction is opened here, so blockForWindow can call this within its own.
void rewriteDeliveryStatus(SqliteConnection &connection, const QString &localId, const QString &status,
                           const std::optional<QString> &errorCode)
{
    QString id;
    json::object payload;
    {
        // The scope ends the select before the update of the same table; what the update needs has
        // been copied out by then.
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
    // Binding and run() share one expression, which keeps the serialised temporary alive until the
    // statement has run.
    connection.statement("UPDATE messages SET payload = ? WHERE id = ?").bindText(1, json::serialize(payload)).bindText(2, id).run();
}

} // namespace localdb

using localdb::failNotObject;
using localdb::failUnreadable;
using localdb::parseStoredObject;
using localdb::rewriteDeliveryStatus;

namespace {

// REPLACE acts on either unique column. If a pending row has id "a" and local id "x", writing id
// "b" with local id "x" removes row "a", so the confirmed message takes the pending one's place.
const char *const upsertMessageSql =
    "INSERT OR REPLACE INTO messages (id, local_id, conversation_id, payload, created_at) VALUES (?, ?, ?, ?, ?)";

} // namespace

// The statement must take its values in the order id, local id if there is one, owner, payload,
// time. The transaction is the caller's, so that other writes can join it.
void LocalDatabase::writeRows(SqliteConnection &connection, const char *sql, bool withLocalId, const std::vector<Row> &rows)
{
    auto insert = connection.statement(sql);
    for (const Row &row : rows) {
        insert.reset();
        // With a local id the owner is parameter 3 and the time 5; without one they are 2 and 4.
        int index = 1;
        insert.bindText(index++, row.id);
        if (withLocalId)
            insert.bindOptionalText(index++, row.localId);
        // The payload is bound without a copy, so the row must stay unchanged until run() returns;
        // the caller's vector sees to that.
        insert.bindText(index, row.owner).bindBorrowedText(index + 1, row.payload).bindText(index + 2, row.time).run();
    }
}

// Only the pointer to sql goes into the job, so the text must outlive it, as a string literal
// does. If one row fails, the commit is not reached.
QCoro::Task<> LocalDatabase::upsertRows(const char *sql, bool withLocalId, std::vector<Row> rows)
{
    return runJob(m_core, [sql, withLocalId, rows = std::move(rows)](SqliteConnection &connection) {
        SqliteTransaction transaction(connection);
        writeRows(connection, sql, withLocalId, rows);
        transaction.commit();
    });
}

LocalDatabase::Row LocalDatabase::messageRow(const ChatMessage &message)
{
    // An empty local id is no local id: stored as one, it would make server messages replace each other.
    return Row{message->id, message->localId && !message->localId->isEmpty() ? message->localId : std::nullopt,
               message->conversationId, json::serialize(message.toJson()), utcText(message->createdAt)};
}

// Joins all payloads into one string and notes where each ends: payloads of 10 and 7 bytes give
// ends 10 and 17, so the second occupies bytes 10 to 16. The copy is needed because a column's
// text is lost when the statement steps on.
StoredMessages StoredMessages::read(SqliteStatement &statement, int column)
{
    StoredMessages stored;
    while (statement.next()) {
        const std::string_view text = statement.utf8(column);
        stored.m_text.append(text);
        stored.m_ends.push_back(stored.m_text.size());
    }
    return stored;
}

// One payload that is not a JSON object makes the whole call throw; no partial list is returned.
QList<ChatMessage> StoredMessages::decode() const
{
    QList<ChatMessage> messages;
    messages.reserve(size());
    // A row's tree lives only until its record is built, so one buffer serves every row; the
    // parser keeps its own scratch space from row to row too.
    alignas(std::max_align_t) unsigned char buffer[16384];
    // Takes memory from the buffer first and from the heap once a tree outgrows it.
    json::monotonic_resource resource(buffer, sizeof buffer);
    json::parser parser;
    std::size_t begin = 0;
    for (const std::size_t end : m_ends) {
        {
            parser.reset(&resource);
            boost::system::error_code error;
            // write() expects a complete document, so an empty, truncated or overlong range is
            // reported as an error.
            parser.write(m_text.data() + begin, end - begin, error);
            if (error)
                failUnreadable(error);
            const json::value value = parser.release();
            // get_object() does not check the kind, so this test has to come first.
            if (!value.is_object())
                failNotObject();
            messages.append(ChatMessage::fromJson(value.get_object()));
        }
        // Must stay outside the scope above: the value has to be destroyed before the memory
        // holding its nodes is reused.
        resource.release();
        begin = end;
    }
    return messages;
}

QCoro::Task<StoredMessages> LocalDatabase::pendingPayloads(std::shared_ptr<Core> core, QString conversationId)
{
    return runJob(std::move(core), [conversationId = std::move(conversationId)](SqliteConnection &connection) {
        // The join keeps messages with an outbox entry; a message without a local id never
        // matches. Because of m.*, the 3 passed to read() is the payload's place in the messages
        // table, counted from 0, and has to follow any change in column order.
        auto select = connection.statement("SELECT m.* FROM messages m JOIN outbox o ON o.local_id=m.local_id WHERE m.conversation_id=? "
                                           "ORDER BY m.created_at ASC LIMIT 50");
        select.bindText(1, conversationId);
        return StoredMessages::read(select, 3);
    });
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

// The workspace id goes in front of the lead's: lead "7" of workspace "w1" becomes row "w1:7".
QCoro::Task<> LocalDatabase::upsertVudar(QString workspaceId, QList<Lead> leads)
{
    std::vector<Row> rows;
    rows.reserve(std::size_t(leads.size()));
    // Lead ids are only unique within their workspace.
    for (const Lead &lead : leads)
        rows.push_back(Row{workspaceId + u':' + lead->id, std::nullopt, workspaceId, json::serialize(lead.toJson()), utcText(lead->updatedAt)});
    return upsertRows("INSERT OR REPLACE INTO vudar (id, workspace_id, payload, updated_at) VALUES (?, ?, ?, ?)", false, std::move(rows));
}

// When two messages in the list share an id or a local id, the later one stays.
QCoro::Task<> LocalDatabase::upsertMessages(QList<ChatMessage> messages)
{
    std::vector<Row> rows;
    rows.reserve(std::size_t(messages.size()));
    for (const ChatMessage &message : messages)
        rows.push_back(messageRow(message));
    return upsertRows(upsertMessageSql, true, std::move(rows));
}

// Stores the pending message and its outbox entry together, so neither exists without the other
// after a failure. Staging the same local id again rewrites the message but keeps the entry
// already queued, because that insert ignores duplicates.
QCoro::Task<> LocalDatabase::stageSend(ChatMessage pending, QString kind, json::object payload)
{
    // Serialised here, as every list is: nothing but the statements runs on the worker.
    std::vector<Row> rows{messageRow(pending)};
    return runJob(m_core, [rows = std::move(rows), localId = pending->localId.value_or(QString()), kind = std::move(kind),
                           payload = json::serialize(payload), now = now()](SqliteConnection &connection) {
        SqliteTransaction transaction(connection);
        writeRows(connection, upsertMessageSql, true, rows);
        // A message row's owner is its conversation id.
        insertOutboxRow(connection, rows.front().owner, kind, localId, payload, now);
        transaction.commit();
    }, false);
}

// The confirmed message must carry the local id it was staged under: that id both replaces the
// pending row and finds the outbox entry to delete. Doing both in one transaction keeps a
// confirmed message from staying queued.
QCoro::Task<> LocalDatabase::confirmSend(ChatMessage confirmed)
{
    std::vector<Row> rows{messageRow(confirmed)};
    return runJob(m_core, [rows = std::move(rows), localId = confirmed->localId.value_or(QString())](SqliteConnection &connection) {
        SqliteTransaction transaction(connection);
        writeRows(connection, upsertMessageSql, true, rows);
        deleteOutboxRow(connection, localId);
        transaction.commit();
    }, false);
}

QCoro::Task<QList<ChatMessage>> LocalDatabase::readPendingMessages(QString conversationId)
{
    return readPending(m_core, std::move(conversationId));
}

// After the await this works on the returned copy alone and touches no member of the database.
QCoro::Task<QList<ChatMessage>> LocalDatabase::readPending(std::shared_ptr<Core> core, QString conversationId)
{
    auto reading = pendingPayloads(std::move(core), std::move(conversationId));
    const StoredMessages stored = co_await reading;
    QList<ChatMessage> pending;
    // Decoded on this thread, as the snapshots are.
    for (ChatMessage &message : stored.decode()) {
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
