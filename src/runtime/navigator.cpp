/*
 * Keeps the stack of open pages, sheets and dialogs as list-model rows and hands the outcome of
 * each back to the code that opened it. The C++ and QML openers both end in add(), which appends a
 * row with a shared ResultSlot. On a live navigator a route closes through removeAt(), which
 * updates the model, emits the signals and then completes the slot. The slot outlives its row and
 * delivers by resuming a coroutine or calling a QML callback. The home page has no row, so an
 * empty stack means that it is showing.
 */
#include "runtime/navigator.h"

#include "runtime/host_link.h"

#include <QCoreApplication>
#include <QJSEngine>

#include <atomic>
#include <coroutine>
#include <functional>

namespace vudar::rt {

namespace detail {

// Where a route's result waits for whoever awaits it. It outlives the navigator, so a route
// that is still open when the navigator goes away can be completed from its destructor.
struct ResultSlot : std::enable_shared_from_this<ResultSlot> {
    std::optional<QVariant> value;
    bool delivered = false;
    std::coroutine_handle<> waiter;
    std::function<void(const QVariant &)> callback;

    // Only the first result counts. It is handed over on the next event-loop turn, so the
    // awaiting code never runs in the middle of a stack change (or of the navigator's destructor).
    void complete(QVariant result)
    {
        if (value)
            return;
        value = std::move(result);
        // Without an application object there is no event loop to post to, so the result is
        // delivered on the spot.
        auto *app = QCoreApplication::instance();
        if (!app) {
            deliver();
            return;
        }
        // The lambda owns a reference, so the slot survives until delivery even when its row and
        // the navigator are already gone.
        QMetaObject::invokeMethod(app, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
    }

    void deliver()
    {
        // Set before the targets run, so code that awaits the slot from inside them finds it
        // ready. Each target is moved out before it is called and so runs at most once.
        delivered = true;
        if (auto cb = std::exchange(callback, {}))
            cb(*value);
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

struct ResultAwaiter {
    std::shared_ptr<ResultSlot> slot;
    // Tests delivered rather than value: a result that is stored but still queued makes the
    // awaiter suspend until its turn comes.
    bool await_ready() const noexcept { return slot->delivered; }
    // The slot keeps one handle, so it serves a single awaiting coroutine.
    void await_suspend(std::coroutine_handle<> h) noexcept { slot->waiter = h; }
    QVariant await_resume() const { return *slot->value; }
};

} // namespace detail

namespace {

// A QCoro task starts eagerly, so the waiter is registered before push() and the show functions
// return. The awaiter in the coroutine frame shares the slot and keeps it valid after the row is
// removed.
QCoro::Task<QVariant> awaitResult(std::shared_ptr<detail::ResultSlot> slot)
{
    // A named awaiter: GCC 12 destroys a temporary one in a co_await expression twice.
    detail::ResultAwaiter awaiter{std::move(slot)};
    QVariant result = co_await awaiter;
    co_return result;
}

// The key names are shared with the options QML passes in: openBottomSheet() lays the caller's map
// over this one, and maybePop() reads "dismissible" from the outcome.
QVariantMap toMap(const SheetOptions &o)
{
    return {{QStringLiteral("heightFraction"), o.heightFraction},
            {QStringLiteral("dismissible"), o.dismissible},
            {QStringLiteral("enableDrag"), o.enableDrag},
            {QStringLiteral("showDragHandle"), o.showDragHandle}};
}

QVariantMap toMap(const DialogOptions &o)
{
    return {{QStringLiteral("dismissible"), o.dismissible}};
}

} // namespace

RouteId nextRouteId()
{
    // Starts at 1, because 0 stands for the home page. The counter is atomic, so routes made on
    // different threads still get distinct ids.
    static std::atomic<RouteId> next{kHomeRoute + 1};
    return next++;
}

Route Route::page(QUrl url, QVariantMap properties, QString name)
{
    Route r;
    r.url = std::move(url);
    r.properties = std::move(properties);
    r.name = std::move(name);
    return r;
}

Route Route::page(QQmlComponent *component, QVariantMap properties, QString name)
{
    Route r;
    // Held by a QPointer: the route does not own the component and sees null once it is destroyed.
    r.component = component;
    r.properties = std::move(properties);
    r.name = std::move(name);
    return r;
}

Navigator::Navigator(QObject *parent) : QAbstractListModel(parent) {}

Navigator::~Navigator()
{
    // The entries leave the member first, so the stack already reads as empty while the slots
    // complete. No model or pop signals are sent from here.
    auto entries = std::exchange(m_entries, {});
    for (auto &e : entries)
        e.slot->complete({});
}

QCoro::Task<QVariant> Navigator::push(Route route)
{
    return awaitResult(add(Kind::Page, std::move(route), {}));
}

QCoro::Task<QVariant> Navigator::showModalBottomSheet(Route content, SheetOptions options)
{
    return awaitResult(add(Kind::BottomSheet, std::move(content), toMap(options)));
}

QCoro::Task<QVariant> Navigator::showDialog(Route content, DialogOptions options)
{
    return awaitResult(add(Kind::Dialog, std::move(content), toMap(options)));
}

// Appends the route as the new top and returns the slot that will carry its result. The entry and
// the caller share the slot, so a route closed from a handler of the signals below can still
// deliver to code that attaches afterwards.
std::shared_ptr<detail::ResultSlot> Navigator::add(Kind kind, Route route, QVariantMap options)
{
    auto slot = std::make_shared<detail::ResultSlot>();
    if (contains(route.id)) {
        // The same route cannot be open twice; the second push gets nothing back.
        qWarning("Navigator: route %llu is already on the stack", static_cast<unsigned long long>(route.id));
        // Ends the second caller's wait with an empty result; the route already open keeps its own
        // slot.
        slot->complete({});
        return slot;
    }
    const int row = depth();
    // The model must announce the row before the vector changes. With two routes open, row is 2
    // and the new entry becomes the third row.
    beginInsertRows({}, row, row);
    m_entries.push_back(Entry{kind, std::move(route), std::move(options), slot});
    endInsertRows();
    emit depthChanged();
    emit currentRouteChanged();
    return slot;
}

bool Navigator::pop(QVariant result)
{
    if (m_entries.empty())
        return false;
    removeAt(depth() - 1, std::move(result));
    return true;
}

// Unlike pop(), this asks first: a dialog opened with dismissible set to false stays open here,
// while pop() would close it. Pages skip the option test, but guards are consulted for overlays as
// well.
bool Navigator::maybePop()
{
    if (m_entries.empty())
        return false;
    const Entry &top = m_entries.back();
    if (top.kind != Kind::Page && !top.options.value(QStringLiteral("dismissible"), true).toBool())
        return false;
    if (const auto guard = m_popGuards.find(top.route.id); guard != m_popGuards.end() && guard->second.context) {
        // Called through a copy, because the guard may close the route itself, and removeAt()
        // would then erase the stored function while it is running.
        const std::function<bool()> mayPop = guard->second.mayPop;
        if (!mayPop())
            return false;
    }
    return pop();
}

// A route has one guard: a new one replaces the old, and an empty function removes it. The id is
// not checked against the stack, so a guard can be set before its route is pushed.
void Navigator::setPopGuard(RouteId id, QObject *context, std::function<bool()> mayPop)
{
    if (mayPop)
        m_popGuards[id] = PopGuard{context, std::move(mayPop)};
    else
        m_popGuards.erase(id);
}

bool Navigator::remove(RouteId id, QVariant result)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    removeAt(row, std::move(result));
    return true;
}

void Navigator::popUntil(RouteId id)
{
    // An unknown id leaves the stack alone; without this test the loop would find no match and
    // close everything.
    if (id != kHomeRoute && !contains(id))
        return;
    // With ids 3, 5 and 8 on the stack, popUntil(5) removes only 8. No generated id equals
    // kHomeRoute, so that value empties the stack.
    while (!m_entries.empty() && m_entries.back().route.id != id)
        removeAt(depth() - 1, {});
}

void Navigator::removeAt(int row, QVariant result)
{
    // Compared before the erase, which shrinks depth(). Removing a lower row leaves the current
    // route as it was, so its signal is skipped.
    const bool wasTop = row == depth() - 1;
    beginRemoveRows({}, row, row);
    // Moved into a local, so the id and the slot stay usable even if a signal handler changes the
    // stack.
    Entry entry = std::move(m_entries[std::size_t(row)]);
    m_entries.erase(m_entries.begin() + row);
    m_popGuards.erase(entry.route.id);
    endRemoveRows();
    emit depthChanged();
    if (wasTop)
        emit currentRouteChanged();
    // Emitted while result still holds its value; the next line moves it into the slot.
    emit routePopped(entry.route.id, result);
    entry.slot->complete(std::move(result));
}

int Navigator::rowOf(RouteId id) const
{
    for (int i = depth() - 1; i >= 0; --i) {
        if (m_entries[std::size_t(i)].route.id == id)
            return i;
    }
    return -1;
}

bool Navigator::contains(RouteId id) const { return rowOf(id) >= 0; }

RouteId Navigator::currentRoute() const
{
    return m_entries.empty() ? kHomeRoute : m_entries.back().route.id;
}

std::optional<Navigator::Kind> Navigator::kindOf(RouteId id) const
{
    // The home page has no entry, so it is answered before the lookup. nullopt is left for ids
    // that are not on the stack.
    if (id == kHomeRoute)
        return Kind::Page;
    const int row = rowOf(id);
    if (row < 0)
        return std::nullopt;
    return m_entries[std::size_t(row)].kind;
}

std::optional<RouteId> Navigator::find(const QString &name) const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->route.name == name)
            return it->route.id;
    }
    return std::nullopt;
}

