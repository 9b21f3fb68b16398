/*
 * Writes the QML source of an application frame around a test's page and loads it through the
 * harness. The container enters as a property of the frame, which passes it to the home page.
 */
#include "support/page_host.h"

#include "runtime/container_handle.h"
#include "runtime/navigator.h"

namespace vudar::testing {

QByteArray hostedPageView(const HostedPage &page)
{
    QByteArray qml = QByteArrayLiteral("import QtQuick\nimport Vudar.Widgets\n");
    for (const QByteArray &module : page.imports)
        qml += "import " + module + '\n';
    qml += "\nAppFrame {\n    id: root\n    required property ContainerHandle container\n";
    for (const QByteArray &line : page.frame)
        qml += "    " + line + '\n';
    // The parentheses make QML read the braces as an object, not as a block of statements.
    qml += "    themeAnimationDuration: 0\n    homeProperties: ({ container: root.container";
    // Each name must be a property of the frame, usually declared in `page.frame`: "session" adds
    // session: root.session.
    for (const QByteArray &name : page.handed)
        qml += ", " + name + ": root." + name;
    qml += " })\n    homePage: Component {\n" + page.page + "\n    }\n}\n";
    return qml;
}

bool loadHostedPage(QmlHarness &h, rt::ContainerHandle *container, const HostedPage &page, QVariantMap properties)
{
    // Replaces any container the caller put in `properties`; the frame requires this one.
    properties.insert(QStringLiteral("container"), QVariant::fromValue(container));
    return h.loadInline(hostedPageView(page), properties);
}

rt::Navigator *hostNavigator(const QmlHarness &h)
{
    return h.root() ? h.root()->property("navigator").value<rt::Navigator *>() : nullptr;
}

} // namespace vudar::testing
