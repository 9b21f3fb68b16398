/*
 * Drives the reply and read actions of a conversation notification against a scripted backend and
 * checks what is sent and what counts as confirmed. Each case takes a fresh fixture with a saved
 * company session, runs an action on a parsed push, then inspects the recorded requests. A true
 * result requires an answer that matches the push, not merely a successful request. The last cases
 * enter through the native action map and the background response, which wrap the same actions and
 * add handling of the notification itself.
 */
#include "core/notifications/conversation_action.h"
#include "push_test_util.h"

#include <QtTest>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;

namespace {

// The values recur in the expectations: conversation 12 and event 77 form the request paths, and
// message 9 is the one a read has to confirm.
const char *const kPush = R"({"kvo_notification_version":"1","backend_profile":"erp-vxrp","workspace_id":"1",
    "user_id":"42","conversation_id":"12","event_id":"77","message_id":"9"})";

struct Action {
    ClientFixture fixture{BackendProfile::company};
    AuthSessionPtr session = fixture.save(companySpec());
    // Left mutable so that a case can swap in a push for another profile or user while the saved
    // session stays the same.
    ConversationPush push = *ConversationPush::tryParse(object(kPush));
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();

    // The body runs after the member initialisers, so the session is already stored when its
    // profile is selected.
    Action() { waitForTask(fixture.store.selectProfile(BackendProfile::company)); }

    NotificationActionContext context() const
    {
        NotificationActionContext c;
        c.storage = fixture.storage;
        // The lambda owns a copy of the config. Capturing this local by reference would dangle as
        // soon as context() returns.
        const AppConfig config = fixture.config;
        // Both addresses stay those of the fixture whichever profile is asked for, so a request
        // for a wrong profile would still reach this backend and be counted.
        c.configFor = [config](BackendProfile profile) {
            return AppConfig::forTesting(config.apiBaseUri(), config.realtimeUri(), profile);
        };
        c.companyApiBase = fixture.config.apiBaseUri();
        c.clock = clock;
        return c;
    }
    bool run(const QString &action, std::optional<QString> input = std::nullopt)
    {
        return waitForTask(runConversationAction(push, action, std::move(input), context()));
    }
    QList<testing::RecordedRequest> to(const QString &path) const
    {
        return fixture.backend.requestsTo(ClientFixture::api(path), "POST");
    }
};

} // namespace

class ConversationActionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void repliesOnceWithTheSameId();
    void refusesRepliesBeforeAnyRequest_data();
    void refusesRepliesBeforeAnyRequest();
    void readConfirmation_data();
    void readConfirmation();
    void replyConfirmation_data();
    void replyConfirmation();
    void otherProfileIsNeverActedOn();
    void expiredTokenSpendsTheGrant();
    void nativeActionMaps();
    void backgroundResponses();
};

void ConversationActionTest::repliesOnceWithTheSameId()
{
    Action a;
    // The id is computed from the same text that is sent below, which lets the scripted answer
    // echo the local_id that the action expects.
    const QString id = a.push.replyId(QStringLiteral("Dạ em gửi ạ"));
    a.fixture.backend.on("POST", ClientFixture::api("/conversations/12/messages"),
                         Response::json(boost::json::object{
                             {"data", {{"message", {{"id", "m-1"}, {"conversation_id", 12}, {"local_id", id.toStdString()}}}}}}));
    QVERIFY(a.run(QStringLiteral("kvo_reply"), QStringLiteral("Dạ em gửi ạ")));
    // The second run differs only in outer spaces. It is not suppressed locally: it posts again,
    // but under the same id, so the backend can recognise the repeat.
    QVERIFY(a.run(QStringLiteral("kvo_reply"), QStringLiteral("  Dạ em gửi ạ  ")));
    const auto sent = a.to(QStringLiteral("/conversations/12/messages"));
    QCOMPARE(sent.size(), 2);
    for (const auto &request : sent) {
        // The reply id travels twice, as the idempotency header and as local_id in the body, and
        // the two must agree.
        QCOMPARE(request.header("Idempotency-Key"), id.toUtf8());
        const boost::json::object body = request.json()->as_object();
        QCOMPARE(body.at("local_id").as_string(), id.toStdString());
        // The trimmed text is sent in both runs, so the body stays the same as well as the key.
        QCOMPARE(body.at("text").as_string(), "Dạ em gửi ạ");
        QCOMPARE(body.at("type").as_string(), "text");
    }
}

void ConversationActionTest::refusesRepliesBeforeAnyRequest_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("input");
    // The letters leave nothing to trim, so the length alone causes the refusal.
    QTest::newRow("4001 characters") << "kvo_reply" << QString(4001, u'a');
    // Nothing remains after trimming, so this counts as no reply at all.
    QTest::newRow("spaces only") << "kvo_reply" << "   ";
    QTest::newRow("open is not an action here") << "kvo_open" << "";
    QTest::newRow("unknown action") << "kvo_delete" << "";
}

