/*
 * Runs PushNotificationService with a scripted push platform, a fake backend, in-memory
 * preferences and a recorder for shown notifications. A test sets the platform's permission and
 * token, calls initialize, then feeds tokens and messages through the broadcasts and watches the
 * service's states, targets and requests. Registration and message handling go on after the
 * triggering call has returned, so the tests wait for their effects with QTRY checks. The last
 * test calls the background handler directly, which takes its dependencies from a context and
 * needs no running service.
 */
#include "core/notifications/push_notification_service.h"
#include "push_test_util.h"
#include "runtime/timeout.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;

namespace {

// The co_return after the throw makes this a coroutine, so startApp receives the error through its
// co_await.
QCoro::Task<void> fail()
{
    throw rt::StateError(QStringLiteral("no push app"));
    co_return;
}

// A platform push service that starts, for the paths the desktop never reaches.
class StartingPushMessaging final : public PushMessaging {
public:
    // The count rises before anything is awaited, so failed starts are included. startFails is
    // read after the delay, so its value at that moment decides.
    QCoro::Task<void> startApp() override
    {
        ++starts;
        co_await rt::delay(std::chrono::milliseconds(0));
        if (startFails)
            co_await fail();
    }
    void setBackgroundHandler(BackgroundHandler) override {}
    QCoro::Task<PushAuthorizationState> notificationSettings() override { co_return authorization; }
    // The user of this platform agrees to each prompt, and the next settings read reports
    // authorized.
    QCoro::Task<void> requestPermission() override
    {
        ++prompts;
        authorization = PushAuthorizationState::authorized;
        co_return;
    }
    // A copy: a coroutine's co_return moves from an lvalue.
    QCoro::Task<std::optional<QString>> currentToken() override { co_return std::optional<QString>(token); }
    QCoro::Task<std::optional<PushMessage>> initialMessage() override { co_return std::nullopt; }
    rt::Broadcast<QString> &tokenRefreshes() override { return tokens; }
    rt::Broadcast<PushMessage> &foregroundMessages() override { return foreground; }
    rt::Broadcast<PushMessage> &openedMessages() override { return opened; }

    int starts = 0;
    int prompts = 0;
    // The defaults describe a device with permission and a token, on which initialize leads to a
    // registration. Tests that want none change the authorisation first.
    bool startFails = false;
    PushAuthorizationState authorization = PushAuthorizationState::authorized;
    std::optional<QString> token = QStringLiteral("tok-1");
    // Tests add to these three broadcasts to play the platform's part: a new token, a message in
    // the foreground, a tapped notification.
    rt::Broadcast<QString> tokens;
    rt::Broadcast<PushMessage> foreground;
    rt::Broadcast<PushMessage> opened;
};

struct Service {
    ClientFixture fixture{BackendProfile::company};
    AuthSessionPtr session = fixture.save(companySpec());
    std::shared_ptr<ApiClient> client = std::make_shared<ApiClient>(
        fixture.config, fixture.store, ApiClientOptions::signedIn(session->principalNamespace()));
    std::shared_ptr<RecordingNotifications> notifications = std::make_shared<RecordingNotifications>();
    std::shared_ptr<StartingPushMessaging> messaging = std::make_shared<StartingPushMessaging>();
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    std::unique_ptr<PushNotificationService> service;
    QList<PushPermissionStatus> permissions;
    QList<PushRegistrationState> registrations;
    QList<PushTarget> targets;
    // Declared after the lists their callbacks write to, and so destroyed before them.
    rt::Subscription s1, s2, s3;

