/*
 * Turns push JSON into local notifications and compares their texts, ids, audience and repeat
 * handling with what is expected. The slots parse raw JSON into a PushMessage or a
 * ConversationPush, pass it to the presentation functions, and read the outcome from a
 * RecordingNotifications list. The showing functions are coroutines, so waitForTask must run each
 * one to its end before that list is read. Slots share no mutable state: each builds its own
 * recorder, preferences and backend fixture, and only the constant kTask push is common to them.
 */
#include "core/notifications/push_presentation.h"
#include "core/notifications/push_target.h"
#include "push_test_util.h"

#include <QtTest>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;

namespace {

// Without a part this is a data-only delivery. The message id is fixed at "m-1", which
// notificationIds() expects as the fallback, and no sent time is given.
PushMessage message(const char *data, std::optional<PushNotificationPart> part = std::nullopt)
{
    return PushMessage{object(data), std::move(part), QStringLiteral("m-1"), std::nullopt};
}

// Exactly seven keys, and the slots depend on their values: user 42 must match the director
// session, and branch 7 must agree with the branch passed in or confirmed by the backend.
const char *const kTask = R"({"type":"internal.branch.task.assigned","event_id":"1","backend_profile":"erp-vxrp",
    "workspace_id":"1","user_id":"42","task_id":"5","internal_branch_id":"7"})";

} // namespace

class PushPresentationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void displayTexts_data();
    void displayTexts();
    void notificationIds();
    void standardNotifications();
    void richConversation();
    void branchTaskAlertsShowOnce();
    void branchTaskAlertsNeedVerification();
};

void PushPresentationTest::displayTexts_data()
{
    // Holds JSON text, which is parsed only when displayTexts() runs the row.
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("partTitle"); // "-": no notification part
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    // The customer's name comes trimmed from the data and wins over the part's title, while the
    // body is the fixed text for the type, not the one delivered.
    QTest::newRow("customer name from the data")
        << R"({"type":"message_received","title":" Chị Mai ","body":"Bạn có cập nhật mới"})" << "DEZUR UVODE"
        << "Chị Mai" << "Bạn có tin nhắn mới từ khách hàng.";
    // A title of blanks counts as missing. The part's title does not step in here; the type's own
    // default does.
    QTest::newRow("nothing usable") << R"({"type":"message_received","title":"  "})" << "Voriz Inbox" << "Tin nhắn mới"
                                    << "Bạn có tin nhắn mới từ khách hàng.";
    // For a lead the part's "A" beats the "B" in the data, unlike the customer message above.
    QTest::newRow("the part first") << R"({"type":"lead_created","title":"B"})" << "A" << "A" << "Bạn có một Lead mới cần xử lý.";
    // A JSON number is not turned into a title, although ids given as numbers are turned into
    // text.
    QTest::newRow("a number is no title") << R"({"type":"push_test","title":5})" << "-" << "Kiểm tra thông báo"
                                          << "DEZUR UVODE đã nhận thông báo thử.";
    QTest::newRow("branch task ignores its titles") << kTask << "Tiêu đề riêng" << "Công việc mới"
                                                    << "Mở Nội bộ để xem công việc được giao.";
    // Belonging to the branch task family is not enough: this event gets the generic pair, and its
    // title "X" is dropped.
    QTest::newRow("branch task event without a push")
        << R"({"type":"internal.branch.task.reviewed","title":"X"})" << "-" << "DEZUR UVODE" << "Bạn có cập nhật mới.";
    QTest::newRow("unknown type") << R"({"type":"whatever"})" << "-" << "DEZUR UVODE" << "Bạn có cập nhật mới.";
    // With no "type" key the event name is taken from "event_type", and the upper-case name finds
    // its own text instead of the generic pair.
    QTest::newRow("type from event_type") << R"({"event_type":"SLA_WARNING"})" << "-" << "Hội thoại sắp đến hạn trả lời"
                                          << "Hội thoại được giao cần phản hồi sớm.";
}

