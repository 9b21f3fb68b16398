/*
 * Keeps at most one draft text per conversation, since conversation_id is the primary key of the
 * drafts table. Each method moves its arguments into a job for runJob, which gives it the
 * connection. Blank text is not stored: saving it deletes the row.
 */
#include "core/storage/local_database_core.h"

namespace vudar {

QCoro::Task<QString> LocalDatabase::readDraft(QString conversationId)
{
    return runJob(m_core, [conversationId = std::move(conversationId)](SqliteConnection &connection) {
        auto select = connection.statement("SELECT content FROM drafts WHERE conversation_id = ? LIMIT 1");
        select.bindText(1, conversationId);
        return select.next() ? select.text(0) : QString();
    });
}

QCoro::Task<> LocalDatabase::saveDraft(QString conversationId, QString text)
{
    // The time is read when the call is made, not when the job runs.
    return runJob(m_core, [conversationId = std::move(conversationId), text = std::move(text), now = now()](SqliteConnection &connection) {
        // Trimming serves the test only: "  hi " is stored with its spaces, while "   " deletes
        // the draft.
        if (text.trimmed().isEmpty()) {
            connection.statement("DELETE FROM drafts WHERE conversation_id = ?").bindText(1, conversationId).run();
            return;
        }
        connection.statement("INSERT OR REPLACE INTO drafts (conversation_id, content, updated_at) VALUES (?, ?, ?)")
            .bindText(1, conversationId)
            .bindText(2, text)
            .bindText(3, now)
            .run();
    });
}

QCoro::Task<bool> LocalDatabase::clearDraftIfCurrent(QString conversationId, QString text)
{
    return runJob(m_core, [conversationId = std::move(conversationId), text = std::move(text)](SqliteConnection &connection) {
        // Comparing the content protects newer text: if "hello" was sent and "hello again" saved
        // since, no row matches and the answer is false.
        return connection.statement("DELETE FROM drafts WHERE conversation_id = ? AND content = ?")
                   .bindText(1, conversationId)
                   .bindText(2, text)
                   .run() > 0;
    });
}

} // namespace vudar
