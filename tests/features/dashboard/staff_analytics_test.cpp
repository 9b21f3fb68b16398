// The staff analytics page over the real provider graph and the fake backend: the access check
// before any request, the query each choice sends, the local search and sort, an employee's card,
// and opening the conversations that need attention one at a time.

#include "core/branch_crm/branch_crm_scope.h"
#include "features/account/account_fixture.h"
#include "features/dashboard/staff/staff_analytics_state.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// The same path string registers the fake reply and counts the requests, so the zero-request
// checks look at the address the page really calls.
const QString staffPath = api(QStringLiteral("/analytics/staff"));

// The report is uneven on purpose. Four staff entries hold three usable employees, since one is a
// plain string, and fields are missing, of the wrong type or huge. Several tests depend on these
// exact values, so a change here shifts expected rows, labels and sort orders below.
json::object report()
{
    return json::parse(R"({"period_days": 30,
        "summary": {"successful_reply_count": 40, "first_response_seconds": 59, "completion_rate": 87},
        "filters": {"channels": [{"id": 5, "name": "Tuyển dụng Huế"}, {"id": 6}], "sources": ["Zalo", "", 3],
                    "employees": [{"user_id": 7, "user_name": "An"}]},
        "staff": [
          {"user_id": 1, "user_name": "bình", "role": "Trưởng nhóm", "account_state": "active", "presence_status": "busy",
           "successful_reply_count": 3, "avg_response_seconds": 400, "completion_rate": 50, "rank": 3},
          {"user_id": 2, "user_name": "An", "role": "Chuyên viên", "account_state": "disabled", "presence_status": "online",
           "successful_reply_count": 9, "sla_due": 2, "completion_rate": 90, "rank": 1,
           "attention_conversations": [{"conversation_id": 501, "customer_name": "Chị Hoa", "page_name": "Huế", "over_sla": 1},
                                       {"conversation_id": 502, "over_sla": 0}, "x"]},
          "not a map",
          {"user_id": 3, "user_name": "Ánh", "role": "nhóm Huế", "successful_reply_count": 1e300, "avg_response_seconds": 100,
           "sla_due": 1, "completion_rate": "abc"}]})")
        .as_object();
}

// The locked test uses the same role with the flag set to false, so it is view_staff_metrics and
// not the role that opens the page.
const json::object staffCapabilities{{"role_code", "manager"}, {"view_staff_metrics", true}};

// Puts the page state on top of the signed-in account graph. The constructor already starts the
// page, so a test that needs another reply for the staff path or other capabilities must settle
// that before building it.
struct StaffPage : AccountGraph {
    std::unique_ptr<StaffAnalyticsState> state;
    // Watches the employee model for the whole test and reports broken model signals or indexes as
    // test failures, also during searches and sorts that do not check them directly.
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit StaffPage(const json::object &capabilities, const TestUser &user = staff, QVariant scope = {})
    {
        // Registered before sign-in and start, so the page's first request already finds an
        // answer.
        backend.on("GET", staffPath, Response::json(json::object{{"ok", true}, {"data", report()}}));
        signInWith(user, capabilities);
        state = std::make_unique<StaffAnalyticsState>(&host);
        tester = std::make_unique<QAbstractItemModelTester>(state->employees(),
                                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Scope and container come before componentComplete(), the order in which QML sets
        // properties and then completes an object. The start then sees the scope it was given; an
        // empty QVariant stands for no scope.
        state->setScopeValue(scope);
        state->setContainer(handle.get());
        state->componentComplete();
    }
    ~StaffPage()
    {
        // The tester goes first because it observes a model reached through the state. Both are
        // gone before the base class takes down the host and backend.
        tester.reset();
        state.reset();
    }

    bool ready()
    {
        return pumpUntil([this] { return state->body() == StaffAnalyticsState::Body::Ready; });
    }

    // Reads the rows in display order, so the result reflects both the search and the current
    // sort.
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < state->employees()->rowCount(); ++i)
            out << state->employees()->index(i).data(StaffEmployeeModel::NameRole).toString();
        return out;
    }

    // Needs at least one recorded request, because last() must not be called on an empty list.
    QUrlQuery lastQuery() const { return backend.requestsTo(staffPath).last().query; }
};

} // namespace

