#pragma once

#include "runtime/errors.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace vudar {

// A failure reported by SQLite. The message is SQLite's own; code() is the extended result code
// (SQLITE_CONSTRAINT_PRIMARYKEY and the like), primaryCode() its low byte (SQLITE_CONSTRAINT).
class SqliteError : public rt::Exception {
public:
    SqliteError(int code, QString message) : Exception(std::move(message)), m_code(code) {}
    int code() const noexcept { return m_code; }
    int primaryCode() const noexcept { return m_code & 0xff; }

private:
    int m_code;
};

class SqliteConnection;

// A prepared statement borrowed from its connection's cache. Values are only ever bound, never
// spliced into the text. When the borrow ends the statement is reset and its bindings cleared,
// so the next borrower starts clean. Parameter and column indexes are 1- and 0-based, as in SQLite.
class SqliteStatement {
public:
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&) = delete;
    ~SqliteStatement();

    // Text is always bound as text: a null QString is "", never NULL.
    SqliteStatement &bindText(int index, const QString &text);
    SqliteStatement &bindText(int index, std::string_view utf8);
    // The same without SQLite's copy, for large payloads: the text must outlive the borrow.
    SqliteStatement &bindBorrowedText(int index, std::string_view utf8);
    // NULL when absent.
    SqliteStatement &bindOptionalText(int index, const std::optional<QString> &text);
    SqliteStatement &bindInt(int index, qint64 value);
    SqliteStatement &bindNull(int index);

    // One step: true when a row is ready, false when the statement is done.
    bool next();
    // Steps to the end (for writes); answers the number of rows changed.
    int run();
    // Ready to run again, without bindings: one statement serves every row of a list.
    SqliteStatement &reset();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    // Valid until the next step or the end of the borrow.
    std::string_view utf8(int column) const;
    qint64 integer(int column) const;

private:
    friend class SqliteConnection;
    SqliteStatement(SqliteConnection *connection, sqlite3_stmt *statement) : m_connection(connection), m_statement(statement) {}
    void check(int rc) const;

    SqliteConnection *m_connection;
    sqlite3_stmt *m_statement;
};

// One SQLite connection. Not thread-safe: it is used only on the thread of the worker that owns
// it (the connection is opened without SQLite's own mutex). Statements borrowed with statement()
// are prepared once and kept for the connection's life.
class SqliteConnection {
public:
    // Throws SqliteError when SQLite cannot open the path.
    static std::unique_ptr<SqliteConnection> open(const QString &path);

    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;
    ~SqliteConnection();

    bool isOpen() const noexcept { return m_db != nullptr; }
    // Finalizes the cached statements and closes the connection; later use throws rt::StateError.
    void close() noexcept;

    // The cached statement for this text. The text is fixed SQL; values go through the binds.
    SqliteStatement statement(std::string_view sql);
    // Prepares, runs to the end and finalizes a statement that runs once (DDL, pragmas).
    void execute(std::string_view sql);
    // The first column of the first row of a statement that runs once, as an integer.
    qint64 queryInt(std::string_view sql);

    // Changes made by the last write.
    int changes() const;
    bool inTransaction() const;

    sqlite3 *handle() const noexcept { return m_db; }

private:
    friend class SqliteStatement;
    explicit SqliteConnection(sqlite3 *db) : m_db(db) {}
    sqlite3 *requireOpen() const;
    [[noreturn]] void fail(int rc) const;
    sqlite3_stmt *prepare(std::string_view sql, unsigned flags) const;

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    struct Finalize {
        void operator()(sqlite3_stmt *statement) const noexcept;
    };
    sqlite3 *m_db;
    std::unordered_map<std::string, std::unique_ptr<sqlite3_stmt, Finalize>, Hash, std::equal_to<>> m_statements;
};

// A transaction on one connection: committed by commit(), rolled back when the scope ends
// without it (an exception on the way out), so writes that belong together land together or not
// at all.
class SqliteTransaction {
public:
    enum class Mode { Deferred, Immediate, Exclusive };

    explicit SqliteTransaction(SqliteConnection &connection, Mode mode = Mode::Immediate);
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;
    ~SqliteTransaction();

    void commit();

private:
    SqliteConnection &m_connection;
    bool m_done = false;
};

} // namespace vudar
