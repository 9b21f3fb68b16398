// The shell as QML shows it, offscreen over the real provider graph: each destination's page, the
// keyboard shortcuts, the rail, the offline banner and the bell. With VUDAR_SCREENS_DIR set it
// writes a picture of each state, light and dark.

#include "core/theme/system_brightness.h"
#include "features/internal/branch_fixture.h"
#include "features/internal/branch/branch_room_state.h"
#include "features/internal/branch/branch_views_state.h"
#include "features/shell/shell_fixture.h"
#include "runtime/navigator.h"
#include "support/accessible_name.h"
#include "support/page_host.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <functional>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// The snippet that loadHostedPage() turns into the window's root page in these tests. The import
// has to travel with it, since the name AppShell is resolved from the Vudar.Shell module.
const HostedPage kRoot{.page = "AppShell {}", .imports = {"Vudar.Shell"}};

// One shell in a 1280 by 720 window over a provider graph of its own. The constructor puts the
// server's answers in place, signs in and waits for the capabilities; load() then builds the QML.
// A test that needs another answer replaces it between the two, before the shell's pages exist to
// ask for it.
struct ShellView {
    explicit ShellView(const TestUser &user = staff, json::object capabilities = json::object{{"view_inbox", true}},
                       std::vector<rt::ProviderOverride> overrides = {})
        : g(std::move(overrides)), h(QSize(1280, 720))
    {
        // In place before the sign-in, so an early read finds its answer. The 3 here is the number
        // the tests wait for in unreadCount, as the sign that the dashboard has loaded.
        g.backend.on("GET", api(QStringLiteral("/analytics/dashboard")),
                     Response::json(json::object{{"data", {{"scope", "personal"}, {"unread", 3}, {"new_vudar", 1}}}}));
        // The list is empty while unread_count says 2, so a bell that shows 2 took its number from
        // the meta block and not from the length of the list.
        g.backend.on("GET", api(QStringLiteral("/notifications")),
                     Response::json(json::object{{"data", json::array{}}, {"meta", {{"unread_count", 2}}}}));
        // The grants are answered first, the sign-in follows, and the wait ends once they have
        // settled. The shell is therefore never loaded here with its rights still pending, which
        // could show another page for a moment.
        g.answerCapabilities(capabilities);
        g.session = g.signIn(user);
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
    }
    // Members go in reverse order of declaration, so the window would be torn down before the
    // handle. The reset lets go of the handle while the window and its page still stand.
    ~ShellView() { handle.reset(); }

    bool load() { return loadHostedPage(h, handle.get(), kRoot); }
    // Looked up afresh at each call and dereferenced at once, so it needs a load() that succeeded.
    QObject *shellState() const { return h.find(QStringLiteral("appShell"))->property("shellState").value<QObject *>(); }
    // Counted from zero: Ctrl+1 gives 0 and Ctrl+5 gives 4.
    int page() const { return shellState()->property("selectedPage").toInt(); }
    // A missing item counts as not shown. The width is tested as well, because an item can be
    // visible in QML and still take no room. Being covered by another page does not count: a shell
    // item under the notification centre may still be reported as shown.
    bool shown(const QString &name) const
    {
        QQuickItem *item = h.find(name);
        return item && item->isVisible() && item->width() > 0;
    }
    // Runs the event loop after the press, so a caller can compare the outcome on the next line.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(h.window(), Qt::Key(key), modifiers);
        pumpEvents();
    }
    // Presses the window at the item's centre instead of calling the item, so whatever lies on top
    // at that point receives the click. When the name is not found, QVERIFY2 marks the test failed
    // but leaves only this helper; the calling test runs on.
    void click(const QString &name)
    {
        QQuickItem *item = h.find(name);
        QVERIFY2(item, qPrintable(name));
        QTest::mouseClick(h.window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        pumpEvents();
    }
    void picture(const QString &name)
    {
        // Unset or empty, the variable ends the call here, so an ordinary run does not touch the
        // brightness.
        const QString dir = qEnvironmentVariable("VUDAR_SCREENS_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // For each brightness the override comes first, then the events that carry it to the
        // bindings, then a frame drawn with the new colours; a grab before that frame could hold
        // the old ones. The name "shell-overview" gives shell-overview-light.png and
        // shell-overview-dark.png.
        for (const auto brightness : {Brightness::Light, Brightness::Dark}) {
            SystemBrightness::instance()->setOverride(brightness);
            pumpEvents();
            h.waitForFrame();
            h.grabToPng(dir + u'/' + name + (brightness == Brightness::Dark ? u"-dark.png"_qs : u"-light.png"_qs));
        }
        // The override sits on a singleton that outlives this window, so it is cleared for
        // whichever test runs next.
        SystemBrightness::instance()->setOverride(std::nullopt);
    }

    // Declared first and so destroyed last: the handle and the page in the window both lean on the
    // graph's container.
    ShellGraph g;
    std::unique_ptr<rt::ContainerHandle> handle;
    QmlHarness h;
};

// Every branch CRM page alive in the window, shown or not.
QList<QQuickItem *> crmPages(const ShellView &v)
{
    QList<QQuickItem *> found;
    // A std::function, since the lambda has to call itself. It follows childItems(), the visual
    // tree, and goes on below a match, so hidden and nested pages are counted too.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName() == u"branchCrmScreen")
            found.append(item);
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(v.h.window()->contentItem());
    return found;
}

// Once the Lead section is shown, its CRM page is the only one alive.
void onlyTheLeadsPageIsLeft(ShellView &v)
{
    QTRY_VERIFY(v.shown(QStringLiteral("sectionLeads")));
    // The section being visible does not mean the others are gone: an earlier page may still wait
    // to be finished or deleted. A frame and a longer run of events go by before the count, which
    // is then compared once and not retried.
    v.h.waitForFrame();
    pumpEvents(50);
    const QList<QQuickItem *> pages = crmPages(v);
    // The size is checked before first() is called, as the failed compare returns and an empty
    // list is never read.
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.first()->property("section").toString(), u"vudar"_qs);
}

} // namespace

