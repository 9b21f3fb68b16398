// The root view over the container the start-up host makes: the shell and the notification centre
// reach the real services without a test putting any in place. The fake backend on 127.0.0.1
// answers the REST and websocket calls, a notification server on the private session bus shows the
// desktop toasts, and the QML runs offscreen.

#include "core/network/realtime_client.h"
#include "core/notifications/local_notifications.h"
#include "core/platform/app_links.h"
#include "core/providers/graph_fixture.h"
#include "core/providers/realtime_providers.h"
#include "core/providers/session_providers.h"
#include "core/update/desktop_update.h"
#include "features/shell/app_shell_state.h"
#include "plugins/desktop_notifications.h"
#include "runtime/app_lifecycle.h"
#include "runtime/container_handle.h"
#include "runtime/snack_bars.h"
#include "support/notification_server.h"
#include "support/qml_harness.h"

#include <QQuickItem>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QUrl appUrl(QStringLiteral("qrc:/qt/qml/Vudar/App/ZoviriVudarApp.qml"));
const QString manifestPath = QStringLiteral("/downloads/desktop/voriz-group/windows-latest.json");

const TestUser staff{.id = QStringLiteral("7"), .name = QStringLiteral("Trần Thu Hà")};
const TestUser director{.id = QStringLiteral("9"), .role = QStringLiteral("director"),
                        .roleCode = QStringLiteral("branch_director"), .name = QStringLiteral("Phạm Minh Đức")};

json::object staffCapabilities()
{
    return json::object{{"view_inbox", true}, {"view_workspace", false}, {"read_scope", "assigned"}};
}

json::object directorCapabilities()
{
    return json::object{{"role_code", "branch_director"}, {"branch_crm_read", true}, {"view_inbox", true},
                        {"view_workspace", false}, {"read_scope", "assigned"}, {"branch_crm_branch_id", 12},
                        {"branch_crm_bell", true}};
}

// The branch bell of branch 12 with two unread customer messages.
json::object bellAnswer()
{
    json::array items;
    for (int id : {41, 42})
        items.push_back(json::object{{"id", id}, {"type", "message_received"}, {"conversation_id", 500 + id},
                                     {"summary", "Khách hỏi giá"}, {"created_at", "2026-01-01 08:00:00"},
                                     {"read_at", nullptr}});
    return json::object{{"ok", true}, {"data", std::move(items)},
                        {"meta", json::object{{"branch_crm_branch_id", 12}, {"unread_count", 2}}}};
}

// The published manifest of the build this is.
json::object currentManifest()
{
    const QString version = QStringLiteral("1.1.22");
    const QString url = QStringLiteral("https://%1/downloads/desktop/voriz-group/VORIZ-GROUP-%2-63-windows-x64.exe")
                            .arg(BackendProfile::company.host(), version);
    return json::object{{"build", 63}, {"version", version.toStdString()},
                        {"sha256", std::string(64, 'a')}, {"url", url.toStdString()}};
}

struct Root {
    GraphFixture g;
    std::unique_ptr<rt::ContainerHandle> handle;
    QmlHarness h{QSize(1280, 720)};

    explicit Root(std::vector<rt::ProviderOverride> extra = {}) : g(std::move(extra))
    {
        g.connectivity->set(true);
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
        g.backend.on("GET", api(QStringLiteral("/app-version")), Response::json(json::object{{"ok", true}}));
        g.backend.on("GET", api(QStringLiteral("/notifications")),
                     Response::json(json::object{{"ok", true}, {"data", json::array{}}, {"meta", json::object{{"unread_count", 0}}}}));
        g.backend.on("GET", api(QStringLiteral("/internal/notifications")),
                     Response::json(json::object{{"ok", true}, {"data", json::array{}}}));
    }
    ~Root()
    {
        handle.reset();
        pumpEvents();
    }

    // Signs `user` in with a stored session and waits for the shell.
    bool start(const TestUser &user, const json::object &capabilities)
    {
        g.answerCapabilities(capabilities);
        g.storeSession(user);
        if (!h.load(appUrl, {{QStringLiteral("container"), QVariant::fromValue(handle.get())},
                             {QStringLiteral("themeAnimationDuration"), 0}})) {
            qWarning() << h.errors();
            return false;
        }
        return pumpUntil([this] { return shell() != nullptr; }) && h.waitForFrame();
    }

    AppShellState *shell() const
    {
        QObject *view = h.findObject(QStringLiteral("appShell"));
        return view ? view->property("shellState").value<AppShellState *>() : nullptr;
    }
    rt::SnackBars *snackBars() const
    {
        return qobject_cast<rt::SnackBars *>(h.root()->property("snackBars").value<QObject *>());
    }
    void click(const QString &objectName)
    {
        auto *item = h.find<QQuickItem>(objectName);
        QVERIFY2(item, qPrintable(objectName));
        QTest::mouseClick(h.window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

} // namespace

class RootViewServicesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }
    void cleanup()
    {
        AppLinks::setPlatform(nullptr);
        LocalNotifications::setPlatform(nullptr);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
    }

