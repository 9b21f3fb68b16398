#pragma once

#include "support/qml_harness.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QVariantMap>

namespace vudar::rt {
class ContainerHandle;
class Navigator;
} // namespace vudar::rt

namespace vudar::testing {

// A page as the application's frame hosts it: the frame takes the container and hands it on to
// its home page, and the routes a test pushes stand on top of that page.
struct HostedPage {
    // The home page's component body: an item that takes the container.
    QByteArray page = QByteArrayLiteral(R"(Item { objectName: "home"; required property ContainerHandle container })");
    // Modules the page needs besides QtQuick and Vudar.Widgets.
    QByteArrayList imports;
    // Lines of the frame's own: properties a test sets or reads back, bindings of its size.
    QByteArrayList frame;
    // The frame's properties handed on to the home page along with the container.
    QByteArrayList handed;
};

QByteArray hostedPageView(const HostedPage &page = {});

// Loads the frame over `container`; the other properties go to the frame.
bool loadHostedPage(QmlHarness &h, rt::ContainerHandle *container, const HostedPage &page = {}, QVariantMap properties = {});

rt::Navigator *hostNavigator(const QmlHarness &h);

} // namespace vudar::testing