// Each test builds its own StaffPage on the stack, so requests, snacks and choices do not carry
// over, and a failed QVERIFY, which returns early, still runs the teardown.
class StaffAnalyticsTest : public QObject {
    Q_OBJECT

private slots:
    void lockedWithoutTheRight()
    {
        StaffPage p(json::object{{"role_code", "manager"}, {"view_staff_metrics", false}});
        // Gives queued work a chance to run. Without it the zero count could pass merely because a
        // request had not been sent yet.
        pumpEvents();
        QVERIFY(!p.state->allowed());
        QCOMPARE(p.backend.requestsTo(staffPath).size(), 0);
    }

    void branchScopeMustBeTheLiveOne()
    {
        json::object capabilities = directorCapabilities(12);
        capabilities["branch_crm_staff_analytics"] = true;
        StaffPage p(capabilities, director);
        // The live scope is read from the container so that the test can copy its generation and
        // principal instead of guessing them.
        const std::optional<BranchCrmScope> live = p.container->read(branchCrmScopeProvider);
        QVERIFY(live);
        // Only the generation differs from the live scope, so a refusal here can come from nothing
        // else.
        p.state->setScopeValue(QVariantMap{{QStringLiteral("branchId"), live->branchId},
                                           {QStringLiteral("generation"), live->generation + QStringLiteral("-old")},
                                           {QStringLiteral("principal"), live->principal}});
        pumpEvents();
        QVERIFY(!p.state->allowed());
        QCOMPARE(p.backend.requestsTo(staffPath).size(), 0);
        p.state->setScopeValue(QVariantMap{{QStringLiteral("branchId"), live->branchId},
                                           {QStringLiteral("generation"), live->generation},
                                           {QStringLiteral("principal"), live->principal}});
        // Access follows the scope at once, while the request needs the event loop, hence the wait
        // below.
        QVERIFY(p.state->allowed());
        // The branch report comes through the branch CRM client, which names the scope.
        QVERIFY(pumpUntil([&] { return !p.backend.requestsTo(staffPath).isEmpty(); }));
        QVERIFY(p.backend.requestsTo(staffPath).last().headers.contains("X-VUR-Branch-Crm-Scope"));
    }

    void choicesAndTheirQuery()
    {
        StaffPage p(staffCapabilities);
        QVERIFY(p.ready());
        QCOMPARE(p.state->title(), QStringLiteral("Hiệu suất 30 ngày"));
        QCOMPARE(p.lastQuery().queryItemValue(QStringLiteral("days")), QStringLiteral("30"));
        QVERIFY(!p.state->filtered());
        // Filter choices: "all" first; unnamed entries take the fallback; blank and non-text sources are skipped.
        QCOMPARE(p.state->channels()->rows().size(), 3);
        // Row 0 is the "all" choice and row 1 is id 5, so row 2 is id 6, which has no name.
        QCOMPARE(p.state->channels()->rows().at(2).label, QStringLiteral("Fanpage"));
        QCOMPARE(p.state->sources()->rows().size(), 2);
        QCOMPARE(p.state->users()->rows().at(1).value, QStringLiteral("7"));
        QCOMPARE(p.state->summary()->rows().at(0).value, QStringLiteral("40"));
        // The summary holds only three figures, shown in rows 0, 2 and 6. This row has no value in
        // the report and falls back to 0.
        QCOMPARE(p.state->summary()->rows().at(1).value, QStringLiteral("0"));
        QCOMPARE(p.state->summary()->rows().at(2).value, QStringLiteral("59 giây"));
        QCOMPARE(p.state->summary()->rows().at(6).value, QStringLiteral("87.0%"));

        const int asked = p.backend.requestsTo(staffPath).size();
        // 30 is already the active period, so choosing it again must not send a request.
        p.state->choosePeriod(30);
        pumpEvents();
        QCOMPARE(p.backend.requestsTo(staffPath).size(), asked);
        p.state->choosePeriod(90);
        // Waits on the query first, since ready() alone cannot tell the new report from the one
        // already shown.
        QVERIFY(pumpUntil([&] { return p.lastQuery().queryItemValue(QStringLiteral("days")) == u"90"; }));
        QVERIFY(p.ready());

        // Two choices in a row: the wait is for the later one, channel_id, and the same query must
        // still carry the source chosen before it.
        p.state->chooseSource(QStringLiteral("Zalo"));
        p.state->chooseChannel(QStringLiteral("5"));
        QVERIFY(p.state->filtered());
        QVERIFY(pumpUntil([&] { return p.lastQuery().queryItemValue(QStringLiteral("channel_id")) == u"5"; }));
        QCOMPARE(p.lastQuery().queryItemValue(QStringLiteral("source")), QStringLiteral("Zalo"));
        // "Tất cả nguồn" clears the source: it is not sent as an empty value.
        p.state->chooseSource(QString());
        // hasQueryItem() is needed here because queryItemValue() returns an empty string both for
        // a missing item and for an empty one.
        QVERIFY(pumpUntil([&] { return !p.lastQuery().hasQueryItem(QStringLiteral("source")); }));
        p.state->clearFilters();
        QVERIFY(!p.state->filtered());
        QVERIFY(pumpUntil([&] { return !p.lastQuery().hasQueryItem(QStringLiteral("channel_id")); }));
    }