Navigator *Navigator::of(const QObject *object)
{
    const auto *link = HostLink::nearest(object, [](const HostLink &l) { return l.navigator() != nullptr; });
    return link ? link->navigator() : nullptr;
}

std::optional<RouteId> Navigator::routeOf(const QObject *object)
{
    // Both are required, so a link that has a navigator but no route does not match.
    const auto *link = HostLink::nearest(object, [](const HostLink &l) { return l.navigator() && l.route(); });
    return link ? link->route() : std::nullopt;
}

int Navigator::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : depth();
}

QVariant Navigator::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= depth())
        return {};
    const Entry &e = m_entries[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return QVariant::fromValue(e.route.id);
    case KindRole:
        return QVariant::fromValue(e.kind);
    case UrlRole:
        return e.route.url;
    case ComponentRole:
        return QVariant::fromValue<QObject *>(e.route.component.data());
    case PropertiesRole:
        return e.route.properties;
    case OptionsRole:
        return e.options;
    case NameRole:
    case Qt::DisplayRole:
        return e.route.name;
    default:
        return {};
    }
}

QHash<int, QByteArray> Navigator::roleNames() const
{
    return {{IdRole, "routeId"},       {KindRole, "kind"},        {UrlRole, "url"},
            {ComponentRole, "component"}, {PropertiesRole, "properties"}, {OptionsRole, "options"},
            {NameRole, "name"}};
}

