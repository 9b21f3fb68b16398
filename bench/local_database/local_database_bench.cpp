// Upserting 10,000 messages and reading a conversation's 100 newest, through LocalDatabase (its
// worker thread, one job and one transaction per upsert, one job per read) against the same
// statements run directly with sqlite3 on the calling thread. Prints the median of several runs
// and the ratio, and the read's two parts measured apart: the hop to the worker and back, and
// the decoding of the rows.

#include "core/models/auth_session.h"
#include "core/models/chat_message.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "support/wait_for_task.h"
#include "support/median.h"

#include <QCoreApplication>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vudar;
using vudar::testing::median;
using vudar::testing::waitForTask;
namespace json = boost::json;
using Clock = std::chrono::steady_clock;

namespace {

// 10,000 messages over 20 conversations give 500 each, so a read of the newest 100 leaves 400 rows
// of its conversation behind.
constexpr int messageCount = 10'000;
constexpr int conversationCount = 20;
// Has to equal the LIMIT written out in newestSql: main expects exactly this many rows per read
// and returns 1 on any other total.
constexpr int newest = 100;
constexpr int readsPerRun = 100;
constexpr int runs = 9;

// A row that clashes on id or local_id is deleted and replaced. The messages made here have
// distinct ids and local ids, so on an empty table each statement is a plain insert.
const char *const upsertSql = "INSERT OR REPLACE INTO messages (id, local_id, conversation_id, payload, created_at) VALUES (?, ?, ?, ?, ?)";
const char *const newestSql = "SELECT payload FROM messages WHERE conversation_id = ? ORDER BY created_at DESC LIMIT 100";

// Messages lie one second apart, so no two share a created_at and "newest" has one answer.
QList<ChatMessage> makeMessages()
{
    QList<ChatMessage> messages;
    const QDateTime start(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < messageCount; ++i) {
        json::object map{{"id", std::to_string(100000 + i)},
                         {"conversation_id", std::to_string(1 + i % conversationCount)},
                         {"direction", i % 3 ? "inbound" : "outbound"},
                         {"text", "Chào anh, em muốn hỏi về công việc ở khu công nghiệp, tin nhắn số " + std::to_string(i)},
                         {"created_at", LocalDatabase::utcText(start.addSecs(i)).toStdString()},
                         {"delivery_status", "sent"}};
        // Every fourth message gets a local id, the rest none. Adding i to a 12-digit base keeps
        // the last group at 12 digits, so the text has the shape of a UUID and stays unique.
        if (i % 4 == 0)
            map["local_id"] = "0b6f6b1e-7b9c-4c53-9a4e-" + std::to_string(100000000000LL + i);
        messages.append(ChatMessage::fromJson(map));
    }
    return messages;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Accepts the three result codes a successful call gives here; any other ends the process with
// status 1, so callers need no error path of their own.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers pass temporaries from
// toUtf8(), which are gone before the statement is stepped. Parameter indexes start at 1.
void bindText(sqlite3_stmt *statement, int index, const QByteArray &utf8)
{
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The statements of LocalDatabase, on this thread, with nothing around them.
struct Direct {
    sqlite3 *db = nullptr;
    // Prepared by the first readNewest and kept for later ones, so that first read also carries
    // the cost of preparing it.
    sqlite3_stmt *select = nullptr;

    Direct() {
        // Each Direct gets its own empty in-memory database. NOMUTEX drops SQLite's lock on the
        // connection, which therefore must not be used by two threads at once.
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        check(sqlite3_exec(db, "CREATE TABLE messages (id TEXT PRIMARY KEY, local_id TEXT UNIQUE, conversation_id TEXT NOT NULL, "
                               "payload TEXT NOT NULL, created_at TEXT NOT NULL)", nullptr, nullptr, nullptr), db);
        // With both columns in the index, SQLite can walk one conversation backwards from its
        // latest created_at and stop at the limit, with no sort.
        check(sqlite3_exec(db, "CREATE INDEX idx_messages_conversation_created ON messages(conversation_id, created_at)", nullptr, nullptr,
                           nullptr), db);
    }
    ~Direct() {
        // Finalized before the close, as an open statement would keep the connection alive after
        // sqlite3_close_v2. With no read made, select is null and finalizing it does nothing.
        sqlite3_finalize(select);
        sqlite3_close_v2(db);
    }

    // The whole list goes in as one transaction; otherwise each insert would commit by itself.
    // Preparing the statement and serializing the payloads happen in here, so they count in the
    // measured time.
    void upsert(const QList<ChatMessage> &messages) {
        sqlite3_stmt *insert = nullptr;
        check(sqlite3_prepare_v3(db, upsertSql, -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr), db);
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        for (const ChatMessage &message : messages) {
            const std::string payload = json::serialize(message.toJson());
            bindText(insert, 1, message->id.toUtf8());
            // The null must be bound explicitly because sqlite3_reset keeps old bindings.
            // Otherwise message 1 would carry message 0's local id, and OR REPLACE would delete
            // row 0.
            if (message->localId)
                bindText(insert, 2, message->localId->toUtf8());
            else
                sqlite3_bind_null(insert, 2);
            bindText(insert, 3, message->conversationId.toUtf8());
            sqlite3_bind_text(insert, 4, payload.data(), int(payload.size()), SQLITE_TRANSIENT);
            bindText(insert, 5, LocalDatabase::utcText(message->createdAt).toUtf8());
            check(sqlite3_step(insert), db);
            // A stepped statement refuses new bindings until it is reset.
            sqlite3_reset(insert);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_finalize(insert);
    }

    QList<ChatMessage> readNewest(const QByteArray &conversationId) {
        if (!select)
            check(sqlite3_prepare_v3(db, newestSql, -1, SQLITE_PREPARE_PERSISTENT, &select, nullptr), db);
        bindText(select, 1, conversationId);
        QList<ChatMessage> messages;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // The view points into memory SQLite owns, valid only until the next step or reset, so
            // the text is parsed within this turn of the loop.
            const std::string_view text(reinterpret_cast<const char *>(sqlite3_column_text(select, 0)), std::size_t(sqlite3_column_bytes(select, 0)));
            messages.append(ChatMessage::fromJson(json::parse(text).as_object()));
        }
        sqlite3_reset(select);
        return messages;
    }
};

// The handle and id are taken by value, since a coroutine's frame would hold only a dangling
// reference to a caller's temporary. The job returns the stored texts undecoded, which lets main
// time the decoding apart.
QCoro::Task<StoredMessages> readStored(LocalDatabaseHandle handle, QString conversationId)
{
    auto job = handle.run([conversationId](SqliteConnection &connection) {
        auto select = connection.statement(newestSql);
        select.bindText(1, conversationId);
        return StoredMessages::read(select, 0);
    });
    co_return co_await job;
}

// One hop: the texts come back in one block and are decoded here, as LocalDatabase does.
QCoro::Task<QList<ChatMessage>> readNewest(LocalDatabaseHandle handle, QString conversationId)
{
    auto job = readStored(std::move(handle), std::move(conversationId));
    const StoredMessages stored = co_await job;
    co_return stored.decode();
}

// The hop alone: an empty job there and back.
QCoro::Task<int> emptyJob(LocalDatabaseHandle handle)
{
    // Returns 1 so that main can add up the results and check that all the hops came back.
    auto job = handle.run([](SqliteConnection &) { return 1; });
    co_return co_await job;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<ChatMessage> messages = makeMessages();
    // Conversation 7 holds the messages where 1 + i % 20 is 7: i = 6, 26, up to 9986. A read
    // returns i = 9986 down to 8006.
    const QByteArray conversationId = "7";

    auto storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store(storage);
    // The session is stored before any LocalDatabase is built on this store. Its backend profile,
    // workspace id and user id are the three parts of the key passed to LocalDatabase below.
    waitForTask(store.saveSession(AuthSession::fromJson(json::parse(R"({"access_token":"a","refresh_token":"r","expires_in":3600,
        "device_id":"d","backend_profile":"zoviri","user":{"id":7,"workspace_id":1}})").as_object())));

    std::vector<double> directUpsert, directRead, dbUpsert, dbRead, hop, decode;
    for (int run = 0; run < runs; ++run) {
        {
            // Built before the clock starts, so creating the tables is not counted.
            Direct direct;
            auto start = Clock::now();
            direct.upsert(messages);
            directUpsert.push_back(msSince(start));
            start = Clock::now();
            qsizetype rows = 0;
            for (int i = 0; i < readsPerRun; ++i)
                rows += direct.readNewest(conversationId).size();
            directRead.push_back(msSince(start) / readsPerRun);
            // 100 reads of 100 rows must total 10,000; a short read would make the timing
            // meaningless.
            if (rows != qsizetype(newest) * readsPerRun)
                return 1;
        }
        {
            LocalDatabase db(store, QStringLiteral("zoviri|1|7"));
            // Waiting for the handle first keeps that wait out of the upsert time.
            const LocalDatabaseHandle handle = waitForTask(db.database());
            auto start = Clock::now();
            waitForTask(db.upsertMessages(messages));
            dbUpsert.push_back(msSince(start));
            start = Clock::now();
            qsizetype rows = 0;
            for (int i = 0; i < readsPerRun; ++i)
                rows += waitForTask(readNewest(handle, QString::fromLatin1(conversationId))).size();
            dbRead.push_back(msSince(start) / readsPerRun);
            if (rows != qsizetype(newest) * readsPerRun)
                return 1;
            start = Clock::now();
            int hops = 0;
            for (int i = 0; i < readsPerRun; ++i)
                hops += waitForTask(emptyJob(handle));
            hop.push_back(msSince(start) / readsPerRun);
            // Fetched once, outside the clock; the same block is then decoded 100 times, leaving
            // only decoding in the figure.
            const StoredMessages stored = waitForTask(readStored(handle, QString::fromLatin1(conversationId)));
            start = Clock::now();
            for (int i = 0; i < readsPerRun; ++i)
                rows += stored.decode().size();
            decode.push_back(msSince(start) / readsPerRun);
            // rows still holds the 10,000 from the timed reads and decoding adds as many again,
            // hence 20,000.
            if (hops != readsPerRun || rows != 2 * qsizetype(newest) * readsPerRun)
                return 1;
            // Waited for before db leaves scope and the next run opens the same key.
            waitForTask(db.close());
        }
    }

    // du and dr are the direct medians, lu and lr those of LocalDatabase. The ratios divide the
    // latter by the former, so above 1 means LocalDatabase is slower.
    const double du = median(directUpsert), lu = median(dbUpsert), dr = median(directRead), lr = median(dbRead);
    std::printf("upsert %d messages: direct %.2f ms, LocalDatabase %.2f ms, ratio %.2f\n", messageCount, du, lu, lu / du);
    std::printf("read %d newest:      direct %.3f ms, LocalDatabase %.3f ms, ratio %.2f\n", newest, dr, lr, lr / dr);
    // These medians are taken separately from the full read's, so the two parts need not add up to
    // it.
    std::printf("  of which the worker hop (an empty job there and back) %.3f ms, decoding the rows %.3f ms\n", median(hop),
                median(decode));
    std::printf("(median of %d runs; reads averaged over %d per run)\n", runs, readsPerRun);
    return 0;
}
