// The account page and the distribution settings as the application shows them: the real root
// view and shell over the provider graph and the fake backend, offscreen.

#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "runtime/app_lifecycle.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "support/accessible_name.h"
#include "support/qml_harness.h"

#include <QQuickItem>
#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QUrl appUrl(QStringLiteral("qrc:/qt/qml/Vudar/App/ZoviriVudarApp.qml"));
// The name is also what signingOutEndsOnTheSignInScreen looks for in the window's texts, to prove
// that nothing of the session is still on view.
const TestUser user{.id = QStringLiteral("7"), .role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin"),
                    .name = QStringLiteral("Trần Thu Hà")};

// One running application for one test. The handle is built from the graph's container, so g must
// be declared before it; members are destroyed in reverse, which takes the window down before the
// graph it reads from.
struct AppView {
    GraphFixture g;
    std::unique_ptr<rt::ContainerHandle> handle = std::make_unique<rt::ContainerHandle>(*g.container);
    QmlHarness h{QSize(1280, 720)};

    AppView()
    {
        // The connection state, the answers and the session are in place before load() creates any
        // QML, so the first request the views send already finds its answer.
        g.connectivity->set(true);
        g.backend.on("POST", api(QStringLiteral("/auth/logout")), Response::json(json::object{{"ok", true}}));
        // Device 1 is the one in use and device 2 is another, so the list has a session to revoke.
        // The markup in the first name is there for the check that names are drawn as plain text.
        g.backend.on("GET", api(QStringLiteral("/auth/sessions")), Response::json(json::parse(R"({"data":[
            {"id": 1, "device_name": "Máy bàn <b>văn phòng</b>", "is_current": true, "last_seen_at": "2025-09-03T01:00:00Z"},
            {"id": 2, "device_name": "Điện thoại", "is_current": false, "last_seen_at": "2025-09-02T01:00:00Z"}]})")));
        g.backend.on("GET", api(QStringLiteral("/users/me/presence")),
                     Response::json(json::parse(R"({"activity":"online","availability":"available"})")));
        // Two pages and no chosen channel: with a single page the settings would choose it by
        // themselves, and the prompt that theInboxOpensTheDistributionSettings expects would not
        // be shown.
        g.backend.on("GET", api(QStringLiteral("/settings/assignment")), Response::json(json::parse(R"({"data":{
            "branch_id": null, "channel_id": null, "pages": [{"id": 101, "name": "Tuyển dụng"}, {"id": 102, "name": "Kế toán"}]}})")));
        g.answerCapabilities(json::object{{"role_code", "admin"}, {"manage_auto_distribution", true}, {"view_inbox", true}});
        g.storeSession(user);
    }
    ~AppView()
    {
        // The handle goes first, while the window and the graph still exist, and the events are
        // pumped so that work queued by its end runs before the members are destroyed.
        handle.reset();
        pumpEvents();
    }

    bool load()
    {
        // The view gets a bare pointer; AppView goes on owning the handle.
        return h.load(appUrl, {{QStringLiteral("container"), QVariant::fromValue(handle.get())},
                               {QStringLiteral("themeAnimationDuration"), 0}});
    }
    // The first item of that name that is shown, walking what the window draws.
    QQuickItem *shown(const QString &objectName) const
    {
        // Breadth first from the window's content item, so a match nearer the root wins over a
        // deeper one. A hidden item is dropped with its whole subtree. The window must exist, so
        // load() has to come first.
        QList<QQuickItem *> queue{h.window()->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (!item->isVisible())
                continue;
            // A match without width is passed over, but its children are still searched.
            if (item->objectName() == objectName && item->width() > 0)
                return item;
            queue.append(item->childItems());
        }
        return nullptr;
    }
    bool shows(const QString &objectName) const { return shown(objectName) != nullptr; }
    bool click(const QString &objectName)
    {
        // True means that the item was shown and the click was sent, not that anything reacted.
        // While the item is missing nothing is sent, so a test can retry the call until the view
        // is ready.
        QQuickItem *item = shown(objectName);
        if (!item)
            return false;
        // The click goes to a point of the window, the item's centre in scene coordinates. An item
        // scrolled out of view is not hit there, which is why reveal() exists.
        QTest::mouseClick(h.window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        pumpEvents();
        return true;
    }
    // The page has ended its entrance and stands at the window's left edge.
    bool inPlace(const QString &objectName) const
    {
        // Only the horizontal position counts. A page still sliding in, say at x = 300, is
        // refused, so clicks are not aimed at items that are moving.
        auto *item = h.find<QQuickItem>(objectName);
        return item && item->isVisible() && item->mapToScene(QPointF(0, 0)).x() == 0;
    }
    // Scrolls the account page so that the item is in view.
    void reveal(const QString &objectName)
    {
        QQuickItem *flick = shown(QStringLiteral("accountList"));
        QQuickItem *item = shown(objectName);
        if (!flick || !item)
            return;
        // Measured against the scrolled content rather than the window, so the result does not
        // depend on how far the list is already scrolled.
        const qreal y = item->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y();
        const qreal most = flick->property("contentHeight").toReal() - flick->height();
        // Kept within the scroll range. With content 1500 high in a view of 600 the limit is 900,
        // so an item at 1200 gives 900. Content shorter than the view makes the limit negative,
        // and the outer max turns that into 0.
        flick->setProperty("contentY", std::max<qreal>(0, std::min(most, y)));
        pumpEvents();
    }
    rt::Navigator *navigator() const
    {
        // Null when no shell is in the window, as after signing out.
        QQuickItem *shell = h.find(QStringLiteral("appShell"));
        return shell ? rt::Navigator::of(shell) : nullptr;
    }
    // Every visible text of the window.
    QStringList texts() const
    {
        QStringList out;
        QList<QQuickItem *> queue{h.window()->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (!item->isVisible())
                continue;
            // An item without a text property gives an invalid variant and is skipped; its
            // children are still visited.
            const QVariant text = item->property("text");
            if (text.isValid() && !text.toString().isEmpty())
                out << text.toString();
            queue.append(item->childItems());
        }
        return out;
    }
};

} // namespace

