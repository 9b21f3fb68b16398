#pragma once

#include "core/models/auth_session.h"

#include <QDateTime>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

// A new customer message pushed to the device (schema version "1"): the ids it names, checked
// with anchored patterns, and the texts its notification shows. Immutable.
struct ConversationPush {
    QString conversationId;
    QString eventId;
    QString messageId;
    QString backendProfileId;
    QString workspaceId;
    QString userId;
    QString senderName;
    QString channelName;
    QString bodyText;
    std::optional<QDateTime> createdAt;
    std::optional<int> badge;

    // `kvo_notification_version` reads as the text "1" (the number 1 too).
    static bool hasSchema(const boost::json::object &map);
    // None without the schema, for a personal Zalo thread, an id that fails its pattern or an
    // empty profile id. Display fields never reject a push.
    static std::optional<ConversationPush> tryParse(const boost::json::object &map);
    // The JSON text of a shown notification's payload; none for anything that is not a push.
    static std::optional<ConversationPush> fromPayload(const std::optional<QString> &text);

    // Never for a branch director; otherwise the push's profile, workspace and user.
    bool belongsTo(const AuthSession &session) const;

    // The conversation's notification thread and group.
    QString thread() const;
    // One id per message, whichever way it is presented.
    int notificationId() const;
    // One failure notice per conversation.
    int failureId() const;
    // The local id and idempotency key of a reply: the same text (trimmed) to the same event gives
    // the same id.
    QString replyId(const QString &text) const;
    // What travels with a shown notification and comes back with an action.
    boost::json::object actionData() const;

    static QString threadOf(const QString &backendProfile, const QString &workspaceId, const QString &userId,
                            const QString &conversationId);
    static int inboxMessageNotificationId(const QString &conversationId, const QString &messageId,
                                          const QString &backendProfile, const QString &userId,
                                          const QString &workspaceId);

    bool operator==(const ConversationPush &) const = default;
};

} // namespace vudar