    void searchAndSort_data()
    {
        // The sort column is the number passed to chooseSort(): 0 replies, 1 response time, 2 SLA,
        // 3 completion, 4 name.
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("names");

        // replies: 1e300 counts as the largest; the non-map entry is skipped.
        QTest::newRow("replies") << "" << 0 << QStringList{"Ánh", "An", "bình"};
        // Without an average the employee goes last.
        QTest::newRow("response") << "" << 1 << QStringList{"Ánh", "bình", "An"};
        // A missing sla_due counts as 0.
        QTest::newRow("sla") << "" << 2 << QStringList{"An", "Ánh", "bình"};
        // An has 90 and bình 50, while Ánh has "abc", which counts as 0 and goes last.
        QTest::newRow("completion, unreadable as 0") << "" << 3 << QStringList{"An", "bình", "Ánh"};
        // Character codes: upper case first, accented letters after plain ones.
        QTest::newRow("name") << "" << 4 << QStringList{"An", "bình", "Ánh"};
        // The role counts, any case, blanks around ignored; accents are not folded.
        QTest::newRow("search in role") << "  NHÓM " << 0 << QStringList{"Ánh", "bình"};
        // No name or role contains "anh" as typed; "Ánh" would match only if its accent were
        // dropped.
        QTest::newRow("search without folding") << "anh" << 0 << QStringList{};
    }

    void searchAndSort()
    {
        QFETCH(QString, search);
        QFETCH(int, sort);
        QFETCH(QStringList, names);
        StaffPage p(staffCapabilities);
        QVERIFY(p.ready());
        const int asked = p.backend.requestsTo(staffPath).size();
        p.state->setSearch(search);
        p.state->chooseSort(sort);
        // Checked without pumping events, so search and sort must take effect within the calls.
        // The unchanged request count afterwards shows that they work on the report already
        // loaded.
        QCOMPARE(p.names(), names);
        pumpEvents();
        QCOMPARE(p.backend.requestsTo(staffPath).size(), asked);
    }

