#pragma once

#include "runtime/navigator.h"

#include <QObject>

#include <functional>

namespace vudar::widgets {

// Runs `release` once `route` has left `navigator`, or the navigator is gone. A sheet's state
// lives on with its view until the engine frees it, but it stops following providers then: the
// container may go before it does.
inline void onRouteGone(QObject *owner, rt::Navigator *navigator, rt::RouteId route, std::function<void()> release)
{
    if (!navigator)
        return;
    QObject::connect(navigator, &rt::Navigator::routePopped, owner, [route, release](quint64 id, const QVariant &) {
        if (id == route)
            release();
    });
    QObject::connect(navigator, &QObject::destroyed, owner, [release] { release(); });
}

} // namespace vudar::widgets
