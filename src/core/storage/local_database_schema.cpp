/*
 * Brings a database to the table layout that the storage code expects, using SQLite's user_version
 * as the marker. A new database gets all tables at once, an older one passes through the upgrade
 * steps it lacks. Either way the changes and the new version number are committed together.
 */
#include "core/storage/local_database_core.h"

namespace vudar::localdb {

namespace {

// A change made here needs a matching step in upgradeSchema for existing databases. Column order
// can differ between the two: ALTER TABLE puts is_retryable last in an upgraded outbox, so queries
// on that table should name their columns.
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

// The steps add up, oldest first: from version 2 the last three run, from version 4 only the last.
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

} // namespace

// An in-memory database always meets version 0 here.
void prepareSchema(SqliteConnection &connection)
{
    connection.execute("PRAGMA foreign_keys = ON");
    // Asked for, but SQLite keeps an in-memory database in its own journal mode; the answer
    // row is ignored.
    connection.execute("PRAGMA journal_mode = WAL");
    if (connection.queryInt("PRAGMA user_version") == LocalDatabase::schemaVersion)
        return;
    SqliteTransaction transaction(connection, SqliteTransaction::Mode::Exclusive);
    // Read again under the exclusive lock, since another connection may have finished the upgrade
    // after the first check.
    const qint64 version = connection.queryInt("PRAGMA user_version");
    if (version == 0)
        createSchema(connection);
    else if (version < LocalDatabase::schemaVersion)
        upgradeSchema(connection, version);
    // This number has to equal schemaVersion, or the early return above is missed on each opening.
    connection.execute("PRAGMA user_version = 5");
    transaction.commit();
}

} // namespace vudar::localdb