    void employeeCard()
    {
        StaffPage p(staffCapabilities);
        QVERIFY(p.ready());
        // With no sort chosen the rows stand in reply order: Ánh, An, bình. An is therefore row 1.
        const QModelIndex an = p.state->employees()->index(1);
        QCOMPARE(an.data(StaffEmployeeModel::NameRole).toString(), QStringLiteral("An"));
        // Not active: the presence says so whatever presence_status holds.
        QCOMPARE(an.data(StaffEmployeeModel::PresenceRole).toString(), QStringLiteral("Chuyên viên • Đã ngừng hoạt động"));
        QCOMPARE(an.data(StaffEmployeeModel::RankRole).toString(), QStringLiteral("#1"));
        const QModelIndex anh = p.state->employees()->index(0);
        // Ánh has no account_state at all, and a missing state reads as not active. The missing
        // rank gives the dash below.
        QCOMPARE(anh.data(StaffEmployeeModel::PresenceRole).toString(), QStringLiteral("nhóm Huế • Đã ngừng hoạt động"));
        QCOMPARE(anh.data(StaffEmployeeModel::RankRole).toString(), QStringLiteral("#—"));

        // The argument is a row, not a user_id: row 1 is An, whose user_id is 2, and the attention
        // list checked below is hers.
        p.state->toggle(1);
        QCOMPARE(p.state->expanded(), 1);
        QCOMPARE(p.state->figures()->rows().size(), 16);
        QCOMPARE(p.state->figures()->rows().at(15).value, QStringLiteral("Chưa đủ dữ liệu"));
        // Three entries in the report, but the plain string "x" is dropped.
        QCOMPARE(p.state->attention()->rowCount(), 2);
        const QModelIndex first = p.state->attention()->index(0);
        QCOMPARE(first.data(StaffAttentionModel::SubtitleRole).toString(), QStringLiteral("Huế • Chưa trả lời"));
        QVERIFY(first.data(StaffAttentionModel::OverSlaRole).toBool());
        // This entry has no customer_name, so the title falls back to a general word for a
        // customer, and over_sla 0 reads as false.
        const QModelIndex second = p.state->attention()->index(1);
        QCOMPARE(second.data(StaffAttentionModel::TitleRole).toString(), QStringLiteral("Khách hàng"));
        QVERIFY(!second.data(StaffAttentionModel::OverSlaRole).toBool());
        p.state->toggle(1);
        // Toggling the open row closes it, and -1 means that no card is open.
        QCOMPARE(p.state->expanded(), -1);
    }

    void opensOneConversationAtATime()
    {
        StaffPage p(staffCapabilities);
        const QString first = api(QStringLiteral("/conversations/501"));
        const QString second = api(QStringLiteral("/conversations/502"));
        p.backend.on("GET", first,
                     Response::json(json::object{{"ok", true},
                                                 {"data", {{"conversation", {{"id", 501}, {"contact_name", "Chị Hoa"},
                                                                             {"last_message_at", "2026-01-01T08:00:00Z"},
                                                                             {"last_message_preview", "Xin chào"}}}}}}));
        p.backend.on("GET", second, Response::json(json::object{{"ok", false}, {"message", "Không tìm thấy hội thoại."}}, 404));
        QVERIFY(p.ready());
        // The card must be open first, because the attention rows checked below belong to the
        // expanded employee.
        p.state->toggle(1);
        p.state->openConversation(QStringLiteral("501"));
        // Called while 501 is still opening. It is dropped rather than queued: after the chat for
        // 501 is up, 502 still has no request.
        p.state->openConversation(QStringLiteral("502"));
        QVERIFY(p.state->attention()->index(0).data(StaffAttentionModel::OpeningRole).toBool());
        // On failure the snacks are printed, as they may hold the reason the chat did not open.
        QVERIFY2(pumpUntil([&] { return p.navigator.find(QStringLiteral("chat/501")).has_value(); }), qPrintable(p.snacks.join(u'|')));
        QCOMPARE(p.backend.requestsTo(second).size(), 0);
        // The spinner stays while the chat is open.
        QCOMPARE(p.state->opening(), QStringLiteral("501"));
        // Leaving the chat is what frees opening(), and it happens through the event loop, so the
        // test waits before trying 502.
        p.navigator.pop();
        QVERIFY(pumpUntil([&] { return p.state->opening().isEmpty(); }));

        // The same call that was ignored before is accepted now. The 404 reply must show the
        // server's message and also clear opening(), or one failure would block every later open.
        p.state->openConversation(QStringLiteral("502"));
        QVERIFY(pumpUntil([&] { return !p.snacks.isEmpty(); }));
        QCOMPARE(p.snacks.last(), QStringLiteral("Không tìm thấy hội thoại."));
        QVERIFY(pumpUntil([&] { return p.state->opening().isEmpty(); }));
    }
};

// Runs with a core application only, without a GUI. The moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(StaffAnalyticsTest)
#include "staff_analytics_test.moc"
