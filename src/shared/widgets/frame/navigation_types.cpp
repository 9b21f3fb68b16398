#include "shared/widgets/frame/navigation_types.h"

namespace vudar::widgets {

RouteAttached::RouteAttached(QObject *attachee) : QObject(attachee), m_attachee(attachee) {}

void RouteAttached::resolve() const
{
    if (m_navigator && m_route)
        return;
    auto *nav = rt::Navigator::of(m_attachee);
    const auto route = rt::Navigator::routeOf(m_attachee);
    if (!nav || !route) {
        // Read while the item was still being put in place: look once more on the next turn,
        // and tell the bindings if it turns out to be under a route after all.
        m_missed = true;
        if (!m_retryPending) {
            m_retryPending = true;
            auto *self = const_cast<RouteAttached *>(this);
            QMetaObject::invokeMethod(
                self,
                [self] {
                    self->m_retryPending = false;
                    self->resolve();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    m_navigator = nav;
    m_route = route;
    m_current = nav->isCurrent(*route);
    auto *self = const_cast<RouteAttached *>(this);
    connect(nav, &rt::Navigator::currentRouteChanged, self, [self] {
        const bool now = self->m_navigator && self->m_navigator->isCurrent(*self->m_route);
        if (now != self->m_current) {
            self->m_current = now;
            emit self->isCurrentChanged();
        }
    });
    // Bindings that read before the route was found re-evaluate, but not from inside this read.
    if (m_missed) {
        QMetaObject::invokeMethod(
            self,
            [self] {
                emit self->resolved();
                emit self->isCurrentChanged();
            },
            Qt::QueuedConnection);
    }
}

rt::Navigator *RouteAttached::navigator() const
{
    resolve();
    return m_navigator;
}

quint64 RouteAttached::routeId() const
{
    resolve();
    return m_route.value_or(rt::kHomeRoute);
}

bool RouteAttached::isCurrent() const
{
    resolve();
    return m_navigator && m_current;
}

bool RouteAttached::pop(const QVariant &result)
{
    resolve();
    if (!m_navigator || !m_route || *m_route == rt::kHomeRoute)
        return false;
    return m_navigator->remove(*m_route, result);
}

} // namespace vudar::widgets