// Every slot builds its own ShellView, so answers, session and window do not pass from one test to
// the next. The application lifecycle is shared by the whole process, and cleanup() puts that
// back.
class AppShellViewTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also when a check failed half
    // way. A test that reported the window as inactive therefore can't leave the next one behind
    // another window.
    void cleanup()
    {
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        rt::AppLifecycle::instance().reportWindowActive(true);
    }

    // Ctrl+1 … Ctrl+5 select the destinations and show their pages; F5 reloads the visible page.
    void shortcutsSelectTheDestinations()
    {
        ShellView v;
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QVERIFY(v.h.waitForFrame());
        QVERIFY(v.shown(QStringLiteral("dashboardScreen")));
        // Waits for the figures to arrive, so the picture shows the loaded overview.
        QVERIFY(pumpUntil([&] { return v.shellState()->property("unreadCount").toInt() == 3; }));
        v.picture(QStringLiteral("shell-overview"));

        // In the order of the digits: pages[i] belongs to Ctrl+(i+1).
        const QStringList pages{QStringLiteral("dashboardScreen"), QStringLiteral("inboxScreen"),
                                QStringLiteral("internalScreen"), QStringLiteral("attendanceScreen"),
                                QStringLiteral("managementScreen")};
        // Counts down because the shell starts on page 0, where Ctrl+1 would prove nothing. The
        // first round presses Ctrl+5 and expects page 4, the management screen; the last presses
        // Ctrl+1, now a real change, and leaves the dashboard visible for the F5 step.
        for (int i = 4; i >= 0; --i) {
            v.key(Qt::Key_1 + i, Qt::ControlModifier);
            QCOMPARE(v.page(), i);
            QVERIFY2(v.shown(pages[i]), qPrintable(pages[i]));
            v.picture(QStringLiteral("shell-destination-%1").arg(i));
        }

        // Counted from here, since the visits above may have loaded the dashboard any number of
        // times. F5 has to add one request to that number.
        const qsizetype loads = v.g.requestsTo(QStringLiteral("/analytics/dashboard"));
        v.key(Qt::Key_F5);
        QVERIFY(pumpUntil([&] { return v.g.requestsTo(QStringLiteral("/analytics/dashboard")) == loads + 1; }));
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    void railCollapsesAndFollowsTheBreakpoint()
    {
        ShellView v;
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QVERIFY(v.h.waitForFrame());
        QQuickItem *rail = v.h.find(QStringLiteral("shellRail"));
        QQuickItem *toggle = v.h.find(QStringLiteral("railToggle"));
        QVERIFY(rail && toggle);
        // Widths are polled, so the rail may take several frames to reach them.
        QTRY_COMPARE(rail->width(), 200.0);
        // The name tells what a press will do, not the present state: "Thu gọn menu" while the
        // rail is wide, "Mở rộng menu" once it is narrow.
        QCOMPARE(accessibleName(toggle), QStringLiteral("Thu gọn menu"));
        v.click(QStringLiteral("railToggle"));
        QTRY_COMPARE(rail->width(), 80.0);
        QCOMPARE(accessibleName(toggle), QStringLiteral("Mở rộng menu"));
        v.picture(QStringLiteral("shell-rail-collapsed"));
        v.click(QStringLiteral("railToggle"));
        QTRY_COMPARE(rail->width(), 200.0);

        // The rail was opened again just before, so the fall from 200 to 80 can come only from the
        // narrower window and not from the earlier press. The toggle is disabled at this width.
        v.h.window()->resize(860, 720);
        pumpEvents();
        QTRY_COMPARE(rail->width(), 80.0);
        QVERIFY(!toggle->isEnabled());
        QCOMPARE(accessibleName(v.h.find(QStringLiteral("destination1"))), QStringLiteral("Inbox"));
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    void offlineBanner()
    {
        ShellView v;
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QVERIFY(!v.shown(QStringLiteral("offlineBanner")));
        v.g.connectivity->set(false);
        pumpEvents();
        QVERIFY(v.shown(QStringLiteral("offlineBanner")));
        // Page 2 is selected before the text is read, since the expected wording speaks of drafts
        // kept on opening a room.
        v.key(Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(v.h.find(QStringLiteral("offlineText"))->property("text").toString(),
                 QStringLiteral("Đang ngoại tuyến • Bản nháp vẫn được giữ khi mở phòng"));
        v.picture(QStringLiteral("shell-offline"));
        v.g.connectivity->set(true);
        pumpEvents();
        QVERIFY(!v.shown(QStringLiteral("offlineBanner")));
    }

    // The bell carries its count in its name; a press opens the notification centre once.
    void bellOpensTheNotificationCentreOnce()
    {
        ShellView v;
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QVERIFY(v.h.waitForFrame());
        QVERIFY(pumpUntil([&] { return v.shellState()->property("bellCount").toInt() == 2; }));
        QQuickItem *bell = v.h.find(QStringLiteral("notificationsAction"));
        QVERIFY(bell);
        QTRY_COMPARE(accessibleName(bell), QStringLiteral("Thông báo, 2 chưa đọc"));
        QCOMPARE(accessibleName(v.h.find(QStringLiteral("accountAction"))), QStringLiteral("Tài khoản"));
        v.click(QStringLiteral("notificationsAction"));
        QTRY_VERIFY(v.shown(QStringLiteral("notificationsScreen")));
        auto *navigator = hostNavigator(v.h);
        // The depth counts what lies over the shell: 0 is the bare shell, 1 the notification
        // centre.
        QCOMPARE(navigator->depth(), 1);
        QVERIFY(v.shellState()->property("notificationsOpen").toBool());
        // Called on the state directly, because the centre now covers the bell. A second centre
        // would raise the depth to 2.
        QMetaObject::invokeMethod(v.shellState(), "openNotifications");
        pumpEvents();
        QCOMPARE(navigator->depth(), 1);
        navigator->pop();
        QTRY_VERIFY(!v.shellState()->property("notificationsOpen").toBool());
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    // A page or a dialog over the shell: the shell's shortcuts do nothing.
    void shortcutsWaitWhileSomethingCoversTheShell()
    {
        ShellView v;
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QVERIFY(v.h.waitForFrame());
        // The first dashboard load has to be over, or its late request would be taken for one
        // caused by F5 below.
        QVERIFY(pumpUntil([&] { return v.shellState()->property("unreadCount").toInt() == 3; }));
        auto *navigator = hostNavigator(v.h);
        // Declared after v, so it is destroyed before the engine it was made with.
        QQmlComponent dialog(&v.h.engine());
        dialog.setData("import QtQuick\nItem { implicitWidth: 200; implicitHeight: 100 }", QUrl());
        // A real page first, then a dialog. Each round brings the depth to 1 and ends at 0, so
        // both start from the bare shell.
        for (const bool page : {true, false}) {
            if (page) {
                v.click(QStringLiteral("notificationsAction"));
                QTRY_VERIFY(v.shown(QStringLiteral("notificationsScreen")));
            } else {
                navigator->openDialog(QVariant::fromValue(&dialog));
                pumpEvents();
            }
            QCOMPARE(navigator->depth(), 1);
            const qsizetype loads = v.g.requestsTo(QStringLiteral("/analytics/dashboard"));
            v.key(Qt::Key_3, Qt::ControlModifier);
            v.key(Qt::Key_F5);
            // Gives a request sent by mistake the time to turn up before its absence is checked.
            pumpEvents(10);
            QCOMPARE(v.page(), 0);
            QCOMPARE(v.g.requestsTo(QStringLiteral("/analytics/dashboard")), loads);
            navigator->pop();
            QTRY_COMPARE(navigator->depth(), 0);
        }
        // The same key works once nothing covers the shell. This shows that the presses above did
        // reach the window and were ignored because of the cover.
        v.key(Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(v.page(), 2);
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    // A hidden inbox leaves realtime bursts to the shell, which only marks it stale; showing it
    // again loads it once.
    void aHiddenInboxOnlyGoesStale()
    {
        ShellView v;
        // Set between the constructor and load(), so the first showing of the inbox already finds
        // it.
        v.g.backend.on("GET", api(QStringLiteral("/conversations")),
                       Response::json(json::object{{"data", json::array{}}, {"meta", {{"scope", "assigned"}}}}));
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QVERIFY(v.h.waitForFrame());
        v.key(Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY(v.shown(QStringLiteral("inboxScreen")));
        QVERIFY(pumpUntil([&] { return v.g.requestsTo(QStringLiteral("/conversations")) == 1; }));
        v.key(Qt::Key_1, Qt::ControlModifier);
        // Looked up with find() and not shown(): the hidden inbox must still exist, or there would
        // be no loaded page to go stale.
        QVERIFY(v.h.find(QStringLiteral("inboxScreen")));
        for (int burst = 0; burst < 3; ++burst) {
            v.g.send(QStringLiteral("message.created"), 3);
            // The graph's clock is moved by hand, so a reload put off by up to 400 ms would be due
            // after each burst, without the test waiting in real time.
            v.g.clock->advance(std::chrono::milliseconds(400));
            pumpEvents(10);
        }
        QCOMPARE(v.g.requestsTo(QStringLiteral("/conversations")), 1);
        QVERIFY(qobject_cast<AppShellState *>(v.shellState())->inboxStale());
        v.key(Qt::Key_2, Qt::ControlModifier);
        // The first showing made one request and the return makes the second. Three bursts
        // reloading one by one would have brought the count to four.
        QVERIFY(pumpUntil([&] { return v.g.requestsTo(QStringLiteral("/conversations")) == 2; }));
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    // With a page over the shell the 20-second tick leaves the bell alone, unless the window is
    // behind another application's: then it looks for new bell items, for the toast.
    void theTickLooksForBellItemsBehindOtherWindows_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("in front") << true;
        QTest::newRow("behind another window") << false;
    }
    void theTickLooksForBellItemsBehindOtherWindows()
    {
        QFETCH(bool, active);
        json::object grants = directorCapabilities(true);
        grants["branch_crm_bell"] = true;
        ShellView v(director, grants);
        v.g.connectivity->set(true);
        v.g.backend.on("GET", api(QStringLiteral("/notifications")),
                       Response::json(json::object{{"ok", true}, {"data", json::array{}},
                                                   {"meta", json::object{{"branch_crm_branch_id", 12}, {"unread_count", 0}}}}));
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QVERIFY(v.h.waitForFrame());
        // The shell's first read must have been sent, so that it is not mistaken for one caused by
        // the tick.
        QVERIFY(pumpUntil([&] { return v.g.requestsTo(QStringLiteral("/notifications")) > 0; }));
        auto *navigator = hostNavigator(v.h);
        // An empty item that asks the server for nothing itself; the notification centre as a
        // cover would blur the count.
        QQmlComponent cover(&v.h.engine());
        cover.setData("import QtQuick\nItem {}", QUrl());
        navigator->pushPage(QVariant::fromValue(&cover));
        pumpEvents(10);
        QCOMPARE(navigator->depth(), 1);
        rt::AppLifecycle::instance().reportWindowActive(active);
        // Read after the cover is up and the window's state reported, so the comparison covers
        // what follows the tick.
        const qsizetype before = v.g.requestsTo(QStringLiteral("/notifications"));
        v.g.clock->advance(std::chrono::seconds(20));
        // Behind another window a request has to appear, so the test waits for it. In front none
        // may come, so events run for a while first and the count must then be unchanged.
        if (!active) {
            QVERIFY(pumpUntil([&] { return v.g.requestsTo(QStringLiteral("/notifications")) > before; }));
        } else {
            pumpEvents(10);
            QCOMPARE(v.g.requestsTo(QStringLiteral("/notifications")), before);
        }
    }

    // The second click of a double click on the bell, landing on the centre it opened, reaches
    // nothing that marks everything read.
    void doubleClickOnTheBellMarksNothingRead()
    {
        ShellView v;
        const json::array unread{json::object{{"id", 1}, {"type", "message_received"}, {"summary", "Khách hàng nhắn tin"},
                                              {"created_at", "2026-12-31T08:00:00Z"}, {"read_at", nullptr}}};
        // The count of 1 differs from the fixture's 2, so waiting for bellCount 1 also proves that
        // this answer is the one in use.
        v.g.backend.on("GET", api(QStringLiteral("/notifications")),
                       Response::json(json::object{{"data", unread}, {"meta", {{"unread_count", 1}}}}));
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QVERIFY(v.h.waitForFrame());
        QVERIFY(pumpUntil([&] { return v.shellState()->property("bellCount").toInt() == 1; }));
        QQuickItem *bell = v.h.find(QStringLiteral("notificationsAction"));
        QVERIFY(bell);
        // Worked out once and used for both clicks: the second must hit the same point of the
        // window, whatever lies there by then.
        const QPoint at = bell->mapToScene(QPointF(bell->width() / 2, bell->height() / 2)).toPoint();
        QQuickItem *stack = v.h.find(QStringLiteral("navigatorStack"));
        QVERIFY(stack);
        QTest::mouseClick(v.h.window(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(v.h.find(QStringLiteral("notificationsScreen")));
        // The second click waits for the transition to end and, below, for "mark all read" to be
        // on screen. Sent earlier, it might be swallowed, and the test would pass without having
        // tried anything.
        QTRY_VERIFY(!stack->property("busy").toBool());
        QTRY_VERIFY(v.shown(QStringLiteral("markAllRead")));
        QTest::mouseClick(v.h.window(), Qt::LeftButton, {}, at);
        pumpEvents();
        QTRY_VERIFY(!stack->property("busy").toBool());
        v.h.waitForFrame();
        QVERIFY(v.shown(QStringLiteral("notificationsScreen")));
        // Asks the backend for the recorded POST requests themselves, so one sent and already
        // answered would still be found.
        QVERIFY(v.g.backend.requestsTo(api(QStringLiteral("/notifications/read-all")), "POST").isEmpty());
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    void directorSeesTheBranchCrm()
    {
        ShellView v(director, directorCapabilities(true));
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        v.key(Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY(v.shown(QStringLiteral("branchCrmScreen")));
        QTRY_VERIFY(v.shown(QStringLiteral("sectionLeads")));
        v.picture(QStringLiteral("shell-director-inbox"));

        // Each section is a CRM page made afresh; switched back and forth faster than a page is
        // made, the one page left is the last section's, and no earlier one stays beside it.
        for (const int section : {1, 0, 1, 0, 1})
            QMetaObject::invokeMethod(v.shellState(), "selectInboxSection", Q_ARG(int, section));
        // The five calls ran with no events between them and ended on 1, the Lead section.
        onlyTheLeadsPageIsLeft(v);
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    // The inbox page is made in the background after the first frame; a section chosen while
    // it is still being made leaves that section's page alone, not an earlier page beside it.
    void aSectionChosenWhileTheInboxIsMadeLeavesOnePage()
    {
        ShellView v(director, directorCapabilities(true));
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QTRY_VERIFY(v.shellState()->property("firstFramePresented").toBool());
        for (const int section : {1, 0, 1})
            QMetaObject::invokeMethod(v.shellState(), "selectInboxSection", Q_ARG(int, section));
        // The sections were chosen before the inbox was ever selected; the page is brought to the
        // front only now.
        v.key(Qt::Key_2, Qt::ControlModifier);
        onlyTheLeadsPageIsLeft(v);
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    // The phone edition: a bottom bar instead of the rail, and no desktop shortcuts.
    void phoneEdition()
    {
        ShellView v(staff, json::object{{"view_inbox", true}},
                    {rt::overrideWithValue(shellEditionProvider, ShellEdition::phone)});
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        QVERIFY(v.h.waitForFrame());
        QVERIFY(v.shown(QStringLiteral("bottomBar")));
        QVERIFY(!v.shown(QStringLiteral("shellRail")));
        // The key is delivered as on the desktop, but the page has to stay 0.
        v.key(Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(v.page(), 0);
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    // The Internal tab of a branch's staff and of an administrator, and the branch targets of
    // notifications: each reaches its real page with what the page needs (the message detail the
    // session it was received under).
    void branchRoomsAndTheirTargets()
    {
        ShellView v(staff, branchCapabilities());
        BranchServer server;
        // Both ends are included: 1001 to 1003 gives the three messages counted below.
        server.fill(12, 1001, 1003);
        server.install(v.g);
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        v.key(Qt::Key_3, Qt::ControlModifier);
        QTRY_VERIFY(v.shown(QStringLiteral("branchInternalRoom")));
        auto *room = v.h.find(QStringLiteral("branchInternalRoom"))->property("state").value<internal::BranchRoomState *>();
        QTRY_COMPARE(room->messages()->rowCount(), 3);

        rt::Navigator *navigator = hostNavigator(v.h);
        // Called by name through the meta-object. The branch id is a number and the message id a
        // string; a messageId leads to the message detail, a taskId, further down, to the task
        // page.
        QMetaObject::invokeMethod(v.shellState(), "notificationsOpenInternal",
                                  Q_ARG(QVariant, QVariantMap({{QStringLiteral("branchId"), 12}, {QStringLiteral("messageId"), QStringLiteral("1002")}})));
        QTRY_VERIFY(v.shown(QStringLiteral("branchInternalMessageDetail")));
        auto *detail = v.h.find(QStringLiteral("branchInternalMessageDetail"))->property("state").value<internal::BranchMessageDetailState *>();
        // The mode is awaited first, as the body is compared only once.
        QTRY_COMPARE(detail->mode(), QStringLiteral("loaded"));
        QCOMPARE(detail->body(), QStringLiteral("Tin 1002"));
        navigator->popUntilRoot();
        // Waits until the page is gone and not merely hidden, so the task target opens from a
        // clean root.
        QTRY_VERIFY(!v.h.find(QStringLiteral("branchInternalMessageDetail")));

        QMetaObject::invokeMethod(v.shellState(), "notificationsOpenInternal",
                                  Q_ARG(QVariant, QVariantMap({{QStringLiteral("branchId"), 12}, {QStringLiteral("taskId"), QStringLiteral("88")}})));
        QTRY_VERIFY(v.shown(QStringLiteral("internalTaskDetail")));
        QTRY_VERIFY(v.shown(QStringLiteral("taskProgress")));
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    void administratorPicksABranch()
    {
        ShellView v(TestUser{QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("admin"), QStringLiteral("admin")}, adminCapabilities());
        BranchServer server;
        server.fill(13, 2001, 2002);
        server.install(v.g);
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        v.key(Qt::Key_3, Qt::ControlModifier);
        QTRY_VERIFY(v.shown(QStringLiteral("branchInternalAdmin")));
        auto *admin = v.h.find(QStringLiteral("branchInternalAdmin"))->property("state").value<internal::BranchAdminState *>();
        QTRY_COMPARE(admin->branches()->rowCount(), 2);
        // Choosing needs the list, hence the wait for two branches. The choice has to lead to
        // branch 13, the one filled here, whose messages 2001 and 2002 make the two rows expected.
        admin->select(1);
        QTRY_VERIFY(v.shown(QStringLiteral("branchInternalRoom")));
        auto *room = v.h.find(QStringLiteral("branchInternalRoom"))->property("state").value<internal::BranchRoomState *>();
        QTRY_COMPARE(room->messages()->rowCount(), 2);
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    void lockedInbox()
    {
        // The right is refused outright here. Ctrl+2 still selects the destination, and the locked
        // notice stands in the place of the list.
        ShellView v(staff, json::object{{"view_inbox", false}});
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        v.key(Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY(v.shown(QStringLiteral("inboxLocked")));
        v.picture(QStringLiteral("shell-inbox-locked"));
    }
};

// The test class has Q_OBJECT inside a .cpp, so moc's output for it is included after the class.
QTEST_MAIN(AppShellViewTest)
#include "app_shell_view_test.moc"
