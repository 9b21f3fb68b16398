// Every write ends its busy state with a message the user can read, whatever its transport fails
// with: here each write's answer arrives and then the transport throws a type error, which no
// write expects, as a reader of an answer of the wrong shape would.

#include "core/branch_crm/branch_crm_fixture.h"
#include "core/branch_crm/branch_crm_variant.h"
#include "core/network/transport_fault.h"
#include "core/repositories/repository_providers.h"
#include "features/attendance/own/location_sharing_state.h"
#include "features/attendance/supervision/branch_queue_state.h"
#include "features/inbox/crm/branch_crm_detail_state.h"
#include "features/inbox/fanpage_staff/branch_page_staff_screen_state.h"
#include "features/internal/tasks/internal_task_states.h"
#include "features/notifications/notifications_fixture.h"
#include "features/vudar/lead_detail_sheet.h"
#include "features/vudar/vudar_fixture.h"
#include "runtime/errors.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/sheets/lead_conversion_sheet.h"

#include <QCoroTimer>
#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Throws for every answer to a request other than a read, or to the reads of a path ending in `readPath`.
void breakWrites(const QString &readPath = QString())
{
    // The fault is global and stays until it is replaced, so a row installs it only after its own
    // setup has loaded, and cleanup() takes it away again.
    setTransportFaultForTesting([readPath](const QByteArray &method, const QString &path) {
        // The test for an empty `readPath` is needed because each path ends with an empty string:
        // without it, breakWrites() with no argument would break all reads as well.
        if (method != "GET" || (!readPath.isEmpty() && path.endsWith(readPath)))
            throw rt::TypeError(QStringLiteral("Lead timeline is not a list"));
    });
}

// A state object's parent that finds the navigator, as a page's item does.
struct Host {
    // The body runs once all members are built, so the link may take the addresses of members
    // declared after it. The Host must outlive the state that has `item` as its parent.
    Host()
    {
        link = rt::HostLink::attach(&item);
        link->setNavigator(&navigator);
        link->setSnackBars(&snackBars);
    }
    QObject item;
    rt::HostLink *link = nullptr;
    rt::Navigator navigator;
    rt::SnackBars snackBars;
};

// What a row leaves on screen once its write ended.
struct Outcome {
    // False by default, so a row that gives up during setup with `return {}` fails the test
    // instead of passing unnoticed.
    bool ended = false;
    QString message;
};

// Written out in full because this route lies outside the paths that api() is used for here.
const QString sharingPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/location-sharing");

Outcome locationSharing()
{
    GraphFixture g({}, BackendProfile::company, TestErp::onTestOrigin);
    g.connectivity->set(true);
    g.answerCapabilities({});
    // Sharing starts as enabled, so toggle(false) below is a real change that has to be sent.
    g.backend.on("GET", sharingPath,
                 Response::json(json::object{{"ok", true},
                                             {"data", json::object{{"available", true}, {"enabled", true},
                                                                   {"precision", "workplace_area"},
                                                                   {"expires_after_seconds", 600}}}}));
    g.signIn(TestUser{});
    Host host;
    rt::ContainerHandle handle(*g.container);
    LocationSharingState state(&host.item);
    state.setContainer(&handle);
    // Set before componentComplete(), so the first load already knows that sharing is allowed.
    state.setCanShare(true);
    state.componentComplete();
    // The loaded setting must be in place before the fault is installed, or the row would test a
    // load and not a write.
    if (!pumpUntil([&] { return !state.busy() && state.enabled(); }))
        return {};
    breakWrites();
    state.toggle(false);
    // One recorded POST proves that the write reached the backend, so the message comes from the
    // failed answer and not from a refusal made beforehand.
    const bool ended = pumpUntil([&] { return g.backend.requestsTo(sharingPath, "POST").size() == 1 && !state.busy(); });
    return {ended, state.message()};
}

// Used both as the lead that is read and as the answer to the stage change. It may change stage,
// which branchStage() depends on.
json::object branchLead()
{
    return json::object{{"id", "77"},          {"display_name", "Trần Thị Hoa"}, {"stage_key", "new"},
                        {"can_update_stage", true}, {"stage_conversation_id", 900}, {"stage_lock_version", 3}};
}

// The order of the members is the order they need: the state uses the handle and the host, the
// handle uses the graph, and destruction runs the other way round.
struct BranchDetail {
    BranchDirectorGraph g;
    Host host;
    rt::ContainerHandle handle{*g.container};
    inbox::BranchCrmDetailState state{&host.item};