QVariantMap Navigator::entry(int row) const
{
    if (row < 0 || row >= depth())
        return {};
    const Entry &e = m_entries[std::size_t(row)];
    return {{QStringLiteral("id"), QVariant::fromValue(e.route.id)},
            {QStringLiteral("kind"), int(e.kind)},
            {QStringLiteral("url"), e.route.url.toString()},
            {QStringLiteral("component"), QVariant::fromValue<QObject *>(e.route.component.data())},
            {QStringLiteral("properties"), e.route.properties},
            {QStringLiteral("options"), e.options},
            {QStringLiteral("name"), e.route.name}};
}

quint64 Navigator::pushPage(const QVariant &page, const QVariantMap &properties, const QJSValue &onResult)
{
    return addFromQml(Kind::Page, page, properties, {}, onResult);
}

quint64 Navigator::openBottomSheet(const QVariant &content, const QVariantMap &properties,
                                   const QVariantMap &options, const QJSValue &onResult)
{
    // Defaults go in first and the caller's keys replace them: passing only dismissible = false
    // keeps heightFraction 0 and enableDrag true.
    QVariantMap merged = toMap(SheetOptions{});
    merged.insert(options);
    return addFromQml(Kind::BottomSheet, content, properties, merged, onResult);
}

quint64 Navigator::openDialog(const QVariant &content, const QVariantMap &properties,
                              const QVariantMap &options, const QJSValue &onResult)
{
    QVariantMap merged = toMap(DialogOptions{});
    merged.insert(options);
    return addFromQml(Kind::Dialog, content, properties, merged, onResult);
}

quint64 Navigator::addFromQml(Kind kind, const QVariant &source, const QVariantMap &properties,
                              const QVariantMap &options, const QJSValue &onResult)
{
    Route route;
    route.properties = properties;
    // A value that does not hold a QQmlComponent is read as a url.
    if (auto *component = qobject_cast<QQmlComponent *>(source.value<QObject *>()))
        route.component = component;
    else
        route.url = source.toUrl();
    const RouteId id = route.id;
    auto slot = add(kind, std::move(route), options);
    // Attaching after add() is in time, because the event loop delivers results on a later turn.
    if (onResult.isCallable()) {
        // Tracked weakly: if the engine is gone when the result arrives, the callback is skipped.
        QPointer<QJSEngine> engine = qjsEngine(this);
        slot->callback = [engine, onResult](const QVariant &result) mutable {
            if (engine)
                onResult.call({engine->toScriptValue(result)});
        };
    }
    return id;
}

} // namespace vudar::rt
