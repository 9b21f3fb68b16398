/*
 * Reads push targets from data maps, stored payloads and links, then checks which session and
 * which internal branch they fit. Reading and permission are separate steps: fromData() yields a
 * target even for a map whose owner is wrong or missing, and belongsTo() or
 * acceptsInternalBranch() decides afterwards. tryFromPayload() and tryFromUri() are stricter and
 * return nothing for input that does not qualify. Most rules sit in tables, where neighbouring
 * rows often differ in one detail that turns the answer.
 */
#include "core/notifications/conversation_push.h"
#include "core/notifications/push_target.h"
#include "push_test_util.h"

#include <QtTest>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;

class PushTargetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsDataMaps();
    void profileDefaultsByType();
    void payloadsRoundTrip_data();
    void payloadsRoundTrip();
    void links_data();
    void links();
    void ownership_data();
    void ownership();
    void internalBranches();
};

void PushTargetTest::readsDataMaps()
{
    // One map covers several reading rules: the type comes from event_type, texts are trimmed,
    // numbers become text, and blanks count as missing.
    const PushTarget target = PushTarget::fromData(object(R"({"event_type":" lead_created ","lead_id":5,
        "conversation_id":"  ","conversationId":"9","workspace_id":" 1 ","user_id":"42","source":"zalo",
        "internal_branch_id":null,"task_id":""})"));
    QCOMPARE(target.type, QStringLiteral("lead_created"));
    QCOMPARE(target.leadId, QStringLiteral("5"));
    // A present but blank conversation_id wins over the camel-case key.
    QCOMPARE(target.conversationId, std::nullopt);
    QCOMPARE(target.workspaceId, QStringLiteral("1"));
    // A key that is present but null gives an empty string, not a missing value. This keeps it
    // apart from a map without the key, and ownership() relies on the difference.
    QCOMPARE(target.internalBranchId, QString());
    // An empty task_id, by contrast, is the same as none.
    QCOMPARE(target.taskId, std::nullopt);
    QCOMPARE(target.requestedLeadId(), QStringLiteral("5"));
    QVERIFY(!PushTarget::fromData(object(R"({"type":"message_sent"})")).requestedLeadId());
    // The dot and the capitals make no difference to recognising a technical delivery.
    QVERIFY(PushTarget::fromData(object(R"({"type":"Message.Sent"})")).isTechnicalDelivery());
}

void PushTargetTest::profileDefaultsByType()
{
    // A customer message without a profile gets the company one.
    QCOMPARE(PushTarget::fromData(object(R"({"type":"message_received"})")).backendProfileId, QStringLiteral("erp-vxrp"));
    const PushTarget internal = PushTarget::fromData(object(R"({"type":"internal.chat.message","internal_message_id":"3",
        "workspace_id":"1","user_id":"42"})"));
    // An internal message gets no default profile. It stays empty, so the target belongs to no
    // company session even though workspace and user are given.
    QCOMPARE(internal.backendProfileId, QString());
    QVERIFY(!internal.belongsTo(*makeSession(companySpec())));
    // Given as it stands, untrimmed.
    QCOMPARE(PushTarget::fromData(object(R"({"backend_profile":" zoviri"})")).backendProfileId, QStringLiteral(" zoviri"));
}

void PushTargetTest::payloadsRoundTrip_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("target");
    // Valid JSON, but not an object, so there are no keys to read.
    QTest::newRow("array") << "[1,2]" << false;
    QTest::newRow("not json") << "conversation 12" << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("conversation")
        << R"({"conversation_id":"12","type":"message_received","backend_profile":"erp-vxrp","workspace_id":"1","user_id":"42"})"
        << true;
    // Once the version key is there, the payload has to be a valid conversation push. It does not
    // fall back to being read as an ordinary map.
    QTest::newRow("claims the schema but is not valid")
        << R"({"kvo_notification_version":"2","conversation_id":"12"})" << false;
    // The version may be the number 1 as well as the string "1".
    QTest::newRow("valid conversation push")
        << R"({"kvo_notification_version":1,"backend_profile":"erp-vxrp","workspace_id":"1","user_id":"42",
              "conversation_id":"12","event_id":"7","message_id":"9"})"
        << true;
}