    // Opens conversation 501 for "inbox" and lead 77 for any other section. Both answers are set
    // each time, so one helper serves the reply, stage and reassignment rows.
    bool open(const QString &section)
    {
        // The messenger window is open with a distant expiry, so the reply row does not depend on
        // the day it runs.
        g.backend.on("GET", api(QStringLiteral("/conversations/501")),
                     Response::json(branchAnswer(
                         json::object{{"conversation",
                                       json::object{{"id", "501"}, {"contact_name", "Nguyễn Văn Tâm"},
                                                    {"connector_key", "facebook"}, {"channel_type", "facebook_page"},
                                                    {"conversation_type", "direct"},
                                                    {"messenger_window", json::object{{"state", "open"},
                                                                                      {"expires_at", "2099-01-01T00:00:00Z"}}}}},
                                      {"messages", json::array{}}},
                         {{"can_reply_messenger", true}})));
        g.backend.on("GET", api(QStringLiteral("/vudar/77")),
                     Response::json(branchAnswer(branchLead(), {{"stages", json::array{json::object{
                                                                               {"stage_key", "contacted"},
                                                                               {"stage_name", "Đã liên hệ"}}}}})));
        state.setContainer(&handle);
        // The scope, section and record are all given before componentComplete(), so the first
        // load has everything it needs.
        state.setScopeMap(branchCrmScopeToVariant(g.scope()));
        state.setSection(section);
        state.setRecordId(section == u"inbox" ? QStringLiteral("501") : QStringLiteral("77"));
        state.componentComplete();
        return pumpUntil([&] { return state.status() == u"ready"; });
    }
};

Outcome branchReply()
{
    BranchDetail d;
    // Without the composer there is nothing to send, so the row ends as a setup failure.
    if (!d.open(QStringLiteral("inbox")) || !d.state.composerShown())
        return {};
    // The write needs an answer of its own, because the fault is thrown only after one has
    // arrived.
    d.g.backend.on("POST", api(QStringLiteral("/conversations/501/messages")), Response::json(branchAnswer(json::object{})));
    breakWrites();
    d.state.setDraft(QStringLiteral("Chào anh"));
    d.state.sendReply();
    // Both conditions are needed: `sending` is also false before a reply has started, and an error
    // shown while still sending would not be an ending.
    const bool ended = pumpUntil([&] { return !d.state.sending() && !d.state.replyError().isEmpty(); });
    return {ended, d.state.replyError()};
}

Outcome branchStage()
{
    BranchDetail d;
    if (!d.open(QStringLiteral("vudar")) || !d.state.stageShown())
        return {};
    d.g.backend.on("PATCH", api(QStringLiteral("/vudar/77")), Response::json(branchAnswer(branchLead())));
    breakWrites();
    // This only opens the picker; the write starts once the picker returns a stage.
    d.state.chooseStage();
    if (!pumpUntil([&] { return d.host.navigator.depth() == 1; }))
        return {};
    // Plays the user's choice: popping the route with "contacted" hands that key back to the
    // waiting flow.
    d.host.navigator.pop(QStringLiteral("contacted"));
    // Waiting for "ready" as well lets any reload after the failure finish. Reads still work here,
    // since breakWrites() was given no path.
    const bool ended = pumpUntil([&] { return d.host.snackBars.showing() && !d.state.savingStage() && d.state.status() == u"ready"; });
    return {ended, d.host.snackBars.text()};
}

// The reassignment reads the assignment under its busy mark before the dialog opens.
Outcome branchReassignment()
{
    BranchDetail d;
    if (!d.open(QStringLiteral("vudar")) || !d.state.assignShown())
        return {};
    d.g.backend.on("GET", api(QStringLiteral("/vudar/77/assignment")), Response::json(branchAnswer(json::object{})));
    // The path ending limits the broken reads to "/vudar/77/assignment"; the lead's own path,
    // "/vudar/77", does not match and can still be read.
    breakWrites(QStringLiteral("/assignment"));
    d.state.chooseAssignment();
    // The mark is checked straight after the call, so the row fails if the read runs without it.
    const bool ended = d.state.assigning() && pumpUntil([&] { return !d.state.assigning() && d.host.snackBars.showing(); });
    return {ended, d.host.snackBars.text()};
}

