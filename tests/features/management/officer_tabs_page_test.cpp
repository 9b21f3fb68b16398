// The officer tabs of the record detail in real QML, offscreen, over the fake server's officer:
// a tab tapped shows its own tiles, and a tile tapped opens its officer screen.

#include "features/management/detail/management_detail_state.h"
#include "management_demo.h"
#include "support/qml_harness.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// The smallest host for the pages: a frame with an empty home page, so whatever a test pushes is
// the only real content. The container handle comes in as a required property and is passed on to
// the home page. Theme animation is set to 0 so no colour change is still running while a test
// looks at the items.
const char *const view = R"(
import QtQuick
import Vudar.Widgets

AppFrame {
    id: root
    required property ContainerHandle container
    themeAnimationDuration: 0
    homeProperties: ({ container: root.container })
    homePage: Component {
        Item { objectName: "home"; required property ContainerHandle container }
    }
}
)";

struct Pages {
    // Declared before the harness, so it is destroyed after it: the QML scene goes first, while
    // the container behind its handle still exists.
    ManagementDemo d;
    QmlHarness h{QSize(1000, 900)};

    bool load()
    {
        // Sign-in runs first, and a failed one skips loading the scene, so load() is false for
        // either reason.
        return d.signIn(QStringLiteral("quantri")) && h.loadInline(view, {{QStringLiteral("container"), QVariant::fromValue(d.handle.get())}});
    }
    rt::Navigator *navigator() const { return h.root()->property("navigator").value<rt::Navigator *>(); }
    // Rows a Repeater made hang from their layout by item only.
    QQuickItem *visibleNow(const QString &name) const
    {
        // Breadth-first walk over the visual tree. A hidden item is dropped with all its children,
        // and of several visible items with one name the last one reached is returned.
        QQuickItem *found = nullptr;
        QList<QQuickItem *> queue{h.window()->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (!item->isVisible())
                continue;
            if (item->objectName() == name)
                found = item;
            queue.append(item->childItems());
        }
        return found;
    }
    QQuickItem *shown(const QString &name)
    {
        // The result of the wait is not needed: the lookup below runs again and gives null if the
        // item did not appear in time.
        pumpUntil([&] { return visibleNow(name) != nullptr; });
        return visibleNow(name);
    }
    bool click(const QString &name)
    {
        QQuickItem *item = shown(name);
        // Emits the signal directly, without a mouse event or hit test. Nothing would then stop a
        // disabled button from reacting, hence the isEnabled() check first.
        return item && item->isEnabled() && QMetaObject::invokeMethod(item, "clicked");
    }
};

} // namespace

class OfficerTabsPageTest : public QObject {
    Q_OBJECT

private slots:
    void aTabThenATileOpensTheAccountEditor()
    {
        Pages t;
        QVERIFY2(t.load(), qPrintable(t.h.errors()));
        int changes = 0;
        t.navigator()->push(managementDetailRoute(t.d.handle.get(), t.d.session, ManagementModule::officers, 9103, {},
                                                  ManagementOfficerSection::profile, [&changes] { ++changes; }));
        QVERIFY(t.shown(QStringLiteral("officerTile_attendance")));
        QVERIFY(t.shown(QStringLiteral("officerOffboard")));
        // Uses visibleNow() because the card must be absent at this moment; shown() would sit out
        // its whole wait before giving null.
        QVERIFY(!t.visibleNow(QStringLiteral("officerAccountCard")));
        QVERIFY(t.click(QStringLiteral("managementDetailTab_2")));
        QVERIFY(t.shown(QStringLiteral("officerAccountCard")));
        QVERIFY(t.click(QStringLiteral("officerTile_accountStatus")));
        // The detail page is entry 0 and the account editor entry 1, which makes the depth 2.
        QVERIFY(pumpUntil([&] { return t.navigator()->depth() == 2; }));
        QCOMPARE(t.navigator()->entry(1).value(QStringLiteral("name")).toString(), QStringLiteral("management/officer-account"));
        t.navigator()->pop(true);
        // Closing the editor with true must reach the callback given to the detail route, and only
        // once.
        QVERIFY(pumpUntil([&] { return changes == 1; }));
        // Back on the same tab.
        QVERIFY(t.shown(QStringLiteral("officerAccountCard")));
        QVERIFY(t.click(QStringLiteral("managementDetailTab_1")));
        QCOMPARE(t.shown(QStringLiteral("officerIdentityNumber"))->property("text").toString(), QStringLiteral("••••••••1234"));
        QVERIFY2(t.h.errors().isEmpty(), qPrintable(t.h.errors()));
    }
};

QTEST_MAIN(OfficerTabsPageTest)
#include "officer_tabs_page_test.moc"
