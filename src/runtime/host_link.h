#pragma once

#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar::rt {

// What a QML host tells the items it holds about itself: the navigator and the route that an item
// shows (the navigator host, on the item around each route), the snack bars of the frame (the
// application frame, on itself). Written in QML as attached properties
//     HostLink.navigator: host.navigator
//     HostLink.routeId: entry.id
// and read from C++ by walking up an object's parents (Navigator::of, Navigator::routeOf,
// SnackBars::of), so nothing depends on a property name that QML happens to declare.
class HostLink : public QObject {
    Q_OBJECT
    Q_PROPERTY(vudar::rt::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(quint64 routeId READ routeId WRITE setRouteId NOTIFY routeIdChanged)
    Q_PROPERTY(vudar::rt::SnackBars *snackBars READ snackBars WRITE setSnackBars NOTIFY snackBarsChanged)
    // For the holder of the home page (QML cannot assign a number literal to a 64-bit property).
    Q_PROPERTY(quint64 homeRoute READ homeRoute CONSTANT)
    QML_ATTACHED(vudar::rt::HostLink)

public:
    // The link of `attachee`, made when first asked for; it lives as long as its attachee.
    static HostLink *attach(QObject *attachee);
    static HostLink *qmlAttachedProperties(QObject *attachee) { return attach(attachee); }
    // The link set on `object` itself, or nullptr.
    static HostLink *on(const QObject *object);

    Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    // Only an item that holds a route has one (the home page's holder: kHomeRoute).
    std::optional<RouteId> route() const { return m_route; }
    RouteId routeId() const { return m_route.value_or(kHomeRoute); }
    void setRouteId(RouteId id);
    static constexpr RouteId homeRoute() { return kHomeRoute; }
    SnackBars *snackBars() const { return m_snackBars; }
    void setSnackBars(SnackBars *snackBars);

    // The nearest link at or above `object` (item parents first, then object parents) for which
    // `wanted` holds.
    template <typename F>
    static const HostLink *nearest(const QObject *object, F wanted)
    {
        for (const QObject *o = object; o; o = parentOf(o)) {
            if (const HostLink *link = on(o); link && wanted(*link))
                return link;
        }
        return nullptr;
    }

signals:
    void navigatorChanged();
    void routeIdChanged();
    void snackBarsChanged();

private:
    explicit HostLink(QObject *attachee);
    static const QObject *parentOf(const QObject *object);

    QPointer<Navigator> m_navigator;
    std::optional<RouteId> m_route;
    QPointer<SnackBars> m_snackBars;
};

} // namespace vudar::rt
