/*
 * Turns decoded JSON frames into events and tells listeners which screens an event concerns. Each
 * fromJson() ends in fromFrame(), which settles type and id from the frame as received and only
 * then takes the frame apart, moving its members into one flat payload. That payload is const and
 * shared by an event's copies, so copying an event does not copy the tree. The affects...()
 * questions read the normalized type and build on one another, and all but affectsInternal() also
 * answer yes to a resync event.
 */
#include "core/network/realtime_event.h"

#include "core/utils/json_text.h"
#include "runtime/errors.h"

#include <algorithm>

namespace vudar {

namespace json = boost::json;

namespace {

// A member that is absent or null counts as missing, as the server leaves optional members null.
const json::value *present(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

} // namespace

QString realtimeAudienceText(RealtimeAudience audience)
{
    switch (audience) {
    case RealtimeAudience::crm:
        return QStringLiteral("RealtimeAudience.crm");
    case RealtimeAudience::room:
        return QStringLiteral("RealtimeAudience.room");
    case RealtimeAudience::crmAndRoom:
        return QStringLiteral("RealtimeAudience.crmAndRoom");
    }
    return {};
}

RealtimeEvent::RealtimeEvent(QString id, QString type, json::object payload)
    : m_id(std::move(id)), m_type(std::move(type)), m_payload(std::make_shared<const json::object>(std::move(payload)))
{
}

// The tag picks this constructor, which takes over a payload that is already shared. The pointer
// must not be null, because payload() and operator== dereference it unchecked.
RealtimeEvent::RealtimeEvent(SharedPayload, QString id, QString type, std::shared_ptr<const json::object> payload) noexcept
    : m_id(std::move(id)), m_type(std::move(type)), m_payload(std::move(payload))
{
}

std::shared_ptr<const json::object> RealtimeEvent::emptyPayload()
{
    static const std::shared_ptr<const json::object> empty = std::make_shared<const json::object>();
    return empty;
}

bool RealtimeEvent::operator==(const RealtimeEvent &other) const
{
    return m_id == other.m_id && m_type == other.m_type && *m_payload == *other.m_payload;
}

RealtimeEvent RealtimeEvent::fromJson(json::object frame)
{
    return fromFrame(std::move(frame), nullptr, nullptr);
}

RealtimeEvent RealtimeEvent::fromJson(json::object frame, QString typeText)
{
    return fromFrame(std::move(frame), &typeText, nullptr);
}

RealtimeEvent RealtimeEvent::fromJson(json::object frame, QString typeText, std::shared_ptr<RealtimeFrame> memory)
{
    return fromFrame(std::move(frame), &typeText, std::move(memory));
}

RealtimeEvent RealtimeEvent::fromFrame(json::object frame, const QString *typeText, std::shared_ptr<RealtimeFrame> memory)
{
    QString type = QStringLiteral("unknown");
    // The caller's typeText counts only when the frame has a non-null "type";
    // {"type":null,"event":"message_new"} yields message_new whatever typeText holds.
    if (const json::value *value = present(frame, "type"))
        type = typeText ? *typeText : jsonTextForm(*value);
    else if (const json::value *event = present(frame, "event"))
        type = jsonTextForm(*event);

    QString id;
    if (const json::value *value = present(frame, "id"))
        id = jsonTextForm(*value);
    else if (const json::value *eventId = present(frame, "event_id"))
        id = jsonTextForm(*eventId);

    // Compared exactly, before any trimming or lower-casing. The finer name is looked up beside
    // "type", so an event_type found only inside "data" leaves conversation_updated.
    if (type == u"conversation") {
        const json::value *eventType = present(frame, "event_type");
        type = eventType ? jsonTextForm(*eventType) : QStringLiteral("conversation_updated");
    }

    // Everything above reads the frame as received; from here on its members make the payload:
    // those of "data", and the frame's own where "data" has none of the key; neither "type" nor
    // "data" from either. The members of "data" stay where they are, in the frame's storage.
    json::object *data = nullptr;
    if (json::value *value = frame.if_contains("data"); value && !value->is_null()) {
        data = value->if_object();
        if (!data)
            throw rt::FormatException(QStringLiteral("Realtime event data must be a map."));
    }
    const auto kept = [](std::string_view key) { return key != "type" && key != "data"; };
    // Without "data" the new object uses the frame's storage, because Boost.JSON moves a value
    // between equal storages but copies it between different ones. For
    // {"type":"message","id":"7","data":{"id":"9"}} the event's id is 7, while the payload's "id"
    // stays 9.
    json::object payload = data ? std::move(*data) : json::object(frame.storage());
    payload.erase("type");
    payload.erase("data");
    // Makes room once for the largest possible result, counting keys that may turn out to be
    // duplicates. A frame block frees nothing on its own, so a table outgrown on the way would
    // stay allocated as long as the event.
    payload.reserve(payload.size() + std::size_t(std::count_if(frame.begin(), frame.end(), [&](const auto &member) {
                        return kept(member.key());
                    })));
    for (json::key_value_pair &member : frame) {
        // A key already there came with "data", which wins.
        if (kept(member.key()))
            payload.emplace(member.key(), std::move(member.value()));
    }
    if (!memory)
        return RealtimeEvent(std::move(id), std::move(type), std::move(payload));
    // The block's own storage stays with the payload, so its tree is moved, not copied.
    const json::object *stored = &memory->m_payload.emplace(std::move(payload));
    // The aliasing constructor points at the payload but owns the whole block. The payload refers
    // to the block's storage without owning it, so no ownership cycle arises.
    return RealtimeEvent(SharedPayload{}, std::move(id), std::move(type),
                         std::shared_ptr<const json::object>(std::move(memory), stored));
}

RealtimeEvent RealtimeEvent::resync()
{
    return RealtimeEvent(QString(), QStringLiteral("ready"), json::object{{"resync_required", true}});
}

QString RealtimeEvent::normalizedType() const
{
    return m_type.trimmed().toLower();
}

bool RealtimeEvent::typeContains(QLatin1StringView word) const
{
    return normalizedType().contains(word);
}

bool RealtimeEvent::requiresResync() const
{
    if (normalizedType() != u"ready")
        return false;
    const json::value *flag = present(*m_payload, "resync_required");
    if (!flag)
        return false;
    // Accepts true and any value whose text form is exactly 1; anything else means no resync.
    return (flag->is_bool() && flag->get_bool()) || jsonTextForm(*flag) == u"1";
}

bool RealtimeEvent::affectsMessages() const
{
    return requiresResync() || typeContains(QLatin1StringView("message")) || typeContains(QLatin1StringView("comment"));
}

bool RealtimeEvent::affectsInbox() const
{
    return affectsMessages() || typeContains(QLatin1StringView("conversation")) ||
           typeContains(QLatin1StringView("customer")) || typeContains(QLatin1StringView("assignment")) ||
           typeContains(QLatin1StringView("inbox_stage"));
}

bool RealtimeEvent::affectsVudar() const
{
    return requiresResync() || typeContains(QLatin1StringView("lead")) || typeContains(QLatin1StringView("contact")) ||
           typeContains(QLatin1StringView("customer")) || typeContains(QLatin1StringView("inbox_stage"));
}

bool RealtimeEvent::affectsDashboard() const
{
    return affectsInbox() || affectsVudar();
}

bool RealtimeEvent::affectsInternal() const
{
    // Whole names are compared here, so neither a resync nor a longer type that merely contains
    // one of them counts.
    const QString type = normalizedType();
    return type == u"internal.room.updated" || type == u"internal.room.ready";
}

bool RealtimeEvent::affectsNotifications() const
{
    return affectsInternal() || affectsInbox() || affectsVudar() || typeContains(QLatin1StringView("delivery"));
}

QString RealtimeEvent::conversationId() const
{
    // Reads the merged payload, so a conversation_id in "data" hides the frame's own, even when
    // the one in "data" is null.
    const json::value *value = present(*m_payload, "conversation_id");
    return value ? jsonTextForm(*value).trimmed() : QString();
}

} // namespace vudar
