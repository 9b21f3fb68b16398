/*
 * Holds the set of interested subscribers and turns its difference from a connection's own
 * subscription flag into the frame to send; the caller keeps that flag.
 */
#include "core/network/realtime_personal_zalo.h"

#include <boost/json/serialize.hpp>

namespace vudar {

void PersonalZaloSubscription::set(const void *subscriber, bool subscribed)
{
    if (subscribed)
        m_subscribers.insert(subscriber);
    else
        m_subscribers.erase(subscriber);
}

std::optional<QString> PersonalZaloSubscription::frameFrom(bool subscribed) const
{
    const bool desired = wanted();
    if (subscribed == desired)
        return std::nullopt;
    const boost::json::object frame{{"type", desired ? "subscribe" : "unsubscribe"}, {"source", "zalo_personal"}};
    return QString::fromStdString(boost::json::serialize(frame));
}

bool PersonalZaloSubscription::isChangeFor(bool subscribed, const boost::json::object &frame)
{
    // Only the member count is tested here, so the caller must have matched the type first.
    return subscribed && frame.size() == 1;
}

RealtimeEvent PersonalZaloSubscription::changeEvent()
{
    return RealtimeEvent(QString(), changedType, {});
}

} // namespace vudar
