#include "core/models/conversation.h"

#include "core/models/json_readers.h"
#include "core/models/record_json.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"

#include <QRegularExpression>

namespace vudar {

namespace json = boost::json;
using record::firstOf;
using record::present;
using record::text;

namespace {

// A time that states its zone; a zone-less one means nothing for the reply window.
std::optional<QDateTime> zonedTime(const json::value *value)
{
    if (!value || !endsWithTimeZone(*value))
        return std::nullopt;
    return parseApiTime(*value);
}

std::optional<QString> attachmentPath(const std::optional<QString> &id, const QString &suffix = QString())
{
    static const QRegularExpression pattern(QStringLiteral("\\A[1-9][0-9]{0,18}\\z"));
    if (!id || !pattern.match(*id).hasMatch())
        return std::nullopt;
    return QStringLiteral("/attachments/") + *id + suffix;
}

bool isNumberZero(const json::value &value)
{
    switch (value.kind()) {
    case json::kind::int64:
        return value.get_int64() == 0;
    case json::kind::uint64:
        return value.get_uint64() == 0;
    case json::kind::double_:
        return value.get_double() == 0.0;
    default:
        return false;
    }
}

template <typename Out>
void writeWindow(const MessengerWindow &window, Out &out)
{
    out.text("state", window.state.name());
    out.time("expires_at", window.expiresAt);
    out.time("last_customer_message_at", window.lastCustomerMessageAt);
}

// The stored form, read back by Conversation::fromJson.
template <typename Out>
void writeConversation(const ConversationData &c, Out &out)
{
    out.text("id", c.id);
    out.text("customer_name", c.customerName);
    out.text("customer_avatar_url", c.customerAvatarUrl);
    out.text("source_name", c.sourceName);
    out.text("page_name", c.pageName);
    out.text("owner_name", c.ownerName);
    // Without an id a written null would read back as "nobody", dropping the owner's name.
    if (c.assignedUserId || !c.ownerName)
        out.text("assigned_user_id", c.assignedUserId);
    out.text("last_message", c.lastMessage);
    out.textWhenPresent("last_message_type", c.lastMessageType);
    out.textWhenPresent("last_message_thumbnail_attachment_id", c.lastMessageThumbnailAttachmentId);
    out.textWhenPresent("last_message_video_poster_attachment_id", c.lastMessageVideoPosterAttachmentId);
    out.text("customer_phone", c.customerPhone);
    out.textWhenPresent("contact_id", c.contactId);
    out.text("contact_status", c.contactStatus);
    out.text("channel_id", c.channelId);
    out.textWhenPresent("connector_key", c.connectorKey);
    out.textWhenPresent("channel_type", c.channelType);
    out.textWhenPresent("conversation_type", c.conversationType);
    out.text("priority", c.priority);
    // Without a stage name the status is the assignment state when the server sent one; when it
    // differs the server sent none, and a written default would replace the status on reading.
    if (c.inboxStageName || c.assignmentState == c.status)
        out.text("assignment_state", c.assignmentState);
    out.text("inbox_stage_id", c.inboxStageId);
    out.text("inbox_stage_name", c.inboxStageName);
    out.text("inbox_stage_color", c.inboxStageColor);
    out.integer("inbox_stage_lock_version", c.inboxStageLockVersion);
    out.time("sla_due_at", c.slaDueAt);
    out.time("effective_sla_due_at", c.slaDueAt);
    // Only a stated value: a written null would read back as "not overdue" and hide the badge
    // that the due time alone would show.
    if (c.isSlaOverdue)
        out.boolean("is_sla_overdue", *c.isSlaOverdue);
    out.time("last_customer_inbound_at", c.lastCustomerInboundAt);
    if (c.messengerWindow)
        out.object("messenger_window", [&window = *c.messengerWindow](Out &inner) { writeWindow(window, inner); });
    out.boolean("is_answered", c.isAnswered);
    out.boolean("has_phone", c.hasPhone);
    out.time("updated_at", c.updatedAt);
    out.text("status", c.status);
    out.integer("unread_count", c.unreadCount);
}

} // namespace

// ---- MessengerWindowState ----

QString MessengerWindowState::name() const
{
    switch (m_id) {
    case Id::open:
        return QStringLiteral("open");
    case Id::expiring:
        return QStringLiteral("expiring");
    case Id::expired:
        return QStringLiteral("expired");
    case Id::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString MessengerWindowState::errorCode() const
{
    return QStringLiteral("messenger_window_") + name();
}

std::optional<MessengerWindowState> MessengerWindowState::fromName(const QString &name)
{
    for (MessengerWindowState state : {open, expiring, expired, unknown}) {
        if (state.name() == name)
            return state;
    }
    return std::nullopt;
}

std::optional<MessengerWindowState> MessengerWindowState::fromErrorCode(const std::optional<QString> &code)
{
    if (!code)
        return std::nullopt;
    const QString c = code->toLower();
    if (c == u"messenger_window_expired" || c == u"meta_10_2018278")
        return expired;
    if (c == u"messenger_window_unknown")
        return unknown;
    return std::nullopt;
}

// ---- MessengerWindow ----

std::optional<MessengerWindow> MessengerWindow::fromJson(const json::value &value)
{
    if (!value.is_object())
        return std::nullopt;
    const json::object &map = value.get_object();
    MessengerWindow window;
    if (const json::value *state = map.if_contains("state"); state && state->is_string())
        window.state = MessengerWindowState::fromName(record::textOr(state, QString())).value_or(MessengerWindowState::unknown);
    window.expiresAt = zonedTime(map.if_contains("expires_at"));
    window.lastCustomerMessageAt = zonedTime(map.if_contains("last_customer_message_at"));
    return window;
}

std::optional<MessengerWindow> MessengerWindow::fromJson(const json::value *value)
{
    return value ? fromJson(*value) : std::nullopt;
}

json::object MessengerWindow::toJson() const
{
    record::ObjectOut out;
    writeWindow(*this, out);
    return out.take();
}

MessengerWindowState MessengerWindow::stateAt(const QDateTime &time) const
{
    if (state == MessengerWindowState::expired || state == MessengerWindowState::unknown)
        return state;
    if (!expiresAt)
        return MessengerWindowState::unknown;
    const qint64 remainingMs = time.msecsTo(*expiresAt);
    if (remainingMs <= 0)
        return MessengerWindowState::expired;
    if (remainingMs <= 3600 * 1000)
        return MessengerWindowState::expiring;
    return state;
}

// ---- Conversation ----

QString ConversationData::assignmentLabel() const
{
    const QString owner = ownerName.value_or(QString()).trimmed();
    if (!owner.isEmpty())
        return owner;
    return assignedUserId ? QStringLiteral("Đã phân công") : QStringLiteral("Chưa phân công");
}

bool ConversationData::isDirectMessenger() const
{
    return connectorKey == QStringLiteral("facebook") && channelType == QStringLiteral("facebook_page")
        && conversationType == QStringLiteral("direct");
}

bool ConversationData::isRecruitmentLead() const
{
    static const QStringList stages = {QStringLiteral("candidate"), QStringLiteral("interview"), QStringLiteral("converted"),
                                       QStringLiteral("hired"), QStringLiteral("worker")};
    return stages.contains(contactStatus);
}

std::optional<QString> ConversationData::lastMessageThumbnailPath() const
{
    return attachmentPath(lastMessageThumbnailAttachmentId);
}

std::optional<QString> ConversationData::lastMessageVideoPosterPath() const
{
    return attachmentPath(lastMessageVideoPosterAttachmentId, QStringLiteral("?variant=poster"));
}

std::optional<QString> Conversation::parseAssignedUserId(const json::value *value)
{
    const std::optional<QString> t = text(value);
    if (!t)
        return std::nullopt;
    const QString trimmed = t->trimmed();
    // [1-9][0-9]*, checked by hand: every conversation of a page has one.
    if (trimmed.isEmpty() || trimmed.front() < u'1' || trimmed.front() > u'9')
        return std::nullopt;
    for (const QChar c : trimmed)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return trimmed;
}

std::optional<QString> ConversationListTexts::text(const json::value *value, Field field)
{
    if (!value || !value->is_string())
        return record::text(value);
    Slot &slot = m_slots[field];
    const std::string_view bytes = value->get_string();
    if (!slot.set || slot.bytes != bytes) {
        slot.text = jsonTextForm(*value);
        slot.bytes = bytes;
        slot.set = true;
    }
    return slot.text;
}

Conversation Conversation::fromJson(const json::object &map)
{
    ConversationListTexts texts;
    return fromJson(map, texts);
}

Conversation Conversation::fromJson(const json::object &map, ConversationListTexts &texts)
{
    using Field = ConversationListTexts::Field;
    const auto shared = [&texts](const json::value *value, Field field) { return texts.text(value, field); };
    const auto sharedOr = [&texts](const json::value *value, Field field, const QString &fallback) {
        return texts.text(value, field).value_or(fallback);
    };
    Data c;
    c.id = record::textOr(firstOf(map, {"id", "conversation_id"}), QString());
    c.customerName = record::textOr(firstOf(map, {"contact_name", "customer_name", "name"}), c.customerName);
    c.customerAvatarUrl = record::firstNonBlankText(map, {"contact_avatar", "customer_avatar_url", "avatar_url"});
    c.sourceName = shared(firstOf(map, {"connector_name", "source_name", "source"}), Field::source);
    c.pageName = shared(firstOf(map, {"channel_name", "page_name"}), Field::page);

    // A stated but invalid assignee means nobody owns the conversation, whatever name came with it.
    const json::value *assignee = map.if_contains("assigned_user_id");
    c.assignedUserId = parseAssignedUserId(assignee);
    if (!assignee || c.assignedUserId) {
        const json::value *owner = map.contains("assigned_name") ? map.if_contains("assigned_name") : map.if_contains("owner_name");
        const QString trimmed = sharedOr(owner, Field::owner, QString()).trimmed();
        if (!trimmed.isEmpty())
            c.ownerName = trimmed;
    }
    c.assignmentConfirmed = assignee
        && (assignee->is_null() || isNumberZero(*assignee) || (assignee->is_string() && assignee->get_string() == "0")
            || c.assignedUserId);

    c.lastMessage = shared(firstOf(map, {"last_message_preview", "last_message", "last_message_text"}), Field::lastMessage);
    c.lastMessageType = shared(map.if_contains("last_message_type"), Field::lastMessageType);
    c.lastMessageThumbnailAttachmentId = text(map.if_contains("last_message_thumbnail_attachment_id"));
    c.lastMessageVideoPosterAttachmentId = text(map.if_contains("last_message_video_poster_attachment_id"));
    c.customerPhone = text(firstOf(map, {"phone_normalized", "customer_phone"}));
    c.contactId = text(map.if_contains("contact_id"));
    c.contactStatus = sharedOr(firstOf(map, {"contact_status", "lead_status"}), Field::contactStatus, c.contactStatus);
    c.channelId = shared(map.if_contains("channel_id"), Field::channelId);
    c.connectorKey = shared(map.if_contains("connector_key"), Field::connectorKey);
    c.channelType = shared(map.if_contains("channel_type"), Field::channelType);
    c.conversationType = shared(map.if_contains("conversation_type"), Field::conversationType);
    c.priority = sharedOr(present(map, "priority"), Field::priority, c.priority);
    c.assignmentState = sharedOr(present(map, "assignment_state"), Field::assignmentState, c.assignmentState);
    c.inboxStageId = shared(map.if_contains("inbox_stage_id"), Field::stageId);
    c.inboxStageName = shared(map.if_contains("inbox_stage_name"), Field::stageName);
    c.inboxStageColor = shared(map.if_contains("inbox_stage_color"), Field::stageColor);
    c.inboxStageLockVersion = apiInt(map.if_contains("inbox_stage_lock_version"), 0);
    c.slaDueAt = parseApiTime(firstOf(map, {"effective_sla_due_at", "assignment_response_due_at", "sla_due_at"}));
    if (const json::value *overdue = map.if_contains("is_sla_overdue"))
        c.isSlaOverdue = apiBool(overdue);
    c.lastCustomerInboundAt = parseApiTime(map.if_contains("last_customer_inbound_at"));
    c.messengerWindow = MessengerWindow::fromJson(map.if_contains("messenger_window"));
    c.isAnswered = apiBool(map.if_contains("is_answered"));
    const std::optional<QString> normalizedPhone = text(map.if_contains("phone_normalized"));
    c.hasPhone = apiBool(map.if_contains("has_phone")) || (normalizedPhone && !normalizedPhone->trimmed().isEmpty());
    for (std::string_view key : {"last_message_at", "updated_at"}) {
        if (const std::optional<QDateTime> time = parseApiTime(map.if_contains(key))) {
            c.updatedAt = *time;
            break;
        }
    }
    c.status = sharedOr(firstOf(map, {"inbox_stage_name", "assignment_state", "status"}), Field::status, c.status);
    c.unreadCount = apiInt(map.if_contains("unread_count"), 0);
    return Conversation(std::move(c));
}

json::object Conversation::toJson() const
{
    record::ObjectOut out;
    writeConversation(**this, out);
    return out.take();
}

std::string Conversation::toJsonText() const
{
    record::TextOut out;
    writeConversation(**this, out);
    return out.take();
}

} // namespace vudar