void ConversationActionTest::refusesRepliesBeforeAnyRequest()
{
    QFETCH(QString, action);
    QFETCH(QString, input);
    Action a;
    // Empties the journal of whatever the setup wrote, so that the later check sees only what the
    // action itself does to storage.
    a.fixture.storage->clearJournal();
    QVERIFY(!a.run(action, input));
    QCOMPARE(a.fixture.backend.requestCount(), 0);
    // A refused action must leave no trace in storage either, not just send nothing.
    QVERIFY(a.fixture.storage->journal().isEmpty());
}

void ConversationActionTest::readConfirmation_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("acknowledged true") << R"({"acknowledged":true,"through_message_id":"9"})" << true;
    // The key must be present and boolean, but its value does not decide: false with the right
    // message id is still a confirmation.
    QTest::newRow("acknowledged false") << R"({"acknowledged":false,"through_message_id":"9"})" << true;
    // The envelope is optional, and the number 9 matches the push's text "9".
    QTest::newRow("in an envelope, id as a number") << R"({"data":{"acknowledged":false,"through_message_id":9}})" << true;
    QTest::newRow("without acknowledged") << R"({"through_message_id":"9"})" << false;
    // The text "true" is not a boolean, so it counts like a missing key.
    QTest::newRow("acknowledged as text") << R"({"acknowledged":"true","through_message_id":"9"})" << false;
    QTest::newRow("another message") << R"({"acknowledged":true,"through_message_id":"10"})" << false;
}

void ConversationActionTest::readConfirmation()
{
    QFETCH(QString, answer);
    QFETCH(bool, confirmed);
    Action a;
    a.fixture.backend.on("POST", ClientFixture::api("/conversations/12/read"), Response::rawJson(answer.toUtf8()));
    // Scripted for every row, so a missing event request in the refused rows is the action's own
    // choice and not the result of an absent answer.
    a.fixture.backend.on("POST", ClientFixture::api("/notifications/77/read"), Response::json(boost::json::object{{"ok", true}}));
    // A read takes no input, so the text passed along must not change the outcome.
    QCOMPARE(a.run(QStringLiteral("kvo_read"), QStringLiteral("ignored")), confirmed);
    const auto read = a.to(QStringLiteral("/conversations/12/read"));
    QCOMPARE(read.size(), 1);
    // The request names the push's own message as the limit of what was read, not the newest one
    // in the conversation.
    QCOMPARE(read.first().json()->as_object().at("through_message_id").as_string(), "9");
    // The notification event is marked only after a confirmed read.
    QCOMPARE(a.to(QStringLiteral("/notifications/77/read")).size(), confirmed ? 1 : 0);
}

void ConversationActionTest::replyConfirmation_data()
{
    QTest::addColumn<QString>("answer"); // %1: the reply id
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("message object") << R"({"message":{"id":"m","conversation_id":"12","local_id":"%1"}})" << true;
    // The message may also be the whole answer, with client_message_id in place of local_id and
    // numbers for the ids.
    QTest::newRow("the answer itself") << R"({"id":5,"conversation_id":12,"client_message_id":"%1"})" << true;
    // Echoing the conversation and local id is not enough: without an id for the message, the
    // reply stays unconfirmed.
    QTest::newRow("no id") << R"({"message":{"conversation_id":"12","local_id":"%1"}})" << false;
    QTest::newRow("another conversation") << R"({"message":{"id":"m","conversation_id":"13","local_id":"%1"}})" << false;
    // One extra character before the id is enough to refuse, so the match is exact and not a
    // search within the text.
    QTest::newRow("another local id") << R"({"message":{"id":"m","conversation_id":"12","local_id":"x%1"}})" << false;
}

void ConversationActionTest::replyConfirmation()
{
    QFETCH(QString, answer);
    QFETCH(bool, confirmed);
    Action a;
    const QString id = a.push.replyId(QStringLiteral("Vâng"));
    // The reply id is put in for %1 at run time, since it depends on the push and on the reply
    // text.
    a.fixture.backend.on("POST", ClientFixture::api("/conversations/12/messages"), Response::rawJson(answer.arg(id).toUtf8()));
    QCOMPARE(a.run(QStringLiteral("kvo_reply"), QStringLiteral("Vâng")), confirmed);
}

void ConversationActionTest::otherProfileIsNeverActedOn()
{
    Action a;
    boost::json::object map = object(kPush);
    map["backend_profile"] = "zoviri";
    a.push = *ConversationPush::tryParse(map);
    QVERIFY(!a.run(QStringLiteral("kvo_read")));
    // A push of another user of the same profile neither.
    Action b;
    map = object(kPush);
    map["user_id"] = "43";
    b.push = *ConversationPush::tryParse(map);
    QVERIFY(!b.run(QStringLiteral("kvo_read")));
    // Counts cannot be negative, so a sum of zero proves that neither fixture received a request.
    QCOMPARE(a.fixture.backend.requestCount() + b.fixture.backend.requestCount(), 0);
}

