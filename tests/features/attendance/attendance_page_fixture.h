#pragma once

// An attendance tool in real QML, offscreen, over the provider graph and the fake backend: an
// application frame whose home page holds one entry (a tile or a card), driven by object name.

#include "core/providers/graph_fixture.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "support/qml_harness.h"

#include <QByteArray>

#include <memory>

namespace vudar::testing {

// The home page holds `entry` (QML, given the container as `parent.container`).
inline QByteArray attendanceEntryView(const QByteArray &entry)
{
    return QByteArrayLiteral(R"(
import QtQuick
import Vudar.Widgets
import Vudar.Attendance

AppFrame {
    id: root
    required property ContainerHandle container
    themeAnimationDuration: 0
    homeProperties: ({ container: root.container })
    homePage: Component {
        Item {
            required property ContainerHandle container
            )") + entry + QByteArrayLiteral(R"(
        }
    }
}
)");
}

struct AttendancePage {
    GraphFixture g;
    std::unique_ptr<rt::ContainerHandle> handle;
    QmlHarness h{QSize(900, 700)};
    QByteArray view;

    explicit AttendancePage(QByteArray entry, std::vector<rt::ProviderOverride> overrides = {})
        : g(std::move(overrides), BackendProfile::company, TestErp::onTestOrigin), view(attendanceEntryView(entry))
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

    bool load() { return h.loadInline(view, {{QStringLiteral("container"), QVariant::fromValue(handle.get())}}); }
    rt::Navigator *navigator() const { return h.root()->property("navigator").value<rt::Navigator *>(); }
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
