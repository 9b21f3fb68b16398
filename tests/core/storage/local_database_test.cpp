// Opening, ownership, schema and closing of the local database.

#include "core/models/auth_session.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "runtime/errors.h"
#include "support/wait_for_task.h"

#include <QSemaphore>
#include <QTest>
#include <boost/json/parse.hpp>

#include <atomic>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using namespace vudar;
using vudar::testing::waitForTask;

namespace {

// Splices userId unquoted into JSON text, so it has to be a number in text form: "7" gives "id":7
// in workspace 1 under the zoviri profile, the identity that principal7 spells out. A null pointer
// must not get here; Fixture checks for it before calling. Text that does not parse makes
// boost::json::parse throw.
AuthSessionPtr sessionOf(const char *userId)
{
    const std::string text = std::string(R"({"access_token":"a","refresh_token":"r","expires_in":3600,"device_id":"d",)")
                             + R"("backend_profile":"zoviri","user":{"id":)" + userId + R"(,"workspace_id":1}})";
    return AuthSession::fromJson(boost::json::parse(text).as_object());
}

// The expected owner as profile, workspace and user, joined with bars. It has to agree with
// sessionOf("7"), or the opens that should succeed would be refused.
const QString principal7 = QStringLiteral("zoviri|1|7");

// A signed-in token store, and a database whose opens are counted and may be held or given an
// older schema before migration.
struct Fixture {
    // Declared before store, which is built from it: members are initialized in declaration order.
    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store{storage};
    // Shared with the hook in options(), which copies the pointer, so the worker can still reach
    // the counter when the fixture is gone.
    std::shared_ptr<std::atomic<int>> opens = std::make_shared<std::atomic<int>>(0);

    // With a null userId nobody is signed in and the storage stays empty.
    explicit Fixture(const char *userId = "7") {
        if (userId)
            waitForTask(store.saveSession(sessionOf(userId)));
    }

    // Options whose open waits on the worker once it has begun (`entered`) until `release`.
    struct HeldOpen {
        // The hook holds its own references to both semaphores, so the worker can still signal and
        // wait on them after the database or the test body has ended.
        std::shared_ptr<QSemaphore> entered = std::make_shared<QSemaphore>();
        std::shared_ptr<QSemaphore> release = std::make_shared<QSemaphore>();
        LocalDatabase::Options options;
    };
    HeldOpen heldOpen() const {
        HeldOpen held;
        // options() counts the open before it calls this hook, so once a test has acquired
        // `entered`, `opens` already includes the held open. Each open takes one permit from
        // `release`; a test that reopens with the same options has to provide a permit for that
        // open too.
        held.options = options([entered = held.entered, release = held.release](SqliteConnection &) {
            entered->release();
            release->acquire();
        });
        return held;
    }

