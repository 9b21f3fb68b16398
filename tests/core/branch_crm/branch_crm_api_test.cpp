// The branch CRM client against the fake backend: every answer that fails to prove the branch,
// the scope or the write it confirms is refused whole; what a good answer gives; and the checks
// before sending and while an attachment streams in.

#include "branch_crm_fixture.h"

#include <QTest>

#include <limits>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// The client gives this refusal both for calls it does not send and for answers that fail to prove
// what they must.
const QString scopeMessage = QStringLiteral("ERP chưa xác nhận phạm vi chi nhánh.");
// Revisions are 64 characters in lower case; the table below shows 63 characters and upper case
// refused. A is the revision member() holds, B the one a confirmed toggle brings.
const QString revisionA = QString(64, u'a');
const QString revisionB = QString(64, u'b');

// An edit of conversation 900 from the new stage, with contacted as its one choice. The stage
// answers in the table start from the same conversation and version 4, one above the default here.
BranchStageEdit stageEdit(qint64 version = 3)
{
    return BranchStageEdit{{{LeadStage::contacted, QStringLiteral("Đã liên hệ")}}, 900, LeadStage::newLead, version};
}

// No current assignee and one candidate, 21. A confirming answer must have moved past this
// version: confirmedWrites sends 4 and gets 5.
BranchLeadAssignment leadAssignment(qint64 version = 4)
{
    return BranchLeadAssignment{std::nullopt, {{21, QStringLiteral("Lan")}}, 900, version};
}

// Adding one to this value overflows a signed integer, which C++ leaves undefined, so a client
// that computes the next version must check for the top first.
constexpr qint64 kTopVersion = std::numeric_limits<qint64>::max();

// This member may be managed and cannot reply yet, so a toggle asks for can_reply true.
PageStaffMember member()
{
    return PageStaffMember{true, false, 31, QStringLiteral("Minh"), revisionA};
}

// One call of the client, and the path and method its answer is scripted on.
struct Call {
    QByteArray method;
    QString path;
    // Client and scope come in as arguments, so one entry can run against the graph that each test
    // row builds.
    std::function<QCoro::Task<>(const BranchCrmApi &, BranchCrmScope)> run;
};

