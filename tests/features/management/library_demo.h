// A library screen's state over the fake server's sample data, standing on a route of the
// navigator as its page would, so that it can push pages and close itself with a result.
#pragma once

#include "management_demo.h"
#include "runtime/app_lifecycle.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace vudar::testing {

template <class State>
struct LibraryScreen {
    ManagementDemo d;
    QObject page;
    std::unique_ptr<State> state;
    std::optional<QCoro::Task<QVariant>> closed;
    // What the screen closed with, once it did.
    std::optional<QVariant> result;

    explicit LibraryScreen(std::vector<rt::ProviderOverride> extra = {}) : d(false, std::move(extra)) { page.setParent(&d.host); }
    ~LibraryScreen()
    {
        state.reset();
        page.setParent(nullptr);
        pumpEvents();
    }

    // Signs in, puts the state on a route and starts it; `setUp` gives it its inputs.
    bool open(const QString &login, const std::function<void(State &)> &setUp)
    {
        if (!d.signIn(login))
            return false;
        rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/test/screen.qml")), {}, QStringLiteral("test/screen"));
        rt::HostLink *link = rt::HostLink::attach(&page);
        link->setNavigator(&d.navigator);
        link->setSnackBars(&d.snackBars);
        link->setRouteId(route.id);
        closed.emplace(d.navigator.push(std::move(route)));
        state = std::make_unique<State>(&page);
        state->setContainer(d.handle.get());
        state->setSessionValue(QVariant::fromValue(d.session));
        setUp(*state);
        state->componentComplete();
        QObject::connect(&d.navigator, &rt::Navigator::routePopped, &page, [this, id = route.id](quint64 popped, const QVariant &value) {
            if (popped == id)
                result = value;
        });
        return true;
    }
    // The password of the signed-in sample account.
    QString password(const QString &login) const { return d.server->data().userByLogin(login)->password; }
    QList<RecordedRequest> library(const QString &path = {}, QByteArrayView method = {}) const
    {
        return d.server->backend().requestsTo(QStringLiteral("/api/erp-mobile/v1/documents") + path, method);
    }
    // The route the screen pushed last under this name.
    std::optional<rt::RouteId> pushed(const QString &name) const { return d.navigator.find(name); }
    static void minimiseAndReturn()
    {
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
    }
};

// A file of `size` bytes on disk, sparse when large.
inline QString fileOfSize(QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    if (size > 0 && size < 4096)
        file.write(QByteArray(size, 'x'));
    else
        file.resize(size);
    return path;
}

} // namespace vudar::testing
