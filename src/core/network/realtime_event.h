#pragma once

#include <QString>
#include <boost/json/object.hpp>

namespace vudar {

// Which socket a realtime scope wants: the inbox socket, the company's internal room socket, or the
// inbox socket that also takes internal room revisions.
enum class RealtimeAudience { crm, room, crmAndRoom };

// "RealtimeAudience.crm" and so on.
QString realtimeAudienceText(RealtimeAudience audience);

// One event of a realtime feed, as received or as made up by the client (those have an empty id).
// Listeners route on words inside the type rather than on exact names, so new server event names
// still reach the right screens.
class RealtimeEvent {
public:
    RealtimeEvent() = default;
    RealtimeEvent(QString id, QString type, boost::json::object payload);

    // From a decoded frame: type from "type" or "event" ("unknown" without either), id from "id" or
    // "event_id", payload the frame's members with its "data" members written over them. Throws
    // rt::FormatException when "data" is present but not a map. The payload is made from the
    // frame itself, so a frame passed as an rvalue is not copied.
    static RealtimeEvent fromJson(boost::json::object frame);
    // The same for a frame whose "type" member the caller has read already, as its text form
    // (anything when there is none): the frame's members are read once.
    static RealtimeEvent fromJson(boost::json::object frame, QString typeText);
    // The made-up "ready" that tells every listener to reload in full.
    static RealtimeEvent resync();

    const QString &id() const { return m_id; }
    const QString &type() const { return m_type; }
    const boost::json::object &payload() const { return m_payload; }

    // Trimmed and lower-cased; every routing question below reads it.
    QString normalizedType() const;
    bool requiresResync() const;
    bool affectsMessages() const;
    bool affectsInbox() const;
    bool affectsVudar() const;
    bool affectsDashboard() const;
    bool affectsInternal() const;
    bool affectsNotifications() const;
    // The payload's "conversation_id" as trimmed text; empty when absent.
    QString conversationId() const;

    bool operator==(const RealtimeEvent &) const = default;

private:
    static RealtimeEvent fromFrame(boost::json::object frame, const QString *typeText);
    bool typeContains(QLatin1StringView word) const;

    QString m_id;
    QString m_type;
    boost::json::object m_payload;
};

} // namespace vudar