void ConversationActionTest::expiredTokenSpendsTheGrant()
{
    Action a;
    boost::json::object map = sessionMap(companySpec());
    // The access token ends seven months before the grant below. The case relies on the test clock
    // standing between the two times, with the token expired and the grant still good.
    map["expires_at"] = "2025-06-01T00:00:00Z";
    const AuthSessionPtr expired = AuthSession::fromJson(map);
    waitForTask(a.fixture.store.saveSession(expired));
    const boost::json::object grant{{"action_grant", ("kvo1." + QString(80, u'g')).toStdString()},
                                    {"expires_at", "2026-01-01T01:00:00Z"}};
    // The storage key is derived from the session, so the grant is filed under the same session
    // that was just saved.
    a.fixture.storage->setValue(NotificationActionGrants::storageKey(*expired),
                                QString::fromStdString(boost::json::serialize(grant)));
    a.fixture.backend.on("POST", ClientFixture::api("/notifications/77/action"),
                         Response::json(boost::json::parse(R"({"ok":true,"data":{"acknowledged":true,"through_message_id":"9"}})")));
    QVERIFY(a.run(QStringLiteral("kvo_read")));
    // With the token expired, the read goes once to the event's action path and the ordinary read
    // path is not tried.
    QCOMPARE(a.to(QStringLiteral("/notifications/77/action")).size(), 1);
    QCOMPARE(a.to(QStringLiteral("/conversations/12/read")).size(), 0);
}

void ConversationActionTest::nativeActionMaps()
{
    Action a;
    // The data must be a map. Text is refused even when it holds a JSON object.
    QVariantMap notMap{{QStringLiteral("data"), QStringLiteral("{}")}, {QStringLiteral("action"), QStringLiteral("kvo_read")}};
    QVERIFY(!waitForTask(handleConversationNativeAction(notMap, a.context())));
    // The numeric version 1 is acceptable in itself, so the refusal comes from the missing ids.
    QVariantMap broken{{QStringLiteral("data"), QVariantMap{{QStringLiteral("kvo_notification_version"), 1}}},
                       {QStringLiteral("action"), QStringLiteral("kvo_read")}};
    QVERIFY(!waitForTask(handleConversationNativeAction(broken, a.context())));
    QCOMPARE(a.fixture.backend.requestCount(), 0);
}

void ConversationActionTest::backgroundResponses()
{
    Action a;
    a.fixture.backend.on("POST", ClientFixture::api("/conversations/12/read"),
                         Response::json(boost::json::parse(R"({"acknowledged":true,"through_message_id":"9"})")));
    a.fixture.backend.on("POST", ClientFixture::api("/notifications/77/read"), Response::json(boost::json::object{{"ok", true}}));
    auto notifications = std::make_shared<RecordingNotifications>();
    // The payload is the push's own action data as JSON, which is what the handler has to turn
    // back into a push.
    const QString payload = QString::fromStdString(boost::json::serialize(a.push.actionData()));
    waitForTask(kvoNotificationBackgroundResponse(NotificationResponse{41, QStringLiteral("kvo_read"), std::nullopt, payload},
                                                  notifications, a.context()));
    // A confirmed read removes notification 41 and raises nothing in its place.
    QCOMPARE(notifications->cancelled, std::vector<int>{41});
    QVERIFY(notifications->shown.empty());

    // Not confirmed: a notice for the conversation takes the notification's place.
    waitForTask(kvoNotificationBackgroundResponse(NotificationResponse{41, QStringLiteral("kvo_reply"), QStringLiteral(" "), payload},
                                                  notifications, a.context()));
    QCOMPARE(notifications->shown.size(), size_t(1));
    const LocalNotification &notice = notifications->shown.front();
    // The notice's id is derived from the push, not from the response's 41, so repeated failures
    // of one push share a single id.
    QCOMPARE(notice.id, a.push.failureId());
    QCOMPARE(notice.title, QStringLiteral("Chưa xác nhận thao tác"));
    QCOMPARE(notice.body, QStringLiteral("Mở hội thoại để kiểm tra hoặc thử lại."));
    // The notice carries the original payload, so it still leads to the same conversation.
    QCOMPARE(notice.payload, payload);

    // A payload that is no push does nothing at all.
    waitForTask(kvoNotificationBackgroundResponse(NotificationResponse{42, QStringLiteral("kvo_read"), std::nullopt,
                                                                       QStringLiteral("{}")},
                                                  notifications, a.context()));
    QCOMPARE(notifications->shown.size(), size_t(1));
    // The one entry is still the 41 from the confirmed read: neither the failed reply nor the
    // empty payload cancelled anything.
    QCOMPARE(notifications->cancelled.size(), size_t(1));
}

QTEST_GUILESS_MAIN(ConversationActionTest)
#include "conversation_action_test.moc"
