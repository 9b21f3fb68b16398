#pragma once

#include "core/models/auth_session.h"
#include "core/models/chat_message.h"
#include "core/models/conversation.h"
#include "core/models/quick_reply.h"
#include "core/network/api_client.h"
#include "core/network/read_through_cache.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "runtime/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// The conversation list's query as the list provider keys it. The id lists are single texts that
// the screen builds; they are sent unchanged.
struct ConversationQuery {
    QString channelIds;
    bool createdToday = false;
    QString filter;
    QString ownerIds;
    QString phone = QStringLiteral("all");
    QString priority;
    QString readState = QStringLiteral("all");
    QString reply = QStringLiteral("all");
    QString search;
    bool slaOverdue = false;
    QString stageIds;

    bool operator==(const ConversationQuery &) const = default;
};

struct ConversationPage {
    QList<Conversation> items;
    std::optional<QString> nextCursor;
    // "meta"."filter_counts" as the server gives it.
    boost::json::object filterCounts;
    bool fromSnapshot = false;
    std::optional<QDateTime> snapshotAt;
};

struct ChatMessagesPage {
    // A first page oldest first, pending local messages merged in; a later page as served.
    QList<ChatMessage> items;
    // The cursor of the next older page.
    std::optional<QString> nextCursor;
    bool readReceiptSupported = false;
    bool fromSnapshot = false;
    std::optional<QDateTime> snapshotAt;
};

struct InboxFilterItem {
    QString id;
    QString label;
    std::optional<QString> color;
    std::optional<QString> stageKey;

    bool operator==(const InboxFilterItem &) const = default;
};

struct InboxFilterOptions {
    QList<InboxFilterItem> pages;
    QList<InboxFilterItem> stages;
    QList<InboxFilterItem> employees;
};

struct InboxRepositoryOptions {
    // Time of pending messages; the database keeps retry schedules on its own clock.
    std::shared_ptr<rt::Clock> clock = rt::Clock::system();
    // Bound on each local write that a read or send does on the side.
    std::chrono::milliseconds localWriteTimeout{500};
    // How long a first message page waits for the pending local messages.
    std::chrono::milliseconds pendingReadTimeout{350};
    // Bound on each session read from the token store.
    std::chrono::milliseconds sessionTimeout{6000};
};

// The backend's inbox resources for one signed-in principal: conversation and message pages (with
// offline snapshots), the outbox-backed sending of texts, notes and files, and the conversation,
// assignment, distribution and quick-reply operations.
//
// Sending never loses typed text: the pending message and its outbox entry are stored before the
// post, the post carries the send's UUID as Idempotency-Key, and only an answer that echoes the
// send replaces the pending message. Retry runs of one principal never overlap.
//
// A cheap handle; operations keep the shared state alive. UI thread only.
class InboxRepository {
public:
    // The same instance (copies share it), not merely an equal one.
    bool isSameAs(const InboxRepository &other) const { return m_core == other.m_core; }

    using Options = InboxRepositoryOptions;
    using Progress = std::function<void(qint64 sent, qint64 total)>;
    // A send's message as it goes: pending, once it and its outbox entry are stored; then
    // confirmed, once the server's answer is checked (while the confirmation is written).
    using Seen = std::function<void(const ChatMessage &message)>;

    static constexpr qint64 maxAttachmentBytes = 26214400;

    InboxRepository(std::shared_ptr<ApiClient> client, std::shared_ptr<LocalDatabase> database, SecureTokenStore store,
                    QString supportDirectory, Options options = {});

    // --- Reads ---
    QCoro::Task<ConversationPage> conversationsPage(ConversationQuery query, QString readScope,
                                                    std::optional<QString> cursor = std::nullopt) const;
    QCoro::Task<InboxFilterOptions> filterOptions() const;
    QCoro::Task<Conversation> conversation(QString conversationId) const;
    QCoro::Task<QList<ChatMessage>> conversationNotes(QString conversationId) const;
    QCoro::Task<ChatMessagesPage> messagesPage(QString conversationId, std::optional<QString> cursor = std::nullopt) const;
    // True only when the server acknowledged exactly that message as read.
    QCoro::Task<bool> markReadThrough(QString conversationId, QString messageId) const;

    // --- Sending ---
    // The confirmed message. Fails with ApiFailure before anything is stored when there is no
    // session, and with QueuedSendFailure for every failure after the outbox entry is written.
    // `onSeen` sees the message as it goes.
    QCoro::Task<ChatMessage> sendText(QString conversationId, bool internalNote, QString text, Seen onSeen = {}) const;
    // The number of entries confirmed by this run: the due entries, or the one of `localId`.
    QCoro::Task<int> retryOutbox(std::optional<QString> localId = std::nullopt, Progress onUploadProgress = {}) const;

    // --- Files ---
    QCoro::Task<ChatMessage> sendAttachment(QString conversationId, QString filePath, Progress onProgress,
                                            AuthSessionPtr expectedSession = nullptr,
                                            std::function<void()> onStaged = {}) const;
    // The staged file while it waits; only a path inside the current account's staging folder.
    QCoro::Task<QFileInfo> stagedAttachmentPreview(QString path) const;

    // --- Conversation operations ---
    QCoro::Task<Conversation> updateConversation(QString conversationId, std::optional<QString> assignmentState = std::nullopt,
                                                 std::optional<QString> priority = std::nullopt,
                                                 std::optional<QString> stageId = std::nullopt,
                                                 qint64 stageLockVersion = 0) const;
    // "0" removes the assignee.
    QCoro::Task<> assign(QString conversationId, QString assigneeUserId) const;
    QCoro::Task<std::vector<boost::json::object>> employees(std::optional<QString> conversationId = std::nullopt) const;
    QCoro::Task<boost::json::object> convertConversationToCandidate(QString conversationId) const;

    // --- Distribution settings ---
    QCoro::Task<boost::json::object> assignmentSettings(std::optional<qint64> branchScope, std::optional<QString> channelId,
                                                        bool companySurface) const;
    QCoro::Task<boost::json::object> saveAssignmentSettings(std::optional<qint64> branchScope,
                                                            std::optional<QString> channelId, QString mode,
                                                            bool companySurface, bool active,
                                                            QSet<QString> memberIds) const;

    // --- Quick replies ---
    QCoro::Task<QList<QuickReply>> quickReplies(std::optional<QString> channelId, QString search) const;
    // The reply's text for that conversation.
    QCoro::Task<QString> useQuickReply(QString conversationId, QString replyId) const;
    // A flag not given keeps the reply's current value.
    QCoro::Task<> setQuickReplyPreference(QuickReply reply, std::optional<bool> favorite = std::nullopt,
                                          std::optional<bool> pinned = std::nullopt) const;
    QCoro::Task<> deleteQuickReply(QString replyId) const;
    // An empty id creates the reply.
    QCoro::Task<> saveQuickReply(QString body, std::optional<QString> channelId, QString groupName, QString id,
                                 QString visibilityScope, QString shortcut, QString title, qint64 version) const;

    // The staging folder's name of a principal: the SHA-256 of its namespace, in hex.
    static QString stagingFolderName(const QString &principal);

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace vudar
