#pragma once

#include "core/models/shared_record.h"

#include <QDateTime>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vudar {

// Whether a Messenger page may still reply after the customer's last message.
class MessengerWindowState {
public:
    enum class Id { open, expiring, expired, unknown };

    constexpr MessengerWindowState(Id id = Id::unknown) : m_id(id) {}

    static const MessengerWindowState open;
    static const MessengerWindowState expiring;
    static const MessengerWindowState expired;
    static const MessengerWindowState unknown;

    constexpr Id id() const { return m_id; }
    constexpr bool operator==(const MessengerWindowState &) const = default;

    QString name() const;
    // "messenger_window_" and the name: what a refused send carries and a blocked message stores.
    QString errorCode() const;

    // The member of exactly this name.
    static std::optional<MessengerWindowState> fromName(const QString &name);
    // Only the codes of a closed or unknown window count (any case); Meta's own code for a
    // reply outside the window counts as expired.
    static std::optional<MessengerWindowState> fromErrorCode(const std::optional<QString> &code);

private:
    Id m_id;
};

inline constexpr MessengerWindowState MessengerWindowState::open{MessengerWindowState::Id::open};
inline constexpr MessengerWindowState MessengerWindowState::expiring{MessengerWindowState::Id::expiring};
inline constexpr MessengerWindowState MessengerWindowState::expired{MessengerWindowState::Id::expired};
inline constexpr MessengerWindowState MessengerWindowState::unknown{MessengerWindowState::Id::unknown};

// The Messenger reply window of a conversation, as the server last stated it.
struct MessengerWindow {
    MessengerWindowState state = MessengerWindowState::unknown;
    // UTC. Read only from times that carry a zone.
    std::optional<QDateTime> expiresAt;
    std::optional<QDateTime> lastCustomerMessageAt;

    // Nothing unless the value is a JSON object.
    static std::optional<MessengerWindow> fromJson(const boost::json::value &value);
    static std::optional<MessengerWindow> fromJson(const boost::json::value *value);
    boost::json::object toJson() const;

    // The state at `time`: within the last hour the window is expiring, after it expired.
    MessengerWindowState stateAt(const QDateTime &time) const;
};

// The fields of a conversation.
struct ConversationData {
    QString id;
    QString customerName = QStringLiteral("Khách hàng");
    std::optional<QString> customerAvatarUrl;
    std::optional<QString> sourceName;
    std::optional<QString> pageName;
    std::optional<QString> ownerName;
    std::optional<QString> assignedUserId;
    std::optional<QString> lastMessage;
    std::optional<QString> lastMessageType;
    std::optional<QString> lastMessageThumbnailAttachmentId;
    std::optional<QString> lastMessageVideoPosterAttachmentId;
    // As the server gave it, not normalised.
    std::optional<QString> customerPhone;
    std::optional<QString> contactId;
    QString contactStatus = QStringLiteral("lead");
    std::optional<QString> channelId;
    std::optional<QString> connectorKey;
    std::optional<QString> channelType;
    std::optional<QString> conversationType;
    QString priority = QStringLiteral("normal");
    QString assignmentState = QStringLiteral("unassigned");
    std::optional<QString> inboxStageId;
    std::optional<QString> inboxStageName;
    std::optional<QString> inboxStageColor;
    qint64 inboxStageLockVersion = 0;
    std::optional<QDateTime> slaDueAt;
    std::optional<QDateTime> lastCustomerInboundAt;
    std::optional<MessengerWindow> messengerWindow;
    QDateTime updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    QString status = QStringLiteral("new");
    qint64 unreadCount = 0;
    // The flags last, side by side: a list holds thousands of these, and a flag between wider
    // members would cost each of them a padded slot of its own.
    // The server stated the assignee (null, 0 or a user id); a conversation whose assignee is not
    // confirmed must not be reassigned.
    bool assignmentConfirmed = false;
    // Absent when the server did not say; screens then work it out from slaDueAt.
    std::optional<bool> isSlaOverdue;
    bool isAnswered = false;
    bool hasPhone = false;

    // The trimmed owner name, else whether anyone is assigned.
    QString assignmentLabel() const;
    // A Messenger page's direct conversation (not a comment thread, not Zalo).
    bool isDirectMessenger() const;
    bool isRecruitmentLead() const;
    // Attachment paths of the last message's preview; only for well-formed attachment ids.
    std::optional<QString> lastMessageThumbnailPath() const;
    std::optional<QString> lastMessageVideoPosterPath() const;
};

// The texts that the conversations of one list share while they are read: a page names the same
// few channels, stages, owners and connectors again and again, in any order, and each such text is
// converted once and shared by every record that names it. It refers into the list's JSON tree, so
// it lives no longer.
class ConversationListTexts {
private:
    friend class Conversation;
    enum Field { source, page, assignee, owner, lastMessage, lastMessageType, contactStatus, channelId, connectorKey, channelType,
                 conversationType, priority, assignmentState, stageId, stageName, stageColor, status, fieldCount };
    std::optional<QString> text(const boost::json::value *value, Field field);
    std::array<std::unordered_map<std::string_view, QString>, fieldCount> m_seen;
};

// One customer conversation of the shared inbox; shared and immutable (SharedRecord).
class Conversation : public SharedRecord<ConversationData> {
public:
    using Data = ConversationData;

    // The conversation of an empty map.
    Conversation() = default;
    explicit Conversation(Data data) : SharedRecord(std::move(data)) {}

    // Never fails: missing or mistyped members fall back to their defaults.
    static Conversation fromJson(const boost::json::object &map);
    // The same, for one of the records of a list.
    static Conversation fromJson(const boost::json::object &map, ConversationListTexts &texts);
    // For the local database; fromJson reads it back.
    boost::json::object toJson() const;
    // boost::json::serialize(toJson()), written without building the object.
    std::string toJsonText() const;

    // The value's text, trimmed, when it is a positive decimal integer without a leading zero.
    static std::optional<QString> parseAssignedUserId(const boost::json::value *value);

private:
    // The same test of a value's text, already read.
    static std::optional<QString> assignedUserIdOf(const std::optional<QString> &text);
};

} // namespace vudar