    // For the desktop the messaging field keeps its default, which is all that separates the two
    // platforms here. The profile is selected in the store before the service is built on it.
    explicit Service(bool desktop)
    {
        waitForTask(fixture.store.selectProfile(BackendProfile::company));
        PushServicePlatform platform;
        if (!desktop)
            platform.messaging = messaging;
        platform.notifications = notifications;
        platform.preferences = std::make_shared<InMemoryPreferences>();
        platform.clock = clock;
        platform.grants = NotificationActionGrants(fixture.storage, fixture.config.apiBaseUri(), clock);
        service = std::make_unique<PushNotificationService>(fixture.config, client, fixture.store, PushServiceCallbacks{},
                                                            std::move(platform));
        // Subscribed before a test can call initialize, so the first states are recorded too.
        s1 = service->permissionStates().listen([this](PushPermissionStatus s) { permissions << s; });
        s2 = service->registrationStates().listen([this](PushRegistrationState s) { registrations << s; });
        s3 = service->targets().listen([this](const PushTarget &t) { targets << t; });
        fixture.backend.on("POST", ClientFixture::api("/notifications/devices"), Response::json(boost::json::object{{"ok", true}}));
    }
    QList<testing::RecordedRequest> devices() const
    {
        return fixture.backend.requestsTo(ClientFixture::api("/notifications/devices"), "POST");
    }
};

// The message has no notification part, so it is data-only; a test that needs a part adds it
// afterwards.
PushMessage message(const char *data)
{
    return PushMessage{object(data), std::nullopt, QStringLiteral("m-1"), std::nullopt};
}

} // namespace

class PushNotificationServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void desktopNeverStarts();
    void registersTheDeviceOnce();
    void sharesOneStartAndRetriesAFailedOne();
    void presentsAndRoutesForTheStoredSessionOnly();
    void nothingAfterTheGrantExpired();
    void backgroundEntryShowsOnlyDataOnlyTaskPushes();
};

// Every entry point must end quietly without a push platform: a false, an unavailable or nothing,
// and no request even when the registration is forced. The second initialize shows that repeating
// the call changes nothing.
void PushNotificationServiceTest::desktopNeverStarts()
{
    Service s(true);
    QVERIFY(!waitForTask(s.service->initialize()));
    QVERIFY(!waitForTask(s.service->initialize()));
    QCOMPARE(waitForTask(s.service->refreshPermissionStatus()), PushPermissionStatus::unavailable);
    QCOMPARE(waitForTask(s.service->requestPermission()), PushPermissionStatus::unavailable);
    QCOMPARE(waitForTask(s.service->retryInitialization()), PushPermissionStatus::unavailable);
    QVERIFY(!waitForTask(s.service->showLocalNotificationPreview()));
    waitForTask(s.service->refreshRegistration(true));
    QCOMPARE(waitForTask(s.service->checkDeviceOnErp()), std::nullopt);
    QVERIFY(s.devices().isEmpty());
    QCOMPARE(s.fixture.backend.requestCount(), 0);
    QVERIFY(s.notifications->shown.empty());
    // Checked first because the loop below would pass on an empty list without proving anything.
    QVERIFY(!s.permissions.isEmpty());
    for (PushPermissionStatus status : s.permissions)
        QCOMPARE(status, PushPermissionStatus::unavailable);
    // Still idle: a platform that cannot register is not reported as a failed registration.
    QCOMPARE(s.service->registrationState(), PushRegistrationState::idle);
    waitForTask(s.service->dispose());
}