void PushPresentationTest::displayTexts()
{
    QFETCH(QString, data);
    QFETCH(QString, partTitle);
    QFETCH(QString, title);
    QFETCH(QString, body);
    std::optional<PushNotificationPart> part;
    // The dash keeps "no part at all" apart from a part whose title is empty.
    if (partTitle != u"-")
        part = PushNotificationPart{partTitle, std::nullopt};
    // The temporary byte array from toUtf8() lives until the end of this full expression, so the
    // pointer stays valid while message() parses it.
    QCOMPARE(notificationDisplayText(message(data.toUtf8().constData(), part)), (DisplayText{title, body}));
}

void PushPresentationTest::notificationIds()
{
    // One message shown as standard and as rich replaces itself.
    const PushMessage standard = message(R"({"type":"message_received","conversation_id":"12","message_id":"9",
        "workspace_id":"1","user_id":"42","backend_profile":"erp-vxrp"})");
    // Only the rich push has event_id 77. For both ids to agree, the event id must stay out of the
    // key for conversation messages.
    const ConversationPush rich = *ConversationPush::tryParse(object(R"({"kvo_notification_version":"1",
        "backend_profile":"erp-vxrp","workspace_id":"1","user_id":"42","conversation_id":"12","event_id":"77","message_id":"9"})"));
    QCOMPARE(localPushNotificationId(standard), rich.notificationId());

    const PushMessage task = message(kTask);
    // The hashed key is a compact JSON array in a fixed order, with the branch id as the number 7
    // and the other ids as strings. A different spelling or order gives a different id, and a
    // repeat would no longer replace the earlier notification.
    QCOMPARE(localPushNotificationId(task),
             hashedNotificationId(QStringLiteral(R"(["branch_task_v1","erp-vxrp","1","42",7,"5","1"])")));
    // The event id, else the platform's message id, with the type.
    QCOMPARE(localPushNotificationId(message(R"({"type":" lead_created ","event_id":55})")),
             hashedNotificationId(QStringLiteral("lead_created:55")));
    // Here "m-1" from message() fills in for the event id. In the check before, the type was
    // trimmed and the number 55 written as text.
    QCOMPARE(localPushNotificationId(message(R"({"type":"lead_created"})")),
             hashedNotificationId(QStringLiteral("lead_created:m-1")));
    // The internal room's messages, by kind.
    const int company = localPushNotificationId(message(R"({"type":"internal.chat.message","internal_message_id":"3",
        "workspace_id":"1","user_id":"42","backend_profile":"erp-vxrp"})"));
    // The key ends with internal_message_id 3, so separate messages in the room are keyed apart.
    QCOMPARE(company, hashedNotificationId(QStringLiteral(R"(["internal","erp-vxrp","1","42","1","3"])")));

    // With no type, event id or message id, the sent time makes the id: milliseconds modulo
    // 2147483646, plus 1. Three full cycles plus 4 leave 4, which gives 5.
    PushMessage bare{object("{}"), std::nullopt, QString(), QDateTime::fromMSecsSinceEpoch(2147483646LL * 3 + 4, Qt::UTC)};
    QCOMPARE(localPushNotificationId(bare), 5);
    // An exact multiple leaves 0, and the added 1 keeps the id from becoming 0.
    bare.sentTime = QDateTime::fromMSecsSinceEpoch(2147483646LL * 2, Qt::UTC);
    QCOMPARE(localPushNotificationId(bare), 1);
    // A time before 1970 needs a remainder that is not negative: -1 becomes 2147483645, plus 1 is
    // 2147483646. The plain % operator would leave -1 and give 0.
    bare.sentTime = QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC);
    QCOMPARE(localPushNotificationId(bare), 2147483646);

    // Hashed ids must be positive as well, even for an empty text.
    for (const char *text : {"", "a", "DEZUR UVODE", "inbox:1"}) {
        const int id = hashedNotificationId(QString::fromUtf8(text));
        QVERIFY(id > 0);
    }
}

