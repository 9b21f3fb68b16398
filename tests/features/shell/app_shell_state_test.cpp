// What the shell shows for each user, its bell, and how it keeps pages current: over the real
// provider graph, the fake backend and the test clock.

#include "core/attendance/attendance_providers.h"
#include "core/providers/feed_providers.h"
#include "core/notifications/branch_crm_bell.h"
#include "core/platform/app_links.h"
#include "core/providers/lead_navigation.h"
#include "features/shell/shell_fixture.h"
#include "features/shell/shell_seams.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// Finishes without awaiting, so an overridden attendance provider gets its month without a backend
// route. The empty object is enough because attendanceBuiltOnceThenRefreshed() counts builds and
// never reads the content.
QCoro::Task<std::shared_ptr<const json::object>> emptyMonth()
{
    co_return std::make_shared<const json::object>();
}

// The plain grant for tests whose subject is not the capabilities: the inbox is open and no
// branch-room right is present, which destinationsByRoleAndCapability() pairs with the company
// room.
json::object staffCapabilities()
{
    return json::object{{"view_inbox", true}};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test builds its own ShellGraph, but rt::AppLifecycle is a
// process-wide instance that outlives them, so its state has to be put back between tests.
class AppShellStateTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and every data row, also when a failed check
    // returned early. Tests may therefore leave the lifecycle hidden or the window inactive;
    // without the reset, a later test such as the 20 s recovery could start in the background and
    // see no reload.
    void cleanup()
    {
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        rt::AppLifecycle::instance().reportWindowActive(true);
    }

    // The capabilities travel as JSON text and are parsed in the test body. The expected
    // destinations are enum values cast to int, so the columns need no metatype of their own.
    void destinationsByRoleAndCapability_data()
    {
        QTest::addColumn<bool>("isDirector");
        QTest::addColumn<QByteArray>("capabilities");
        QTest::addColumn<int>("inbox");
        QTest::addColumn<int>("internal");

        QTest::newRow("staff") << false << QByteArray(R"({"view_inbox":true})") << int(AppShellState::Inbox)
                               << int(AppShellState::CompanyRoom);
        QTest::newRow("staff without view_inbox")
            << false << QByteArray(R"({"view_inbox":false})") << int(AppShellState::InboxLocked)
            << int(AppShellState::CompanyRoom);
        // view_inbox is absent here, not false, and the inbox stays open: only an explicit false
        // locks it, as the row above shows.
        QTest::newRow("staff with a branch room")
            << false << QByteArray(R"({"branch_internal_read":true,"branch_internal_branch_id":4})")
            << int(AppShellState::Inbox) << int(AppShellState::BranchRoom);
        // The tag matters: the test body compares it with this exact text to sign in the
        // administrator. Rename it in one place only and the row runs as plain staff, who get
        // BranchRoom for the same capabilities.
        QTest::newRow("administrator of the branch rooms")
            << false << QByteArray(R"({"role":"admin","view_inbox":true,"branch_internal_admin_select":true})")
            << int(AppShellState::Inbox) << int(AppShellState::InternalAdmin);
        // Choosing among the branches needs the admin role in the session too; the right alone
        // still makes this a branch-room user.
        QTest::newRow("selection right without the admin role")
            << false << QByteArray(R"({"role":"admin","view_inbox":true,"branch_internal_admin_select":true})")
            << int(AppShellState::Inbox) << int(AppShellState::BranchRoom);
        // For a director the scope decides only the inbox side: BranchCrm with one, InboxLocked
        // without. The internal page is the branch room in both rows.
        QTest::newRow("director with a scope")
            << true << QByteArray(json::serialize(directorCapabilities(true)).c_str()) << int(AppShellState::BranchCrm)
            << int(AppShellState::BranchRoom);
        QTest::newRow("director without a scope")
            << true << QByteArray(json::serialize(directorCapabilities(false)).c_str())
            << int(AppShellState::InboxLocked) << int(AppShellState::BranchRoom);
    }

    void destinationsByRoleAndCapability()
    {
        QFETCH(bool, isDirector);
        QFETCH(QByteArray, capabilities);
        QFETCH(int, inbox);
        QFETCH(int, internal);
        ShellGraph g;
        const TestUser administrator{.id = QStringLiteral("9"), .role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")};
        // The administrator row and the row after it send identical capabilities, including
        // "role":"admin". Only the signed-in user differs, so the change from InternalAdmin to
        // BranchRoom can come only from the session's role.
        const bool admin = QByteArray(QTest::currentDataTag()) == "administrator of the branch rooms";
        AppShellState &shell = g.start(isDirector ? director : admin ? administrator : staff,
                                       json::parse(capabilities.toStdString()).as_object());
        QCOMPARE(shell.inboxContent(), inbox);
        QCOMPARE(shell.internalContent(), internal);
        // Follows the role alone: the director without a scope still requires the branch CRM
        // although the inbox is locked.
        QCOMPARE(shell.requiresBranchCrm(), isDirector);
    }

    // While the capabilities load, an unset view_inbox allows the inbox and the internal page
    // waits for the verification; a failed verification offers a retry.
    void capabilitiesLoading()
    {
        ShellGraph g;
        // Set before the sign-in, so the capability request gets no answer whenever it is made and
        // the state stays loading for the whole test.
        g.backend.on("GET", api(QStringLiteral("/users/me/capabilities")), Response::stall());
        g.session = g.signIn(staff);
        AppShellState &shell = g.startShell();
        QCOMPARE(shell.inboxContent(), int(AppShellState::Inbox));
        // Nothing is shown until the internal page is selected; the loading state appears only
        // after selectPage(2) below.
        QCOMPARE(shell.internalContent(), int(AppShellState::Nothing));
        shell.selectPage(2);
        pumpEvents();
        QCOMPARE(shell.internalContent(), int(AppShellState::VerificationLoading));
    }

    void verificationFailedThenRetried()
    {
        ShellGraph g;
        g.backend.on("GET", api(QStringLiteral("/users/me/capabilities")), Response::json(json::object{}, 500));
        g.session = g.signIn(staff);
        // The failure has to be settled before the shell starts; otherwise the page could still be
        // in its loading state when the check for VerificationFailed runs.
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        AppShellState &shell = g.startShell();
        shell.selectPage(2);
        pumpEvents();
        QCOMPARE(shell.internalContent(), int(AppShellState::VerificationFailed));
        // The good answer replaces the 500 before the retry, since the retry asks the same address
        // again. The result arrives through the event loop, hence the pumpUntil.
        g.answerCapabilities(json::object{{"branch_internal_read", true}, {"branch_internal_branch_id", 4}});
        shell.retryInternalVerification();
        QVERIFY(pumpUntil([&] { return shell.internalContent() == int(AppShellState::BranchRoom); }));
        // Verified once for this session: the room stays while the capabilities reload.
        g.backend.on("GET", api(QStringLiteral("/users/me/capabilities")), Response::stall());
        // A stalled first load gives VerificationLoading in capabilitiesLoading(); here the same
        // stalled answer must not take the room away.
        shell.retryInternalVerification();
        pumpEvents();
        QCOMPARE(shell.internalContent(), int(AppShellState::BranchRoom));
    }

    // Two unread notifications and one attendance event: 3 on the badge and in the label.
    void bellCountAndLabel()
    {
        // Only the counter is set and the item list stays empty, so the attendance share of the
        // badge comes from unreadCount, not from counting items.
        NotificationFeed attendance;
        attendance.unreadCount = 1;
        // The attendance events come from the company's ERP address, which the loopback backend
        // is not; their reading is tested on its own below.
        ShellGraph g({rt::overrideWithValue(smartAttendanceFeedProvider, attendance)});
        // The data array is empty while the counter says 2: the badge must take the server's
        // count, 2 + 1 = 3, and not the number of items received.
        g.backend.on("GET", api(QStringLiteral("/notifications")),
                     Response::json(json::object{{"data", json::array{}}, {"meta", {{"unread_count", 2}}}}));
        AppShellState &shell = g.start(staff, staffCapabilities());
        // The attendance part is there at once but the notification count arrives with a reply, so
        // the sum may pass through a lower value first.
        QVERIFY(pumpUntil([&] { return shell.bellCount() == 3; }));
        QCOMPARE(shell.bellLabel(), QStringLiteral("Thông báo, 3 chưa đọc"));
    }

    void offlineBannerTexts_data()
    {
        // The page column is the index given to selectPage(): 0 overview, 1 inbox, 2 internal, 3
        // attendance, 4 management. Only 2 and 4 have a text of their own; the other three share
        // one.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("text");
        QTest::newRow("overview") << 0 << QStringLiteral("Đang ngoại tuyến • Tin chưa gửi sẽ tự thử lại");
        QTest::newRow("inbox") << 1 << QStringLiteral("Đang ngoại tuyến • Tin chưa gửi sẽ tự thử lại");
        QTest::newRow("internal") << 2 << QStringLiteral("Đang ngoại tuyến • Bản nháp vẫn được giữ khi mở phòng");
        QTest::newRow("attendance") << 3 << QStringLiteral("Đang ngoại tuyến • Tin chưa gửi sẽ tự thử lại");
        QTest::newRow("management") << 4 << QStringLiteral("Đang ngoại tuyến • Kết nối mạng để tải dữ liệu quản lý");
    }

    void offlineBannerTexts()
    {
        QFETCH(int, page);
        QFETCH(QString, text);
        ShellGraph g;
        AppShellState &shell = g.start(staff, staffCapabilities());
        QVERIFY(shell.online()); // unknown is not offline
        // The change reaches the shell through the event loop, so online() is checked only after
        // pumping. The page is selected while already offline, which shows that the text follows
        // the selected page and is not fixed when the connection drops.
        g.connectivity->set(false);
        pumpEvents();
        QVERIFY(!shell.online());
        shell.selectPage(page);
        QCOMPARE(shell.offlineText(), text);
        g.connectivity->set(true);
        pumpEvents();
        QVERIFY(shell.online());
    }

    void railRule_data()
    {
        // 869 and 870 pin the breakpoint as inclusive: at exactly 870 the rail is extended and its
        // toggle works.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("toggle");
        QTest::newRow("narrow") << 869.0 << false << false;
        QTest::newRow("at the breakpoint") << 870.0 << true << true;
        QTest::newRow("wide") << 1280.0 << true << true;
    }

    // Narrower than 870 the rail is collapsed and its toggle does nothing, whatever the choice.
    void railRule()
    {
        QFETCH(qreal, width);
        QFETCH(bool, extended);
        QFETCH(bool, toggle);
        ShellGraph g;
        AppShellState &shell = g.start(staff, staffCapabilities());
        // No choice has been made yet, so this also fixes the default: the menu starts expanded
        // and only the width can collapse the rail.
        QCOMPARE(shell.railExtended(width), extended);
        QCOMPARE(shell.railToggleEnabled(width), toggle);
        // At 869 the call is ignored and menuExpanded() stays true; at 870 it flips to false. That
        // is why the expected value is !toggle.
        shell.toggleMenu(width);
        QCOMPARE(shell.menuExpanded(), !toggle);
        // Asked at 1280 because a narrow rail is collapsed in any case and would hide the stored
        // choice. The 869 row gives true here, the 870 row false.
        QCOMPARE(shell.railExtended(1280), !toggle);
    }

    // Ten inbox events while the conversation list is on screen: the list follows them itself.
    // The same burst while the lead list is on screen: one reload of the leads.
    void realtimeBurstCostsOneRefresh()
    {
        ShellGraph g;
        AppShellState &shell = g.start(staff, staffCapabilities());
        // These listeners stand in for the two lists on screen. Keep the handles until the end of
        // the test: the lists must stay listened to for a reload to show up as a request.
        auto conversations = g.container->listen(conversationsProvider(ConversationQuery{}), [](const auto &) {});
        auto leads = g.container->listen(vudarProvider(LeadListQuery{}), [](const auto &) {});
        // Both first loads answered: a reload while one is on its way would share it.
        waitForSettled(*g.container, conversationsProvider(ConversationQuery{}));
        waitForSettled(*g.container, vudarProvider(LeadListQuery{}));
        shell.selectPage(1);
        // Baselines are taken after both first loads and after the page change, so the checks
        // count only what the events cause, whatever the start-up needed.
        const qsizetype conversationLoads = g.requestsTo(QStringLiteral("/conversations"));
        const qsizetype leadLoads = g.requestsTo(QStringLiteral("/vudar"));

        g.send(QStringLiteral("message.created"), 10);
        // The full 300 ms pass, so an unchanged count means that no reload was due, not that one
        // was still waiting.
        g.clock->advance(std::chrono::milliseconds(300));
        pumpEvents();
        QCOMPARE(g.requestsTo(QStringLiteral("/conversations")), conversationLoads);
        QVERIFY(!shell.inboxStale());

        shell.selectInboxSection(1);
        pumpEvents();
        g.send(QStringLiteral("lead.updated"), 10);
        // 299 ms and then 1 ms pin the delay: nothing is requested before 300 ms, and the ten
        // events together cost one request.
        g.clock->advance(std::chrono::milliseconds(299));
        pumpEvents();
        QCOMPARE(g.requestsTo(QStringLiteral("/vudar")), leadLoads);
        g.clock->advance(std::chrono::milliseconds(1));
        QVERIFY(pumpUntil([&] { return g.requestsTo(QStringLiteral("/vudar")) == leadLoads + 1; }));
        // A further second shows that no event of the burst left a second reload behind.
        g.clock->advance(std::chrono::seconds(1));
        pumpEvents();
        QCOMPARE(g.requestsTo(QStringLiteral("/vudar")), leadLoads + 1);

        // Inbox events while the leads are shown: the conversations are only marked stale, and
        // coming back to them reloads them.
        g.send(QStringLiteral("conversation.updated"), 3);
        g.clock->advance(std::chrono::milliseconds(300));
        pumpEvents();
        QVERIFY(shell.inboxStale());
        QCOMPARE(g.requestsTo(QStringLiteral("/conversations")), conversationLoads);
        // The stale mark is cleared within the call, before any events are pumped; the request
        // itself follows through the event loop.
        shell.selectInboxSection(0);
        QVERIFY(!shell.inboxStale());
        QVERIFY(pumpUntil([&] { return g.requestsTo(QStringLiteral("/conversations")) == conversationLoads + 1; }));
    }

    // The clock is not advanced here: unlike the list reloads with their 300 ms delay, this reload
    // must not depend on the test clock. One event means one more request than before.
    void membershipEventReloadsCapabilities()
    {
        ShellGraph g;
        AppShellState &shell = g.start(staff, staffCapabilities());
        const qsizetype before = g.requestsTo(QStringLiteral("/users/me/capabilities"));
        g.send(QStringLiteral("workspace.membership.changed"));
        QVERIFY(pumpUntil([&] { return g.requestsTo(QStringLiteral("/users/me/capabilities")) == before + 1; }));
        Q_UNUSED(shell);
    }

    // Every 20 s of the test clock the visible page (here the overview) reloads, only while the
    // application is in the foreground.
    void recoveryEveryTwentySeconds()
    {
        ShellGraph g;
        g.backend.on("GET", api(QStringLiteral("/analytics/dashboard")),
                     Response::json(json::object{{"data", {{"scope", "personal"}, {"unread", 4}, {"new_vudar", 2}}}}));
        AppShellState &shell = g.start(staff, staffCapabilities());
        // Loaded (not only asked for: a reload while the first answer is on its way shares it).
        QVERIFY(pumpUntil([&] { return shell.unreadCount() == 4; }));
        const qsizetype loads = g.requestsTo(QStringLiteral("/analytics/dashboard"));

        // 19 s and then 1 s show that the reload comes at 20 s and not earlier.
        g.clock->advance(std::chrono::seconds(19));
        pumpEvents();
        QCOMPARE(g.requestsTo(QStringLiteral("/analytics/dashboard")), loads);
        g.clock->advance(std::chrono::seconds(1));
        QVERIFY(pumpUntil([&] { return g.requestsTo(QStringLiteral("/analytics/dashboard")) == loads + 1; }));

        // A whole further period passes while hidden and the count stays at loads + 1. The state
        // is left hidden; cleanup() restores it.
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        g.clock->advance(std::chrono::seconds(20));
        pumpEvents();
        QCOMPARE(g.requestsTo(QStringLiteral("/analytics/dashboard")), loads + 1);
        Q_UNUSED(shell);
    }

    // Selecting the attendance page the first time builds it without a refresh; selecting it again
    // refreshes it, and so does pressing the selected destination.
    void attendanceBuiltOnceThenRefreshed()
    {
        // Shared so that the provider's lambda and the test count in the same integer. The lambda
        // ignores its key, so a build for any month is counted.
        auto builds = std::make_shared<int>(0);
        ShellGraph g({rt::overrideWith(attendanceProvider, [builds](rt::Ref, AttendanceMonthKey) {
            ++*builds;
            return emptyMonth();
        })});
        AppShellState &shell = g.start(staff, staffCapabilities());
        auto month = g.container->listen(attendanceProvider(AttendanceMonthKey{.month = QStringLiteral("2026-01")}), [](const auto &) {});
        pumpEvents();
        // This build comes from the listener above, not from the page, which is not built yet.
        QCOMPARE(*builds, 1);
        QVERIFY(!shell.attendanceBuilt());
        // The first selection turns attendanceBuilt() true and brings the page to the foreground,
        // while the count stays at 1: data already loaded is not fetched twice.
        shell.selectPage(3);
        pumpEvents();
        QVERIFY(shell.attendanceBuilt());
        QVERIFY(shell.smartAttendance()->foreground());
        QCOMPARE(*builds, 1);
        shell.selectPage(3);
        pumpEvents();
        QCOMPARE(*builds, 2);
        // Leaving the page ends its foreground state but keeps it built, so coming back counts as
        // a repeated selection and refreshes: 2 becomes 3.
        shell.selectPage(0);
        QVERIFY(!shell.smartAttendance()->foreground());
        shell.selectPage(3);
        pumpEvents();
        QCOMPARE(*builds, 3);
    }

    // Check-in and check-out events with a target, each id once; the unread count bounded.
    void attendanceFeedReading()
    {
        // Two of the seven items survive. The first a1 is kept once its type is trimmed and
        // lower-cased; the second a1 is a repeated id, although its type differs. The number 7 is
        // accepted as an id. "bad id" and "a4\n" contain whitespace, a2 has another type, and a3
        // names no employee or date.
        const json::object data = json::parse(R"({"unread_count": 12000, "items": [
            {"id": "a1", "type": " Smart_Attendance_Check_In ", "employee_id": "5", "work_date": "2026-01-02",
             "occurred_at": "2026-01-02T01:00:00Z"},
            {"id": "a1", "type": "smart_attendance_check_out", "employee_id": "5", "work_date": "2026-01-02"},
            {"id": 7, "type": "smart_attendance_check_out", "employee_id": "6", "work_date": "2026-01-02"},
            {"id": "bad id", "type": "smart_attendance_check_in", "employee_id": "5", "work_date": "2026-01-02"},
            {"id": "a4\n", "type": "smart_attendance_check_in", "employee_id": "5", "work_date": "2026-01-02"},
            {"id": "a2", "type": "lead_created", "employee_id": "5", "work_date": "2026-01-02"},
            {"id": "a3", "type": "smart_attendance_check_in"}]})").as_object();
        const NotificationFeed feed = smartAttendanceFeedOf(data);
        QCOMPARE(feed.items.size(), size_t(2));
        // Ids get a prefix, which keeps them apart from the ids of other feeds; the numeric id
        // becomes text the same way.
        QCOMPARE(feed.items[0].id, QStringLiteral("smart-attendance:a1"));
        QCOMPARE(feed.items[0].createdAt, QDateTime(QDate(2026, 1, 2), QTime(1, 0), Qt::UTC));
        QCOMPARE(feed.items[1].id, QStringLiteral("smart-attendance:7"));
        // 12000 is cut to 9999. The count is read from unread_count and does not follow the two
        // items kept.
        QCOMPARE(feed.unreadCount, 9999);
    }

    void counts()
    {
        ShellGraph g;
        g.backend.on("GET", api(QStringLiteral("/analytics/dashboard")),
                     Response::json(json::object{{"data", {{"scope", "personal"}, {"unread", 4}, {"new_vudar", 2}}}}));
        AppShellState &shell = g.start(staff, staffCapabilities());
        // Both figures come from the same dashboard answer, so once unreadCount() is 4 newLeads()
        // can be checked without another wait.
        QVERIFY(pumpUntil([&] { return shell.unreadCount() == 4; }));
        QCOMPARE(shell.newLeads(), 2);
    }

    // A lead link opens the lead section, unless it is another user's or the user is a director.
    void leadLinks()
    {
        ShellGraph g;
        AppShellState &shell = g.start(staff, staffCapabilities());
        // Profile and workspace are the same in both links and only the user id varies, so a
        // refused link can be put down to the user alone.
        const auto link = [&](const QString &user) {
            return QUrl(QStringLiteral("zovirileads://push?type=lead_created&lead_id=55&backend_profile=")
                        + g.session->backendProfile().key() + QStringLiteral("&workspace_id=1&user_id=") + user);
        };
        shell.handlePushUri(link(QStringLiteral("9")));
        pumpEvents();
        QCOMPARE(shell.selectedPage(), 0);
        QCOMPARE(g.container->read(leadNavigationProvider), std::nullopt);

        shell.handlePushUri(link(staff.id));
        pumpEvents();
        QCOMPARE(shell.selectedPage(), 1);
        QCOMPARE(shell.inboxSection(), 1);
        QCOMPARE(g.container->read(leadNavigationProvider), std::optional<QString>(QStringLiteral("55")));

        // A second graph with its own container, so the lead stored by the staff part cannot show
        // up here. openLead() is called directly: the director is turned away there, not only on
        // the way in through a link.
        ShellGraph d;
        AppShellState &directorShell = d.start(director, directorCapabilities());
        directorShell.openLead(QStringLiteral("55"));
        QCOMPARE(directorShell.selectedPage(), 0);
        QCOMPARE(d.container->read(leadNavigationProvider), std::nullopt);
    }

    // The push link that started the program signed out opens in the first shell after the
    // sign-in (the sign-in screen leaves it alone), and a later shell does not route it again.
    void theLaunchPushLinkOpensOnce()
    {
        // Created by the test so that the link can be set before anyone signs in, and so that the
        // same object serves both shells.
        auto links = std::make_shared<AppLinks>();
        ShellGraph g({rt::overrideWithValue(appLinksProvider, links)});
        // There is no session yet, so the profile key comes from the graph and not from g.session
        // as in leadLinks().
        QVERIFY(links->setInitialLink(QUrl(QStringLiteral("zovirileads://push?type=lead_created&lead_id=55&backend_profile=")
                                           + g.profile.key() + QStringLiteral("&workspace_id=1&user_id=") + staff.id)));
        QCOMPARE(links->takeInitialSignInLink(), std::nullopt);
        AppShellState &shell = g.start(staff, staffCapabilities());
        pumpEvents();
        QCOMPARE(shell.selectedPage(), 1);
        // take() hands over the lead id and clears it. Without that, the last check would find the
        // first shell's lead and could not tell whether the second shell had routed the link
        // again.
        QCOMPARE(g.container->read(leadNavigationProvider.notifier())->take(), std::optional<QString>(QStringLiteral("55")));

        // Only the shell is replaced; the container, the session and the links stay. The earlier
        // shell reference must not be used after this.
        g.shell.reset();
        AppShellState &again = g.startShell();
        pumpEvents();
        QCOMPARE(again.selectedPage(), 0);
        QCOMPARE(g.container->read(leadNavigationProvider), std::nullopt);
    }

    // Both toasts (a customer message, a new branch bell item) count a window behind another
    // application's as in the background, as they count a minimised one.
    void toastsInTheBackground_data()
    {
        QTest::addColumn<bool>("bell");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("toasts");
        // Six rows, three window states for each toast. "Behind another window" is the one where
        // the two signals differ: the lifecycle is still resumed but the window is inactive.
        for (const bool bell : {false, true}) {
            const QByteArray kind = bell ? "bell: " : "message: ";
            QTest::newRow(kind + "in front") << bell << false << true << 0;
            QTest::newRow(kind + "behind another window") << bell << false << false << 1;
            QTest::newRow(kind + "minimised") << bell << true << false << 1;
        }
    }
    void toastsInTheBackground()
    {
        QFETCH(bool, bell);
        QFETCH(bool, hidden);
        QFETCH(bool, active);
        QFETCH(int, toasts);
        // Declared before the graph because the callback holds a reference to it and must not
        // outlive it.
        int raised = 0;
        ShellGraph g({rt::overrideWithValue(desktopInboxChangedProvider, std::function<void()>([&raised] { ++raised; }))});
        g.connectivity->set(true);
        // The items differ only in their id, so id 42 is what makes the second answer new. The
        // unread count uses ids.size() because items has been moved from by then.
        const auto bellItems = [](std::initializer_list<int> ids) {
            json::array items;
            for (const int id : ids)
                items.push_back(json::object{{"id", id}, {"type", "message_received"}, {"conversation_id", 501},
                                             {"summary", "Khách hỏi giá"}, {"created_at", "2026-01-01 08:00:00"},
                                             {"read_at", nullptr}});
            return Response::json(json::object{{"ok", true}, {"data", std::move(items)},
                                               {"meta", json::object{{"branch_crm_branch_id", 12}, {"unread_count", qint64(ids.size())}}}});
        };
        // The first answer holds only item 41 and sets the baseline; it must be in place before
        // the shell starts.
        g.backend.on("GET", api(QStringLiteral("/notifications")), bellItems({41}));
        json::object grants = directorCapabilities();
        grants["branch_crm_bell"] = true;
        g.start(bell ? director : staff, bell ? grants : staffCapabilities());
        // The first feed has to be settled before the second answer is set; otherwise 41 and 42
        // could arrive together as the first load and there would be no new item to announce.
        if (bell) {
            const auto first = waitForSettled(*g.container, branchCrmBellFeedProvider);
            QVERIFY2(first.hasData() && first.value(), qPrintable(first.errorMessage()));
        }
        pumpEvents(10);

        // The window state changes only after start-up has settled, so each row starts in the
        // foreground and differs only from here on.
        rt::AppLifecycle::instance().report(hidden ? rt::AppLifecycleState::hidden : rt::AppLifecycleState::resumed);
        rt::AppLifecycle::instance().reportWindowActive(active);
        if (bell) {
            g.backend.on("GET", api(QStringLiteral("/notifications")), bellItems({41, 42}));
            g.container->invalidate(branchCrmBellFeedProvider);
            const auto next = waitForSettled(*g.container, branchCrmBellFeedProvider);
            // Checking for two items keeps the "in front" row meaningful: its 0 toasts must not
            // come from item 42 never having arrived.
            QVERIFY2(next.hasData() && next.value() && next.value()->items.size() == 2, qPrintable(next.errorMessage()));
        } else {
            g.events->add(RealtimeEvent(QStringLiteral("1"), QStringLiteral("message.created"),
                                        json::object{{"conversation_id", "501"}}));
        }
        // Pumped before the count is read so that a late toast would still be caught, which
        // matters most for the rows expecting 0.
        pumpEvents(10);
        QCOMPARE(raised, toasts);
    }
};

// Supplies main(). The class uses Q_OBJECT inside a source file, so its generated moc code has to
// be included after it, below.
QTEST_MAIN(AppShellStateTest)
#include "app_shell_state_test.moc"