Outcome fanpageGrant()
{
    BranchDirectorGraph g;
    // The member cannot reply yet, so changeGrant() has a right to give.
    const json::object member{{"id", 100}, {"name", "Nhân viên 100"}, {"can_reply", false}, {"can_manage", true},
                              {"revision", QString(64, u'1').toStdString()}};
    g.backend.on("GET", api(QStringLiteral("/crm/page-staff")),
                 Response::json(branchAnswer(json::array{json::object{{"id", 8}, {"name", "Trang Quận 1"}}})));
    g.backend.on("GET", api(QStringLiteral("/crm/page-staff/8")),
                 Response::json(branchAnswer(json::array{member}, {{"page_id", 8}, {"page", 1}, {"per_page", 20},
                                                                   {"total", 1}, {"total_pages", 1}})));
    g.backend.on("PATCH", api(QStringLiteral("/crm/page-staff/8")), Response::json(branchAnswer(member, {{"page_id", 8}})));
    Host host;
    rt::ContainerHandle handle(*g.container);
    inbox::BranchPageStaffScreenState state(&host.item);
    state.setContainer(&handle);
    state.setScopeMap(branchCrmScopeToVariant(g.scope()));
    state.componentComplete();
    if (!pumpUntil([&] { return state.pagesStatus() == u"ready"; }))
        return {};
    // The argument is a row and not an id: row 0 is page 8, and row 0 of its staff is member 100
    // below.
    state.openPage(0);
    if (!pumpUntil([&] { return state.staffStatus() == u"ready"; }))
        return {};
    breakWrites();
    state.changeGrant(0);
    if (!pumpUntil([&] { return host.navigator.depth() == 1; }))
        return {};
    // The change waits for a confirmation; `true` is the dialog's yes, and the PATCH follows it.
    host.navigator.pop(true);
    const bool ended = pumpUntil([&] { return !state.busy() && host.snackBars.showing(); });
    return {ended, host.snackBars.text()};
}

// Both the list and, with the request's id appended, its decision live under this path.
const QString queuePath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/branch-requests");

Outcome branchQueueDecision()
{
    GraphFixture g({}, BackendProfile::company, TestErp::onTestOrigin);
    g.connectivity->set(true);
    g.answerCapabilities({});
    // Pending and open to a decision by this user, which is what lets decide() get as far as its
    // dialog.
    const json::object pending{{"id", 11},           {"user_id", 41},          {"user_name", "Trần Thị Bình"},
                               {"request_label", "Quên chấm công"},          {"work_date", "2026-03-02"},
                               {"status", "pending"}, {"can_decide", true},     {"final_approval", false},
                               {"start_time", "08:00"}};
    g.backend.on("GET", queuePath,
                 Response::json(json::object{{"ok", true},
                                             {"data", json::object{{"branch_id", 3}, {"items", json::array{pending}},
                                                                   {"page", 1}, {"has_more", false}}}}));
    // The id in the path matches the pending item, so the decision for 11 goes to "/11/decision".
    g.backend.on("POST", queuePath + QStringLiteral("/11/decision"),
                 Response::json(json::object{{"ok", true}, {"data", json::object{{"id", 11}, {"status", "approved"}}}}));
    const AuthSessionPtr session = g.signIn(TestUser{.id = QStringLiteral("21"), .role = QStringLiteral("director"),
                                                     .roleCode = QStringLiteral("branch_director"),
                                                     .name = QStringLiteral("Lê Quốc Hùng")});
    Host host;
    rt::ContainerHandle handle(*g.container);
    BranchQueueState state(&host.item);
    state.setContainer(&handle);
    // This state is handed its session and branch instead of finding them itself. Branch 3 is also
    // the one named in the queue's answer.
    state.setSession(session);
    state.setBranchId(3);
    state.componentComplete();
    if (!pumpUntil([&] { return !state.loading() && state.requests()->rowCount() == 1; }))
        return {};
    breakWrites();
    // Takes the id of the request, 11, unlike the row numbers used in fanpageGrant().
    state.decide(11, true);
    if (!pumpUntil([&] { return host.navigator.depth() == 1; }))
        return {};
    // This dialog returns a text and not a yes or no. Popping the route lets the decision go on to
    // its write.
    host.navigator.pop(QString());
    const bool ended = pumpUntil([&] { return !state.deciding() && host.snackBars.showing(); });
    return {ended, host.snackBars.text()};
}