    // A director's bell counts the branch bell that the backend lists under the branch's scope.
    void theBellCountsTheBranchBell()
    {
        Root r;
        r.g.backend.on("GET", api(QStringLiteral("/notifications")), Response::json(bellAnswer()));
        QVERIFY(r.start(director, directorCapabilities()));
        QVERIFY(pumpUntil([&] { return r.shell()->bellCount() == 2; }));
        QCOMPARE(r.shell()->bellLabel(), QStringLiteral("Thông báo, 2 chưa đọc"));
        const auto requests = r.g.backend.requestsTo(api(QStringLiteral("/notifications")), "GET");
        QVERIFY(!requests.isEmpty());
        for (const auto &request : requests)
            QCOMPARE(request.header("X-VUR-Branch-CRM-Scope"), QByteArray("12"));
    }

    // The links of the program's source reach the shell's routing: the one it was started with
    // once the shell is up, and one that a later start hands over.
    void appLinksReachTheShellsRouting()
    {
        auto links = std::make_shared<AppLinks>();
        AppLinks::setPlatform(links);
        const QUrl lead(QStringLiteral("zovirileads://push?type=lead_created&lead_id=3001&backend_profile=erp-vxrp"
                                       "&workspace_id=1&user_id=7"));
        QVERIFY(links->setInitialLink(lead));
        Root r;
        QVERIFY(r.start(staff, staffCapabilities()));
        // A lead opens in the inbox's lead section.
        QVERIFY(pumpUntil([&] { return r.shell()->selectedPage() == 1; }));
        QCOMPARE(r.shell()->inboxSection(), int(AppShellState::InboxSection::vudar));

        // A target that names nothing else opens the notification centre.
        QVERIFY(links->deliver(QUrl(QStringLiteral("zovirileads://push?type=system_announcement&backend_profile=erp-vxrp"
                                                   "&workspace_id=1&user_id=7"))));
        QVERIFY(pumpUntil([&] { return r.shell()->notificationsOpen(); }));
        QTRY_VERIFY(r.h.findObject(QStringLiteral("notificationsScreen")));
    }

    // The principal's push service: on this desktop it never starts, so the permission is
    // unavailable and nothing is asked.
    void thePushIsThePrincipalsService()
    {
        Root r;
        QVERIFY(r.start(staff, staffCapabilities()));
        const std::optional<ShellPush> push = r.g.container->read(shellPushProvider);
        QVERIFY(push && push->listenTargets && push->refreshPermissionStatus);
        QCOMPARE(waitForTask(push->refreshPermissionStatus()), PushPermissionStatus::unavailable);
        QVERIFY(r.g.backend.requestsTo(api(QStringLiteral("/notifications/devices"))).isEmpty());
    }

    // The rail's update button reads the manifest and tells that this is the newest version.
    void theRailsUpdateButtonChecksTheManifest()
    {
        // The manifest is read from the fake backend; the provider is built at the first press.
        auto manifest = std::make_shared<QUrl>();
        Root r({rt::overrideWith(desktopUpdateOptionsProvider, [manifest](rt::Ref &) {
            DesktopUpdateOptions options;
            options.manifestUri = *manifest;
            options.openInBrowser = [](const QUrl &) { return false; };
            return options;
        })});
        *manifest = r.g.backend.url(manifestPath);
        r.g.backend.on("GET", manifestPath, Response::json(currentManifest()));
        QVERIFY(r.start(staff, staffCapabilities()));
        r.click(QStringLiteral("railUpdate"));
        QTRY_COMPARE(r.snackBars()->text(), desktop_update::latestText);
        QCOMPARE(r.g.backend.requestsTo(manifestPath, "GET").size(), qsizetype(1));
    }

    // A burst of realtime messages while the window is in the background raises one toast.
    void aBurstInTheBackgroundRaisesOneToast()
    {
        QString why;
        if (!NotificationServer::canServe(&why))
            QSKIP(qPrintable(why));
        NotificationServer server;
        QVERIFY(server.start());
        LocalNotifications::setPlatform(std::make_shared<plugins::FreedesktopNotifications>());

        Root r;
        r.g.answerRealtime();
        QVERIFY(r.start(staff, staffCapabilities()));
        QVERIFY(r.g.backend.waitForWebSockets(1));
        FakeSocket *socket = r.g.backend.lastWebSocket();
        QVERIFY(socket->waitForTexts(1));
        socket->sendReady(0);
        QVERIFY(pumpUntil([&] { return r.g.container->read(realtimeClientProvider)->hasLiveInboxConnection(); }));

        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        QList<json::value> frames;
        for (int id = 1; id <= 5; ++id)
            frames << json::object{{"id", id}, {"type", "message.created"}, {"data", json::object{{"conversation_id", "501"}}}};
        socket->sendFrames(frames);
        QVERIFY(pumpUntil([&] { return !server.notified.isEmpty(); }));
        pumpEvents();
        QCOMPARE(server.notified.size(), 1);
        QCOMPARE(server.notified.first().summary, QStringLiteral("DEZUR UVODE"));
        QCOMPARE(server.notified.first().body, QStringLiteral("Inbox có cập nhật mới."));
    }
};

QTEST_MAIN(RootViewServicesTest)
#include "root_view_services_dbus_test.moc"
