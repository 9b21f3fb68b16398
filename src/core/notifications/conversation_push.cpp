/*
 * Parses the data of a conversation push and derives from its ids the values that must be the same
 * each time: the thread key, the notification numbers and the reply id. These are hashes over the
 * joined ids, so the same push gives the same results in any process. Changing an order, separator
 * or suffix in them breaks the match with notifications already shown and replies already sent.
 */
#include "core/notifications/conversation_push.h"

#include "core/network/path_segments.h"
#include "core/notifications/push_common.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"

#include <QRegularExpression>
#include <QUuid>

namespace vudar {

namespace json = boost::json;

namespace {

// The first seven hexadecimal digits of the text's hash, as a number.
int shortNumber(const QString &text)
{
    // Seven digits are 28 bits, at most 268435455, so the number is never negative and fits an
    // int. Eight digits could exceed the int range, and toInt would then give 0.
    return push::sha256Hex(text).left(7).toInt(nullptr, 16);
}

QString trimmedText(const json::object &map, std::string_view key)
{
    return push::memberText(map, key).trimmed();
}

bool isId(const QString &text)
{
    return isPositiveDecimalId(text, 19);
}

// An unknown or empty type gets the general line, so a push without text still has a body.
QString attachmentBody(const QString &type)
{
    if (type == u"image")
        return QStringLiteral("Đã gửi một ảnh");
    if (type == u"video")
        return QStringLiteral("Đã gửi một video");
    if (type == u"audio" || type == u"voice")
        return QStringLiteral("Đã gửi một tin nhắn thoại");
    if (type == u"file" || type == u"document")
        return QStringLiteral("Đã gửi một tệp");
    if (type == u"sticker")
        return QStringLiteral("Đã gửi một nhãn dán");
    return QStringLiteral("Bạn có tin nhắn mới.");
}

// An optional sign, then decimal digits or 0x and hexadecimal digits; 0 to 9999.
std::optional<int> badgeOf(const QString &text)
{
    // Group 1 is the sign, 2 the hexadecimal digits, 3 the decimal ones. "+0x1F" gives 31 and "-0"
    // gives 0, while "12a" does not match.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([+-]?)(?:0[xX]([0-9a-fA-F]+)|([0-9]+))")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    // Digits beyond the 64-bit range clear ok and give none, as does a value such as 10000 at the
    // range check below.
    qint64 value = match.capturedLength(2) > 0 ? match.captured(2).toLongLong(&ok, 16) : match.captured(3).toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    if (match.captured(1) == u"-")
        value = -value;
    if (value < 0 || value > 9999)
        return std::nullopt;
    return int(value);
}

} // namespace

bool ConversationPush::hasSchema(const json::object &map)
{
    const json::value *version = map.if_contains("kvo_notification_version");
    return version && jsonTextForm(*version) == u"1";
}

std::optional<ConversationPush> ConversationPush::tryParse(const json::object &map)
{
    if (!hasSchema(map))
        return std::nullopt;
    // A push without a source passes; only this exact value is turned away.
    if (const json::value *source = map.if_contains("source"); source && jsonTextForm(*source) == u"zalo_personal")
        return std::nullopt;
    ConversationPush push;
    push.conversationId = trimmedText(map, "conversation_id");
    push.eventId = trimmedText(map, "event_id");
    push.messageId = trimmedText(map, "message_id");
    push.backendProfileId = trimmedText(map, "backend_profile");
    push.workspaceId = trimmedText(map, "workspace_id");
    push.userId = trimmedText(map, "user_id");
    // These members are required. The display members below have fallbacks or may stay empty, so
    // they never cause a refusal. The profile only has to be present here; belongsTo compares it
    // with the session.
    if (push.backendProfileId.isEmpty() || !isId(push.conversationId) || !isId(push.eventId) || !isId(push.messageId)
        || !isId(push.workspaceId) || !isId(push.userId))
        return std::nullopt;
    push.senderName = trimmedText(map, "sender_name");
    if (push.senderName.isEmpty())
        push.senderName = QStringLiteral("Khách hàng");
    push.channelName = trimmedText(map, "channel_name");
    push.bodyText = trimmedText(map, "message_text");
    // Texts are trimmed before this test, so a message_text of blanks also falls back to body and
    // then to the attachment line.
    if (push.bodyText.isEmpty())
        push.bodyText = trimmedText(map, "body");
    if (push.bodyText.isEmpty())
        push.bodyText = attachmentBody(trimmedText(map, "attachment_type"));
    push.createdAt = parseApiTime(trimmedText(map, "created_at"));
    // An unreadable or out-of-range badge is left out and the push is kept.
    push.badge = badgeOf(trimmedText(map, "badge"));
    return push;
}

std::optional<ConversationPush> ConversationPush::fromPayload(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const std::optional<json::object> map = push::parseObject(*text);
    if (!map)
        return std::nullopt;
    return tryParse(*map);
}

bool ConversationPush::belongsTo(const AuthSession &session) const
{
    // A branch director's session never owns a conversation push, even when profile, workspace and
    // user all match.
    if (session.user().isBranchDirector())
        return false;
    return backendProfileId == session.backendProfile().key() && workspaceId == session.user().workspaceId
        && userId == session.user().id;
}

QString ConversationPush::threadOf(const QString &backendProfile, const QString &workspaceId, const QString &userId,
                                   const QString &conversationId)
{
    // The separators keep different ids apart: workspace 1 with user 23 gives "1:23", workspace 12
    // with user 3 gives "12:3".
    return push::sha256Hex(backendProfile + u':' + workspaceId + u':' + userId + u':' + conversationId);
}

QString ConversationPush::thread() const
{
    return threadOf(backendProfileId, workspaceId, userId, conversationId);
}

// The parameter order differs from threadOf: conversation and message come first and the workspace
// last. All are QString, so the compiler does not catch a swap.
int ConversationPush::inboxMessageNotificationId(const QString &conversationId, const QString &messageId,
                                                 const QString &backendProfile, const QString &userId,
                                                 const QString &workspaceId)
{
    return shortNumber(threadOf(backendProfile, workspaceId, userId, conversationId) + u':' + messageId
                       + QStringLiteral(":message"));
}

int ConversationPush::notificationId() const
{
    return inboxMessageNotificationId(conversationId, messageId, backendProfileId, userId, workspaceId);
}

int ConversationPush::failureId() const
{
    // The suffix differs from ":message", so the failure notice does not hash the same text as the
    // message's own notification.
    return shortNumber(thread() + QStringLiteral(":action-failure"));
}

QString ConversationPush::replyId(const QString &text) const
{
    static const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    // The text is trimmed before hashing, so "ok" and " ok " give one id. The event id makes the
    // same words in answer to another event a different reply, and a version 5 UUID has no random
    // part.
    const QString name = QStringLiteral("kvo://") + thread() + u'/' + eventId + u'/' + push::sha256Hex(text.trimmed());
    return QUuid::createUuidV5(urlNamespace, name).toString(QUuid::WithoutBraces);
}

json::object ConversationPush::actionData() const
{
    // Holds the members tryParse requires, so the map parses back to the same ids; sender and body
    // then take their fallback texts.
    return json::object{
        {"kvo_notification_version", "1"},
        {"backend_profile", backendProfileId.toStdString()},
        {"workspace_id", workspaceId.toStdString()},
        {"user_id", userId.toStdString()},
        {"conversation_id", conversationId.toStdString()},
        {"event_id", eventId.toStdString()},
        {"message_id", messageId.toStdString()},
    };
}

} // namespace vudar
