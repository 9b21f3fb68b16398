/*
 * Reads chat messages from JSON, writes them back under one fixed set of keys, and works out what
 * kind of media they hold. fromJson accepts several key names for some fields, and toJson picks
 * one of those for each. The attachment list is read before the message's own media fields,
 * because these are taken from its first entry where possible. The names, labels and placeholders
 * of media kinds share one table, which also serves to recognise a placeholder in a text.
 */
#include "core/models/chat_message.h"

#include "core/models/record_json.h"
#include "core/utils/vietnam_time.h"

#include <QRegularExpression>
#include <boost/json/array.hpp>

namespace vudar {

namespace json = boost::json;
using record::firstOf;
using record::jsonString;
using record::jsonText;
using record::putWhenPresent;
using record::text;

namespace {

// An unrecognised text counts as inbound. "internal" is accepted too, but directionText writes
// "internal_note", so a round trip settles on that form.
MessageDirection parseDirection(const QString &direction)
{
    if (direction == u"internal_note" || direction == u"internal")
        return MessageDirection::internal;
    if (direction == u"outbound")
        return MessageDirection::outbound;
    return MessageDirection::inbound;
}

QString directionText(MessageDirection direction)
{
    // There is no default label, so a compiler can warn when a direction is added without its
    // text.
    switch (direction) {
    case MessageDirection::internal:
        return QStringLiteral("internal_note");
    case MessageDirection::outbound:
        return QStringLiteral("outbound");
    case MessageDirection::inbound:
        break;
    }
    return QStringLiteral("inbound");
}

// An entry that is not an object or ends up without a URL is dropped, and the others keep their
// order. A missing list, or a value that is not a list, gives an empty result instead of an error.
QList<ChatAttachment> readAttachments(const json::object &message)
{
    // Matches positive decimal integers without a leading zero. Unlike $, \z does not let a
    // trailing line break through.
    static const QRegularExpression serverId(QStringLiteral("\\A[1-9][0-9]*\\z"));
    QList<ChatAttachment> attachments;
    const json::value *list = message.if_contains("attachments");
    if (!list || !list->is_array())
        return attachments;
    for (const json::value &value : list->get_array()) {
        if (!value.is_object())
            continue;
        const json::object &item = value.get_object();
        const QString id = record::textOr(item.if_contains("id"), QString());
        ChatAttachment attachment;
        // A server id takes precedence over media_url: id "42" gives "/attachments/42", while "0",
        // "042" or "local-1" leave the given URL in use. toJson writes the resulting path as
        // media_url, so it reads back without the id.
        attachment.mediaUrl = serverId.match(id).hasMatch() ? QStringLiteral("/attachments/") + id
                                                            : record::textOr(item.if_contains("media_url"), QString());
        if (attachment.mediaUrl.isEmpty())
            continue;
        attachment.attachmentType = text(item.if_contains("attachment_type"));
        attachment.mimeType = text(item.if_contains("mime_type"));
        attachment.originalName = text(item.if_contains("original_name"));
        // A single-file message may carry its file's type and name on the message itself.
        if (attachments.isEmpty()) {
            // This applies to the first entry that is kept, not to the first in the JSON: if entry
            // 0 has no URL, entry 1 may borrow these values. An entry's own value is not replaced.
            if (!attachment.mimeType)
                attachment.mimeType = text(message.if_contains("mime_type"));
            if (!attachment.originalName)
                attachment.originalName = text(message.if_contains("original_name"));
        }
        attachments.append(std::move(attachment));
    }
    return attachments;
}

} // namespace

// ---- MessageMedia ----

namespace {

// An empty placeholder means that the kind has none.
struct MediaTexts {
    const char16_t *name;
    const char16_t *label;
    const char16_t *placeholder;
};

// In member order.
constexpr MediaTexts kMediaTexts[] = {
    {u"image", u"Ảnh", u"[Ảnh]"},
    {u"video", u"Video", u"[Video]"},
    {u"voice", u"Tin nhắn thoại", u"[Âm thanh]"},
    {u"sticker", u"Nhãn dán", u"[Nhãn dán]"},
    {u"pdf", u"Tài liệu PDF", u""},
    {u"file", u"Tệp đính kèm", u"[Tệp]"},
};

// The enumerator's value is the row index and is not range-checked. A new kind needs its row at
// the same position, or the kinds after it get the wrong texts.
const MediaTexts &textsOf(MessageMedia::Id id)
{
    return kMediaTexts[std::size_t(id)];
}

} // namespace

QString MessageMedia::name() const
{
    return QString::fromUtf16(textsOf(m_id).name);
}

QString MessageMedia::label() const
{
    return QString::fromUtf16(textsOf(m_id).label);
}

QString MessageMedia::placeholder() const
{
    return QString::fromUtf16(textsOf(m_id).placeholder);
}

// Takes short kind names and MIME types alike, so it serves both mimeType and attachmentType.
// "image/png" gives image, while "application/zip" gives nothing, which lets the caller try
// another source.
std::optional<MessageMedia> MessageMedia::fromType(const std::optional<QString> &type)
{
    if (!type)
        return std::nullopt;
    const QString t = type->trimmed().toLower();
    if (t == u"image" || t == u"photo" || t.startsWith(u"image/"))
        return image;
    if (t == u"video" || t.startsWith(u"video/"))
        return video;
    if (t == u"audio" || t == u"voice" || t.startsWith(u"audio/"))
        return voice;
    if (t == u"sticker")
        return sticker;
    if (t == u"file" || t == u"document" || t == u"attachment")
        return file;
    if (t == u"application/pdf")
        return pdf;
    return std::nullopt;
}

std::optional<MessageMedia> MessageMedia::fromPlaceholder(const QString &text)
{
    const QString t = text.trimmed();
    // Needed because the placeholder of pdf is empty: without this check a blank text would be
    // taken for a PDF.
    if (t.isEmpty())
        return std::nullopt;
    // The whole trimmed text must match, so "[Ảnh] abc" is ordinary text.
    for (MessageMedia media : {image, video, voice, sticker, pdf, file}) {
        if (media.placeholder() == t)
            return media;
    }
    return std::nullopt;
}

// ---- ChatAttachment ----

MessageMedia ChatAttachment::media() const
{
    // The MIME type is asked first because it can be more exact: "application/pdf" with attachment
    // type "file" gives pdf. If it names no kind, the attachment type decides, and file is the
    // last resort.
    if (const auto byMime = MessageMedia::fromType(mimeType))
        return *byMime;
    return MessageMedia::fromType(attachmentType).value_or(MessageMedia::file);
}

json::object ChatAttachment::toJson() const
{
    json::object map;
    map["media_url"] = jsonString(mediaUrl);
    map["mime_type"] = jsonText(mimeType);
    map["original_name"] = jsonText(originalName);
    putWhenPresent(map, "attachment_type", attachmentType);
    return map;
}

// ---- ProviderCommentState ----

std::optional<ProviderCommentState> ProviderCommentState::parse(const json::value *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const json::object &map = value->get_object();
    const json::value *visibility = map.if_contains("visibility");
    if (!visibility || !visibility->is_string())
        return std::nullopt;
    ProviderCommentState state;
    state.visibility = record::textOr(visibility, QString());
    // An unknown visibility discards the whole state, flags included, so a parsed state holds one
    // of these three values. The comparison is case-sensitive.
    if (state.visibility != u"visible" && state.visibility != u"hidden" && state.visibility != u"deleted")
        return std::nullopt;
    // A flag is set just by JSON true; 1 or "true" reads as false.
    const auto isTrue = [&map](std::string_view key) {
        const json::value *v = map.if_contains(key);
        return v && v->is_bool() && v->get_bool();
    };
    state.edited = isTrue("edited");
    state.phoneReviewRequired = isTrue("phone_review_required");
    return state;
}

json::object ProviderCommentState::toJson() const
{
    json::object map;
    map["visibility"] = jsonString(visibility);
    map["edited"] = edited;
    map["phone_review_required"] = phoneReviewRequired;
    return map;
}

QString ProviderCommentState::label() const
{
    // Deleted and hidden exclude each other, while the two flags add to any visibility. Hidden and
    // edited gives "Đã ẩn trên Facebook · Đã chỉnh sửa"; visible with no flag gives an empty text.
    QStringList parts;
    if (visibility == u"deleted")
        parts << QStringLiteral("Đã xóa trên Facebook · giữ lịch sử ERP");
    if (visibility == u"hidden")
        parts << QStringLiteral("Đã ẩn trên Facebook");
    if (edited)
        parts << QStringLiteral("Đã chỉnh sửa");
    if (phoneReviewRequired)
        parts << QStringLiteral("Cần kiểm tra lại thông tin liên hệ");
    return parts.join(QStringLiteral(" · "));
}

// ---- ChatMessage ----

QList<ChatAttachment> ChatMessageData::mediaItems() const
{
    // The list wins over the single-file fields. A message with nothing but a media_url becomes a
    // list of one without an attachment type, so its kind rests on the MIME type alone.
    if (!attachments.isEmpty())
        return attachments;
    if (mediaUrl && !mediaUrl->isEmpty())
        return {ChatAttachment{*mediaUrl, mimeType, originalName, std::nullopt}};
    return {};
}

std::optional<MessengerWindowState> ChatMessageData::messengerWindowFailure() const
{
    return MessengerWindowState::fromErrorCode(errorCode);
}

ChatMessage ChatMessage::fromJson(const json::object &map)
{
    Data m;
    m.id = record::textOr(firstOf(map, {"id", "message_id"}), QString());
    m.localId = text(firstOf(map, {"local_id", "client_message_id"}));
    m.conversationId = record::textOr(map.if_contains("conversation_id"), QString());
    m.direction = parseDirection(record::textOr(firstOf(map, {"direction", "type"}), QStringLiteral("inbound")));
    m.text = text(firstOf(map, {"body", "text", "message"}));
    m.attachments = readAttachments(map);
    // Points into m.attachments, so that list must not change until the three fields below are
    // filled.
    const ChatAttachment *first = m.attachments.isEmpty() ? nullptr : &m.attachments.constFirst();
    m.mediaUrl = first ? first->mediaUrl : text(map.if_contains("media_url"));
    // Type and name fall back separately: a first attachment with a name but no type keeps its
    // name and takes the type from the message.
    m.mimeType = first && first->mimeType ? first->mimeType : text(map.if_contains("mime_type"));
    m.originalName = first && first->originalName ? first->originalName : text(map.if_contains("original_name"));
    // A missing or unreadable time becomes the moment of reading, so the same map read twice can
    // give two different times.
    m.createdAt = parseApiTime(firstOf(map, {"sent_at", "created_at"})).value_or(QDateTime::currentDateTimeUtc());
    m.deliveryStatus = record::textOr(firstOf(map, {"delivery_status", "status"}), m.deliveryStatus);
    m.errorCode = text(map.if_contains("error_code"));
    m.providerCommentState = ProviderCommentState::parse(map.if_contains("provider_comment_state"));
    return ChatMessage(std::move(m));
}

json::object ChatMessage::toJson() const
{
    const Data &m = **this;
    json::object map;
    map["id"] = jsonString(m.id);
    map["local_id"] = jsonText(m.localId);
    map["conversation_id"] = jsonString(m.conversationId);
    map["direction"] = jsonString(directionText(m.direction));
    map["text"] = jsonText(m.text);
    map["media_url"] = jsonText(m.mediaUrl);
    map["mime_type"] = jsonText(m.mimeType);
    map["original_name"] = jsonText(m.originalName);
    // The key is left out for an empty list. The single-file fields above are written either way,
    // and fromJson falls back on them when there is no list.
    if (!m.attachments.isEmpty()) {
        json::array list;
        list.reserve(std::size_t(m.attachments.size()));
        for (const ChatAttachment &attachment : m.attachments)
            list.emplace_back(attachment.toJson());
        map["attachments"] = std::move(list);
    }
    map["created_at"] = record::jsonTime(m.createdAt);
    map["delivery_status"] = jsonString(m.deliveryStatus);
    putWhenPresent(map, "error_code", m.errorCode);
    if (m.providerCommentState)
        map["provider_comment_state"] = m.providerCommentState->toJson();
    return map;
}

} // namespace vudar