// Lets calls with different result types share the plain task type of Call::run. An exception
// passes through co_await to whoever waits. The task is taken by value and so lives in the
// coroutine's own frame, past the statement that made the call.
template <typename T>
QCoro::Task<> dropValue(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Turns the name in a table row into a call with fixed arguments, and the refused answers are
// written against those arguments. Changing one, such as the 14 days of the dashboard, can make a
// row fail for another reason than its name says. Paths are relative; the test puts them through
// api().
Call callNamed(const QString &name)
{
    using S = BranchCrmScope;
    using A = const BranchCrmApi &;
    if (name == u"inbox")
        return {"GET", "/conversations", [](A api, S s) { return dropValue(api.inboxPage(s, ConversationQuery())); }};
    if (name == u"inboxToday") {
        // Asking for today's conversations obliges the answer to confirm that filter, which the
        // plain inbox call does not need.
        ConversationQuery today;
        today.createdToday = true;
        return {"GET", "/conversations", [today](A api, S s) { return dropValue(api.inboxPage(s, today)); }};
    }
    if (name == u"leadsWithPhone")
        return {"GET", "/vudar", [](A api, S s) {
                    // The answer has to echo this phone filter; the matching row echoes no_phone
                    // instead.
                    return dropValue(api.leadPage(s, LeadListQuery{false, LeadPhoneFilter::hasPhone, {}, {}}));
                }};
    if (name == u"leads")
        return {"GET", "/vudar", [](A api, S s) { return dropValue(api.leadPage(s, LeadListQuery())); }};
    if (name == u"conversation")
        return {"GET", "/conversations/501", [](A api, S s) {
                    return dropValue(api.detail(s, BranchCrmSection::inbox, QStringLiteral("501")));
                }};
    if (name == u"lead")
        return {"GET", "/vudar/77", [](A api, S s) {
                    return dropValue(api.detail(s, BranchCrmSection::vudar, QStringLiteral("77")));
                }};
    if (name == u"reply")
        return {"POST", "/conversations/501/messages", [](A api, S s) {
                    return api.sendReply(s, QStringLiteral("501"), QStringLiteral("Chào anh"), QStringLiteral("c-1"),
                                         std::nullopt);
                }};
    if (name == u"useTemplate")
        return {"POST", "/quick-replies/5/use", [](A api, S s) {
                    // Only the id is filled in, and it is the 5 in the path. The answer must come
                    // back with the same id and a text body.
                    QuickReply reply;
                    reply.id = QStringLiteral("5");
                    return dropValue(api.useReplyTemplate(s, QStringLiteral("501"), reply));
                }};
    if (name == u"stage")
        return {"PATCH", "/vudar/77", [](A api, S s) {
                    return dropValue(api.updateStage(s, QStringLiteral("77"), stageEdit(), LeadStage::contacted));
                }};
    if (name == u"stage at the top")
        return {"PATCH", "/vudar/77", [](A api, S s) {
                    // Differs from the plain stage call only in its lock version, which has no
                    // successor.
                    return dropValue(api.updateStage(s, QStringLiteral("77"), stageEdit(kTopVersion), LeadStage::contacted));
                }};
    if (name == u"assign at the top")
        return {"PATCH", "/vudar/77/assignment", [](A api, S s) {
                    return api.assign(s, QStringLiteral("77"), leadAssignment(kTopVersion), QStringLiteral("Đổi ca"),
                                      QStringLiteral("r-1"), 21);
                }};
    if (name == u"assignment")
        return {"GET", "/vudar/77/assignment",
                [](A api, S s) { return dropValue(api.assignment(s, QStringLiteral("77"))); }};
    if (name == u"assign")
        return {"PATCH", "/vudar/77/assignment", [](A api, S s) {
                    return api.assign(s, QStringLiteral("77"), leadAssignment(), QStringLiteral("Đổi ca"),
                                      QStringLiteral("r-1"), 21);
                }};
    if (name == u"dashboard")
        return {"GET", "/analytics/dashboard", [](A api, S s) { return dropValue(api.dashboard(s, 14)); }};
    if (name == u"funnel")
        return {"GET", "/analytics/lead-360", [](A api, S s) { return dropValue(api.leadAnalytics(s, 30)); }};
    if (name == u"staff")
        return {"GET", "/analytics/staff", [](A api, S s) {
                    // Thirty days and employee 21. The row for this call answers with employee 22
                    // as the selected one.
                    return dropValue(api.staffAnalytics(s, StaffAnalyticsKey{std::nullopt, 30, std::nullopt, "21"}));
                }};
    if (name == u"fanpages")
        return {"GET", "/crm/page-staff", [](A api, S s) { return dropValue(api.staffPages(s)); }};
    if (name == u"pageStaff")
        return {"GET", "/crm/page-staff/8", [](A api, S s) {
                    // Asks for the second page of fanpage 8, so the answer's meta must say page 2
                    // and page_id 8.
                    return dropValue(api.pageStaff(s, 8, std::nullopt, 2, QString()));
                }};
    if (name == u"toggle")
        return {"PATCH", "/crm/page-staff/8", [](A api, S s) { return api.updatePageStaff(s, 8, member()); }};
    // Reached only by a name that is not listed above. qFatal ends the program, so a misspelt row
    // cannot pass as a refusal.
    qFatal("unknown call");
}

// Runs the task to its end and gives the ApiFailure it threw, or nothing if it succeeded.
// Exceptions of other types go on to the caller.
std::optional<ApiFailure> failureOf(QCoro::Task<> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

// The smallest row the inbox accepts. The id is text and must be a plain record id, as the id rows
// of the table show.
json::object conversationRow(const char *id)
{
    return json::object{{"id", id}, {"contact_name", "Khách"}};
}

// The default revision is well formed, so a row built from this breaks a rule only through what
// the test changes.
json::object staffRow(qint64 id, const QString &revision = QString(64, u'c'))
{
    return json::object{{"id", id}, {"name", "Minh"}, {"can_reply", false}, {"can_manage", true},
                        {"revision", revision.toStdString()}};
}

// The meta of a good second page: 25 members at 20 a page make two pages, and the second holds 5,
// hence the staffRows(5) in the table. Entries in changes replace or extend these values.
json::object staffMeta(json::object changes = {})
{
    json::object meta{{"page_id", 8}, {"page", 2}, {"per_page", 20}, {"total", 25}, {"total_pages", 2}};
    for (const auto &member : changes)
        meta[member.key()] = member.value();
    return meta;
}

// The ids run upward from 100, so a long list never trips the rule against a member listed twice.
json::array staffRows(int count)
{
    json::array rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(staffRow(100 + i));
    return rows;
}

} // namespace

class BranchCrmApiTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each table row. The lifecycle object is one
    // for the whole process, so it goes back to resumed before the next test.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    // Each answer breaks one rule of what it must prove; each is refused whole.
    void refusedAnswers_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // The answer is stored as serialized bytes and sent out raw later. Scope refusals are the
        // common case, and 200 is the status unless a row says otherwise.
        const auto row = [](const char *name, const char *call, const json::value &answer, const QString &message,
                            int status = 200) {
            QTest::newRow(name) << QString::fromLatin1(call) << QByteArray::fromStdString(json::serialize(answer))
                                << status << message;
        };
        const QString stageMessage = QStringLiteral("ERP chưa xác nhận giai đoạn mới. Hãy kiểm tra lại Lead.");
        const QString assignMessage = QStringLiteral("ERP chưa xác nhận kết quả phân công Lead.");
        const json::array noRows;

        // Branch and scope are right here, and only ok is missing. That counts as an unproven
        // scope, while an explicit false in the next row gives the general message about invalid
        // data.
        row("ok missing", "inbox", json::object{{"data", noRows}, {"meta", json::object{{"branch_crm_branch_id", 12}, {"scope", "assigned"}}}}, scopeMessage);
        row("ok false", "inbox", json::object{{"ok", false}, {"data", noRows}, {"meta", json::object{{"branch_crm_branch_id", 12}}}},
            QStringLiteral("Máy chủ trả về dữ liệu không hợp lệ. Hãy thử lại."));
        // The branch must be the number 12; the text "12" proves nothing.
        row("branch as text", "inbox", json::object{{"ok", true}, {"data", noRows}, {"meta", json::object{{"branch_crm_branch_id", "12"}, {"scope", "assigned"}}}}, scopeMessage);
        // The last argument is the branch the answer claims: 13, while the scope is for 12.
        row("another branch", "inbox", branchAnswer(noRows, {}, 13), scopeMessage);
        row("no meta", "inbox", json::object{{"ok", true}, {"data", noRows}}, scopeMessage);
        row("workspace scope", "inbox", branchAnswer(noRows, {{"scope", "workspace"}}), scopeMessage);
        row("data not a list", "inbox", branchAnswer(json::object{}), scopeMessage);
        row("row not a map", "inbox", branchAnswer(json::array{1}), scopeMessage);
        // A record id is digits without a leading zero, which also rules out "0". The 19-digit id
        // two rows down would still fit into 64 bits, so it is refused for its length and not for
        // overflow.
        row("conversation id zero", "inbox", branchAnswer(json::array{conversationRow("0")}), scopeMessage);
        row("conversation id leading zero", "inbox", branchAnswer(json::array{conversationRow("012")}), scopeMessage);
        row("conversation id of 19 digits", "inbox", branchAnswer(json::array{conversationRow("1234567890123456789")}), scopeMessage);
        // The same empty answer is fine for a plain inbox apart from the filter: nothing in it
        // says that only today's conversations were meant.
        row("today not confirmed", "inboxToday", branchAnswer(noRows), scopeMessage);
        row("phone filter not echoed", "leadsWithPhone", branchAnswer(noRows, {{"phone_filter", "no_phone"}}), scopeMessage);
        row("lead id not a record id", "leads", branchAnswer(json::array{json::object{{"id", "x1"}}}), scopeMessage);

        row("another conversation", "conversation", branchAnswer(json::object{{"conversation", conversationRow("502")}, {"messages", noRows}}), scopeMessage);
        row("no conversation", "conversation", branchAnswer(json::object{{"messages", noRows}}), scopeMessage);
        // A message that names its conversation must name the one asked for. Leaving the key out
        // is allowed, as conversationDetail shows with its first message.
        row("message of another conversation", "conversation",
            branchAnswer(json::object{{"conversation", conversationRow("501")},
                                      {"messages", json::array{json::object{{"id", "9"}, {"conversation_id", "777"}}}}}),
            scopeMessage);
        row("message id not a record id", "conversation",
            branchAnswer(json::object{{"conversation", conversationRow("501")}, {"messages", json::array{json::object{{"id", "local:9"}}}}}),
            scopeMessage);
        row("lead of another id", "lead", branchAnswer(json::object{{"id", "78"}}), scopeMessage);

        // The echo of the message the reply call sends with client id c-1. The rows below break
        // one part of the confirmation each.
        const json::object sent{{"client_message_id", "c-1"}};
        // The body names the right message and conversation, yet a 201 is not accepted as the
        // confirmation of a reply.
        row("reply created, not 200", "reply",
            branchAnswer(json::object{{"message_id", "40"}, {"messages", json::array{sent}}}, {{"conversation_id", 501}}), scopeMessage, 201);
        // The confirmation must hold exactly one message; the same correct echo given twice is
        // already too much.
        row("reply echoes two messages", "reply",
            branchAnswer(json::object{{"message_id", "40"}, {"messages", json::array{sent, sent}}}, {{"conversation_id", 501}}), scopeMessage);
        row("reply of another client id", "reply",
            branchAnswer(json::object{{"message_id", "40"}, {"messages", json::array{json::object{{"client_message_id", "c-2"}}}}}, {{"conversation_id", 501}}),
            scopeMessage);
        row("reply in another conversation", "reply",
            branchAnswer(json::object{{"message_id", "40"}, {"messages", json::array{sent}}}, {{"conversation_id", 502}}), scopeMessage);
        row("reply without a message id", "reply",
            branchAnswer(json::object{{"messages", json::array{sent}}}, {{"conversation_id", 501}}), scopeMessage);
        row("template of another id", "useTemplate", branchAnswer(json::object{{"id", 6}, {"body", "x"}}, {{"conversation_id", 501}}), scopeMessage);
        row("template without text", "useTemplate", branchAnswer(json::object{{"id", 5}, {"body", 7}}, {{"conversation_id", 501}}), scopeMessage);

        // What a stage change should come back with: the chosen key, conversation 900, and version
        // 4 after the 3 that was sent. Each copy below spoils one of these values.
        const json::object changedStage{{"id", "77"}, {"stage_key", "contacted"}, {"stage_conversation_id", 900}, {"stage_lock_version", 4}};
        json::object oldVersion = changedStage;
        oldVersion["stage_lock_version"] = 3;
        row("stage kept its lock version", "stage", branchAnswer(oldVersion), stageMessage);
        json::object otherKey = changedStage;
        otherKey["stage_key"] = "interview";
        row("stage of another key", "stage", branchAnswer(otherKey), stageMessage);
        json::object otherStageConversation = changedStage;
        otherStageConversation["stage_conversation_id"] = 901;
        row("stage of another conversation", "stage", branchAnswer(otherStageConversation), stageMessage);
        // An answer of the wrong shape gets the scope message. The stage message is for a map that
        // does not confirm the change.
        row("stage answer not a map", "stage", branchAnswer(json::array{}), scopeMessage);
        // A lock version at the top of the range has no next one: an answer with the wrapped value
        // confirms nothing.
        json::object wrappedStage = changedStage;
        // The value that wrapping around from the top would produce. A client that compared with a
        // wrapped sum would take it for the next version.
        wrappedStage["stage_lock_version"] = std::numeric_limits<qint64>::min();
        row("stage lock version past the range", "stage at the top", branchAnswer(wrappedStage), stageMessage);

        // A sound assignment answer for lead 77. The null assignee is stated on purpose: it says
        // that nobody has the lead.
        const json::object assignmentData{{"lead_id", 77}, {"conversation_id", 900}, {"assignment_lock_version", 4}, {"assigned_user_id", nullptr},
                                          {"candidates", json::array{json::object{{"id", 21}, {"name", "Lan"}}}}};
        json::object twice = assignmentData;
        // The names differ but the id is the same, so candidates are told apart by id alone.
        twice["candidates"] = json::array{json::object{{"id", 21}, {"name", "Lan"}}, json::object{{"id", 21}, {"name", "Lan B"}}};
        row("candidate twice", "assignment", branchAnswer(twice), scopeMessage);
        json::object blankName = assignmentData;
        blankName["candidates"] = json::array{json::object{{"id", 21}, {"name", "  "}}};
        row("candidate without a name", "assignment", branchAnswer(blankName), scopeMessage);
        json::object noAssigneeKey = assignmentData;
        // A missing key is not the same as null: null says unassigned, while a missing key leaves
        // the assignee unknown, so the answer is refused.
        noAssigneeKey.erase("assigned_user_id");
        row("assignee not stated", "assignment", branchAnswer(noAssigneeKey), scopeMessage);
        json::object otherLead = assignmentData;
        otherLead["lead_id"] = 78;
        row("assignment of another lead", "assignment", branchAnswer(otherLead), scopeMessage);

        // The confirmation of giving the lead to 21: version 5 after the 4 that was sent, the
        // request id r-1, and a known result. Each copy below spoils one value.
        const json::object assigned{{"lead_id", 77}, {"conversation_id", 900}, {"assigned_user_id", 21}, {"assignment_lock_version", 5},
                                    {"client_request_id", "r-1"}, {"result", "changed"}};
        json::object ignored = assigned;
        // The results accepted in this test class are changed, here in the base answer, and
        // replayed, in confirmedWrites.
        ignored["result"] = "ignored";
        row("assignment result unknown", "assign", branchAnswer(ignored), assignMessage);
        json::object sameVersion = assigned;
        sameVersion["assignment_lock_version"] = 4;
        row("assignment kept its lock version", "assign", branchAnswer(sameVersion), assignMessage);
        json::object wrappedAssignment = assigned;
        wrappedAssignment["assignment_lock_version"] = std::numeric_limits<qint64>::min();
        row("assignment lock version past the range", "assign at the top", branchAnswer(wrappedAssignment), assignMessage);
        json::object otherRequest = assigned;
        // The request id ties the answer to this very call. With r-2 it may describe somebody
        // else's change, even though lead, assignee and version all fit.
        otherRequest["client_request_id"] = "r-2";
        row("assignment of another request", "assign", branchAnswer(otherRequest), assignMessage);
        json::object otherAssignee = assigned;
        otherAssignee["assigned_user_id"] = "21";
        row("assignee as text", "assign", branchAnswer(otherAssignee), assignMessage);

        // Matches the dashboard call: branch scope and 14 days. A map that does not fit gives the
        // dashboard's own message; an answer that is no map at all gives the scope message.
        const json::object dashboard{{"scope", "branch"}, {"period_days", 14}, {"trend", json::array{}}, {"fanpages", json::array{}}, {"statuses", json::array{}}};
        json::object otherPeriod = dashboard;
        otherPeriod["period_days"] = 7;
        row("dashboard of another period", "dashboard", branchAnswer(otherPeriod), QStringLiteral("ERP trả về báo cáo chi nhánh chưa hợp lệ."));
        json::object companyWide = dashboard;
        companyWide["scope"] = "company";
        row("dashboard of the company", "dashboard", branchAnswer(companyWide), QStringLiteral("ERP trả về báo cáo chi nhánh chưa hợp lệ."));
        row("dashboard not a map", "dashboard", branchAnswer(json::array{}), scopeMessage);
        // Scope, days, funnel and summary are all there and correct, so the one part left to
        // refuse is the missing followups.
        row("funnel without followups", "funnel",
            branchAnswer(json::object{{"scope", "branch"}, {"days", 30}, {"funnel", json::object{}}, {"summary", json::object{}}}),
            QStringLiteral("ERP trả về phễu tuyển dụng chưa hợp lệ."));
        row("staff report of another employee", "staff",
            branchAnswer(json::object{{"period_days", 30}, {"filters", json::object{{"selected", json::object{{"user_id", 22}}}}},
                                      {"staff", json::array{}}, {"summary", json::object{}}}),
            QStringLiteral("ERP trả về báo cáo nhân viên không đúng bộ lọc."));
        // Without the selected object the answer cannot show which filters were applied, so it
        // gets the scope message and not the one about a wrong filter.
        row("staff report without selected filters", "staff",
            branchAnswer(json::object{{"period_days", 30}, {"filters", json::object{}}, {"staff", json::array{}}, {"summary", json::object{}}}),
            scopeMessage);

        json::array many;
        // Ids 1 to 101 are distinct and all have names, so only the length of the list can be the
        // reason for the refusal.
        for (int i = 1; i <= 101; ++i)
            many.push_back(json::object{{"id", i}, {"name", "Trang"}});
        row("101 fanpages", "fanpages", branchAnswer(many), scopeMessage);
        row("fanpage twice", "fanpages",
            branchAnswer(json::array{json::object{{"id", 8}, {"name", "A"}}, json::object{{"id", 8}, {"name", "B"}}}), scopeMessage);
        row("fanpage id as text", "fanpages", branchAnswer(json::array{json::object{{"id", "8"}, {"name", "A"}}}), scopeMessage);
        row("25 a page", "pageStaff", branchAnswer(staffRows(5), staffMeta({{"per_page", 25}})), scopeMessage);
        row("another page number", "pageStaff", branchAnswer(staffRows(5), staffMeta({{"page", 1}})), scopeMessage);
        row("another fanpage", "pageStaff", branchAnswer(staffRows(5), staffMeta({{"page_id", 9}})), scopeMessage);
        // One row more than the 20 of a page, while the total of 25 would still allow it.
        row("21 rows", "pageStaff", branchAnswer(staffRows(21), staffMeta()), scopeMessage);
        // Five rows cannot come from a total of 4, whatever the page.
        row("more rows than the total", "pageStaff", branchAnswer(staffRows(5), staffMeta({{"total", 4}})), scopeMessage);
        // Both rows are well formed on their own; the repeated id refuses the page.
        row("member twice", "pageStaff", branchAnswer(json::array{staffRow(5), staffRow(5)}, staffMeta()), scopeMessage);
        row("revision in upper case", "pageStaff", branchAnswer(json::array{staffRow(5, QString(64, u'A'))}, staffMeta()), scopeMessage);
        row("revision of 63 characters", "pageStaff", branchAnswer(json::array{staffRow(5, QString(63, u'c'))}, staffMeta()), scopeMessage);
        // A confirmed toggle shows both effects: can_reply has become true and the revision has
        // moved from A to B. Each row below takes one of them away.
        json::object toggled{{"id", 31}, {"name", "Minh"}, {"can_reply", true}, {"can_manage", true}, {"revision", revisionB.toStdString()}};
        json::object sameRevision = toggled;
        sameRevision["revision"] = revisionA.toStdString();
        row("toggle kept its revision", "toggle", branchAnswer(sameRevision, {{"page_id", 8}}), scopeMessage);
        json::object unchanged = toggled;
        unchanged["can_reply"] = false;
        row("toggle did not change the right", "toggle", branchAnswer(unchanged, {{"page_id", 8}}), scopeMessage);
    }

    void refusedAnswers()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, message);
        BranchDirectorGraph g;
        const Call c = callNamed(call);
        // The answer is scripted on the method and path the call is expected to use, so a request
        // sent elsewhere would not meet it.
        g.backend.on(c.method, api(c.path), Response::rawJson(answer, status));
        const std::optional<ApiFailure> failure = failureOf(c.run(*g.crm(), g.scope()));
        QVERIFY(failure);
        QCOMPARE(failure->message(), message);
        // Scope refusals carry status 403 even where the HTTP answer was 200 or 201, so callers
        // see them as a denied right.
        if (message == scopeMessage)
            QCOMPARE(failure->statusCode(), std::optional<int>(403));
        // A refused answer is not asked for a second time.
        QCOMPARE(g.backend.requestsTo(api(c.path)).size(), 1);
    }

    // The scope goes with every call: its header, and the principal and generation it was made for.
    void scopeHeaderAndAssertedCalls()
    {
        BranchDirectorGraph g;
        g.backend.on("GET", api(QStringLiteral("/analytics/dashboard")),
                     Response::json(json::object{{"error", "expired"}}, 401));
        const std::optional<ApiFailure> failure = failureOf(dropValue(g.crm()->dashboard(g.scope(), 14)));
        QVERIFY(failure);
        QCOMPARE(failure->statusCode(), std::optional<int>(401));
        // An asserted call never refreshes the session on a 401.
        QCOMPARE(g.backend.requestsTo(api(QStringLiteral("/auth/refresh"))).size(), 0);
        // The header carries the branch id as text, and the number of days travels as a query
        // item.
        const RecordedRequest sent = g.backend.requestsTo(api(QStringLiteral("/analytics/dashboard"))).last();
        QCOMPARE(sent.header("X-VUR-Branch-Crm-Scope"), QByteArray("12"));
        QCOMPARE(sent.queryValue(QStringLiteral("days")), QStringLiteral("14"));
    }

    // A scope that is not the live one, or a session that changed, is refused before sending.
    void refusedBeforeSending()
    {
        BranchDirectorGraph g;
        // Same branch and same user, but a generation that is no longer the live one.
        BranchCrmScope old = g.scope();
        old.generation = QStringLiteral("previous");
        // Forgets what building the graph has asked so far, so the count at the end covers just
        // the four refused calls.
        g.backend.clearRequests();
        std::optional<ApiFailure> failure = failureOf(dropValue(g.crm()->inboxPage(old, ConversationQuery())));
        QCOMPARE(failure->message(), scopeMessage);
        BranchCrmScope otherBranch = g.scope();
        otherBranch.branchId = 13;
        // This one goes in through the provider and not the client, and must end with the same
        // refusal.
        failure = failureOf(dropValue(g.container->readFuture(branchInboxPageProvider({ConversationQuery(), otherBranch}))));
        QCOMPARE(failure->message(), scopeMessage);
        // Assigning to the current assignee.
        BranchLeadAssignment current = leadAssignment();
        // The call asks for 21 as well, so there would be nothing to change.
        current.assignee = 21;
        failure = failureOf(g.crm()->assign(g.scope(), QStringLiteral("77"), current, QStringLiteral("Đổi ca"),
                                            QStringLiteral("r-1"), 21));
        QCOMPARE(failure->message(), scopeMessage);
        // A member whose right the user may not change.
        PageStaffMember viewOnly = member();
        viewOnly.canManage = false;
        failure = failureOf(g.crm()->updatePageStaff(g.scope(), 8, viewOnly));
        QCOMPARE(failure->message(), scopeMessage);
        QCOMPARE(g.backend.requestCount(), 0);
    }

    // Going offline while an answer is on its way: the answer is refused.
    void scopeLostInFlight()
    {
        BranchDirectorGraph g;
        auto held = g.backend.hold("GET", api(QStringLiteral("/conversations")));
        // A QCoro task runs as soon as it is called, up to its first wait. The request is
        // therefore on its way before anything awaits the task.
        auto task = g.crm()->inboxPage(g.scope(), ConversationQuery());
        QVERIFY(held->waitForRequest());
        g.connectivity->set(false);
        // Lets the loss of connectivity reach the scope before the answer is released. The other
        // order would test an ordinary answer.
        pumpEvents();
        // The answer itself is a good one, so the refusal can come only from the scope that was
        // lost meanwhile.
        held->respond(Response::json(branchAnswer(json::array{conversationRow("501")})));
        const std::optional<ApiFailure> failure = failureOf(dropValue(std::move(task)));
        QVERIFY(failure);
        QCOMPARE(failure->message(), scopeMessage);
    }

    // The good case that the refused inbox rows are measured against: items, next cursor and
    // counts all come through, and the page is marked as not taken from a snapshot.
    void inboxPage()
    {
        BranchDirectorGraph g;
        g.backend.on("GET", api(QStringLiteral("/conversations")),
                     Response::json(branchAnswer(json::array{conversationRow("501"), conversationRow("502")},
                                                 {{"next_cursor", "c2"}, {"filter_counts", json::object{{"all", 2}}}})));
        ConversationQuery query;
        query.search = QStringLiteral("lan");
        query.slaOverdue = true;
        const ConversationPage page = waitForTask(g.crm()->inboxPage(g.scope(), query, QStringLiteral("c1")));
        QCOMPARE(page.items.size(), 2);
        QCOMPARE(page.nextCursor, std::optional<QString>(QStringLiteral("c2")));
        QCOMPARE(page.filterCounts.at("all").as_int64(), 2);
        QVERIFY(!page.fromSnapshot);
        const RecordedRequest sent = g.backend.requestsTo(api(QStringLiteral("/conversations"))).last();
        // Compares the whole list, order included. filter is sent even when it is empty, the
        // search text goes as q, and the overdue flag as 1.
        QCOMPARE(sent.queryItems(), (QList<std::pair<QString, QString>>{{"scope", "assigned"}, {"filter", ""}, {"limit", "60"},
                                                                      {"q", "lan"}, {"cursor", "c1"}, {"sla_overdue", "1"}}));
    }

    // A cursor that is too long, empty, or the one just sent ends the paging.
    void pagingEnds_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("more");
        // 1024 characters is the longest cursor followed; one more and the page counts as the
        // last.
        QTest::newRow("1024 characters") << QString(1024, u'x') << true;
        QTest::newRow("1025 characters") << QString(1025, u'x') << false;
        QTest::newRow("empty") << QString() << false;
        // The test sends c1, so an answer that names c1 again would lead back to the same page
        // without end.
        QTest::newRow("the one sent") << QStringLiteral("c1") << false;
    }

    void pagingEnds()
    {
        QFETCH(QString, next);
        QFETCH(bool, more);
        BranchDirectorGraph g;
        g.backend.on("GET", api(QStringLiteral("/vudar")),
                     Response::json(branchAnswer(json::array{json::object{{"id", "77"}}},
                                                 {{"next_cursor", next.toStdString()}, {"total", 1}})));
        const LeadPage page = waitForTask(g.crm()->leadPage(g.scope(), LeadListQuery(), QStringLiteral("c1")));
        // Only the cursor is dropped. The page itself stands, with its total, so a bad cursor does
        // not refuse the answer.
        QCOMPARE(page.nextCursor.has_value(), more);
        QCOMPARE(page.total, std::optional<qint64>(1));
    }

    // A bad filter option is only left out.
    void filterOptionsDropBadItems()
    {
        BranchDirectorGraph g;
        // Of the three pages only the first is kept: "03" has a leading zero and the last one has
        // an empty name. In the inbox list a bad id refuses the whole answer instead.
        const json::array pages{json::object{{"id", "3"}, {"name", "Trang A"}}, json::object{{"id", "03"}, {"name", "B"}},
                                json::object{{"id", "4"}, {"name", ""}}};
        g.backend.on("GET", api(QStringLiteral("/inbox/filter-options")),
                     Response::json(branchAnswer(json::object{{"pages", pages}, {"stages", json::array{}}, {"employees", json::array{}}})));
        const InboxFilterOptions options = waitForTask(g.crm()->inboxFilters(g.scope()));
        QCOMPARE(options.pages.size(), 1);
        QCOMPARE(options.pages.first().label, QStringLiteral("Trang A"));
    }

    void conversationDetail()
    {
        BranchDirectorGraph g;
        json::object conversation = conversationRow("501");
        conversation["page_name"] = "Trang Q1";
        conversation["customer_phone"] = "0901234567";
        conversation["connector_key"] = "facebook";
        conversation["channel_type"] = "facebook_page";
        conversation["conversation_type"] = "direct";
        // The expiry lies far ahead, so the reply window is open whenever the test runs.
        conversation["messenger_window"] = json::object{{"state", "open"}, {"expires_at", "2099-01-01T00:00:00Z"}};
        // Sent newest first. The message of 09:00 must come out ahead of the one of 10:00, so the
        // history is put into time order.
        const json::array messages{json::object{{"id", "2"}, {"body", "sau"}, {"sent_at", "2026-01-02T10:00:00Z"}},
                                   json::object{{"id", "1"}, {"body", "trước"}, {"conversation_id", "501"}, {"sent_at", "2026-01-02T09:00:00Z"}}};
        g.backend.on("GET", api(QStringLiteral("/conversations/501")),
                     Response::json(branchAnswer(json::object{{"conversation", conversation}, {"messages", messages},
                                                              {"next_message_cursor", "m1"}},
                                                 {{"can_reply_messenger", true}, {"can_use_quick_replies", true}})));
        const BranchCrmDetail detail = waitForTask(g.crm()->detail(g.scope(), BranchCrmSection::inbox, QStringLiteral("501")));
        QCOMPARE(detail.title, QStringLiteral("Khách"));
        QCOMPARE(detail.information, (QStringList{QStringLiteral("Trang Q1"), QStringLiteral("Điện thoại 0901234567")}));
        QCOMPARE(detail.history.items.size(), 2);
        QCOMPARE(detail.history.items.first()->id, QStringLiteral("1"));
        QCOMPARE(detail.history.next, std::optional<QString>(QStringLiteral("m1")));
        QVERIFY(detail.replyWindow);
        QVERIFY(detail.quickReplies);
        // The meta does not mention this right, and a right that is not stated counts as not
        // given.
        QVERIFY(!detail.manageQuickReplies);
        QVERIFY(!detail.lead);
        QCOMPARE(g.backend.requestsTo(api(QStringLiteral("/conversations/501"))).last().queryValue("scope"),
                 QStringLiteral("assigned"));
    }

    // Opened from a lead, the conversation must be that lead's direct Messenger conversation.
    void conversationOfALead()
    {
        BranchDirectorGraph g;
        // The lead names 501 as its conversation, which is what the detail call compares with
        // before it reads the conversation.
        g.backend.on("GET", api(QStringLiteral("/vudar/77")),
                     Response::json(branchAnswer(json::object{{"id", "77"}, {"conversation_id", "501"}})));
        // The contact is the right lead, but the row has no connector, channel or type, so it does
        // not show a direct Messenger conversation.
        json::object conversation = conversationRow("501");
        conversation["contact_id"] = "77";
        g.backend.on("GET", api(QStringLiteral("/conversations/501")),
                     Response::json(branchAnswer(json::object{{"conversation", conversation}, {"messages", json::array{}}})));
        // Not a direct Messenger conversation.
        std::optional<ApiFailure> failure = failureOf(
            dropValue(g.crm()->detail(g.scope(), BranchCrmSection::inbox, QStringLiteral("501"), QStringLiteral("77"))));
        QCOMPARE(failure->message(), scopeMessage);
        // Another lead's conversation is refused before it is read.
        g.backend.clearRequests();
        // Lead 77 belongs to conversation 501, so asking for 502 ends after the lead has been
        // read.
        failure = failureOf(
            dropValue(g.crm()->detail(g.scope(), BranchCrmSection::inbox, QStringLiteral("502"), QStringLiteral("77"))));
        QCOMPARE(failure->message(), scopeMessage);
        QCOMPARE(g.backend.requestsTo(api(QStringLiteral("/conversations/502"))).size(), 0);
    }

    void leadDetailAndStageChoices()
    {
        BranchDirectorGraph g;
        const json::object lead{{"id", "77"}, {"display_name", "Lan"}, {"stage_key", "new"}, {"can_update_stage", true},
                                {"stage_conversation_id", 900}, {"stage_lock_version", 3}, {"source_name", "Facebook"}};
        // Two of the seven entries end up as choices. new is the current stage and success is not
        // offered here; "Contacted" and " interview" do not match a key exactly. contacted comes
        // twice: the later name wins and is trimmed to "Đã gọi", ahead of waiting.
        const json::array stages{
            json::object{{"stage_key", "new"}, {"stage_name", "Mới"}},
            json::object{{"stage_key", "success"}, {"stage_name", "Thành công"}},
            json::object{{"stage_key", "Contacted"}, {"stage_name", "Sai chữ hoa"}},
            json::object{{"stage_key", " interview"}, {"stage_name", "Sai khoảng trắng"}},
            json::object{{"stage_key", "contacted"}, {"stage_name", "Đã liên hệ"}},
            json::object{{"stage_key", "waiting"}, {"stage_name", "Chờ"}},
            json::object{{"stage_key", "contacted"}, {"stage_name", " Đã gọi "}},
        };
        g.backend.on("GET", api(QStringLiteral("/vudar/77")),
                     Response::json(branchAnswer(lead, {{"stages", stages}, {"can_open_conversion", true}})));
        const BranchCrmDetail detail = waitForTask(g.crm()->detail(g.scope(), BranchCrmSection::vudar, QStringLiteral("77")));
        QCOMPARE(detail.title, QStringLiteral("Lan"));
        QCOMPARE(detail.information, (QStringList{QStringLiteral("Mới"), QStringLiteral("Nguồn Facebook")}));
        QVERIFY(detail.canOpenConversion);
        QVERIFY(detail.stage);
        QCOMPARE(detail.stage->choices, (QList<std::pair<LeadStage, QString>>{{LeadStage::contacted, QStringLiteral("Đã gọi")},
                                                                          {LeadStage::waitingResponse, QStringLiteral("Chờ")}}));

        // Only the current and the success stage on offer: no stage edit.
        g.backend.on("GET", api(QStringLiteral("/vudar/77")),
                     Response::json(branchAnswer(lead, {{"stages", json::array{stages[0], stages[1]}}})));
        const BranchCrmDetail none = waitForTask(g.crm()->detail(g.scope(), BranchCrmSection::vudar, QStringLiteral("77")));
        QVERIFY(!none.stage);
    }

    // The good case for two writes: the assignment and the reply both finish without a failure,
    // and the bodies sent carry the ids their answers must repeat.
    void confirmedWrites()
    {
        BranchDirectorGraph g;
        // Takes the lead away from 21 and gives it to nobody. The version goes from 4 to 5, and
        // replayed counts as a confirmation just like changed.
        g.backend.on("PATCH", api(QStringLiteral("/vudar/77/assignment")),
                     Response::json(branchAnswer(json::object{{"lead_id", 77}, {"conversation_id", 900}, {"assigned_user_id", nullptr},
                                                              {"assignment_lock_version", 5}, {"client_request_id", "r-1"},
                                                              {"result", "replayed"}})));
        BranchLeadAssignment current = leadAssignment();
        current.assignee = 21;
        waitForTask(g.crm()->assign(g.scope(), QStringLiteral("77"), current, QStringLiteral("Về hàng chờ"),
                                    QStringLiteral("r-1"), std::nullopt));
        const std::optional<json::value> body = g.backend.requestsTo(api(QStringLiteral("/vudar/77/assignment"))).last().json();
        // No assignee is sent as an explicit null. Accessing a missing key with at() would throw,
        // so this also proves that the key is there.
        QVERIFY(body->at("assigned_user_id").is_null());
        QCOMPARE(body->at("assignment_lock_version").as_int64(), 4);
        QCOMPARE(body->at("client_request_id").as_string(), "r-1");

        // message_id comes as a number and conversation_id as text, and both are accepted. The
        // branch id is stricter and must be a number.
        g.backend.on("POST", api(QStringLiteral("/conversations/501/messages")),
                     Response::json(branchAnswer(json::object{{"message_id", 40}, {"messages", json::array{json::object{{"client_message_id", "c-1"}}}}},
                                                 {{"conversation_id", "501"}})));
        waitForTask(g.crm()->sendReply(g.scope(), QStringLiteral("501"), QStringLiteral("Chào"), QStringLiteral("c-1"), std::nullopt));
        const RecordedRequest reply = g.backend.requestsTo(api(QStringLiteral("/conversations/501/messages"))).last();
        QCOMPARE(reply.json()->at("client_message_id").as_string(), "c-1");
    }

    // Templates: a search of blanks sends no "q".
    void templateSearch()
    {
        BranchDirectorGraph g;
        g.backend.on("GET", api(QStringLiteral("/quick-replies")),
                     Response::json(branchAnswer(json::object{{"quick_replies", json::array{json::object{{"id", "5"}, {"title", "Chào"}}}}},
                                                 {{"conversation_id", 501}})));
        // The three blanks are trimmed away, and the call still works as an unfiltered list that
        // gives the one template.
        QCOMPARE(waitForTask(g.crm()->replyTemplates(g.scope(), QStringLiteral("501"), QStringLiteral("   "))).size(), 1);
        QVERIFY(!g.backend.requestsTo(api(QStringLiteral("/quick-replies"))).last().query.hasQueryItem("q"));
    }

    // A staff report read without the staff analytics right asks nothing.
    void staffReportNeedsItsRight()
    {
        json::object capabilities = branchDirectorCapabilities();
        capabilities["branch_crm_staff_analytics"] = false;
        // The right is missing from the start, so the graph never has a moment in which the report
        // would be allowed.
        BranchDirectorGraph g(capabilities);
        g.backend.clearRequests();
        // Waits for any outcome and not for data, because this provider ends in an error.
        const auto state = waitForSettled(*g.container, branchStaffAnalyticsProvider({StaffAnalyticsKey(), g.scope()}));
        QCOMPARE(state.errorMessage(), scopeMessage);
        QCOMPARE(g.backend.requestCount(), 0);
    }

    // The change column names one capability to flip; the other three say which narrower scopes
    // must still exist afterwards. Each row loses one scope at most, so a right that took others
    // with it would be noticed.
    void narrowerRights_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("stage");
        QTest::addColumn<bool>("assignment");
        QTest::addColumn<bool>("pageStaff");
        QTest::newRow("all") << QString() << true << true << true;
        QTest::newRow("update_vudar") << "update_vudar" << false << true << true;
        QTest::newRow("manage_assignments") << "manage_assignments" << true << false << true;
        QTest::newRow("no page staff right") << "branch_crm_manage_page_staff" << true << true << false;
    }

    void narrowerRights()
    {
        QFETCH(QString, change);
        QFETCH(bool, stage);
        QFETCH(bool, assignment);
        QFETCH(bool, pageStaff);
        json::object capabilities = branchDirectorCapabilities();
        // The two kinds of key work in opposite directions. A branch_crm right is withdrawn by
        // setting it to false, while update_vudar and manage_assignments cost the narrower scope
        // by being true.
        if (!change.isEmpty())
            capabilities[change.toStdString()] = change.startsWith(u"branch_crm") ? false : true;
        BranchDirectorGraph g(capabilities);
        QCOMPARE(g.container->read(branchStageScopeProvider).has_value(), stage);
        QCOMPARE(g.container->read(branchAssignmentScopeProvider).has_value(), assignment);
        QCOMPARE(g.container->read(branchPageStaffScopeProvider).has_value(), pageStaff);
    }

    // A reload of the capabilities (a return to the window, a permission event) keeps the scope,
    // its narrower rights and a staff report shown while it runs; only a right that changed is heard.
    void rightsStayWhileTheyReload_data()
    {
        // taken is the capability missing after the reload, and heard lists the scope listeners
        // that must fire, in order.
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("same grants") << QString() << QStringList{};
        QTest::newRow("stage right taken") << "branch_crm_update_lead_stage" << QStringList{"stage"};
        // Nothing is heard since none of the four scopes rests on this right. The effect shows in
        // the report itself, which is checked at the end.
        QTest::newRow("staff report right taken") << "branch_crm_staff_analytics" << QStringList{};
    }

    void rightsStayWhileTheyReload()
    {
        QFETCH(QString, taken);
        QFETCH(QStringList, heard);
        BranchDirectorGraph g;
        const QString staffPath = api(QStringLiteral("/analytics/staff"));
        g.backend.on("GET", staffPath,
                     Response::json(branchAnswer(json::object{{"period_days", 30}, {"filters", json::object{{"selected", json::object{}}}},
                                                              {"staff", json::array{}}, {"summary", json::object{}}})));
        const auto report = branchStaffAnalyticsProvider({StaffAnalyticsKey(), g.scope()});
        // Keeps the report in use for the whole test, as a view showing it would.
        auto reading = g.container->listen(report, [](const auto &) {});
        waitForData(*g.container, report);

        QStringList seen;
        // Makes a listener that records its own name and ignores the value. It holds seen by
        // reference, so seen is declared before the subscriptions and outlives them.
        const auto hear = [&seen](const char *name) {
            return [&seen, name](const std::optional<BranchCrmScope> &) { seen << QString::fromLatin1(name); };
        };
        // The subscriptions are kept until the test ends; listening to all four shows that a lost
        // stage right does not disturb the others.
        std::vector<rt::Subscription> listening;
        listening.push_back(g.container->listen(branchCrmScopeProvider, hear("scope")));
        listening.push_back(g.container->listen(branchStageScopeProvider, hear("stage")));
        listening.push_back(g.container->listen(branchAssignmentScopeProvider, hear("assignment")));
        listening.push_back(g.container->listen(branchPageStaffScopeProvider, hear("pageStaff")));
        // The first report has been read by now, so the later count covers only requests made
        // during and after the reload.
        g.backend.clearRequests();

        // Holding the answer freezes the reload halfway, which is the state the next checks look
        // at.
        auto held = g.backend.hold("GET", api(QStringLiteral("/users/me/capabilities")));
        g.container->invalidate(mobileCapabilitiesProvider);
        QVERIFY(held->waitForRequest());
        pumpEvents();
        // The verified capabilities are empty while the reload runs, yet the scopes and the report
        // keep their last values. Dropping them here would blank the view at each reload.
        QVERIFY(!g.container->read(verifiedCapabilitiesProvider));
        QVERIFY(g.container->read(branchStageScopeProvider));
        QVERIFY(g.container->read(branchPageStaffScopeProvider));
        QVERIFY(g.container->read(report).hasData());
        QCOMPARE(seen, QStringList{});

        // The new answer differs from the old one in the taken right alone, or not at all in the
        // first row.
        json::object grants = branchDirectorCapabilities();
        if (!taken.isEmpty())
            grants[taken.toStdString()] = false;
        held->respond(Response::json(grants));
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        // The listeners may run after the capabilities have settled, so they get time before what
        // they heard is compared.
        pumpEvents(10);
        QCOMPARE(seen, heard);
        // Even after the reload the report is not read again: neither unchanged grants nor a lost
        // right sends a request.
        QCOMPARE(g.backend.requestsTo(staffPath).size(), 0);
        // Without its right the report is refused, and still nothing is asked.
        if (taken == u"branch_crm_staff_analytics")
            QCOMPARE(waitForSettled(*g.container, report).errorMessage(), scopeMessage);
    }
};

// The tests wait on tasks and events but show no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(BranchCrmApiTest)
#include "branch_crm_api_test.moc"
