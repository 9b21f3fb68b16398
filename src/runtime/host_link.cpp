/*
 * Stores a link as a direct child of the object it describes, which is how on() finds it again
 * without a separate table. The setters signal only real changes.
 */
#include "runtime/host_link.h"

#include <QQuickItem>

namespace vudar::rt {

HostLink::HostLink(QObject *attachee) : QObject(attachee) {}

HostLink *HostLink::attach(QObject *attachee)
{
    // C++ may have linked the object before QML first reads the attached properties.
    if (auto *existing = on(attachee))
        return existing;
    return new HostLink(attachee);
}

HostLink *HostLink::on(const QObject *object)
{
    return object ? object->findChild<HostLink *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

const QObject *HostLink::parentOf(const QObject *object)
{
    // The visual parent comes first; an item without one falls back to its QObject parent.
    if (const auto *item = qobject_cast<const QQuickItem *>(object); item && item->parentItem())
        return item->parentItem();
    return object->parent();
}

void HostLink::setNavigator(Navigator *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    emit navigatorChanged();
}

void HostLink::setRouteId(RouteId id)
{
    // An unset route equals no id, so a first kHomeRoute is stored and signalled, although
    // routeId() already read as that.
    if (m_route == id)
        return;
    m_route = id;
    emit routeIdChanged();
}

void HostLink::setSnackBars(SnackBars *snackBars)
{
    if (m_snackBars == snackBars)
        return;
    m_snackBars = snackBars;
    emit snackBarsChanged();
}

} // namespace vudar::rt
