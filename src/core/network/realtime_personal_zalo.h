#pragma once

// The personal Zalo part of the realtime client: which screens want personal Zalo change events,
// and the frames that tell the inbox socket so. A connection starts unsubscribed; once it is ready
// it is told to subscribe while any screen wants the events and to unsubscribe when the last one
// leaves, and only a connection that subscribed passes the change events on.

#include "core/network/realtime_event.h"

#include <QString>
#include <boost/json/object.hpp>

#include <optional>
#include <set>

namespace vudar {

class PersonalZaloSubscription {
public:
    static inline const QString changedType = QStringLiteral("personal_zalo_changed");

    // Adds or removes a screen; a screen counts once however often it is added.
    void set(const void *subscriber, bool subscribed);
    void clear() { m_subscribers.clear(); }
    // Some screen wants the events.
    bool wanted() const { return !m_subscribers.empty(); }

    // The frame that brings a connection, subscribed or not, to what the screens want; none when
    // it is there already.
    std::optional<QString> frameFrom(bool subscribed) const;

    // Whether a frame of the change type is a change event for a connection, subscribed or not:
    // only a subscribed one passes it on, and only the bare {"type": "personal_zalo_changed"}.
    static bool isChangeFor(bool subscribed, const boost::json::object &frame);
    // The event a change frame publishes.
    static RealtimeEvent changeEvent();

private:
    std::set<const void *> m_subscribers;
};

} // namespace vudar