void PushTargetTest::payloadsRoundTrip()
{
    QFETCH(QString, payload);
    QFETCH(bool, target);
    const std::optional<PushTarget> read = PushTarget::tryFromPayload(payload);
    QCOMPARE(read.has_value(), target);
    if (!read)
        return;
    // Writing the target out and reading it again must give an equal target, or a stored
    // notification would open something else than the push did.
    const QString written = QString::fromStdString(boost::json::serialize(read->toJson()));
    QCOMPARE(PushTarget::tryFromPayload(written), read);
    // Holds for both accepted rows, since each of them names conversation 12.
    QCOMPARE(read->conversationId, QStringLiteral("12"));
}

void PushTargetTest::links_data()
{
    QTest::addColumn<QString>("link");
    // "none", or the fields of the target: type|conversation|lead|profile
    QTest::addColumn<QString>("expected");
    // Carries exactly the seven keys of a branch task push. The rows built from it add one more
    // pair and must be refused.
    const QString task = QStringLiteral("zovirileads://push?type=internal.branch.task.assigned&event_id=1&backend_profile=erp-vxrp"
                                        "&workspace_id=1&user_id=42&task_id=5&internal_branch_id=7");
    QTest::newRow("lead request") << "zovirileads://push?type=lead_created&lead_id=5&backend_profile=erp-vxrp"
                                  << "lead_created||5|erp-vxrp";
    // The source is given twice and only the second value is the personal one. Looking at the
    // first value alone would let the link through.
    QTest::newRow("personal zalo")
        << "zovirileads://push?type=lead_created&lead_id=5&backend_profile=erp-vxrp&source=x&source=zalo_personal" << "none";
    QTest::newRow("branch task") << task << "internal.branch.task.assigned|||erp-vxrp";
    // Refused even though the repeated value is the same 5, because each key may occur only once.
    QTest::newRow("branch task, a key repeated") << task + "&task_id=5" << "none";
    QTest::newRow("branch task, an eighth key") << task + "&title=x" << "none";
    // Web links have no type parameter; the id they carry sets it to "conversation". The slash
    // after the path is accepted.
    QTest::newRow("web inbox") << "https://erp.vxrp.vn/inbox/?conversation_id=12" << "conversation|12||erp-vxrp";
    // 443 is the default port for https, so naming it changes nothing, while 8443 below is
    // refused.
    QTest::newRow("web inbox, explicit port") << "https://erp.vxrp.vn:443/inbox?conversation_id=12"
                                              << "conversation|12||erp-vxrp";
    // The profile does not follow from the domain name: this host leads to erp-vxrp, and the api
    // host in the next row to zoviri.
    QTest::newRow("maker's web host") << "https://erp.zoviri.vn/inbox?conversation_id=12" << "conversation|12||erp-vxrp";
    QTest::newRow("zoviri host") << "https://api.zoviri.vn/vudar?lead_id=3" << "lead||3|zoviri";
    // Ids must be in their plain decimal form, so 012 is not read as 12.
    QTest::newRow("leading zero") << "https://erp.vxrp.vn/inbox?conversation_id=012" << "none";
    // Two different ids leave no single conversation to open, so neither is chosen.
    QTest::newRow("two ids") << "https://erp.vxrp.vn/inbox?conversation_id=12&conversation_id=13" << "none";
    QTest::newRow("other port") << "https://erp.vxrp.vn:8443/inbox?conversation_id=12" << "none";
    QTest::newRow("fragment") << "https://erp.vxrp.vn/inbox?conversation_id=12#x" << "none";
    QTest::newRow("user information") << "https://a@erp.vxrp.vn/inbox?conversation_id=12" << "none";
    // The host must match as a whole. This one merely begins with a known name.
    QTest::newRow("foreign host") << "https://erp.vxrp.vn.evil.example/inbox?conversation_id=12" << "none";
    QTest::newRow("plain http") << "http://erp.vxrp.vn/inbox?conversation_id=12" << "none";
    QTest::newRow("other path") << "https://erp.vxrp.vn/inbox/12" << "none";
    QTest::newRow("other scheme") << "file:///etc/passwd" << "none";
    // The scheme alone is not enough; the host part must be "push".
    QTest::newRow("our scheme, other host") << "zovirileads://open?type=lead&lead_id=5" << "none";
}