    // beforeSchema gets the new connection before any table is created or upgraded there, so a
    // test can plant old tables. Left empty, only the counting remains.
    LocalDatabase::Options options(std::function<void(SqliteConnection &)> beforeSchema = {}) const {
        LocalDatabase::Options options;
        // Both captures are copies because the hook is called later, on the worker, and again for
        // each reopen.
        options.onConnected = [opens = opens, beforeSchema](SqliteConnection &connection) {
            ++*opens;
            if (beforeSchema)
                beforeSchema(connection);
        };
        return options;
    }
};

// Runs the query as a job on the handle and blocks until its answer is there. The SQL text is
// copied into the job, which may start after the caller's argument is gone.
qint64 queryInt(const LocalDatabaseHandle &handle, std::string sql)
{
    return waitForTask(handle.run([sql](SqliteConnection &connection) { return connection.queryInt(sql); }));
}

QStringList queryTexts(const LocalDatabaseHandle &handle, std::string sql)
{
    // The rows are read completely inside the job, so only plain strings leave it and neither the
    // statement nor the connection is used from the test's side.
    return waitForTask(handle.run([sql](SqliteConnection &connection) {
        auto select = connection.statement(sql);
        QStringList rows;
        while (select.next())
            rows << select.text(0);
        return rows;
    }));
}

// Waits for the task and turns its failure into the message text, so that a test can compare it.
// The task is taken by value, which lets callers move in one that was started earlier. Exceptions
// other than rt::Exception pass through. Success gives the marker "(no failure)", which shows up
// plainly in a failed comparison.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const rt::Exception &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

// The tables as an older release left them: version 1 had no app_state and no retry flag.
void createOlderSchema(SqliteConnection &connection, int version)
{
    connection.execute("CREATE TABLE conversations (id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL, payload TEXT NOT NULL, updated_at TEXT NOT NULL)");
    connection.execute("CREATE TABLE messages (id TEXT PRIMARY KEY, local_id TEXT UNIQUE, conversation_id TEXT NOT NULL, payload TEXT NOT NULL, created_at TEXT NOT NULL)");
    connection.execute("CREATE TABLE vudar (id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL, payload TEXT NOT NULL, updated_at TEXT NOT NULL)");
    // Versions 1 and 2 lack is_retryable. An upgrade may add the column for those two only, since
    // SQLite rejects an ALTER TABLE that adds a column which is already there.
    if (version < 3)
        connection.execute("CREATE TABLE outbox (local_id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL, kind TEXT NOT NULL, payload TEXT NOT NULL, "
                           "attempt_count INTEGER NOT NULL DEFAULT 0, next_attempt_at TEXT NOT NULL, created_at TEXT NOT NULL)");
    else
        connection.execute("CREATE TABLE outbox (local_id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL, kind TEXT NOT NULL, payload TEXT NOT NULL, "
                           "attempt_count INTEGER NOT NULL DEFAULT 0, is_retryable INTEGER NOT NULL DEFAULT 1, "
                           "next_attempt_at TEXT NOT NULL, created_at TEXT NOT NULL)");
    connection.execute("CREATE TABLE processed_events (event_id TEXT PRIMARY KEY, processed_at TEXT NOT NULL)");
    connection.execute("CREATE TABLE drafts (conversation_id TEXT PRIMARY KEY, content TEXT NOT NULL, updated_at TEXT NOT NULL)");
    if (version >= 2)
        connection.execute("CREATE TABLE app_state (state_key TEXT PRIMARY KEY, state_value TEXT NOT NULL, updated_at TEXT NOT NULL)");
    // One row goes into each of the five tables filled here, so after an upgrade a count of 1
    // means kept and 0 means dropped. processed_events and app_state stay empty.
    connection.execute("INSERT INTO conversations VALUES ('c1', '1', '{}', 't')");
    connection.execute("INSERT INTO messages VALUES ('m1', NULL, 'c1', '{}', 't')");
    connection.execute("INSERT INTO vudar VALUES ('1:l1', '1', '{}', 't')");
    // The columns are named because the two outbox layouts differ; where is_retryable exists, it
    // takes its default of 1. The attempt count of 2 differs from the column's default of 0, so an
    // upgrade that lost it would be noticed.
    connection.execute("INSERT INTO outbox (local_id, conversation_id, kind, payload, attempt_count, next_attempt_at, created_at) "
                       "VALUES ('u1', 'c1', 'message', '{}', 2, 't', 't')");
    connection.execute("INSERT INTO drafts VALUES ('c1', 'draft', 't')");
    connection.statement("PRAGMA user_version = " + std::to_string(version)).run();
}

} // namespace

