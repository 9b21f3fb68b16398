#include "core/storage/local_database_core.h"

#include <QStringEncoder>
#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>

namespace vudar {

using localdb::readState;
using localdb::writeState;

namespace {

const QString realtimeCursorKey = QStringLiteral("realtime_cursor");

qint64 storedCursor(SqliteConnection &connection)
{
    const std::optional<QString> text = readState(connection, realtimeCursorKey);
    if (!text)
        return 0;
    bool ok = false;
    const qint64 cursor = text->toLongLong(&ok);
    return ok ? cursor : 0;
}

void advanceCursor(SqliteConnection &connection, qint64 cursor, const QString &now)
{
    if (cursor <= 0 || cursor <= storedCursor(connection))
        return;
    writeState(connection, realtimeCursorKey, QString::number(cursor).toStdString(), now);
}

const char *const insertEventSql = "INSERT INTO processed_events (event_id, processed_at) VALUES (?, ?)";

// The UTF-8 of a text in a buffer that the caller keeps from one event to the next.
std::string_view utf8In(std::string &buffer, const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf8);
    buffer.resize(std::size_t(encoder.requiredSpace(text.size())));
    const char *end = encoder.appendToBuffer(buffer.data(), text);
    return std::string_view(buffer.data(), std::size_t(end - buffer.data()));
}

// One mark through a statement borrowed once for a whole batch, the texts bound without copies.
bool insertProcessedEvent(SqliteStatement &insert, std::string_view eventId, std::string_view now)
{
    try {
        insert.reset().bindBorrowedText(1, eventId).bindBorrowedText(2, now).run();
        return true;
    } catch (const SqliteError &error) {
        // Only "already there" is an answer; any other failure means the event may be lost.
        if (error.code() == SQLITE_CONSTRAINT_PRIMARYKEY || error.code() == SQLITE_CONSTRAINT_UNIQUE)
            return false;
        throw;
    }
}

bool insertProcessedEvent(SqliteConnection &connection, const QString &eventId, const QString &now)
{
    // The texts first: they must outlive the statement's borrow.
    std::string id;
    const QByteArray time = now.toUtf8();
    auto insert = connection.statement(insertEventSql);
    return insertProcessedEvent(insert, utf8In(id, eventId), std::string_view(time.constData(), std::size_t(time.size())));
}

} // namespace

QCoro::Task<qint64> LocalDatabase::readEventCursor()
{
    return runJob(m_core, [](SqliteConnection &connection) { return storedCursor(connection); });
}

QCoro::Task<> LocalDatabase::saveEventCursor(qint64 cursor)
{
    // Read and write in one job, so nothing can slip in between the comparison and the write.
    return runJob(m_core, [cursor, now = now()](SqliteConnection &connection) { advanceCursor(connection, cursor, now); });
}

QCoro::Task<bool> LocalDatabase::markEventProcessed(QString eventId)
{
    return runJob(m_core, [eventId = std::move(eventId), now = now()](SqliteConnection &connection) {
        return insertProcessedEvent(connection, eventId, now);
    });
}

QCoro::Task<bool> LocalDatabase::recordEvent(QString eventId, std::optional<qint64> cursor)
{
    return runJob(m_core, [eventId = std::move(eventId), cursor, now = now()](SqliteConnection &connection) {
        SqliteTransaction transaction(connection);
        if (!insertProcessedEvent(connection, eventId, now))
            return false;
        if (cursor)
            advanceCursor(connection, *cursor, now);
        transaction.commit();
        return true;
    });
}

QCoro::Task<RecordedEvents> LocalDatabase::recordEvents(std::vector<EventRecord> events)
{
    return runJob(m_core, [events = std::move(events), now = now()](SqliteConnection &connection) {
        RecordedEvents recorded;
        recorded.fresh.reserve(events.size());
        SqliteTransaction transaction(connection);
        qint64 cursor = 0;
        const QByteArray time = now.toUtf8();
        const std::string_view timeText(time.constData(), std::size_t(time.size()));
        std::string id;
        std::optional<SqliteStatement> insert(connection.statement(insertEventSql));
        for (const EventRecord &event : events) {
            try {
                const bool fresh = insertProcessedEvent(*insert, utf8In(id, event.id), timeText);
                recorded.fresh.push_back(fresh);
                if (fresh && event.cursor)
                    cursor = std::max(cursor, *event.cursor);
            } catch (const SqliteError &) {
                // Some errors end the transaction with them, and then nothing is kept at all.
                if (!connection.inTransaction())
                    throw;
                recorded.failure = std::current_exception();
                break;
            }
        }
        // Given back before the cursor's statements are borrowed.
        insert.reset();
        // One cursor write for the batch: it only grows, so the highest fresh number is the
        // cursor that writing each in turn would leave.
        advanceCursor(connection, cursor, now);
        transaction.commit();
        return recorded;
    });
}

} // namespace vudar
