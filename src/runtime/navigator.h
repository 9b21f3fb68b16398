#pragma once

#include <QAbstractListModel>
#include <QJSValue>
#include <QPointer>
#include <QQmlComponent>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <optional>
#include <vector>

namespace vudar::rt {

using RouteId = quint64;

// The frame's home page. It is the bottom of every stack and never pops.
inline constexpr RouteId kHomeRoute = 0;

RouteId nextRouteId();

// What to show: a QML file or a component, the initial properties of the item made from it,
// and a name for lookups ("chat/42"). The id is fixed when the route is made, so the caller
// can keep it and later ask whether its route is the current one.
struct Route {
    QUrl url;
    QPointer<QQmlComponent> component;
    QVariantMap properties;
    QString name;
    RouteId id = nextRouteId();

    static Route page(QUrl url, QVariantMap properties = {}, QString name = {});
    static Route page(QQmlComponent *component, QVariantMap properties = {}, QString name = {});
};

struct SheetOptions {
    // Share of the frame's height the sheet takes; 0 sizes it to its content (up to 90 %).
    qreal heightFraction = 0;
    // Tapping the scrim, dragging down or Escape closes the sheet with no result.
    bool dismissible = true;
    bool enableDrag = true;
    bool showDragHandle = true;
};

struct DialogOptions {
    // Tapping the scrim or Escape closes the dialog with no result.
    bool dismissible = true;
};

namespace detail {
struct ResultSlot;
}

// The route stack: pages and the modal overlays above them, as one list model that the QML
// host shows (a StackView for pages, an overlay layer for sheets and dialogs) and C++ queries.
// Row 0 is the lowest route above the home page; the last row is the current route.
class Navigator : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(quint64 currentRoute READ currentRoute NOTIFY currentRouteChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY depthChanged)

public:
    enum class Kind { Page, BottomSheet, Dialog };
    Q_ENUM(Kind)

    enum Role {
        IdRole = Qt::UserRole + 1,
        KindRole,
        UrlRole,
        ComponentRole,
        PropertiesRole,
        OptionsRole,
        NameRole,
    };

    explicit Navigator(QObject *parent = nullptr);
    // Every route still waiting completes with an empty result (on the next event-loop turn).
    ~Navigator() override;

    // Each completes with the value the route is popped with; an empty QVariant when it is
    // dismissed, removed without a value or the navigator goes away.
    QCoro::Task<QVariant> push(Route route);
    QCoro::Task<QVariant> showModalBottomSheet(Route content, SheetOptions options = {});
    QCoro::Task<QVariant> showDialog(Route content, DialogOptions options = {});

    // Pops the current route; false when only the home page is left.
    bool pop(QVariant result = {});
    // Pops the current route unless it is an overlay that may not be dismissed, or a page whose
    // guard keeps it (the guard may ask the user first and close the page itself).
    bool maybePop();
    // A page's answer to a back request; dropped with the page or with `context`.
    void setPopGuard(RouteId id, QObject *context, std::function<bool()> mayPop);
    // Removes that route wherever it is in the stack; false when it is not there.
    bool remove(RouteId id, QVariant result = {});
    // Pops until `id` is the current route (kHomeRoute: everything).
    void popUntil(RouteId id);
    void popUntilRoot() { popUntil(kHomeRoute); }

    bool isCurrent(RouteId id) const { return currentRoute() == id; }
    bool contains(RouteId id) const;
    RouteId currentRoute() const;
    int depth() const { return int(m_entries.size()); }
    bool canPop() const { return !m_entries.empty(); }
    std::optional<Kind> kindOf(RouteId id) const;
    // The topmost route with that name.
    std::optional<RouteId> find(const QString &name) const;

    // The navigator and the route that a page, an overlay's content or anything inside them
    // belongs to, found through its parents: the host links the item that holds each route
    // (rt::HostLink).
    static Navigator *of(const QObject *object);
    static std::optional<RouteId> routeOf(const QObject *object);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // QML side. `page` is a url or a Component; `onResult` (optional) gets the result.
    Q_INVOKABLE quint64 pushPage(const QVariant &page, const QVariantMap &properties = {},
                                 const QJSValue &onResult = {});
    Q_INVOKABLE quint64 openBottomSheet(const QVariant &content, const QVariantMap &properties = {},
                                        const QVariantMap &options = {}, const QJSValue &onResult = {});
    Q_INVOKABLE quint64 openDialog(const QVariant &content, const QVariantMap &properties = {},
                                   const QVariantMap &options = {}, const QJSValue &onResult = {});
    Q_INVOKABLE bool popRoute(const QVariant &result = {}) { return pop(result); }
    Q_INVOKABLE bool maybePopRoute() { return maybePop(); }
    Q_INVOKABLE bool removeRoute(quint64 id, const QVariant &result = {}) { return remove(id, result); }
    Q_INVOKABLE void popToRoot() { popUntilRoot(); }
    Q_INVOKABLE bool isCurrentRoute(quint64 id) const { return isCurrent(id); }
    // One row as a map: id, kind, url (string), component, properties, options, name.
    Q_INVOKABLE QVariantMap entry(int row) const;

signals:
    void depthChanged();
    void currentRouteChanged();
    void routePopped(quint64 id, const QVariant &result);

private:
    struct Entry {
        Kind kind;
        Route route;
        QVariantMap options;
        std::shared_ptr<detail::ResultSlot> slot;
    };

    std::shared_ptr<detail::ResultSlot> add(Kind kind, Route route, QVariantMap options);
    quint64 addFromQml(Kind kind, const QVariant &source, const QVariantMap &properties,
                       const QVariantMap &options, const QJSValue &onResult);
    void removeAt(int row, QVariant result);
    int rowOf(RouteId id) const;

    std::vector<Entry> m_entries;
    struct PopGuard {
        QPointer<QObject> context;
        std::function<bool()> mayPop;
    };
    std::unordered_map<RouteId, PopGuard> m_popGuards;
};

} // namespace vudar::rt