void PushTargetTest::links()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);
    const std::optional<PushTarget> target = PushTarget::tryFromUri(QUrl(link));
    if (expected == u"none") {
        QVERIFY2(!target, qPrintable(link));
        return;
    }
    // Checked before the target is read through the pointer operator below.
    QVERIFY2(target, qPrintable(link));
    // split() keeps empty parts, so positions stay fixed: "lead_created||5|erp-vxrp" gives four
    // fields, with an empty conversation at index 1.
    const QStringList fields = expected.split(u'|');
    QCOMPARE(target->type, fields[0]);
    QCOMPARE(target->conversationId.value_or(QString()), fields[1]);
    QCOMPARE(target->leadId.value_or(QString()), fields[2]);
    QCOMPARE(target->backendProfileId, fields[3]);
}

void PushTargetTest::ownership_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("who"); // employee, director, zoviri, other-user
    QTest::addColumn<bool>("belongs");
    // Names no user or workspace, so it suits the employee with id 42 as well as the one with id
    // 43. Owner ids that are given must match, as the rows with user 43 and workspace 2 show.
    const QString message = QStringLiteral(R"({"type":"message_received","conversation_id":"12"})");
    QTest::newRow("message without owner ids, employee") << message << "employee" << true;
    QTest::newRow("message without owner ids, other user") << message << "other-user" << true;
    QTest::newRow("message of another profile") << message << "zoviri" << false;
    // Customer messages are not for directors, whoever the user is.
    QTest::newRow("message for a director") << message << "director" << false;
    QTest::newRow("message of another user")
        << R"({"type":"message_received","user_id":"43"})" << "employee" << false;
    QTest::newRow("message of another workspace")
        << R"({"type":"message_received","workspace_id":"2"})" << "employee" << false;
    QTest::newRow("personal zalo") << R"({"type":"message_received","source":"zalo_personal"})" << "employee" << false;
    // The push belongs to the director whose id is in user_id, here 42. The employee_id 77 plays
    // no part in finding the owner.
    const QString checkIn = QStringLiteral(R"({"type":"smart_attendance_check_in","workspace_id":"1","user_id":"42",
        "employee_id":"77","work_date":"2026-03-02"})");
    QTest::newRow("attendance, director") << checkIn << "director" << true;
    QTest::newRow("attendance, another director") << checkIn << "other-user" << false;
    QTest::newRow("attendance without a day")
        << R"({"type":"smart_attendance_check_in","workspace_id":"1","user_id":"42","employee_id":"77"})" << "director" << false;
    // Attendance may not be mixed with another destination, so an added conversation spoils an
    // otherwise valid push.
    QTest::newRow("attendance with a conversation")
        << R"({"type":"smart_attendance_check_in","workspace_id":"1","user_id":"42","employee_id":"77",
              "work_date":"2026-03-02","conversation_id":"4"})" << "director" << false;
    // Internal messages must name their user, unlike customer messages, where a missing owner is
    // accepted.
    QTest::newRow("internal message, missing user")
        << R"({"type":"internal.chat.message","backend_profile":"erp-vxrp","workspace_id":"1","internal_message_id":"3"})"
        << "employee" << false;
    QTest::newRow("internal message")
        << R"({"type":"internal.chat.message","backend_profile":"erp-vxrp","workspace_id":"1","user_id":"42",
              "internal_message_id":"3"})" << "employee" << true;
    QTest::newRow("internal message, workspace 2")
        << R"({"type":"internal.chat.message","backend_profile":"erp-vxrp","workspace_id":"2","user_id":"42",
              "internal_message_id":"3"})" << "employee" << false;
    const QString branchMessage = QStringLiteral(R"({"type":"internal.chat.message","backend_profile":"erp-vxrp",
        "workspace_id":"1","user_id":"42","internal_message_id":"3","internal_branch_id":"7"})");
    QTest::newRow("branch room message, director") << branchMessage << "director" << true;
    // The same message belongs to the director without the lead; a branch room message may not
    // point to a lead as well.
    QTest::newRow("branch room message with a lead")
        << R"({"type":"internal.chat.message","backend_profile":"erp-vxrp","workspace_id":"1","user_id":"42",
              "internal_message_id":"3","internal_branch_id":"7","lead_id":"1"})" << "director" << false;
    // Without the branch key this message would belong to the employee, as in the row "internal
    // message". A null branch is not taken to mean the company room.
    QTest::newRow("branch id null")
        << R"({"type":"internal.chat.message","backend_profile":"erp-vxrp","workspace_id":"1","user_id":"42",
              "internal_message_id":"3","internal_branch_id":null})" << "employee" << false;
    const QString task = QStringLiteral(R"({"type":"internal.branch.task.assigned","event_id":"1","backend_profile":"erp-vxrp",
        "workspace_id":"1","user_id":"42","task_id":"5","internal_branch_id":"7"})");
    QTest::newRow("branch task") << task << "director" << true;
    QTest::newRow("branch task of another user") << task << "other-user" << false;
    // The seven keys must stand alone, so even a harmless title makes the push invalid.
    QTest::newRow("branch task with an extra key")
        << R"({"type":"internal.branch.task.assigned","event_id":"1","backend_profile":"erp-vxrp","workspace_id":"1",
              "user_id":"42","task_id":"5","internal_branch_id":"7","title":"x"})" << "director" << false;
}