class AccountViewTest : public QObject {
    Q_OBJECT

private slots:
    // The lifecycle is one object for the whole process, so each test starts it from the
    // foreground state.
    void init() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }
    void theAccountPageAndItsDeviceList();
    void signingOutEndsOnTheSignInScreen();
    void theInboxOpensTheDistributionSettings();
};

void AccountViewTest::theAccountPageAndItsDeviceList()
{
    AppView v;
    QVERIFY2(v.load(), qPrintable(v.h.errors()));
    QTRY_VERIFY_WITH_TIMEOUT(v.shows(QStringLiteral("appShell")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.click(QStringLiteral("accountAction")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.inPlace(QStringLiteral("accountScreen")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.shows(QStringLiteral("currentDevice")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.shows(QStringLiteral("availability_available")), 20000);
    QCOMPARE(v.h.find(QStringLiteral("userName"))->property("text").toString(), QStringLiteral("Trần Thu Hà"));
    // A device name is the server's text, never markup.
    auto *name = v.h.find(QStringLiteral("deviceName"));
    QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(v.shows(QStringLiteral("pushNotificationCard")));

    QVERIFY(v.click(QStringLiteral("showAllDevices")));
    QTRY_VERIFY_WITH_TIMEOUT(v.inPlace(QStringLiteral("devicesScreen")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.shows(QStringLiteral("device_1")), 20000);
    QVERIFY(v.shows(QStringLiteral("revokeOthers")));
    QCOMPARE(v.navigator()->depth(), 2);

    // Only the device that is not in use can be meant here; its id is 2, the one in the DELETE
    // path below.
    QVERIFY(v.click(QStringLiteral("revokeDevice")));
    QTRY_VERIFY_WITH_TIMEOUT(v.shows(QStringLiteral("appDialog")), 20000);
    QCOMPARE(v.h.find(QStringLiteral("appDialogTitle"))->property("text").toString(), QStringLiteral("Đăng xuất thiết bị?"));
    // Closes the dialog without confirming. The DELETE count of 0 then shows that dismissing the
    // question revokes nothing.
    v.navigator()->pop();
    pumpEvents();
    QCOMPARE(v.g.backend.requestsTo(api(QStringLiteral("/auth/sessions/2")), "DELETE").size(), qsizetype(0));
    QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
}

void AccountViewTest::signingOutEndsOnTheSignInScreen()
{
    AppView v;
    QVERIFY2(v.load(), qPrintable(v.h.errors()));
    QTRY_VERIFY_WITH_TIMEOUT(v.shows(QStringLiteral("appShell")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.click(QStringLiteral("accountAction")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.inPlace(QStringLiteral("accountScreen")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.shows(QStringLiteral("signOutThisDevice")), 20000);
    // The button may lie below the visible part of the page, where a click would miss it.
    v.reveal(QStringLiteral("signOutThisDevice"));
    QVERIFY(v.click(QStringLiteral("signOutThisDevice")));
    QTRY_COMPARE(v.g.backend.requestsTo(api(QStringLiteral("/auth/logout")), "POST").size(), qsizetype(1));
    // At once, without asking.
    QTRY_VERIFY_WITH_TIMEOUT(v.h.find(QStringLiteral("loginScreen")) && v.h.find(QStringLiteral("loginScreen"))->isVisible(), 20000);
    // Waited for rather than checked at once, since the old page may still be on its way out when
    // the sign-in screen appears.
    QTRY_VERIFY_WITH_TIMEOUT(!v.h.find(QStringLiteral("accountScreen")), 20000);
    QVERIFY(!v.h.find(QStringLiteral("appShell")));
    for (const QString &text : v.texts())
        QVERIFY2(!text.contains(QStringLiteral("Trần Thu Hà")) && !text.contains(QStringLiteral("Máy bàn")), qPrintable(text));
    // Counted again at the end: leaving the shell must not send a second sign-out.
    QCOMPARE(v.g.backend.requestsTo(api(QStringLiteral("/auth/logout")), "POST").size(), qsizetype(1));
}

void AccountViewTest::theInboxOpensTheDistributionSettings()
{
    AppView v;
    QVERIFY2(v.load(), qPrintable(v.h.errors()));
    QTRY_VERIFY_WITH_TIMEOUT(v.shows(QStringLiteral("appShell")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.click(QStringLiteral("destination1")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.click(QStringLiteral("inboxSettings")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.inPlace(QStringLiteral("assignmentSettingsScreen")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(v.shows(QStringLiteral("pagePicker")), 20000);
    QVERIFY(v.shows(QStringLiteral("noPageText")));
    QCOMPARE(v.h.find(QStringLiteral("noPageText"))->property("text").toString(),
             QStringLiteral("Chọn Fanpage để cấu hình phân phối."));
    QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
}

QTEST_MAIN(AccountViewTest)
#include "account_view_test.moc"
