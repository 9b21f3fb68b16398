#pragma once

// Shared state and helpers of LocalDatabase's translation units: the object with its opening and
// closing, the schema, and one file per table area (drafts, realtime bookkeeping, snapshots,
// outbox, messages).

#include "core/storage/local_database.h"
#include "runtime/arrival_order.h"
#include "runtime/errors.h"
#include "runtime/shared.h"

#include <QByteArray>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace vudar {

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

// Every operation: the current principal's handle, then one job on the worker.
template <typename F>
QCoro::Task<std::invoke_result_t<F &, SqliteConnection &>> LocalDatabase::runJob(std::shared_ptr<Core> core, F job, bool spin)
{
    const LocalDatabaseHandle handle = co_await resolve(core);
    auto call = handle.m_worker->call([connection = handle.m_connection.get(), &job] { return job(*connection); }, spin);
    co_return co_await call;
}

namespace localdb {

// Configuration on every open, then creation or upgrade to the current version in one
// exclusive transaction.
void prepareSchema(SqliteConnection &connection);

inline boost::json::string jsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return boost::json::string(utf8.constData(), std::size_t(utf8.size()));
}

// A stored payload that must be a JSON object; anything else means the row is unusable
// (rt::FormatException).
boost::json::object parseStoredObject(std::string_view text);
[[noreturn]] void failUnreadable(const boost::system::error_code &error);
[[noreturn]] void failNotObject();

// The stored message's delivery status (and, when given, its error code), rewritten in its
// payload. Nothing happens when no message has the local id.
void rewriteDeliveryStatus(SqliteConnection &connection, const QString &localId, const QString &status,
                           const std::optional<QString> &errorCode);

// The small state values and snapshots of the app_state table.
inline std::optional<QString> readState(SqliteConnection &connection, const QString &key)
{
    auto select = connection.statement("SELECT state_value FROM app_state WHERE state_key = ? LIMIT 1");
    select.bindText(1, key);
    if (!select.next())
        return std::nullopt;
    return select.text(0);
}

inline void writeState(SqliteConnection &connection, const QString &key, std::string_view value, const QString &now)
{
    connection.statement("INSERT OR REPLACE INTO app_state (state_key, state_value, updated_at) VALUES (?, ?, ?)")
        .bindText(1, key)
        .bindBorrowedText(2, value)
        .bindText(3, now)
        .run();
}

} // namespace localdb

} // namespace vudar