void PushTargetTest::ownership()
{
    QFETCH(QString, data);
    QFETCH(QString, who);
    QFETCH(bool, belongs);
    // Starts as the company employee with id 42, which is what the "employee" rows use unchanged.
    SessionSpec spec = companySpec();
    if (who == u"director")
        spec = directorSpec();
    else if (who == u"other-user")
        spec = directorSpec(QStringLiteral("43"));
    else if (who == u"zoviri")
        spec.profile = BackendProfile::zoviri;
    // Other users are directors by default, but a director is refused any customer message.
    // Without this switch to an employee, the row "message without owner ids, other user" would
    // yield false for the wrong reason.
    if (who == u"other-user" && data.contains(u"message_received"))
        spec = companySpec(QStringLiteral("43"));
    const PushTarget target = PushTarget::fromData(object(data.toUtf8().constData()));
    QCOMPARE(target.belongsTo(*makeSession(spec)), belongs);
}

void PushTargetTest::internalBranches()
{
    const PushTarget branch = PushTarget::fromData(object(R"({"type":"internal.chat.message","internal_message_id":"3",
        "internal_branch_id":"7"})"));
    QVERIFY(branch.acceptsInternalBranch(7));
    QVERIFY(!branch.acceptsInternalBranch(8));
    // A branch message needs a known, equal branch; not knowing the current branch counts as a
    // mismatch.
    QVERIFY(!branch.acceptsInternalBranch(std::nullopt));
    // A message without a branch fits a session that has none.
    QVERIFY(PushTarget::fromData(object(R"({"type":"internal.chat.message"})")).acceptsInternalBranch(std::nullopt));
    // The branch id is turned from "7" into a number, while the message id stays text.
    QCOMPARE(branch.internalTarget()->branchId, 7);
    QCOMPARE(branch.internalTarget()->messageId, QStringLiteral("3"));
    // A branch task event without a valid branch task push names nothing.
    QVERIFY(!PushTarget::fromData(object(R"({"type":"internal.branch.task.assigned","task_id":"5",
        "internal_branch_id":"7"})")).internalTarget());
}

// No slot needs a window, so a core application is enough.
QTEST_GUILESS_MAIN(PushTargetTest)
#include "push_target_test.moc"