// Each test builds its own Fixture, so no session or counter passes from one test to the next.
// Overlaps are made by starting tasks without awaiting them; the semaphores then hold the worker,
// and setStalled holds the token storage, at a known point.
class LocalDatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void concurrentFirstUsesShareOneOpen()
    {
        Fixture fixture;
        LocalDatabase db(fixture.store, principal7, fixture.options());
        // Both calls are made before either is awaited, so the second arrives while the first is
        // still being served and has to join its open.
        auto first = db.database();
        auto second = db.database();
        const LocalDatabaseHandle a = waitForTask(std::move(first));
        const LocalDatabaseHandle b = waitForTask(std::move(second));
        QVERIFY(a == b);
        QCOMPARE(fixture.opens->load(), 1);
        // Later uses keep the open connection, each after one read of the stored session (on a
        // keychain every read is a round trip).
        fixture.storage->clearJournal();
        QVERIFY(waitForTask(db.database()) == a);
        QCOMPARE(fixture.opens->load(), 1);
        QCOMPARE(fixture.storage->journal(), QStringList{"read " + SecureTokenStore::sessionKey});
    }

    void freshOpenCreatesVersion5Schema()
    {
        Fixture fixture;
        LocalDatabase db(fixture.store, principal7);
        const LocalDatabaseHandle handle = waitForTask(db.database());
        QCOMPARE(queryInt(handle, "PRAGMA user_version"), 5);
        // SQLite keeps this switch per connection and not in the database, so each open has to set
        // it.
        QCOMPARE(queryInt(handle, "PRAGMA foreign_keys"), 1);
        // Creation order and definitions exactly as the stored format requires.
        const QStringList schema = queryTexts(handle, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
        // The query skips entries with null sql, which are the indexes SQLite makes by itself for
        // the TEXT PRIMARY KEY and UNIQUE columns. Seven tables and one index remain, in rowid
        // order. The texts are compared literally, so even changed spacing in a CREATE statement
        // fails here.
        const QStringList expected{
            QStringLiteral("CREATE TABLE conversations (id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL, payload TEXT NOT NULL, updated_at TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE messages (id TEXT PRIMARY KEY, local_id TEXT UNIQUE, conversation_id TEXT NOT NULL, payload TEXT NOT NULL, created_at TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX idx_messages_conversation_created ON messages(conversation_id, created_at)"),
            QStringLiteral("CREATE TABLE vudar (id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL, payload TEXT NOT NULL, updated_at TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE outbox (local_id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL, kind TEXT NOT NULL, payload TEXT NOT NULL, "
                           "attempt_count INTEGER NOT NULL DEFAULT 0, is_retryable INTEGER NOT NULL DEFAULT 1, next_attempt_at TEXT NOT NULL, created_at TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE processed_events (event_id TEXT PRIMARY KEY, processed_at TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE drafts (conversation_id TEXT PRIMARY KEY, content TEXT NOT NULL, updated_at TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE app_state (state_key TEXT PRIMARY KEY, state_value TEXT NOT NULL, updated_at TEXT NOT NULL)"),
        };
        QCOMPARE(schema, expected);
    }

    void upgradesOlderSchema_data()
    {
        // The three counts are what should remain of the single row that createOlderSchema puts
        // into each table; `leads` counts the table named vudar.
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("conversations");
        QTest::addColumn<int>("leads");
        // Outbox entries and drafts always survive an upgrade; cached copies go by version.
        QTest::newRow("1: app_state and the retry flag added") << 1 << 0 << 0 << 0;
        QTest::newRow("2: the retry flag added") << 2 << 0 << 0 << 0;
        QTest::newRow("3: copies dropped") << 3 << 0 << 0 << 0;
        // From version 4 only conversations are cleared, while versions 1 to 3 lose messages and
        // the vudar rows as well.
        QTest::newRow("4: conversations dropped") << 4 << 1 << 0 << 1;
        // No rows are dropped for a version above 5, yet the test expects the stamp to read 5
        // afterwards in this row too.
        QTest::newRow("6: newer, left alone") << 6 << 1 << 1 << 1;
    }

    void upgradesOlderSchema()
    {
        QFETCH(int, version);
        QFETCH(int, messages);
        QFETCH(int, conversations);
        QFETCH(int, leads);
        Fixture fixture;
        LocalDatabase db(fixture.store, principal7, fixture.options([version](SqliteConnection &c) { createOlderSchema(c, version); }));
        const LocalDatabaseHandle handle = waitForTask(db.database());
        QCOMPARE(queryInt(handle, "PRAGMA user_version"), 5);
        QCOMPARE(queryInt(handle, "SELECT count(*) FROM messages"), messages);
        QCOMPARE(queryInt(handle, "SELECT count(*) FROM conversations"), conversations);
        QCOMPARE(queryInt(handle, "SELECT count(*) FROM vudar"), leads);
        QCOMPARE(queryInt(handle, "SELECT count(*) FROM drafts"), 1);
        // The kept entry reads as retryable, with its attempt count unchanged.
        QCOMPARE(queryInt(handle, "SELECT is_retryable FROM outbox WHERE local_id = 'u1' AND attempt_count = 2"), 1);
        // This also shows that the table exists, which for version 1 means that the upgrade
        // created it.
        QCOMPARE(queryInt(handle, "SELECT count(*) FROM app_state"), 0);
        // The store is usable through its operations afterwards.
        waitForTask(db.saveEventCursor(3));
        QCOMPARE(waitForTask(db.readEventCursor()), 3);
    }

    void failedUpgradeFailsTheOpen()
    {
        Fixture fixture;
        // Claims version 2 but already has the retry flag: the upgrade's ALTER TABLE fails.
        LocalDatabase db(fixture.store, principal7, fixture.options([](SqliteConnection &c) {
            createOlderSchema(c, 3);
            c.execute("PRAGMA user_version = 2");
        }));
        // Only part of the message is compared, because SQLite adds the name of the column to it.
        QVERIFY(failureOf(db.database()).contains(QStringLiteral("duplicate column")));
        // Nothing stays open or pending: the next use tries again.
        QVERIFY(failureOf(db.readDraft(QStringLiteral("c1"))).contains(QStringLiteral("duplicate column")));
        // One open for each of the two calls: the first failure is not remembered as the answer
        // for the second.
        QCOMPARE(fixture.opens->load(), 2);
    }

    void refusesAnotherPrincipal_data()
    {
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<bool>("withExpected");
        // QString() is null, which the test turns into a fixture without a session. An empty but
        // non-null string would be passed on as a user id instead.
        QTest::newRow("no session") << QString() << true;
        QTest::newRow("another user") << QStringLiteral("8") << true;
        // Here the right user is signed in but the database was given no principal to expect, and
        // that is refused like a mismatch.
        QTest::newRow("no expected principal") << QStringLiteral("7") << false;
    }

    void refusesAnotherPrincipal()
    {
        QFETCH(QString, signedIn);
        QFETCH(bool, withExpected);
        // Kept in a named variable because constData() points into it while the Fixture
        // constructor runs.
        const QByteArray user = signedIn.toUtf8();
        Fixture fixture(signedIn.isNull() ? nullptr : user.constData());
        LocalDatabase db(fixture.store, withExpected ? std::optional(principal7) : std::nullopt, fixture.options());
        QCOMPARE(failureOf(db.database()), QStringLiteral("Local data belongs to another authenticated principal."));
        QCOMPARE(failureOf(db.readDraft(QStringLiteral("c1"))), QStringLiteral("Local data belongs to another authenticated principal."));
        // The principal is checked before anything is opened, so a refusal never reaches the
        // connection hook.
        QCOMPARE(fixture.opens->load(), 0);
    }

    void refusesOnceThePrincipalChanges()
    {
        Fixture fixture;
        LocalDatabase db(fixture.store, principal7, fixture.options());
        waitForTask(db.saveDraft(QStringLiteral("c1"), QStringLiteral("hello")));
        // The connection is already open for user 7 at this point. The refusal that follows shows
        // that the stored session is compared again at a later use, not just at the open.
        waitForTask(fixture.store.saveSession(sessionOf("8")));
        QCOMPARE(failureOf(db.readDraft(QStringLiteral("c1"))), QStringLiteral("Local data belongs to another authenticated principal."));
    }

    void closeDuringOpenFailsTheWaitingCallers()
    {
        Fixture fixture;
        const Fixture::HeldOpen held = fixture.heldOpen();
        LocalDatabase db(fixture.store, principal7, held.options);
        auto first = db.database();
        auto second = db.readDraft(QStringLiteral("c1"));
        held.entered->acquire(); // the open is running on the worker
        // This completes while the worker is still held in the hook, so closing does not wait for
        // the unfinished open.
        waitForTask(db.close());
        // More permits than the held open needs, because the reopen below runs the same hook and
        // takes one as well. With a single permit that reopen would wait for good.
        held.release->release(8);
        QCOMPARE(failureOf(std::move(first)), QStringLiteral("Local database owner closed during initialization."));
        QCOMPARE(failureOf(std::move(second)), QStringLiteral("Local database owner closed during initialization."));
        QCOMPARE(fixture.opens->load(), 1);
        // Nothing of the interrupted open is kept: the next use opens afresh.
        waitForTask(db.saveDraft(QStringLiteral("c1"), QStringLiteral("x")));
        QCOMPARE(fixture.opens->load(), 2);
    }

    // A caller that waited for the open reads the session again, behind a later caller's read:
    // the later draft must still be the one that stays.
    void writesIssuedDuringTheFirstOpenLandInOrder()
    {
        Fixture fixture;
        const Fixture::HeldOpen held = fixture.heldOpen();
        LocalDatabase db(fixture.store, principal7, held.options);
        auto opening = db.database();
        held.entered->acquire(); // the open is held on the worker
        auto first = db.saveDraft(QStringLiteral("c1"), QStringLiteral("first"));
        // Set after the first draft was issued, so that only the session read of the second is
        // held back; the waiting count of 1 confirms it.
        fixture.storage->setStalled(true);
        auto second = db.saveDraft(QStringLiteral("c1"), QStringLiteral("second"));
        QCOMPARE(fixture.storage->waitingCount(), 1);
        held.release->release();
        // Open: "first" now reads the session again, queued behind the read of "second".
        waitForTask(std::move(opening));
        fixture.storage->setStalled(false);
        fixture.storage->releaseAll();
        // Awaited in the reverse of the order they were issued, since the result must depend on
        // the issue order alone.
        waitForTask(std::move(second));
        waitForTask(std::move(first));
        QCOMPARE(waitForTask(db.readDraft(QStringLiteral("c1"))), QStringLiteral("second"));
        QCOMPARE(fixture.opens->load(), 1);
    }

    void closeDuringLookupFailsWithOwnerChanged()
    {
        Fixture fixture;
        LocalDatabase db(fixture.store, principal7, fixture.options());
        // With the session read held, close() comes before there is an open to interrupt. That
        // case has its own message, different from a close during the open, and no connection is
        // ever made.
        fixture.storage->setStalled(true);
        auto lookup = db.database();
        waitForTask(db.close());
        fixture.storage->setStalled(false);
        fixture.storage->releaseAll();
        QCOMPARE(failureOf(std::move(lookup)), QStringLiteral("Local database owner has changed."));
        QCOMPARE(fixture.opens->load(), 0);
    }

    void tablesAreEmptyAfterClose()
    {
        Fixture fixture;
        auto db = std::make_unique<LocalDatabase>(fixture.store, principal7);
        auto fill = [](LocalDatabase &d) {
            waitForTask(d.saveDraft(QStringLiteral("c1"), QStringLiteral("draft")));
            waitForTask(d.enqueueOutbox(QStringLiteral("c1"), QStringLiteral("message"), QStringLiteral("u1"), {{"text", "hi"}}));
            waitForTask(d.saveEventCursor(42));
            waitForTask(d.markEventProcessed(QStringLiteral("e1")));
        };
        // The last check needs the answer true, which means e1 counts as new although fill() had
        // already marked it. The check marks it again, so a later fill() does not start from a
        // wholly empty database.
        auto verifyEmpty = [](LocalDatabase &d) {
            QCOMPARE(waitForTask(d.readDraft(QStringLiteral("c1"))), QString());
            QCOMPARE(waitForTask(d.pendingOutbox(QStringLiteral("u1"))).size(), 0);
            QCOMPARE(waitForTask(d.readEventCursor()), 0);
            QVERIFY(waitForTask(d.markEventProcessed(QStringLiteral("e1"))));
        };
        fill(*db);
        const LocalDatabaseHandle before = waitForTask(db->database());
        waitForTask(db->close());
        // The same instance, reopened after its close.
        verifyEmpty(*db);
        QVERIFY(!(waitForTask(db->database()) == before));
        // And the next instance for the principal.
        fill(*db);
        waitForTask(db->close());
        // The new instance is constructed before the assignment destroys the old one, so it is the
        // close above, not the destructor, that has to have dropped the data.
        db = std::make_unique<LocalDatabase>(fixture.store, principal7);
        verifyEmpty(*db);
    }

    void closedHandleRefusesWork()
    {
        Fixture fixture;
        LocalDatabase db(fixture.store, principal7);
        const LocalDatabaseHandle handle = waitForTask(db.database());
        waitForTask(db.close());
        // The handle is a value that outlives the close. Work given to it afterwards must fail
        // through the task and must not reach a connection that is gone.
        QCOMPARE(failureOf(handle.run([](SqliteConnection &c) { return c.queryInt("SELECT 1"); })),
                 QStringLiteral("Local database owner has changed."));
        // Nor does a handle that never had a connection.
        QCOMPARE(failureOf(LocalDatabaseHandle().run([](SqliteConnection &c) { return c.queryInt("SELECT 1"); })),
                 QStringLiteral("Local database owner has changed."));
    }

    void closeGivesUpAfterItsLimit()
    {
        Fixture fixture;
        LocalDatabase::Options options = fixture.options();
        // Short to keep the test quick. The job below does not end before the test releases it, so
        // the limit is sure to run out.
        options.closeTimeout = 20ms;
        LocalDatabase db(fixture.store, principal7, options);
        const LocalDatabaseHandle handle = waitForTask(db.database());
        // A job that holds the worker keeps the close queued behind it.
        auto release = std::make_shared<QSemaphore>();
        auto busy = handle.run([release](SqliteConnection &) { release->acquire(); });
        QVERIFY_THROWS_EXCEPTION(rt::TimeoutException, waitForTask(db.close()));
        release->release();
        // The timeout ended the wait for the close, not the job: it still runs to its normal end.
        waitForTask(std::move(busy));
        // The handle was forgotten all the same.
        QVERIFY(!(waitForTask(db.database()) == handle));
        QCOMPARE(fixture.opens->load(), 2);
    }

    void destroyedWhileOpening()
    {
        Fixture fixture;
        const Fixture::HeldOpen held = fixture.heldOpen();
        auto db = std::make_unique<LocalDatabase>(fixture.store, principal7, held.options);
        auto lookup = db->database();
        auto write = db->saveDraft(QStringLiteral("c1"), QStringLiteral("x"));
        held.entered->acquire();
        // Destruction has to return without waiting for the open, because the permit that lets the
        // hook finish is given only by the next statement.
        db.reset();
        held.release->release();
        // The open finishes for nobody: its waiters are told, and nothing is handed out.
        QCOMPARE(failureOf(std::move(lookup)), QStringLiteral("Local database owner closed during initialization."));
        QCOMPARE(failureOf(std::move(write)), QStringLiteral("Local database owner closed during initialization."));
    }

    void destroyedWithWorkPending()
    {
        Fixture fixture;
        auto db = std::make_unique<LocalDatabase>(fixture.store, principal7);
        waitForTask(db->database());
        auto write = db->saveDraft(QStringLiteral("c1"), QStringLiteral("hello"));
        auto read = db->readDraft(QStringLiteral("c1"));
        // Unlike destruction during an open, work already issued on an open connection is still
        // carried out, and in order: the read returns what the write before it stored.
        db.reset();
        waitForTask(std::move(write));
        QCOMPARE(waitForTask(std::move(read)), QStringLiteral("hello"));
    }
};

// Gives the tests a QCoreApplication without a GUI. The include below it is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(LocalDatabaseTest)
#include "local_database_test.moc"
