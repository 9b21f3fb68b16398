/*
 * Pins down how a conversation push is read from loosely typed JSON, and the ids and ownership
 * derived from it. Each case copies one complete payload, changes a key or two and parses it
 * again. Routing keys are strict and a bad one rejects the whole push, while display values such
 * as sender, time and badge fall back or are left out. The identifier cases fix which inputs a
 * notification or reply id depends on, because repeated deliveries and sends rely on equal ids.
 */
#include "core/notifications/conversation_push.h"
#include "push_test_util.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Returns a fresh object on each call, so a case can edit its copy without affecting another.
boost::json::object pushMap()
{
    return object(R"({"kvo_notification_version":"1","backend_profile":"erp-vxrp","workspace_id":"1","user_id":"42",
        "conversation_id":"12","event_id":"77","message_id":"9","sender_name":"Lan","channel_name":"Trang tuyển dụng",
        "message_text":"Chào anh","created_at":"2026-03-02 08:15:00","badge":"3"})");
}

} // namespace

class ConversationPushTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parses();
    void rejects_data();
    void rejects();
    void bodies_data();
    void bodies();
    void badges_data();
    void badges();
    void identifiers();
    void belongs();
};

void ConversationPushTest::parses()
{
    const std::optional<ConversationPush> push = ConversationPush::tryParse(pushMap());
    QVERIFY(push);
    QCOMPARE(push->senderName, QStringLiteral("Lan"));
    QCOMPARE(push->bodyText, QStringLiteral("Chào anh"));
    // The timestamp has no zone and is read as UTC, not as local time.
    QCOMPARE(push->createdAt, QDateTime(QDate(2026, 3, 2), QTime(8, 15), Qt::UTC));
    QCOMPARE(push->badge, 3);

    boost::json::object map = pushMap();
    // Numbers are accepted for the version, and ids may be padded: " 12 " is stored as "12".
    map["kvo_notification_version"] = 1;
    map["conversation_id"] = " 12 ";
    map.erase("sender_name");
    map["created_at"] = "not a time";
    const std::optional<ConversationPush> lenient = ConversationPush::tryParse(map);
    QVERIFY(lenient);
    QCOMPARE(lenient->conversationId, QStringLiteral("12"));
    // A missing sender gets a general name, so the notification still has something to show.
    QCOMPARE(lenient->senderName, QStringLiteral("Khách hàng"));
    // An unreadable time is dropped without rejecting the push.
    QCOMPARE(lenient->createdAt, std::nullopt);

    // What a shown notification carries back is itself a push.
    const std::optional<ConversationPush> back = ConversationPush::tryParse(push->actionData());
    QVERIFY(back);
    QCOMPARE(back->notificationId(), push->notificationId());
    // Valid JSON that is not an object and broken JSON both give an empty result instead of an
    // exception.
    QCOMPARE(ConversationPush::fromPayload(QStringLiteral("[1]")), std::nullopt);
    QCOMPARE(ConversationPush::fromPayload(QStringLiteral("{")), std::nullopt);
}

void ConversationPushTest::rejects_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("json"); // the member's JSON value; empty removes it
    QTest::newRow("version 2") << "kvo_notification_version" << R"("2")";
    // The version is matched as text, so "1.0" is not the same as "1", although both are the
    // number one.
    QTest::newRow("version 1.0") << "kvo_notification_version" << R"("1.0")";
    // Unlike the ids, the version text is not trimmed.
    QTest::newRow("version with a space") << "kvo_notification_version" << R"(" 1")";
    QTest::newRow("no version") << "kvo_notification_version" << "";
    // This row adds a key that the base payload lacks: the source alone can disqualify an
    // otherwise valid push.
    QTest::newRow("personal zalo") << "source" << R"("zalo_personal")";
    // A padded id is repaired, but a leading zero, a sign or an inner space is refused, so one id
    // cannot appear in two spellings.
    QTest::newRow("leading zero") << "event_id" << R"("077")";
    QTest::newRow("sign") << "message_id" << R"("+9")";
    QTest::newRow("space inside") << "conversation_id" << R"("1 2")";
    // The value is above the signed 64-bit maximum of 9223372036854775807.
    QTest::newRow("20 digits") << "user_id" << R"("12345678901234567890")";
    QTest::newRow("no workspace") << "workspace_id" << "";
    // Trimming leaves nothing, and an empty profile is as bad as a missing one.
    QTest::newRow("empty profile") << "backend_profile" << R"("  ")";
}

void ConversationPushTest::rejects()
{
    QFETCH(QString, key);
    QFETCH(QString, json);
    boost::json::object map = pushMap();
    if (json.isEmpty())
        map.erase(key.toStdString());
    else
        map[key.toStdString()] = boost::json::parse(json.toStdString());
    QCOMPARE(ConversationPush::tryParse(map), std::nullopt);
}