void PushPresentationTest::standardNotifications()
{
    // The same recorder serves all the calls below, so the counts add up: 0 after the four refused
    // pushes, 2 after the two accepted ones.
    auto notifications = std::make_shared<RecordingNotifications>();
    const AuthSessionPtr employee = makeSession(companySpec());
    const AuthSessionPtr director = makeSession(directorSpec());
    waitForTask(showScopedStandardPushNotification(notifications, message(R"({"type":"message_sent"})"), employee));
    // The push names user 43 while the session belongs to user 42.
    waitForTask(showScopedStandardPushNotification(notifications, message(R"({"type":"lead_created","user_id":"43"})"), employee));
    // The owner is right, but the branch and the last flag keep their defaults. The later call
    // that passes 7 and true does show this push.
    waitForTask(showScopedStandardPushNotification(notifications, message(kTask), director));
    const PushMessage branchRoom = message(R"({"type":"internal.chat.message","internal_message_id":"3","internal_branch_id":"7",
        "workspace_id":"1","user_id":"42","backend_profile":"erp-vxrp"})");
    // The room message is for branch 7, so a director whose current branch is 8 does not get it.
    waitForTask(showScopedStandardPushNotification(notifications, branchRoom, director, 8));
    QCOMPARE(notifications->shown.size(), size_t(0));

    waitForTask(showScopedStandardPushNotification(notifications, branchRoom, director, 7));
    waitForTask(showScopedStandardPushNotification(notifications, message(kTask), director, 7, true));
    QCOMPARE(notifications->shown.size(), size_t(2));
    // The room message was shown first and the task second, so front() and back() below depend on
    // the order of the two calls.
    const LocalNotification &shown = notifications->shown.front();
    QCOMPARE(shown.title, QStringLiteral("Tin nhắn Nội bộ"));
    QCOMPARE(shown.style, NotificationStyle::standard);
    // A tap has only the payload to go by, so the payload must read back as a target that still
    // names the branch.
    const std::optional<PushTarget> tapped = PushTarget::tryFromPayload(shown.payload);
    QVERIFY(tapped);
    QCOMPARE(tapped->internalBranchId, QStringLiteral("7"));
    // A branch task's payload is the push itself.
    QCOMPARE(PushTarget::tryFromPayload(notifications->shown.back().payload)->branchTaskPush,
             BranchTaskPush::tryParse(object(kTask)));
}

void PushPresentationTest::richConversation()
{
    auto notifications = std::make_shared<RecordingNotifications>();
    const ConversationPush push = *ConversationPush::tryParse(object(R"({"kvo_notification_version":"1",
        "backend_profile":"erp-vxrp","workspace_id":"1","user_id":"42","conversation_id":"12","event_id":"77",
        "message_id":"9","sender_name":"Lan","channel_name":"Trang A","badge":"4"})"));
    // The ownership check is a callable that returns a task. When it answers false, nothing may
    // reach the recorder; the same push is shown once it answers true.
    waitForTask(showRichConversation(notifications, push, [] { return answer(false); }));
    QVERIFY(notifications->shown.empty());
    waitForTask(showRichConversation(notifications, push, [] { return answer(true); }));
    QCOMPARE(notifications->shown.size(), size_t(1));
    const LocalNotification &shown = notifications->shown.front();
    QCOMPARE(shown.id, push.notificationId());
    QCOMPARE(shown.title, QStringLiteral("Lan"));
    QCOMPARE(shown.subtitle, QStringLiteral("Trang A"));
    // The badge arrives as the string "4" and must come out as a number.
    QCOMPARE(shown.badge, 4);
    QCOMPARE(shown.thread, push.thread());
    QCOMPARE(shown.actions, (QStringList{"kvo_reply", "kvo_read", "kvo_open"}));
    // The payload and the action data must both read back as the same push, so a tap and an action
    // button lead to the same conversation.
    QCOMPARE(ConversationPush::fromPayload(shown.payload), ConversationPush::tryParse(push.actionData()));
}

