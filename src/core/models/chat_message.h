#pragma once

#include "core/models/conversation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

namespace vudar {

// The media kind of an attachment, with its label and the placeholder that stands for such a
// message in a text or a last-message preview.
class MessageMedia {
public:
    enum class Id { image, video, voice, sticker, pdf, file };

    constexpr MessageMedia(Id id = Id::file) : m_id(id) {}

    static const MessageMedia image;
    static const MessageMedia video;
    static const MessageMedia voice;
    static const MessageMedia sticker;
    static const MessageMedia pdf;
    static const MessageMedia file;

    constexpr Id id() const { return m_id; }
    constexpr bool operator==(const MessageMedia &) const = default;

    QString name() const;
    QString label() const;
    // Empty for a PDF.
    QString placeholder() const;

    // From an attachment type or a MIME type, trimmed, any case.
    static std::optional<MessageMedia> fromType(const std::optional<QString> &type);
    // The first kind whose placeholder is exactly the trimmed text.
    static std::optional<MessageMedia> fromPlaceholder(const QString &text);

private:
    Id m_id;
};

inline constexpr MessageMedia MessageMedia::image{MessageMedia::Id::image};
inline constexpr MessageMedia MessageMedia::video{MessageMedia::Id::video};
inline constexpr MessageMedia MessageMedia::voice{MessageMedia::Id::voice};
inline constexpr MessageMedia MessageMedia::sticker{MessageMedia::Id::sticker};
inline constexpr MessageMedia MessageMedia::pdf{MessageMedia::Id::pdf};
inline constexpr MessageMedia MessageMedia::file{MessageMedia::Id::file};

enum class MessageDirection {
    inbound,
    outbound,
    // A note seen only by staff.
    internal,
};

// One file of a message.
struct ChatAttachment {
    // Never empty: "/attachments/{id}" for a server attachment, else the URL it came with.
    QString mediaUrl;
    std::optional<QString> mimeType;
    std::optional<QString> originalName;
    std::optional<QString> attachmentType;

    // By MIME type, else by attachment type, else a plain file.
    MessageMedia media() const;
    // With the resolved URL and no id, so a stored message reads back with the same URLs.
    boost::json::object toJson() const;
};

// The state on Facebook of a message that came from a page comment.
struct ProviderCommentState {
    // "visible", "hidden" or "deleted".
    QString visibility;
    bool edited = false;
    bool phoneReviewRequired = false;

    // Nothing unless the value is a JSON object with one of the three visibilities, exactly.
    static std::optional<ProviderCommentState> parse(const boost::json::value *value);
    boost::json::object toJson() const;

    // The notes that apply, joined by " · "; empty when none does.
    QString label() const;
};

// The fields of a message.
struct ChatMessageData {
    QString id;
    std::optional<QString> localId;
    QString conversationId;
    MessageDirection direction = MessageDirection::inbound;
    std::optional<QString> text;
    // Of the first attachment, else the message's own.
    std::optional<QString> mediaUrl;
    std::optional<QString> mimeType;
    std::optional<QString> originalName;
    QList<ChatAttachment> attachments;
    QDateTime createdAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // "sending", "sent", "failed", "unknown_delivery", or whatever else the server sent.
    QString deliveryStatus = QStringLiteral("sent");
    std::optional<QString> errorCode;
    std::optional<ProviderCommentState> providerCommentState;

    // The attachments, else one made of the message's own media URL, else none.
    QList<ChatAttachment> mediaItems() const;
    // The reply-window state that refused this message, if any.
    std::optional<MessengerWindowState> messengerWindowFailure() const;
    // The copy stored on this device before the server confirmed it ("local:" and its local id).
    bool isLocalCopy() const { return id.startsWith(u"local:"); }
};

// One message of a conversation; shared and immutable (SharedRecord).
class ChatMessage : public SharedRecord<ChatMessageData> {
public:
    using Data = ChatMessageData;

    // The message of an empty map, created at the epoch.
    ChatMessage() = default;
    explicit ChatMessage(Data data) : SharedRecord(std::move(data)) {}

    // Never fails; a message without a readable time is stamped with the current time.
    static ChatMessage fromJson(const boost::json::object &map);
    // For the local database; fromJson reads it back.
    boost::json::object toJson() const;
};

} // namespace vudar
