// The local database's conversation, message and lead copies, pending messages and the closed
// reply window.

#include "core/models/auth_session.h"
#include "core/models/chat_message.h"
#include "core/models/conversation.h"
#include "core/models/lead.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "runtime/errors.h"
#include "support/wait_for_task.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <memory>

using namespace vudar;
using vudar::testing::waitForTask;
namespace json = boost::json;

namespace {

// A signed-in principal and its open database.
struct Fixture {
    // The members are declared in order of dependence: the store is built from the storage and the
    // database from the store. Destruction runs the other way, so the database goes before the
    // store it was given.
    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store{storage};
    std::unique_ptr<LocalDatabase> db;

    // The session is saved before the database is created. The key repeats values of that session:
    // backend_profile "zoviri", workspace_id 1 and user id 7 become "zoviri|1|7".
    Fixture() {
        waitForTask(store.saveSession(AuthSession::fromJson(json::parse(R"({"access_token":"a","refresh_token":"r","expires_in":3600,
            "device_id":"d","backend_profile":"zoviri","user":{"id":7,"workspace_id":1}})").as_object())));
        db = std::make_unique<LocalDatabase>(store, QStringLiteral("zoviri|1|7"));
    }

    // Runs raw SQL on the database under test, which lets a test add a refusing trigger or a
    // damaged row that the public methods would not write. The text is captured by value, so the
    // task holds its own copy.
    void exec(std::string sql) {
        const LocalDatabaseHandle handle = waitForTask(db->database());
        waitForTask(handle.run([sql](SqliteConnection &c) { c.execute(sql); }));
    }
    qint64 queryInt(std::string sql) {
        const LocalDatabaseHandle handle = waitForTask(db->database());
        return waitForTask(handle.run([sql](SqliteConnection &c) { return c.queryInt(sql); }));
    }
    // Every row of a one-column query, in its order.
    QStringList queryTexts(std::string sql) {
        const LocalDatabaseHandle handle = waitForTask(db->database());
        return waitForTask(handle.run([sql](SqliteConnection &c) {
            auto select = c.statement(sql);
            QStringList rows;
            // A NULL column comes back as the text "NULL", so a test can tell it from a stored
            // empty string.
            while (select.next())
                rows << (select.isNull(0) ? QStringLiteral("NULL") : select.text(0));
            return rows;
        }));
    }
    // Reads the first matching row. With no match the text is empty and json::parse throws, so an
    // absent row fails the test instead of passing as an empty object. The condition is pasted
    // into the SQL as it stands and must bring its own quotes.
    json::object payloadOf(std::string table, std::string where) {
        return json::parse(queryTexts("SELECT payload FROM " + table + " WHERE " + where).value(0).toStdString()).as_object();
    }

    // Puts an entry for conversation "c1" in the outbox without any message row; tests that need
    // the message add it separately.
    void enqueue(const char *localId, const char *kind = "message") {
        waitForTask(db->enqueueOutbox(QStringLiteral("c1"), QString::fromLatin1(kind), QString::fromLatin1(localId),
                                      json::object{{"text", "hi"}}));
    }
};

// A message as the server or the repository gives it.
ChatMessage message(const char *id, const char *localId, const char *status, const char *createdAt = "2024-05-01T08:00:00Z",
                    const char *conversationId = "c1")
{
    json::object map{{"id", id}, {"conversation_id", conversationId}, {"text", "xin chào"}, {"delivery_status", status},
                     {"created_at", createdAt}};
    // A null localId leaves the key out of the JSON, while "" writes it with an empty value.
    // messagesWithoutLocalIdNeverConflict depends on that difference.
    if (localId)
        map["local_id"] = localId;
    return ChatMessage::fromJson(map);
}

// A locally created message: "local:" and its local id, still sending.
ChatMessage localMessage(const char *localId, const char *createdAt = "2024-05-01T08:00:00Z")
{
    // The temporary string lives until the end of the full expression, so the pointer from c_str()
    // is still valid while message() copies it into the JSON.
    return message(("local:" + std::string(localId)).c_str(), localId, "sending", createdAt);
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// selection.
QStringList idsOf(const QList<ChatMessage> &messages)
{
    QStringList ids;
    for (const ChatMessage &m : messages)
        ids << m->id;
    return ids;
}

} // namespace

// Each test that touches the database builds its own Fixture and expects to start from empty
// tables. Failures are provoked inside SQLite with triggers or unreadable payloads, and the tables
// are then read with plain SQL, past the methods under test.
class LocalDatabaseMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void conversationsStoredByIdInOneWrite()
    {
        Fixture f;
        // 15:00 at +07:00 is 08:00 UTC, which is the form expected in the updated_at column below.
        const Conversation first = Conversation::fromJson(json::parse(R"({"id":"11","contact_name":"An","updated_at":"2024-05-01T15:00:00+07:00"})").as_object());
        const Conversation again = Conversation::fromJson(json::parse(R"({"id":"11","contact_name":"Bình"})").as_object());
        // Has no updated_at, so its column is expected to hold the epoch rather than NULL.
        const Conversation second = Conversation::fromJson(json::parse(R"({"id":"12"})").as_object());
        waitForTask(f.db->upsertConversations(QStringLiteral("1"), {first, second}));
        QCOMPARE(f.queryTexts("SELECT id || ' ' || workspace_id || ' ' || updated_at FROM conversations ORDER BY id"),
                 (QStringList{QStringLiteral("11 1 2024-05-01T08:00:00.000Z"), QStringLiteral("12 1 1970-01-01T00:00:00.000Z")}));
        QCOMPARE(f.payloadOf("conversations", "id = '11'"), first.toJson());
        // Writing id 11 again replaces its row: the count stays at 2 and the payload is the new
        // one.
        waitForTask(f.db->upsertConversations(QStringLiteral("1"), {again}));
        QCOMPARE(f.queryInt("SELECT count(*) FROM conversations"), 2);
        // The model reads "contact_name" but writes "customer_name", so the stored payload has to
        // be looked up under the second key.
        QCOMPARE(f.payloadOf("conversations", "id = '11'").at("customer_name"), json::value("Bình"));
    }

    void leadsKeyedByWorkspace()
    {
        Fixture f;
        const Lead lead = Lead::fromJson(json::parse(R"({"id":"5","name":"Chị Hoa","updated_at":"2024-05-01T08:00:00Z"})").as_object());
        waitForTask(f.db->upsertVudar(QStringLiteral("1"), {lead}));
        // The row key is the workspace, a colon and the lead's id. The same lead 5 gives "1:5" and
        // "2:5", and the third call lands on the existing "1:5", which leaves two rows.
        waitForTask(f.db->upsertVudar(QStringLiteral("2"), {lead}));
        waitForTask(f.db->upsertVudar(QStringLiteral("1"), {lead}));
        QCOMPARE(f.queryTexts("SELECT id || ' ' || workspace_id || ' ' || updated_at FROM vudar ORDER BY id"),
                 (QStringList{QStringLiteral("1:5 1 2024-05-01T08:00:00.000Z"), QStringLiteral("2:5 2 2024-05-01T08:00:00.000Z")}));
        // The prefix belongs to the row key alone; the payload is still the lead's own JSON.
        QCOMPARE(f.payloadOf("vudar", "id = '1:5'"), lead.toJson());
    }

    void confirmedMessageReplacesItsLocalRow()
    {
        Fixture f;
        waitForTask(f.db->upsertMessages({localMessage("u1"), localMessage("u2")}));
        // The server's id 501 differs from "local:u1", so the two can be matched only through
        // local_id "u1". The old row must go, or the message would appear twice, while "local:u2"
        // has to stay.
        waitForTask(f.db->upsertMessages({message("501", "u1", "sent", "2024-05-01T08:00:02Z")}));
        QCOMPARE(f.queryTexts("SELECT id FROM messages WHERE local_id = 'u1'"), QStringList{QStringLiteral("501")});
        QCOMPARE(f.queryTexts("SELECT id FROM messages ORDER BY id"), (QStringList{QStringLiteral("501"), QStringLiteral("local:u2")}));
        // The row takes the server's creation time, 08:00:02, in place of the local 08:00:00.
        QCOMPARE(f.queryTexts("SELECT created_at FROM messages WHERE id = '501'"), QStringList{QStringLiteral("2024-05-01T08:00:02.000Z")});
    }

    // Server messages without a local id (absent or empty) are all kept: none replaces another.
    void messagesWithoutLocalIdNeverConflict_data()
    {
        QTest::addColumn<QByteArray>("localId");
        QTest::newRow("absent") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
    }
    void messagesWithoutLocalIdNeverConflict()
    {
        QFETCH(QByteArray, localId);
        // Both rows are empty byte arrays, so isEmpty() could not separate them; isNull() is true
        // just for the absent one.
        const char *local = localId.isNull() ? nullptr : "";
        Fixture f;
        waitForTask(f.db->upsertMessages({message("1", local, "sent"), message("2", local, "sent")}));
        waitForTask(f.db->upsertMessages({message("3", local, "sent")}));
        // An empty local id has to be stored as NULL too. SQLite treats NULLs as distinct from
        // each other in a unique index, whereas two empty strings would count as equal.
        QCOMPARE(f.queryTexts("SELECT local_id FROM messages ORDER BY id"),
                 (QStringList{QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL")}));
    }

    void listUpsertWritesAllOrNothing()
    {
        Fixture f;
        // The trigger refuses the id "bad" and lets the others through, so message "1" is already
        // written when the second insert fails. RAISE(ABORT) undoes just the failing statement; a
        // count of 0 therefore needs the surrounding transaction to be rolled back.
        f.exec("CREATE TRIGGER refuse BEFORE INSERT ON messages WHEN NEW.id = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QVERIFY_THROWS_EXCEPTION(SqliteError, waitForTask(f.db->upsertMessages({message("1", nullptr, "sent"), message("bad", nullptr, "sent")})));
        QCOMPARE(f.queryInt("SELECT count(*) FROM messages"), 0);
        // The failed write left no transaction open behind it.
        waitForTask(f.db->upsertMessages({message("2", nullptr, "sent")}));
        QCOMPARE(f.queryInt("SELECT count(*) FROM messages"), 1);
    }

    void pendingMessages()
    {
        Fixture f;
        // A message counts as pending when it has an outbox entry and is not yet confirmed. The
        // rows below break one condition at a time: "u4" is already sent, "gone" loses its entry
        // and "orphan" never had one.
        f.enqueue("u1");
        f.enqueue("u2");
        f.enqueue("u3");
        f.enqueue("u4");
        f.enqueue("gone");
        // "u2" is written before "u1" although it is one second younger, so the expected order
        // cannot come from the order in which the messages were written.
        waitForTask(f.db->upsertMessages({
            localMessage("u2", "2024-05-01T08:00:02Z"),
            localMessage("u1", "2024-05-01T08:00:01Z"),
            message("local:u3", "u3", "failed", "2024-05-01T08:00:03Z"),
            // Confirmed but its entry not yet removed.
            message("600", "u4", "sent", "2024-05-01T08:00:04Z"),
            localMessage("gone", "2024-05-01T08:00:05Z"),
            // No outbox entry at all.
            localMessage("orphan", "2024-05-01T08:00:06Z"),
        }));
        // The message is found by its local id, not by its row id "local:u1". The status
        // "unknown_delivery" still counts as pending, as does "failed" on "u3".
        waitForTask(f.db->updateMessageDeliveryStatus(QStringLiteral("u1"), QStringLiteral("unknown_delivery")));
        waitForTask(f.db->removeOutbox(QStringLiteral("gone")));
        const QList<ChatMessage> pending = waitForTask(f.db->readPendingMessages(QStringLiteral("c1")));
        QCOMPARE(idsOf(pending), (QStringList{QStringLiteral("local:u1"), QStringLiteral("local:u2"), QStringLiteral("local:u3")}));
        QCOMPARE(pending.first()->deliveryStatus, QStringLiteral("unknown_delivery"));
        // Another conversation sees none of these messages.
        QCOMPARE(waitForTask(f.db->readPendingMessages(QStringLiteral("c2"))).size(), 0);
    }

    void pendingMessagesLookAtTheOldest50Only()
    {
        Fixture f;
        QList<ChatMessage> messages;
        // 50 confirmed messages whose entries are still there fill the page before the one that
        // is still sending.
        for (int i = 0; i < 50; ++i) {
            const QByteArray localId = "s" + QByteArray::number(i);
            f.enqueue(localId.constData());
            messages << message(QByteArray::number(100 + i).constData(), localId.constData(), "sent", "2024-05-01T08:00:00Z");
        }
        // This is the 51st entry, and its message is also the youngest, so it falls outside the
        // first 50.
        f.enqueue("late");
        messages << localMessage("late", "2024-05-01T09:00:00Z");
        waitForTask(f.db->upsertMessages(messages));
        // The limit is applied before confirmed messages are dropped. The page holds s0 to s49,
        // all of them sent, so nothing is left of it even though "late" is pending.
        QCOMPARE(waitForTask(f.db->readPendingMessages(QStringLiteral("c1"))).size(), 0);
        // With s0 gone, s1 to s49 make 49 entries and "late" becomes the 50th, just inside the
        // page.
        waitForTask(f.db->removeOutbox(QStringLiteral("s0")));
        QCOMPARE(idsOf(waitForTask(f.db->readPendingMessages(QStringLiteral("c1")))), QStringList{QStringLiteral("local:late")});
    }

    void windowBlockParksTheEntryAndFailsTheMessage()
    {
        Fixture f;
        f.enqueue("u1");
        waitForTask(f.db->upsertMessages({localMessage("u1")}));
        // One call changes two tables: the outbox entry stops being retryable and the message
        // becomes failed.
        waitForTask(f.db->markMessengerWindowBlocked(QStringLiteral("u1"), MessengerWindowState::expired));
        const OutboxEntry entry = waitForTask(f.db->pendingOutbox(QStringLiteral("u1"))).value(0);
        QCOMPARE(entry.isRetryable, 0);
        // The reason is added to the payload under its own key, and the text to send is kept.
        QCOMPARE(json::parse(entry.payload.toStdString()).as_object(),
                 (json::object{{"text", "hi"}, {"_native_messenger_window_block", "messenger_window_expired"}}));
        // The message carries the same code in error_code, and its text is untouched by the status
        // change.
        const json::object stored = f.payloadOf("messages", "local_id = 'u1'");
        QCOMPARE(stored.at("delivery_status"), json::value("failed"));
        QCOMPARE(stored.at("error_code"), json::value("messenger_window_expired"));
        QCOMPARE(stored.at("text"), json::value("xin chào"));
    }

    void windowBlockChangesBothOrNeither()
    {
        Fixture f;
        f.enqueue("u1");
        // The values follow the column order: id, local_id, conversation_id, payload and creation
        // time. The payload is cut short on purpose, so rewriting the message has to fail on
        // parsing.
        f.exec("INSERT INTO messages VALUES ('local:u1', 'u1', 'c1', '{broken', 't')");
        QVERIFY_THROWS_EXCEPTION(rt::FormatException,
                                 waitForTask(f.db->markMessengerWindowBlocked(QStringLiteral("u1"), MessengerWindowState::unknown)));
        // The entry must be as it was, still retryable and without the block key. Otherwise it
        // would be parked while its message never showed the failure.
        const OutboxEntry entry = waitForTask(f.db->pendingOutbox(QStringLiteral("u1"))).value(0);
        QCOMPARE(entry.isRetryable, 1);
        QCOMPARE(entry.payload, QStringLiteral(R"({"text":"hi"})"));
    }

    // A send's pending message goes in with its entry, and its confirmation replaces the message
    // and removes the entry; a refused statement leaves both halves as they were.
    void sendWritesBothOrNeither_data()
    {
        QTest::addColumn<QString>("kind");
        // Holds the timing and table of a refusing trigger; empty means that no trigger is
        // created.
        QTest::addColumn<QByteArray>("refuse");
        QTest::addColumn<int>("retryable");
        QTest::newRow("reply") << QStringLiteral("message") << QByteArray() << 1;
        // A note is staged like a reply, but its entry starts as not retryable.
        QTest::newRow("note") << QStringLiteral("internal_note") << QByteArray() << 0;
        QTest::newRow("entry refused") << QStringLiteral("message") << QByteArray("BEFORE INSERT ON outbox") << 1;
        QTest::newRow("removal refused") << QStringLiteral("message") << QByteArray("BEFORE DELETE ON outbox") << 1;
    }
    void sendWritesBothOrNeither()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, refuse);
        QFETCH(int, retryable);
        Fixture f;
        const bool refusedEntry = refuse.contains("INSERT");
        // The trigger is created before staging. The one on DELETE lets staging through and takes
        // effect when the confirmation tries to remove the entry.
        if (!refuse.isEmpty())
            f.exec("CREATE TRIGGER refuse " + refuse.toStdString() + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const json::object payload{{"local_id", "u1"}, {"text", "xin chào"}};
        if (refusedEntry) {
            QVERIFY_THROWS_EXCEPTION(SqliteError, waitForTask(f.db->stageSend(localMessage("u1"), kind, payload)));
            // Neither table may keep its half: a message without an entry would never be sent, and
            // an entry without a message would have nothing to show.
            QCOMPARE(f.queryInt("SELECT count(*) FROM messages"), 0);
            QCOMPARE(f.queryInt("SELECT count(*) FROM outbox"), 0);
            return;
        }
        waitForTask(f.db->stageSend(localMessage("u1"), kind, payload));
        QCOMPARE(f.queryTexts("SELECT id FROM messages"), QStringList{QStringLiteral("local:u1")});
        const OutboxEntry entry = waitForTask(f.db->pendingOutbox(QStringLiteral("u1"))).value(0);
        QCOMPARE(entry.conversationId, QStringLiteral("c1"));
        QCOMPARE(entry.kind, kind);
        QCOMPARE(entry.isRetryable, qint64(retryable));
        QCOMPARE(entry.attemptCount, qint64(0));
        QCOMPARE(json::parse(entry.payload.toStdString()), json::value(payload));

        const ChatMessage confirmed = message("501", "u1", "sent", "2024-05-01T08:00:02Z");
        if (!refuse.isEmpty()) {
            // The confirmation fails on removing the entry, so the replacement of "local:u1" by
            // "501" has to be undone with it. The local row and its entry are both still there.
            QVERIFY_THROWS_EXCEPTION(SqliteError, waitForTask(f.db->confirmSend(confirmed)));
            QCOMPARE(f.queryTexts("SELECT id FROM messages"), QStringList{QStringLiteral("local:u1")});
            QCOMPARE(f.queryInt("SELECT count(*) FROM outbox"), 1);
            return;
        }
        waitForTask(f.db->confirmSend(confirmed));
        QCOMPARE(f.queryTexts("SELECT id FROM messages"), QStringList{QStringLiteral("501")});
        QCOMPARE(f.queryInt("SELECT count(*) FROM outbox"), 0);
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(LocalDatabaseMessagesTest)
#include "local_database_messages_test.moc"
