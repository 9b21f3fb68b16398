#pragma once

// Shared state and helpers of InboxRepository's translation units.

#include "core/repositories/inbox_repository.h"

#include <QHash>

#include <optional>

namespace vudar {

struct InboxRepository::Core {
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<LocalDatabase> database;
    SecureTokenStore store;
    QString supportDirectory;
    Options options;
    std::optional<ReadThroughCache> reads;

    // Created on first use, over the same client, database and store.
    const ReadThroughCache &readCache();
};

namespace inbox {

using CorePtr = std::shared_ptr<InboxRepository::Core>;

// Throws unless a conversation list answer names the scope asked for (and confirms today's list).
void validateConversationList(const boost::json::value &body, const QString &scope, bool createdToday);
// The page of a checked list answer.
ConversationPage conversationPageOf(const CachedRead &answer);

// "/conversations/{id}" and further fixed segments; the id is one percent-encoded segment.
QString conversationPath(const QString &conversationId, const QString &tail = {});

// A list of one message. (A braced list inside a co_await expression trips GCC 12.)
inline QList<ChatMessage> single(ChatMessage message)
{
    QList<ChatMessage> list;
    list.append(std::move(message));
    return list;
}

// A version-4 UUID in its plain lower-case text form.
QString newUuid();

// The stored session, bounded by the session timeout.
QCoro::Task<AuthSessionPtr> readSession(CorePtr core);
// The principal of the stored session; "Cần đăng nhập lại." without one.
QCoro::Task<QString> currentPrincipal(CorePtr core);

// Runs a local write on the side: bounded, and whatever goes wrong is ignored.
QCoro::Task<> bestEffort(QCoro::Task<> write, std::chrono::milliseconds limit);

// The server's confirmation of a send, or an HttpException carrying "invalid_response" for this
// answer when it does not echo the send.
ChatMessage confirmedSend(const ApiResponse &response, const QString &conversationId, const QString &localId,
                          const QString &direction);
// The failure shows that the server did not store the item.
bool definitelyNotSent(const HttpError &error);
// Sending again later may succeed.
bool isTransient(const HttpError &error);

// An entry's payload as a JSON object; none when it is not one.
std::optional<boost::json::object> decodedPayload(const OutboxEntry &entry);
// The payload carries a reply-window block: the entry is never posted.
bool isWindowBlocked(const boost::json::object &payload);

// The request fields of an outbox payload: everything but the private markers.
boost::json::object requestBody(const boost::json::object &payload);

// A pending local message of a send.
boost::json::object pendingMessageJson(const QString &uuid, const QString &conversationId, const QString &direction,
                                       const QDateTime &createdAt);

// UUIDs whose first send is running, process-wide.
QSet<QString> &initialSends();

// Removes a UUID from initialSends() when the send ends, however it ends.
class InitialSend {
public:
    explicit InitialSend(QString uuid) : m_uuid(std::move(uuid)) { initialSends().insert(m_uuid); }
    InitialSend(const InitialSend &) = delete;
    InitialSend &operator=(const InitialSend &) = delete;
    ~InitialSend() { initialSends().remove(m_uuid); }

private:
    QString m_uuid;
};

// Staged files.
struct StagedUpload {
    QString conversationId;
    QString fileName;
    QString path;
    QString uuid;
    QString mimeType;
};
QCoro::Task<ChatMessage> uploadAttachment(CorePtr core, StagedUpload upload, InboxRepository::Progress progress,
                                          AuthSessionPtr expectedSession);
// The staged file at `path`, resolved, when it is a file of the current account's staging folder
// reached without a link; every later step uses this path, not the one given.
QCoro::Task<std::optional<QString>> ownedStagingPath(CorePtr core, QString path);
QCoro::Task<> deleteStagedAttachment(CorePtr core, QString path);
// After a confirmed upload: a copy that cannot be removed now must not turn the send into a failure.
QCoro::Task<> discardStagedCopy(CorePtr core, QString path);

} // namespace inbox
} // namespace vudar
