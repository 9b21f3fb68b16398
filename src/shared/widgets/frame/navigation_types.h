#pragma once

#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vudar::widgets {

struct NavigatorForeign {
    Q_GADGET
    QML_FOREIGN(vudar::rt::Navigator)
    QML_NAMED_ELEMENT(Navigator)
};

struct SnackBarsForeign {
    Q_GADGET
    QML_FOREIGN(vudar::rt::SnackBars)
    QML_NAMED_ELEMENT(SnackBars)
};

// `HostLink.navigator`, `HostLink.routeId`, `HostLink.snackBars` on the items a host holds.
struct HostLinkForeign {
    Q_GADGET
    QML_FOREIGN(vudar::rt::HostLink)
    QML_NAMED_ELEMENT(HostLink)
    QML_UNCREATABLE("HostLink is only available as an attached property.")
};

// `Route.*` inside a page or an overlay's content: its navigator, its id, whether it is the
// current route, and pop(result) to close exactly this route with a result.
class RouteAttached : public QObject {
    Q_OBJECT
    Q_PROPERTY(vudar::rt::Navigator *navigator READ navigator NOTIFY resolved)
    Q_PROPERTY(quint64 routeId READ routeId NOTIFY resolved)
    Q_PROPERTY(bool isCurrent READ isCurrent NOTIFY isCurrentChanged)

public:
    explicit RouteAttached(QObject *attachee);

    rt::Navigator *navigator() const;
    quint64 routeId() const;
    bool isCurrent() const;

    Q_INVOKABLE bool pop(const QVariant &result = {});

signals:
    void resolved();
    void isCurrentChanged();

private:
    // The page may not be parented yet when first asked; look again until found.
    void resolve() const;

    QObject *m_attachee;
    mutable QPointer<rt::Navigator> m_navigator;
    mutable std::optional<rt::RouteId> m_route;
    mutable bool m_current = false;
    mutable bool m_missed = false;
    mutable bool m_retryPending = false;
};

class Route : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Route is only available as an attached property.")
    QML_ATTACHED(vudar::widgets::RouteAttached)

public:
    static RouteAttached *qmlAttachedProperties(QObject *object) { return new RouteAttached(object); }
};

} // namespace vudar::widgets
