#pragma once

// An attendance tool in real QML, offscreen, over the provider graph and the fake backend: an
// application frame whose home page holds one entry (a tile or a card), driven by object name.

#include "core/providers/graph_fixture.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "support/page_host.h"

#include <QByteArray>

#include <memory>

namespace vudar::testing {

// The home page holds `entry` (QML, given the container as `parent.container`).
inline HostedPage attendanceEntryPage(const QByteArray &entry)
{
    return {.page = "Item {\n    required property ContainerHandle container\n    " + entry + "\n}", .imports = {"Vudar.Attendance"}};
}

struct AttendancePage {
    GraphFixture g;
    std::unique_ptr<rt::ContainerHandle> handle;
    QmlHarness h{QSize(900, 700)};
    HostedPage page;

    explicit AttendancePage(QByteArray entry, std::vector<rt::ProviderOverride> overrides = {})
        : g(std::move(overrides), BackendProfile::company, TestErp::onTestOrigin), page(attendanceEntryPage(entry))
    {
        g.connectivity->set(true);
        g.answerCapabilities({});
    }

    // A branch director of the fake backend, signed in; the container's handle comes after.
    AuthSessionPtr signInDirector()
    {
        AuthSessionPtr session = g.signIn(TestUser{.id = QStringLiteral("21"), .role = QStringLiteral("director"),
                                                   .roleCode = QStringLiteral("branch_director")});
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
        return session;
    }

    bool load() { return loadHostedPage(h, handle.get(), page); }
    rt::Navigator *navigator() const { return hostNavigator(h); }
    QObject *shown(const QString &name)
    {
        QObject *item = nullptr;
        pumpUntil([&] { return (item = h.findObject(name)) && item->property("visible").toBool(); });
        return item && item->property("visible").toBool() ? item : nullptr;
    }
    bool click(const QString &name)
    {
        QObject *item = shown(name);
        return item && QMetaObject::invokeMethod(item, "clicked");
    }
    QString snack() const
    {
        QObject *text = h.findObject(QStringLiteral("snackBarText"));
        return text ? text->property("text").toString() : QString();
    }
};

} // namespace vudar::testing
