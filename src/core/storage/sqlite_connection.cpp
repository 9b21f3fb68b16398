/*
 * Wraps one SQLite handle so that result codes become exceptions and prepared statements are
 * reused. A connection compiles each SQL text once, caches it and lends it out as a
 * SqliteStatement; the caller binds, steps and reads columns, and the end of the borrow resets the
 * statement for the next use. Statements that run once bypass the cache and are finalized straight
 * away. Transactions are ordinary cached statements whose scope decides between commit and
 * rollback.
 */
#include "core/storage/sqlite_connection.h"

#include <sqlite3.h>

namespace vudar {

namespace {

// Use after close() is reported as a state error with this text, not as a SqliteError.
const QString closedMessage = QStringLiteral("Local database owner has changed.");

} // namespace

// --- SqliteStatement ---------------------------------------------------------------------------

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_connection(other.m_connection), m_statement(other.m_statement)
{
    // The moved-from object must let go, or its destructor would reset the statement and clear the
    // bindings the new owner relies on.
    other.m_statement = nullptr;
}

SqliteStatement::~SqliteStatement()
{
    // Resets but does not finalize: the handle belongs to the connection's cache or to the local
    // owner in execute and queryInt.
    if (m_statement)
        reset();
}

void SqliteStatement::check(int rc) const
{
    if (rc != SQLITE_OK)
        m_connection->fail(rc);
}

SqliteStatement &SqliteStatement::bindText(int index, const QString &text)
{
    // This buffer dies with the call, which is why the bind asks SQLite for its own copy with
    // SQLITE_TRANSIENT.
    const QByteArray utf8 = text.toUtf8();
    // constData() of an empty array is "", so an empty or null text binds as '' and never NULL.
    check(sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement &SqliteStatement::bindText(int index, std::string_view utf8)
{
    // An empty view may have a null data pointer, and SQLite binds a null pointer as NULL, so ""
    // is passed instead.
    check(sqlite3_bind_text64(m_statement, index, utf8.empty() ? "" : utf8.data(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
}

SqliteStatement &SqliteStatement::bindBorrowedText(int index, std::string_view utf8)
{
    // The borrow clears its bindings when it ends, so SQLite never reads the text after that.
    check(sqlite3_bind_text64(m_statement, index, utf8.empty() ? "" : utf8.data(), sqlite3_uint64(utf8.size()), SQLITE_STATIC,
                              SQLITE_UTF8));
    return *this;
}

SqliteStatement &SqliteStatement::bindOptionalText(int index, const std::optional<QString> &text)
{
    return text ? bindText(index, *text) : bindNull(index);
}

SqliteStatement &SqliteStatement::bindInt(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_statement, index, sqlite3_int64(value)));
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    check(sqlite3_bind_null(m_statement, index));
    return *this;
}

bool SqliteStatement::next()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // fail() never returns, so this path needs no return value.
    m_connection->fail(rc);
}

int SqliteStatement::run()
{
    while (next()) {
    }
    // SQLite counts only INSERT, UPDATE and DELETE here; after a BEGIN, for example, this still
    // gives the count of the earlier write.
    return sqlite3_changes(m_connection->m_db);
}

SqliteStatement &SqliteStatement::reset()
{
    // The error of a failed step was reported by that step; reset only repeats it.
    sqlite3_reset(m_statement);
    // sqlite3_reset keeps the old bindings, so they are cleared separately; otherwise a parameter
    // left unbound would silently reuse the previous row's value.
    sqlite3_clear_bindings(m_statement);
    return *this;
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::string_view SqliteStatement::utf8(int column) const
{
    // The text is fetched before its size, because this call may convert the value to UTF-8 and
    // the byte count must describe the converted form. NULL gives an empty view.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::string_view(data, std::size_t(size)) : std::string_view();
}

QString SqliteStatement::text(int column) const
{
    const std::string_view data = utf8(column);
    return QString::fromUtf8(data.data(), qsizetype(data.size()));
}

std::optional<QString> SqliteStatement::optionalText(int column) const
{
    // NULL is tested before the text is read, since a conversion may change the reported type;
    // text() alone cannot tell NULL from an empty string.
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

qint64 SqliteStatement::integer(int column) const
{
    return qint64(sqlite3_column_int64(m_statement, column));
}

// --- SqliteConnection --------------------------------------------------------------------------

void SqliteConnection::Finalize::operator()(sqlite3_stmt *statement) const noexcept
{
    sqlite3_finalize(statement);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString &path)
{
    // Before SQLite's first use in the process (later it is refused, harmlessly): allocation
    // statistics take a global mutex on every allocation, and nothing here reads them.
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(configured);
    sqlite3 *db = nullptr;
    // No SQLite mutex: a connection is only ever used by its worker's thread.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails. The message and code are copied
        // out of it first, then it is closed so that it does not leak.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw SqliteError(code, message);
    }
    sqlite3_extended_result_codes(db, 1);
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(db));
}

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::close() noexcept
{
    // Cached statements are finalized before the handle is closed. Borrows still point at those
    // statements, so they must have ended by now.
    m_statements.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

sqlite3 *SqliteConnection::requireOpen() const
{
    if (!m_db)
        throw rt::StateError(closedMessage);
    return m_db;
}

void SqliteConnection::fail(int rc) const
{
    if (!m_db)
        throw rt::StateError(closedMessage);
    const int extended = sqlite3_extended_errcode(m_db);
    // The connection's error state may belong to a later call when rc came from a reset.
    const int code = (extended & 0xff) == (rc & 0xff) ? extended : rc;
    throw SqliteError(code, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

sqlite3_stmt *SqliteConnection::prepare(std::string_view sql, unsigned flags) const
{
    sqlite3 *db = requireOpen();
    sqlite3_stmt *statement = nullptr;
    // The length is passed explicitly, so the view need not end in NUL. Only the first statement
    // in the text is compiled, and the caller owns the result.
    const int rc = sqlite3_prepare_v3(db, sql.data(), int(sql.size()), flags, &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    if (!statement) // only white space or a comment
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("Empty SQL statement"));
    return statement;
}

SqliteStatement SqliteConnection::statement(std::string_view sql)
{
    requireOpen();
    // The lookup takes the view as it is; a std::string is built only for a new entry. Equal texts
    // share one handle, so two borrows of the same text must not overlap.
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        std::unique_ptr<sqlite3_stmt, Finalize> prepared(prepare(sql, SQLITE_PREPARE_PERSISTENT));
        it = m_statements.emplace(std::string(sql), std::move(prepared)).first;
    }
    return SqliteStatement(this, it->second.get());
}

void SqliteConnection::execute(std::string_view sql)
{
    std::unique_ptr<sqlite3_stmt, Finalize> prepared(prepare(sql, 0));
    SqliteStatement(this, prepared.get()).run();
}

qint64 SqliteConnection::queryInt(std::string_view sql)
{
    std::unique_ptr<sqlite3_stmt, Finalize> prepared(prepare(sql, 0));
    // Declared after its owner, so it is reset before the handle is finalized. No row gives 0, and
    // so does a NULL column.
    SqliteStatement statement(this, prepared.get());
    return statement.next() ? statement.integer(0) : 0;
}

int SqliteConnection::changes() const
{
    return sqlite3_changes(requireOpen());
}

bool SqliteConnection::inTransaction() const
{
    // SQLite turns autocommit off for the length of a transaction, so 0 means one is open.
    return sqlite3_get_autocommit(requireOpen()) == 0;
}

// --- SqliteTransaction -------------------------------------------------------------------------

SqliteTransaction::SqliteTransaction(SqliteConnection &connection, Mode mode) : m_connection(connection)
{
    // SQLite refuses a BEGIN inside an open transaction, so these do not nest. Immediate takes the
    // write lock here, while Deferred takes locks only when a statement first needs them.
    switch (mode) {
    case Mode::Deferred:
        m_connection.statement("BEGIN").run();
        break;
    case Mode::Immediate:
        m_connection.statement("BEGIN IMMEDIATE").run();
        break;
    case Mode::Exclusive:
        m_connection.statement("BEGIN EXCLUSIVE").run();
        break;
    }
}

SqliteTransaction::~SqliteTransaction()
{
    // A closed connection is left alone, because inTransaction() would throw, and an exception
    // leaving a destructor ends the process.
    if (m_done || !m_connection.isOpen())
        return;
    // A failed statement may already have ended the transaction (SQLite rolls back on some
    // errors by itself); only an open one is rolled back here.
    if (m_connection.inTransaction()) {
        try {
            m_connection.statement("ROLLBACK").run();
        } catch (...) {
        }
    }
}

void SqliteTransaction::commit()
{
    m_connection.statement("COMMIT").run();
    // Set only after COMMIT succeeds; if it throws, the destructor still rolls back a transaction
    // that remains open.
    m_done = true;
}

} // namespace vudar