void PushNotificationServiceTest::registersTheDeviceOnce()
{
    Service s(false);
    QVERIFY(waitForTask(s.service->initialize()));
    // The registration finishes after initialize has returned, hence the wait.
    QTRY_COMPARE(s.service->registrationState(), PushRegistrationState::registered);
    QCOMPARE(s.devices().size(), 1);
    const boost::json::object body = s.devices().first().json()->as_object();
    QCOMPARE(body.at("token").as_string(), "tok-1");
    QCOMPARE(body.at("platform").as_string(), "android");
    QCOMPARE(body.at("kvo_notification_version").as_string(), "1");
    // The version code has to be a JSON number, whereas the notification version just above is
    // sent as text.
    QVERIFY(body.at("version_code").is_int64());
    // 64 characters is the length of a SHA-256 written in hex.
    QCOMPARE(QString::fromStdString(std::string(body.at("installation_hash").as_string())).size(), 64);
    QCOMPARE(s.devices().first().header("X-VUR-Mobile-App"), QByteArray("zoviri-leads"));
    // A registered employee of the company asks for its action grant.
    QTRY_COMPARE(s.fixture.backend.requestsTo(ClientFixture::api("/notifications/action-grant")).size(), 1);

    // The same token again within ten minutes sends nothing; a new token does.
    waitForTask(s.service->refreshRegistration());
    QCOMPARE(s.devices().size(), 1);
    // The clock has not moved, so it is the changed token alone that brings the second request.
    s.messaging->tokens.add(QStringLiteral("tok-2"));
    QTRY_COMPARE(s.devices().size(), 2);
    QCOMPARE(s.devices().last().json()->as_object().at("token").as_string(), "tok-2");
    QTRY_COMPARE(s.registrations.last(), PushRegistrationState::registered);
    waitForTask(s.service->dispose());
}

// Two calls made before the start has finished share one attempt and both get its failure, so
// starts is 1. The retry makes a second attempt, which succeeds.
void PushNotificationServiceTest::sharesOneStartAndRetriesAFailedOne()
{
    Service s(false);
    s.messaging->startFails = true;
    QCoro::Task<bool> first = s.service->initialize();
    QCoro::Task<bool> second = s.service->initialize();
    QVERIFY(!waitForTask(std::move(first)));
    QVERIFY(!waitForTask(std::move(second)));
    QCOMPARE(s.messaging->starts, 1);
    QCOMPARE(s.service->currentPermissionStatus(), PushPermissionStatus::unavailable);
    s.messaging->startFails = false;
    // Left undecided on purpose: the retry then succeeds without permission, and the empty device
    // list below shows that a start alone does not register.
    s.messaging->authorization = PushAuthorizationState::notDetermined;
    QCOMPARE(waitForTask(s.service->retryInitialization()), PushPermissionStatus::notRequested);
    QCOMPARE(s.messaging->starts, 2);
    QVERIFY(s.devices().isEmpty());
    // Granted on request: the registration follows.
    QCOMPARE(waitForTask(s.service->requestPermission()), PushPermissionStatus::enabled);
    QCOMPARE(s.messaging->prompts, 1);
    QTRY_COMPARE(s.devices().size(), 1);
    waitForTask(s.service->dispose());
}

void PushNotificationServiceTest::presentsAndRoutesForTheStoredSessionOnly()
{
    Service s(false);
    // Denied, so initialize still succeeds but no registration mixes with the messages. Foreground
    // messages are shown all the same.
    s.messaging->authorization = PushAuthorizationState::denied;
    QVERIFY(waitForTask(s.service->initialize()));
    // Of these three messages one is shown. The first names no user and passes; the second is for
    // user 43, who is not the stored session's user; the third is of a type that is not presented.
    s.messaging->foreground.add(message(R"({"type":"message_received","conversation_id":"12","title":"Chị Mai"})"));
    s.messaging->foreground.add(message(R"({"type":"message_received","conversation_id":"13","user_id":"43"})"));
    s.messaging->foreground.add(message(R"({"type":"message_sent","conversation_id":"12"})"));
    QTRY_COMPARE(s.notifications->shown.size(), size_t(1));
    QCOMPARE(s.notifications->shown.front().title, QStringLiteral("Chị Mai"));

    // A tap on it routes to its conversation; a tap on another user's does not.
    s.notifications->callback(NotificationResponse{1, QString(), std::nullopt, s.notifications->shown.front().payload});
    s.messaging->opened.add(message(R"({"type":"message_received","conversation_id":"14","user_id":"43"})"));
    // The single target is conversation 12, recovered from the payload the service attached to the
    // notification it showed. Conversation 14 belongs to user 43 and yields no target.
    QTRY_COMPARE(s.targets.size(), 1);
    QCOMPARE(s.targets.first().conversationId, QStringLiteral("12"));
    waitForTask(s.service->dispose());
}