Outcome notificationsMarkAll()
{
    Centre c;
    c.backend.on("POST", api(QStringLiteral("/notifications/read-all")), Response::json(json::object{{"ok", true}}));
    // The centre must be open with its notifications loaded before the fault goes in.
    if (!c.openAs(staff, everyType(), 6))
        return {};
    breakWrites();
    c.state->markAllRead();
    const bool ended = pumpUntil([&] { return !c.state->markingAll() && c.snackBars.showing(); });
    return {ended, c.snackBars.text()};
}

// A task transport whose writes get an answer no reader can take.
class BrokenTaskTransport : public InternalTaskTransport {
public:
    // Reading members still works, so only the two writes below can fail.
    QCoro::Task<QList<InternalMember>> members(AuthSessionPtr, QString) override { co_return QList<InternalMember>{}; }
    QCoro::Task<InternalTask> createTask(AuthSessionPtr, json::object) override
    {
        // The short sleep lets the caller return before the throw. A QCoro task starts running at
        // once, so without the sleep the write could be over before the row checks that busy() was
        // set.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw rt::TypeError(QStringLiteral("Task checklist is not a list"));
    }
    QCoro::Task<InternalTask> updateTask(AuthSessionPtr, QString, json::object) override
    {
        // Suspends first for the same reason as createTask(), so taskUpdate() can see the busy
        // mark.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw rt::TypeError(QStringLiteral("Task checklist is not a list"));
    }
};

Outcome taskUpdate()
{
    // The transport itself fails here, so this row needs neither a graph nor breakWrites().
    internal::InternalTaskContext context(nullptr, std::make_shared<BrokenTaskTransport>(), nullptr);
    InternalTask task;
    task.id = QStringLiteral("701");
    // update() is meant for a task the user may change; the busy check below confirms that it was
    // accepted.
    task.canUpdate = true;
    context.task = task;
    // Declared after the context it points to, so it is destroyed before it.
    internal::InternalTaskDetailState detail;
    detail.setContext(&context);
    detail.update(QStringLiteral("in_progress"));
    // busy() is read before any pumping. If the update had been turned away at once, the wait
    // alone would pass and hide that nothing was tried.
    const bool ended = detail.busy() && pumpUntil([&] { return !detail.busy(); });
    return {ended, detail.errorText()};
}

Outcome taskCreate()
{
    internal::InternalTaskContext context(nullptr, std::make_shared<BrokenTaskTransport>(), nullptr);
    internal::InternalTaskComposerState composer;
    composer.setContext(&context);
    // Set by its property name, as the form's binding would do it.
    composer.setProperty("title", QStringLiteral("Việc"));
    // The composer gets a title and an assignee before create(), so the attempt reaches the
    // transport and is not stopped as an incomplete form.
    composer.setAssignee(InternalMember{QStringLiteral("4"), QStringLiteral("An"), QString()});
    composer.create();
    const bool ended = composer.busy() && pumpUntil([&] { return !composer.busy(); });
    return {ended, composer.errorText()};
}

Outcome leadConversion()
{
    GraphFixture g;
    g.answerCapabilities({{"update_vudar", true}, {"view_inbox", true}});
    g.connectivity->set(true);
    const AuthSessionPtr session = g.signIn({.id = QStringLiteral("7")});
    // The capabilities have settled before the sheet exists, so the right to update leads is known
    // when it loads.
    waitForSettled(*g.container, mobileCapabilitiesProvider);
    g.backend.on("GET", api(QStringLiteral("/vudar/1/conversion")),
                 Response::json(json::object{
                     {"data", json::object{{"companies", json::array{json::object{{"id", 4}, {"name", "Nhà máy An Phát"}}}},
                                           {"can_convert", true},
                                           {"can_edit", true},
                                           {"start_date", "2026-02-01"},
                                           {"stage_conversation_id", 501},
                                           {"stage_lock_version", 2}}}}));
    widgets::LeadConversionRequest request;
    request.contactId = QStringLiteral("1");
    request.repository = g.container->read(leadRepositoryProvider);
    // The request names the principal and the credential generation it was made for, so both are
    // read from the session signed in above.
    request.principal = session->principalNamespace();
    request.generation = session->credentialGeneration();
    widgets::LeadConversionSheetState sheet(g.container.get(), request);
    // The fields below can be filled only once the form has loaded.
    if (!pumpUntil([&] { return sheet.status() == u"form"; }))
        return {};
    // Company, date and identity number are all filled in, so save() goes on to the write instead
    // of stopping at a missing field.
    sheet.chooseCompany(0);
    sheet.setPickedDate(QDate(2026, 3, 2));
    sheet.cccd()->setText(QStringLiteral("012345678901"));
    g.backend.on("POST", api(QStringLiteral("/vudar/1/conversion")), Response::json(json::object{{"data", json::object{}}}));
    breakWrites();
    sheet.save();
    // As in the task rows, saving() is read first to show that the save really started.
    const bool ended = sheet.saving() && pumpUntil([&] { return !sheet.saving(); });
    return {ended, sheet.error()};
}