void ConversationPushTest::bodies_data()
{
    QTest::addColumn<QString>("messageText");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("attachment");
    QTest::addColumn<QString>("shown");
    // The message text wins over the prepared body, which wins over the attachment. Each later row
    // blanks the higher choices to reach the next one.
    QTest::newRow("text first") << "Xin chào" << "Tin mới" << "image" << "Xin chào";
    QTest::newRow("prepared body") << "" << "Tin mới" << "image" << "Tin mới";
    QTest::newRow("image") << "" << "" << "image" << "Đã gửi một ảnh";
    QTest::newRow("voice") << "" << "" << "voice" << "Đã gửi một tin nhắn thoại";
    QTest::newRow("document") << "" << "" << "document" << "Đã gửi một tệp";
    QTest::newRow("sticker") << "" << "" << "sticker" << "Đã gửi một nhãn dán";
    // Attachment types match by exact case, so "IMAGE" gets the same general line as an unknown
    // type.
    QTest::newRow("capitals") << "" << "" << "IMAGE" << "Bạn có tin nhắn mới.";
    QTest::newRow("unknown") << "" << "" << "gif" << "Bạn có tin nhắn mới.";
}

void ConversationPushTest::bodies()
{
    QFETCH(QString, messageText);
    QFETCH(QString, body);
    QFETCH(QString, attachment);
    QFETCH(QString, shown);
    boost::json::object map = pushMap();
    map["message_text"] = messageText.toStdString();
    map["body"] = body.toStdString();
    map["attachment_type"] = attachment.toStdString();
    QCOMPARE(ConversationPush::tryParse(map)->bodyText, shown);
}

void ConversationPushTest::badges_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("badge"); // -1: none
    QTest::newRow("zero") << R"("0")" << 0;
    QTest::newRow("number") << "12" << 12;
    // Text may carry a hexadecimal prefix: 0x1F is 1 * 16 + 15 = 31.
    QTest::newRow("hexadecimal") << R"("0x1F")" << 31;
    QTest::newRow("plus sign") << R"("+5")" << 5;
    QTest::newRow("10000") << R"("10000")" << -1;
    QTest::newRow("-1") << R"("-1")" << -1;
    // Boost.JSON parses 2.0 as a double, and a real is refused even when its value is whole.
    QTest::newRow("real") << "2.0" << -1;
    QTest::newRow("text") << R"("nhiều")" << -1;
}

void ConversationPushTest::badges()
{
    QFETCH(QString, json);
    QFETCH(int, badge);
    boost::json::object map = pushMap();
    map["badge"] = boost::json::parse(json.toStdString());
    // Dereferencing here also proves that a bad badge does not reject the push: only the badge
    // itself is missing.
    const std::optional<int> read = ConversationPush::tryParse(map)->badge;
    QCOMPARE(read.value_or(-1), badge);
}

void ConversationPushTest::identifiers()
{
    const ConversationPush push = *ConversationPush::tryParse(pushMap());
    // The id can be computed from conversation, message, profile, user and workspace alone, so
    // code without the push arrives at the same one.
    QCOMPARE(push.notificationId(),
             ConversationPush::inboxMessageNotificationId(QStringLiteral("12"), QStringLiteral("9"),
                                                          QStringLiteral("erp-vxrp"), QStringLiteral("42"),
                                                          QStringLiteral("1")));
    // The upper bound is 2^28 - 1, so the id stays positive in a signed 32-bit integer.
    QVERIFY(push.notificationId() >= 0 && push.notificationId() <= 268435455);
    QVERIFY(push.failureId() != push.notificationId());
    QCOMPARE(push.thread().size(), 64);

    const QString reply = push.replyId(QStringLiteral("Dạ em gửi ạ"));
    // Outer spaces and the newline are trimmed before the id is made, so a resend with stray
    // whitespace keeps its id.
    QCOMPARE(push.replyId(QStringLiteral("  Dạ em gửi ạ \n")), reply);
    QVERIFY(push.replyId(QStringLiteral("Dạ em gửi")) != reply);
    // A name-based UUID of version 5, in its text form.
    QCOMPARE(QUuid::fromString(reply).version(), QUuid::Sha1);
    // Parsing and printing again gives identical text, which fixes the form as lower case without
    // braces.
    QCOMPARE(QUuid::fromString(reply).toString(QUuid::WithoutBraces), reply);
    boost::json::object otherEvent = pushMap();
    otherEvent["event_id"] = "78";
    // The event is part of the id, so the same words in answer to another event count as a new
    // reply.
    QVERIFY(ConversationPush::tryParse(otherEvent)->replyId(QStringLiteral("Dạ em gửi ạ")) != reply);
}

void ConversationPushTest::belongs()
{
    const ConversationPush push = *ConversationPush::tryParse(pushMap());
    QVERIFY(push.belongsTo(*makeSession(companySpec())));
    QVERIFY(!push.belongsTo(*makeSession(companySpec(QStringLiteral("43")))));
    // A branch task push with the same profile, workspace and user accepts this session, so
    // matching ids alone are not enough for a conversation push.
    QVERIFY(!push.belongsTo(*makeSession(directorSpec())));
    SessionSpec zoviri = companySpec();
    zoviri.profile = BackendProfile::zoviri;
    QVERIFY(!push.belongsTo(*makeSession(zoviri)));
}

QTEST_GUILESS_MAIN(ConversationPushTest)
#include "conversation_push_test.moc"