// Stopping is final for this service: initialize now returns false, and a new token, a foreground
// message and a tap all go unanswered.
void PushNotificationServiceTest::nothingAfterTheGrantExpired()
{
    Service s(false);
    s.messaging->authorization = PushAuthorizationState::denied;
    QVERIFY(waitForTask(s.service->initialize()));
    waitForTask(s.service->stopExpiredGrant());
    QVERIFY(s.service->isStopped());
    QVERIFY(!waitForTask(s.service->initialize()));
    s.messaging->tokens.add(QStringLiteral("tok-9"));
    s.messaging->foreground.add(message(R"({"type":"message_received","conversation_id":"12"})"));
    s.messaging->opened.add(message(R"({"type":"message_received","conversation_id":"12"})"));
    // Returns the status already known without prompting, as the zero prompts below confirm.
    QCOMPARE(waitForTask(s.service->requestPermission()), PushPermissionStatus::denied);
    // Lets queued deliveries run first; otherwise the empty lists below could just mean that
    // nothing had been handled yet.
    QCoreApplication::processEvents();
    QVERIFY(s.notifications->shown.empty());
    QVERIFY(s.targets.isEmpty());
    QVERIFY(s.devices().isEmpty());
    QCOMPARE(s.messaging->prompts, 0);
}

void PushNotificationServiceTest::backgroundEntryShowsOnlyDataOnlyTaskPushes()
{
    ClientFixture fixture(BackendProfile::company);
    fixture.save(directorSpec());
    waitForTask(fixture.store.selectProfile(BackendProfile::company));
    // Scripted before the calls that must be ignored, so the zero request count after them shows
    // that they stop before asking the backend.
    confirmBranchTask(fixture.backend);
    auto notifications = std::make_shared<RecordingNotifications>();
    PushBackgroundContext context;
    context.messaging = std::make_shared<StartingPushMessaging>();
    context.notifications = notifications;
    context.preferences = std::make_shared<InMemoryPreferences>();
    context.storage = fixture.storage;
    const AppConfig config = fixture.config;
    // Whatever profile a message names, the addresses stay those of the fixture, so each request
    // reaches the fake backend.
    context.configFor = [config](BackendProfile profile) {
        return AppConfig::forTesting(config.apiBaseUri(), config.realtimeUri(), profile);
    };
    // The ids are sent as text, and the message carries no title of its own.
    const char *const task = R"({"type":"internal.branch.task.submitted","event_id":"1","backend_profile":"erp-vxrp",
        "workspace_id":"1","user_id":"42","task_id":"5","internal_branch_id":"7"})";

    // Firebase itself displays a message with a notification part while the app is in the
    // background, so showing it here as well would double it.
    PushMessage withPart = message(task);
    withPart.notification = PushNotificationPart{QStringLiteral("Việc"), std::nullopt};
    waitForTask(zoviriVudarFirebaseBackgroundHandler(withPart, context));
    waitForTask(zoviriVudarFirebaseBackgroundHandler(message(R"({"type":"message_received"})"), context));
    // A copy in which only the messaging differs, so the platform alone explains why the same task
    // is not shown.
    PushBackgroundContext desktop = context;
    desktop.messaging = PushMessaging::platform();
    waitForTask(zoviriVudarFirebaseBackgroundHandler(message(task), desktop));
    QVERIFY(notifications->shown.empty());
    QCOMPARE(fixture.backend.requestCount(), 0);

    // The same task message as before, now data-only and on a platform that starts, is the one
    // that gets shown. Its title comes from the handler, since the data has none.
    waitForTask(zoviriVudarFirebaseBackgroundHandler(message(task), context));
    QCOMPARE(notifications->shown.size(), size_t(1));
    QCOMPARE(notifications->shown.front().title, QStringLiteral("Công việc chờ duyệt"));
}

QTEST_GUILESS_MAIN(PushNotificationServiceTest)
#include "push_notification_service_test.moc"