void PushPresentationTest::branchTaskAlertsShowOnce()
{
    ClientFixture fixture(BackendProfile::company);
    // The session has to be saved before the client is built, because the client is tied to this
    // session's principal namespace.
    const AuthSessionPtr session = fixture.save(directorSpec());
    auto client = std::make_shared<ApiClient>(fixture.config, fixture.store,
                                              ApiClientOptions::signedIn(session->principalNamespace()));
    confirmBranchTask(fixture.backend);
    auto notifications = std::make_shared<RecordingNotifications>();
    auto preferences = std::make_shared<InMemoryPreferences>();
    QStringList stored;
    // Starting with 130 stored keys lets the size check below test the cap on the list.
    for (int i = 0; i < 130; ++i)
        stored << QStringLiteral("old-%1").arg(i);
    preferences->setStringList(BranchTaskAlerts::preferenceKey, stored);
    const OwnershipCheck owns = [] { return answer(true); };

    // A delivery with a notification part is the platform's to show.
    waitForTask(BranchTaskAlerts::show(notifications, message(kTask, PushNotificationPart{}), session, client, owns, preferences));
    // The skipped delivery must not store its key either, or the next one for the same task would
    // be held back as a repeat.
    QVERIFY(notifications->shown.empty());

    waitForTask(BranchTaskAlerts::show(notifications, message(kTask), session, client, owns, preferences));
    waitForTask(BranchTaskAlerts::show(notifications, message(kTask), session, client, owns, preferences));
    QCOMPARE(notifications->shown.size(), size_t(1));
    QCOMPARE(notifications->shown.front().title, QStringLiteral("Công việc mới"));
    const QStringList kept = *preferences->stringList(BranchTaskAlerts::preferenceKey);
    QCOMPARE(kept.size(), BranchTaskAlerts::kept);
    // The new key goes in front and "old-0", the former first entry, moves to second place.
    QCOMPARE(kept.first(), BranchTaskAlerts::alertKey(*BranchTaskPush::tryParse(object(kTask)), *session));
    QCOMPARE(kept.at(1), QStringLiteral("old-0"));
    // The second delivery was stopped by the stored key, before asking the backend.
    QCOMPARE(fixture.backend.requestsTo(ClientFixture::api("/internal/tasks/5")).size(), 1);
}

void PushPresentationTest::branchTaskAlertsNeedVerification()
{
    ClientFixture fixture(BackendProfile::company);
    const AuthSessionPtr session = fixture.save(directorSpec());
    auto client = std::make_shared<ApiClient>(fixture.config, fixture.store,
                                              ApiClientOptions::signedIn(session->principalNamespace()));
    // Both features are on and ownership is confirmed, but the backend names branch 9 while the
    // push says 7. That mismatch alone must stop the alert.
    fixture.backend.on("GET", ClientFixture::api("/users/me/capabilities"),
                       Response::json(boost::json::parse(R"({"branch_internal_tasks":true,"branch_internal_task_push":true,
                           "branch_internal_branch_id":9})")));
    auto notifications = std::make_shared<RecordingNotifications>();
    auto preferences = std::make_shared<InMemoryPreferences>();
    waitForTask(BranchTaskAlerts::show(notifications, message(kTask), session, client, [] { return answer(true); },
                                       preferences));
    QVERIFY(notifications->shown.empty());
    // No key is stored for an alert that was not shown, so a later delivery of the task is not
    // taken for a repeat.
    QCOMPARE(preferences->stringList(BranchTaskAlerts::preferenceKey), std::nullopt);
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(PushPresentationTest)
#include "push_presentation_test.moc"