Outcome leadSheetStage()
{
    VudarFixture f;
    const json::object lead = leadJson(1, "Anh Minh");
    f.g.backend.on("GET", leadsPath(), leadsAnswer(json::array{lead}));
    f.g.backend.on("GET", api(QStringLiteral("/vudar/1")), leadAnswer(lead));
    // The echo is well formed, so the failure comes from the fault and not from the answer.
    f.g.backend.on("PATCH", api(QStringLiteral("/vudar/1")), leadAnswer(lead));
    f.open();
    if (!f.waitForStatus(QStringLiteral("data")))
        return {};
    f.state->openLead(QStringLiteral("1"));
    if (!pumpUntil([&] { return f.sheet() != nullptr; }))
        return {};
    leads::LeadDetailSheetState *sheet = f.sheet();
    breakWrites();
    sheet->pickStage(int(LeadStage::contacted.id()));
    // The failure leaves the sheet open, so the pointer taken above can still be read after the
    // write has ended.
    const bool ended = sheet->saving() && pumpUntil([&] { return !sheet->saving() && f.snackBars.showing(); });
    return {ended, f.snackBars.text()};
}

using Row = Outcome (*)();

} // namespace

// Lets a function pointer be a column of the test table. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Row)

class WriteFailuresTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each row, failed ones included. A fault left in place would break
    // the next row's setup.
    void cleanup() { setTransportFaultForTesting({}); }

    void endsBusyWithItsMessage_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("message");
        // The branch flows share this message: an unreadable answer means that the branch scope
        // was not confirmed, so they say that and not the general text below.
        const QString scope = QStringLiteral("ERP chưa xác nhận phạm vi chi nhánh.");
        const QString invalid = QStringLiteral("Máy chủ trả về dữ liệu không hợp lệ. Hãy thử lại.");
        QTest::newRow("location sharing change") << Row(&locationSharing) << QStringLiteral("ERP chưa xác nhận thay đổi. Hãy thử lại.");
        QTest::newRow("branch reply") << Row(&branchReply) << scope;
        QTest::newRow("branch lead stage") << Row(&branchStage) << scope;
        QTest::newRow("branch lead reassignment") << Row(&branchReassignment) << scope;
        QTest::newRow("fanpage reply right") << Row(&fanpageGrant)
                                             << QStringLiteral("ERP chưa xác nhận thay đổi. Đang tải lại quyền Fanpage.");
        QTest::newRow("branch attendance decision") << Row(&branchQueueDecision) << invalid;
        QTest::newRow("task update") << Row(&taskUpdate) << invalid;
        QTest::newRow("task creation") << Row(&taskCreate) << invalid;
        QTest::newRow("lead stage from the leads list") << Row(&leadSheetStage) << invalid;
        QTest::newRow("lead conversion") << Row(&leadConversion) << QStringLiteral("Chưa thể lưu chuyển đổi. Vui lòng thử lại.");
        // The general text follows this flow's own opening words, so the message says which action
        // failed as well as why.
        QTest::newRow("notifications mark all") << Row(&notificationsMarkAll)
                                                << QStringLiteral("Chưa đánh dấu được thông báo: ") + invalid;
    }
    void endsBusyWithItsMessage()
    {
        QFETCH(Row, row);
        QFETCH(QString, message);
        // Each row builds and destroys its whole world inside this call, so only the Outcome is
        // left to compare.
        const Outcome outcome = row();
        // Checked before the message, so a write that never ends, or a setup that gave up, is not
        // reported as a wrong text.
        QVERIFY2(outcome.ended, "the write is still busy");
        QCOMPARE(outcome.message, message);
    }
};

QTEST_MAIN(WriteFailuresTest)
#include "write_failures_test.moc"
