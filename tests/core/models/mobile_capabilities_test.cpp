/*
 * Checks how MobileCapabilities::fromJson turns a JSON object into rights, ids and a role, and
 * which members must agree before a right is granted. The table test pairs a JSON text with a
 * reader that picks a single value out of the result, and QVariant lets flags, ids and texts share
 * one test body. Two further tests build their objects directly: one for the spelling of the role,
 * one for members of the wrong type. Many rows start from a text that grants the right and change
 * one member, so a failing row points at the condition that broke.
 */
#include "core/models/mobile_capabilities.h"

#include <QtTest>
#include <boost/json/parse.hpp>

#include <functional>

using namespace vudar;

namespace {

// Malformed text, or a top level that is not an object, throws here before fromJson runs, so a
// typo in a row shows up as an exception and not as a wrong value.
MobileCapabilities parse(const char *json)
{
    return MobileCapabilities::fromJson(boost::json::parse(json).as_object());
}

using Read = std::function<QVariant(const MobileCapabilities &)>;

// An absent id becomes an invalid QVariant, which keeps "no branch" apart from a branch with the
// number 0.
QVariant optionalId(const std::optional<qint64> &id)
{
    return id ? QVariant(*id) : QVariant();
}

// Keeps three states apart: true, false, and an invalid QVariant for unknown. A plain bool would
// merge the last two.
QVariant optionalBool(const std::optional<bool> &flag)
{
    return flag ? QVariant(*flag) : QVariant();
}

// A director whose branch CRM reading is fully granted; rows vary one member.
constexpr const char *crmDirector = R"({"role_code":"branch_director","branch_crm_read":true,"view_inbox":true,
    "view_workspace":false,"read_scope":"assigned","branch_crm_branch_id":7})";

} // namespace

// Lets a table column and QFETCH carry the std::function. The macro specialises a Qt template, so
// it has to stand outside any namespace.
Q_DECLARE_METATYPE(Read)

class MobileCapabilitiesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before rules() because of the _data suffix. The streamed types must match
    // the columns exactly: a bare literal would be streamed as a QString, hence the QByteArray
    // around the JSON texts.
    void rules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Read>("read");
        QTest::addColumn<QVariant>("expected");

        const Read workspace = [](const MobileCapabilities &c) { return QVariant(c.viewWorkspace); };
        const Read crmBranch = [](const MobileCapabilities &c) { return optionalId(c.branchCrmBranchId); };
        const Read internalBranch = [](const MobileCapabilities &c) { return optionalId(c.branchInternalBranchId); };
        const Read leadStage = [](const MobileCapabilities &c) { return QVariant(c.branchCrmUpdateLeadStage); };
        const Read assignLead = [](const MobileCapabilities &c) { return QVariant(c.branchCrmAssignLead); };
        const Read inbox = [](const MobileCapabilities &c) { return optionalBool(c.viewInbox); };
        const Read zalo = [](const MobileCapabilities &c) { return QVariant(c.personalZaloScopedReplay); };
        const Read role = [](const MobileCapabilities &c) { return c.roleCode ? QVariant(*c.roleCode) : QVariant(); };
        const Read send = [](const MobileCapabilities &c) { return QVariant(c.sendMessages); };

        // Two members decide together: the same view_workspace value of true gives true with the
        // scope "workspace" and false with "assigned".
        QTest::newRow("workspace needs read scope workspace")
            << QByteArray(R"({"view_workspace":true,"read_scope":"workspace"})") << workspace << QVariant(true);
        QTest::newRow("workspace with assigned scope")
            << QByteArray(R"({"view_workspace":true,"read_scope":"assigned"})") << workspace << QVariant(false);
        // Only a JSON true switches this flag on. The text "true" and the number 1 both read as
        // false, unlike can_edit in QuickReply, which accepts 1 and "YES".
        QTest::newRow("flag given as text") << QByteArray(R"({"send_messages":"true"})") << send << QVariant(false);
        QTest::newRow("flag given as 1") << QByteArray(R"({"send_messages":1})") << send << QVariant(false);

        QTest::newRow("crm branch for a granted director") << QByteArray(crmDirector) << crmBranch << QVariant(qint64(7));
        // Differs from crmDirector only in leaving out view_workspace. The branch id is then
        // withheld, so an absent member does not count as an explicit false.
        QTest::newRow("crm branch without view_workspace false")
            << QByteArray(R"({"role_code":"branch_director","branch_crm_read":true,"view_inbox":true,
                 "read_scope":"assigned","branch_crm_branch_id":7})")
            << crmBranch << QVariant();
        QTest::newRow("crm branch for another role")
            << QByteArray(R"({"role_code":"manager","branch_crm_read":true,"view_inbox":true,
                 "view_workspace":false,"read_scope":"assigned","branch_crm_branch_id":7})")
            << crmBranch << QVariant();
        // Ids that must be dropped although the director is otherwise fully granted: zero, a
        // negative number, a number in quotes, and 7.0, which Boost.JSON parses as a double and
        // not as an integer.
        for (const char *id : {"0", "-3", "\"7\"", "7.0"}) {
            // The search text must match crmDirector to the letter. If it did not, replace() would
            // change nothing, the id would stay 7 and the row would fail.
            QByteArray json = QByteArray(crmDirector).replace("\"branch_crm_branch_id\":7",
                                                              QByteArray("\"branch_crm_branch_id\":") + id);
            QTest::addRow("crm branch id %s", id) << json << crmBranch << QVariant();
        }
        QTest::newRow("crm branch with view_inbox as text")
            << QByteArray(crmDirector).replace("\"view_inbox\":true", "\"view_inbox\":\"true\"") << crmBranch
            << QVariant();
        // A mistyped view_inbox gives no value, while a real false in the next row is kept as
        // false. A reader that mapped both to false would lose that difference.
        QTest::newRow("view_inbox as text is unknown")
            << QByteArray(R"({"view_inbox":"true"})") << inbox << QVariant();
        QTest::newRow("view_inbox false is kept") << QByteArray(R"({"view_inbox":false})") << inbox << QVariant(false);

        // The internal branch id depends on its own read right and needs no role: this JSON has no
        // role_code and still yields 12.
        QTest::newRow("internal branch with read right")
            << QByteArray(R"({"branch_internal_read":true,"branch_internal_branch_id":12})") << internalBranch
            << QVariant(qint64(12));
        QTest::newRow("internal branch without read right")
            << QByteArray(R"({"branch_internal_branch_id":12})") << internalBranch << QVariant();

        // update_vudar has to be present and false. With the member left out, the next row expects
        // false for the same role and the same lead stage flag.
        QTest::newRow("lead stage needs update_vudar false")
            << QByteArray(R"({"role_code":"branch_director","branch_crm_update_lead_stage":true,"update_vudar":false})")
            << leadStage << QVariant(true);
        QTest::newRow("lead stage with update_vudar absent")
            << QByteArray(R"({"role_code":"branch_director","branch_crm_update_lead_stage":true})") << leadStage
            << QVariant(false);
        // A true manage_assignments turns the assign right off, even though the role and the
        // right's own flag are both in place.
        QTest::newRow("assign lead with manage_assignments true")
            << QByteArray(R"({"role_code":"branch_director","branch_crm_assign_lead":true,"manage_assignments":true})")
            << assignLead << QVariant(false);

        // A text that grants scoped replay. The rows after the first change one member each: the
        // version to the text "1", then read_only to false, and either is enough to refuse it.
        const char *zaloBase = R"({"personal_zalo":{"version":1,"read_only":true,"scope":"assigned","sync":"scoped_replay_v1"}})";
        QTest::newRow("personal zalo scoped replay") << QByteArray(zaloBase) << zalo << QVariant(true);
        QTest::newRow("personal zalo version as text")
            << QByteArray(zaloBase).replace("\"version\":1", "\"version\":\"1\"") << zalo << QVariant(false);
        QTest::newRow("personal zalo writable")
            << QByteArray(zaloBase).replace("\"read_only\":true", "\"read_only\":false") << zalo << QVariant(false);

        // role_code comes first and role is used when it is missing or null. A numeric code is not
        // skipped but turned into text, so 17 reads as "17".
        QTest::newRow("role code falls back to role") << QByteArray(R"({"role":"manager"})") << role << QVariant("manager");
        QTest::newRow("numeric role code in text form") << QByteArray(R"({"role_code":17})") << role << QVariant("17");
        QTest::newRow("null role code falls back")
            << QByteArray(R"({"role_code":null,"role":"manager"})") << role << QVariant("manager");
    }

    void rules()
    {
        QFETCH(QByteArray, json);
        QFETCH(Read, read);
        QFETCH(QVariant, expected);
        // The fetched json outlives the call, and constData() ends in a null byte, which the const
        // char * parameter of parse() relies on.
        QCOMPARE(read(parse(json.constData())), expected);
    }

    // Upper case with blanks is not "director" for the director-only flags, but the attendance
    // push check trims and lower-cases.
    void directorSpelling()
    {
        const MobileCapabilities c = parse(R"({"role_code":"  BRANCH_DIRECTOR ","smart_attendance_push_registration":true,
            "branch_crm_dashboard":true,"branch_crm_bell":true,"smart_attendance_team_summary":true,
            "branch_internal_read":true,"branch_internal_branch_id":3,"branch_internal_tasks":true,
            "branch_internal_task_push":true,"branch_internal_task_push_registration":true})");
        QVERIFY(c.branchAttendancePushAllowed());
        QVERIFY(!c.branchCrmDashboard);
        QVERIFY(!c.branchCrmBell);
        QVERIFY(!c.smartAttendanceTeamSummary);
        QCOMPARE(c.directorTaskPushBranch(), std::nullopt);

        // Repeats the task members of the first JSON with the role spelled exactly. Branch 3 now
        // comes out, so the spelling alone made the earlier result empty.
        const MobileCapabilities exact = parse(R"({"role_code":"branch_director","smart_attendance_push_registration":false,
            "branch_internal_read":true,"branch_internal_branch_id":3,"branch_internal_tasks":true,
            "branch_internal_task_push":true,"branch_internal_task_push_registration":true})");
        // The exact role is not enough for attendance push: its own registration flag is false
        // here.
        QVERIFY(!exact.branchAttendancePushAllowed());
        QCOMPARE(exact.directorTaskPushBranch(), std::optional<qint64>(3));
    }

    // Null, an array, an object and texts stand where other types are expected. Parsing must not
    // throw, and comparing with a default-constructed object also catches a bad member that left
    // some value behind.
    void mistypedMembersNeverFail()
    {
        const MobileCapabilities c = parse(R"({"role_code":null,"personal_zalo":[1],"branch_crm_branch_id":{},
            "view_internal_room":"no","branch_internal_read":"yes","branch_internal_branch_id":"9"})");
        QCOMPARE(c, MobileCapabilities{});
    }
};

QTEST_GUILESS_MAIN(MobileCapabilitiesTest)
#include "mobile_capabilities_test.moc"
