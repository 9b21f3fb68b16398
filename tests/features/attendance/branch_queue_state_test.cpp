/*
 * Drives the branch queue's list state, its entry tile and its decision flow without QML, against
 * a fake backend that answers from a table each test fills. The Queue fixture joins host,
 * navigator and snack bars; its open() signs in, completes the list state and waits for the first
 * load. A decision starts with decide(), which puts a flow on the navigator, and continues when
 * the entry is popped with the note: the state then posts, reports in a snack bar and loads the
 * page again. Replies arrive through the event loop, so tests settle or pump before they look at
 * state, snacks or recorded requests.
 */
#include "features/attendance/supervision/branch_queue_state.h"

#include "core/management/management_branch_selection.h"
#include "core/providers/graph_fixture.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString queuePath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/branch-requests");
// The id matters: a request whose user is 21 is this director's own. The second director below
// serves only to change the account.
const TestUser director{.id = QStringLiteral("21"), .role = QStringLiteral("director"),
                        .roleCode = QStringLiteral("branch_director"), .name = QStringLiteral("Lê Quốc Hùng")};
const TestUser otherDirector{.id = QStringLiteral("22"), .role = QStringLiteral("director"),
                             .roleCode = QStringLiteral("branch_director"), .name = QStringLiteral("Hà")};

// By default a pending request from user 41, who is neither director, so it can be decided.
// can_decide is true even when a test passes the director's own id, so a refusal then comes from
// the app and not from the reply.
json::object request(qint64 id, const char *status = "pending", bool finalApproval = false, qint64 user = 41)
{
    return json::object{{"id", id},          {"user_id", user},           {"user_name", "Trần Thị Bình"},
                        {"request_label", "Quên chấm công"},            {"work_date", "2026-03-02"},
                        {"status", status},  {"can_decide", true},        {"final_approval", finalApproval},
                        {"start_time", "08:00"}};
}

// Builds only the data part; the handler in Queue wraps it with ok. The number should match the
// one in the table key, so "pending/3" goes with number 3.
json::object page(json::array items, int number = 1, bool more = false, qint64 branch = 3)
{
    return json::object{{"branch_id", branch}, {"items", std::move(items)}, {"page", number}, {"has_more", more}};
}

struct Queue : GraphFixture {
    Queue() : GraphFixture({}, BackendProfile::company, TestErp::onTestOrigin)
    {
        connectivity->set(true);
        answerCapabilities({});
        // The link is attached and given the navigator and snack bars before a test builds any
        // state on the host, since the flow and the texts are looked for in these two.
        hostLink = rt::HostLink::attach(&host);
        hostLink->setNavigator(&navigator);
        hostLink->setSnackBars(&snackBars);
        // The signal is recorded only while a bar is showing, so a change to no bar adds nothing.
        // The list keeps texts after their bars have gone.
        QObject::connect(&snackBars, &rt::SnackBars::currentChanged, [this] {
            if (snackBars.showing())
                snacks << snackBars.text();
        });
        // Pages by status and number; anything else is an empty first page.
        // The pages outlive the fixture's members: the backend may still answer while it is torn down.
        backend.on("GET", queuePath, [pages = pages](const RecordedRequest &r) {
            // A query for status rejected and page 2 looks up "rejected/2".
            const QString key = r.queryValue(QStringLiteral("status")) + u'/' + r.queryValue(QStringLiteral("page"));
            // The fallback repeats the requested page number, so a filter no test prepared still
            // gets a well-formed empty page.
            json::object data = pages->value(key, page({}, r.queryValue(QStringLiteral("page")).toInt()));
            json::object body{{"ok", true}, {"data", data}};
            const QByteArray branch = r.header("X-ZOZ-Management-Branch");
            // The branch is echoed as a number, and only when the request named one in its header.
            if (!branch.isEmpty())
                body["management_branch_id"] = branch.toLongLong();
            return Response::json(body);
        });
    }

    // The properties are set before componentComplete(), the order in which QML creates an item.
    // The model tester is attached earlier still, so it also checks the rows of the first load.
    void open(qint64 branchId = 3, std::optional<qint64> review = std::nullopt)
    {
        session = signIn(director);
        handle = std::make_unique<rt::ContainerHandle>(*container);
        state = std::make_unique<BranchQueueState>(&host);
        tester = std::make_unique<QAbstractItemModelTester>(state->requests(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        state->setContainer(handle.get());
        state->setSession(session);
        state->setBranchId(branchId);
        state->setReviewBranch(review);
        state->componentComplete();
        settle();
    }

    // Returns at once when nothing is loading, so it belongs right after a call that starts a
    // load. A false result means the load did not end while pumping.
    bool settle()
    {
        return pumpUntil([this] { return !state->loading(); });
    }

    // Changes the selection in the container and leaves the state's own branch id as open() set
    // it. The pump gives the state time to notice the difference.
    void selectBranch(qint64 id, bool primary = false)
    {
        container->read(managementBranchSelectionProvider.notifier())
            ->select(session, ManagementBranchChoice{id, QStringLiteral("Chi nhánh"), primary});
        pumpEvents(5);
    }

    // The reply status is free to differ from what the decision asks for, which is how a test
    // makes the backend answer with an unexpected result.
    void answerDecision(qint64 id, const char *status)
    {
        backend.on("POST", queuePath + QStringLiteral("/%1/decision").arg(id),
                   Response::json(json::object{{"ok", true}, {"data", json::object{{"id", id}, {"status", status}}}}));
    }

    // Decision posts go to a longer path, so the size of this list is the number of times the
    // queue was loaded.
    QList<RecordedRequest> gets() const { return backend.requestsTo(queuePath, "GET"); }

    // The backend handler shares this table, so a page replaced in the middle of a test is what
    // the next request gets.
    std::shared_ptr<QHash<QString, json::object>> pages = std::make_shared<QHash<QString, json::object>>();
    AuthSessionPtr session;
    QObject host;
    rt::HostLink *hostLink = nullptr;
    rt::Navigator navigator;
    rt::SnackBars snackBars;
    // Members are destroyed in reverse order: the tester goes before the state whose model it
    // checks, and the state before the handle and the host it uses. Keep the declarations in this
    // order.
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<BranchQueueState> state;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList snacks;
};

// Waits for a navigator entry and takes the flow from the properties of the topmost one. The
// result is null when no entry appears or its flow property is of another type, so callers check
// it first.
BranchDecisionFlow *openFlow(Queue &q)
{
    pumpUntil([&] { return q.navigator.depth() > 0; });
    // The wait may have ended without an entry, and depth() - 1 would then ask for index -1.
    if (!q.navigator.depth())
        return nullptr;
    return qobject_cast<BranchDecisionFlow *>(q.navigator.entry(q.navigator.depth() - 1)
                                                  .value(QStringLiteral("properties"))
                                                  .toMap()
                                                  .value(QStringLiteral("flow"))
                                                  .value<QObject *>());
}

} // namespace

class BranchQueueStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entryOnlyForBranchDirectors_data();
    void entryOnlyForBranchDirectors();
    void entryOffersARecheckAfterAFailure();
    void decidingAtBothLevels_data();
    void decidingAtBothLevels();
    void ownRequestOffersNoDecision();
    void changeOfBranchOrAccountClosesTheQueue();
    void offlineClearsAndTheReturnReloads();
    void emptyLaterPageStepsBack();
    void lostConnectionKeepsTheDialogClosed();
};

void BranchQueueStateTest::entryOnlyForBranchDirectors_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("roleCode");
    QTest::addColumn<bool>("shown");
    // Only the branch director sees the tile. The other two rows get the same pending page from
    // the backend, so what hides the tile is the role.
    QTest::newRow("branch director") << "director" << "branch_director" << true;
    QTest::newRow("administrator") << "admin" << "admin" << false;
    QTest::newRow("manager") << "manager" << "manager" << false;
}

// Builds the entry state directly, because open() would sign in a director and create the list
// state, whose own load would disturb the count of requests.
void BranchQueueStateTest::entryOnlyForBranchDirectors()
{
    QFETCH(QString, role);
    QFETCH(QString, roleCode);
    Queue q;
    q.pages->insert(QStringLiteral("pending/1"), page({request(11)}));
    q.signIn(TestUser{.id = QStringLiteral("21"), .role = role, .roleCode = roleCode});
    rt::ContainerHandle handle(*q.container);
    BranchQueueEntryState entry(&q.host);
    entry.setContainer(&handle);
    entry.componentComplete();
    // Hidden while the first page loads.
    QVERIFY(!entry.shown());
    pumpEvents(10);
    QFETCH(bool, shown);
    // For the hidden roles this holds at once, so the fixed pumps before and after it give a tile
    // that should stay hidden time to appear. For the director the single load is part of the
    // condition.
    QVERIFY(pumpUntil([&] { return entry.shown() == shown && (!shown || q.gets().size() == 1); }));
    pumpEvents(5);
    QCOMPARE(entry.shown(), shown);
    QCOMPARE(q.gets().size(), shown ? 1 : 0);
    if (shown)
        QCOMPARE(entry.title(), QStringLiteral("Duyệt cấp đầu"));
}

// The queued 500 is used up by the first request; the recheck then gets the page from the table.
void BranchQueueStateTest::entryOffersARecheckAfterAFailure()
{
    Queue q;
    q.backend.queue("GET", queuePath, [](const RecordedRequest &) {
        return Response::json(json::object{{"ok", false}, {"message", "Lỗi máy chủ."}}, 500);
    });
    q.pages->insert(QStringLiteral("pending/1"), page({request(11)}));
    q.signIn(director);
    rt::ContainerHandle handle(*q.container);
    BranchQueueEntryState entry(&q.host);
    entry.setContainer(&handle);
    entry.componentComplete();
    QVERIFY(pumpUntil([&] { return entry.failed(); }));
    // A failed check leaves the tile visible with failed() set, which is what makes the recheck
    // reachable.
    QVERIFY(entry.shown());
    // While the check has failed, opening must do nothing, so the navigator stays empty.
    entry.open();
    pumpEvents(5);
    QCOMPARE(q.navigator.depth(), 0);
    entry.recheck();
    QVERIFY(pumpUntil([&] { return entry.shown() && !entry.failed(); }));
    entry.open();
    QVERIFY(pumpUntil([&] { return q.navigator.depth() == 1; }));
    const QVariantMap properties
        = q.navigator.entry(0).value(QStringLiteral("properties")).toMap();
    QCOMPARE(properties.value(QStringLiteral("branchId")).toLongLong(), 3);
    // Only the presence of the key is tested, since its value may be empty.
    QVERIFY(properties.contains(QStringLiteral("reviewBranch")));
    QVERIFY(properties.value(QStringLiteral("session")).value<AuthSessionPtr>());
}

void BranchQueueStateTest::decidingAtBothLevels_data()
{
    // status and finalApproval describe the listed request, reply is the status the backend
    // answers with, and sent is the exact body expected from the app.
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("finalApproval");
    QTest::addColumn<bool>("approve");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("snack");

    // A note of blanks only is left out of the body altogether.
    QTest::newRow("first level") << "pending" << false << true << "regional_approved" << "  "
                                 << QByteArray(R"({"status":"approved","expected_status":"pending"})")
                                 << "Đã duyệt cấp đầu. Yêu cầu chờ phê duyệt cuối.";
    // The backend accepts the post, but a pending request should move to regional_approved. Any
    // success text would be wrong here, so the user is told the result is unconfirmed.
    QTest::newRow("first level answered approved") << "pending" << false << true << "approved" << ""
                                                   << QByteArray(R"({"status":"approved","expected_status":"pending"})")
                                                   << "ERP chưa xác nhận kết quả. Hãy tải lại danh sách.";
    // Only the final level adds final_approval, and its note is sent trimmed.
    QTest::newRow("final level") << "regional_approved" << true << true << "approved" << " Đủ hồ sơ "
                                 << QByteArray(R"({"status":"approved","expected_status":"regional_approved","final_approval":true,"decision_note":"Đủ hồ sơ"})")
                                 << "Đã duyệt cuối yêu cầu.";
    QTest::newRow("rejection") << "pending" << false << false << "rejected" << ""
                               << QByteArray(R"({"status":"rejected","expected_status":"pending"})")
                               << "ERP đã ghi nhận từ chối yêu cầu.";
}

void BranchQueueStateTest::decidingAtBothLevels()
{
    QFETCH(QString, status);
    QFETCH(bool, finalApproval);
    QFETCH(bool, approve);
    QFETCH(QString, reply);
    QFETCH(QString, note);
    Queue q;
    q.pages->insert(status + QStringLiteral("/1"), page({request(11, status.toUtf8().constData(), finalApproval)}));
    q.answerDecision(11, reply.toUtf8().constData());
    q.open();
    // The first load asks for pending, so the regional_approved row must switch to filter 1 before
    // its request is listed.
    if (status != u"pending") {
        q.state->selectStatus(1);
        QVERIFY(q.settle());
    }
    QCOMPARE(q.state->body(), BranchQueueState::Body::List);
    QCOMPARE(q.state->requests()->rowCount(), 1);
    // Taken after the switch of filter, which costs one row an extra load; only the increase is
    // compared later.
    const qsizetype before = q.gets().size();
    q.state->decide(11, approve);
    BranchDecisionFlow *flow = openFlow(q);
    QVERIFY(flow);
    QVERIFY(flow->formShown());
    QCOMPARE(flow->title(), approve ? (finalApproval ? QStringLiteral("Duyệt cuối") : QStringLiteral("Duyệt cấp đầu"))
                                    : QStringLiteral("Từ chối"));
    QVERIFY(q.state->deciding());
    // Nothing else acts while deciding.
    q.state->reload();
    // Filter 3 is rejected. Had this or the reload been acted on, the count or the last status
    // checked below would differ.
    q.state->selectStatus(3);
    flow->setNote(note);
    // Popping with a text is how the dialog confirms; the note is the entry's result.
    q.navigator.pop(flow->note());
    // deciding() stays true through the post and the reload, so the counts below need no further
    // pumping.
    QVERIFY(pumpUntil([&] { return !q.state->deciding(); }));
    QFETCH(QString, snack);
    QCOMPARE(q.snacks, QStringList{snack});
    QFETCH(QByteArray, sent);
    const QList<RecordedRequest> posts = q.backend.requestsTo(queuePath + QStringLiteral("/11/decision"), "POST");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(json::value(*posts.first().json()), json::parse(sent.toStdString()));
    // The page is loaded again after the decision, whatever its outcome, for the same status.
    QCOMPARE(q.gets().size(), before + 1);
    QCOMPARE(q.gets().last().queryValue(QStringLiteral("status")), status);
}

void BranchQueueStateTest::ownRequestOffersNoDecision()
{
    Queue q;
    // Both requests say can_decide, but 11 belongs to user 21, the signed-in director. Request 12
    // shows that the refusal concerns the owner and not the whole list.
    q.pages->insert(QStringLiteral("pending/1"), page({request(11, "pending", false, 21), request(12)}));
    q.open();
    const QModelIndex own = q.state->requests()->index(0);
    QCOMPARE(own.data(BranchQueueModel::CanDecideRole).toBool(), false);
    QCOMPARE(q.state->requests()->index(1).data(BranchQueueModel::CanDecideRole).toBool(), true);
    // Calls decide() without going through a button: the state itself must refuse, not just the
    // role the view reads.
    q.state->decide(11, true);
    pumpEvents(5);
    QCOMPARE(q.navigator.depth(), 0);
}

// Each case has its own Queue, because a closed state does not open again.
void BranchQueueStateTest::changeOfBranchOrAccountClosesTheQueue()
{
    {
        Queue q;
        q.pages->insert(QStringLiteral("pending/1"), page({request(11)}));
        q.open();
        QCOMPARE(q.state->body(), BranchQueueState::Body::List);
        // The state was opened for branch 3, so selecting 5 closes it and empties the model.
        q.selectBranch(5);
        QCOMPARE(q.state->body(), BranchQueueState::Body::Closed);
        QCOMPARE(q.state->closedText(), QStringLiteral("Chi nhánh đã thay đổi. Hãy mở lại danh sách."));
        QCOMPARE(q.state->requests()->rowCount(), 0);
        // Closed for good: choosing the first branch again does not bring the list back.
        q.selectBranch(3, true);
        QCOMPARE(q.state->body(), BranchQueueState::Body::Closed);
    }
    {
        Queue q;
        q.pages->insert(QStringLiteral("pending/1"), page({request(11)}));
        q.open();
        // The state still holds the session from open() while the container now has another
        // account's. This closes the queue with a text of its own.
        q.signIn(otherDirector, QStringLiteral("t2"));
        pumpEvents(5);
        QCOMPARE(q.state->body(), BranchQueueState::Body::Closed);
        QCOMPARE(q.state->closedText(), QStringLiteral("Phiên tài khoản đã thay đổi."));
    }
}

void BranchQueueStateTest::offlineClearsAndTheReturnReloads()
{
    Queue q;
    // Filter and page both differ from the defaults, so a return that fell back to the first
    // pending page would be caught. has_more on page 1 gives nextPage() somewhere to go.
    q.pages->insert(QStringLiteral("rejected/1"), page({request(11, "rejected")}, 1, true));
    q.pages->insert(QStringLiteral("rejected/2"), page({request(12, "rejected")}, 2));
    q.open();
    q.state->selectStatus(3);
    QVERIFY(q.settle());
    q.state->nextPage();
    QVERIFY(q.settle());
    QCOMPARE(q.state->pageNumber(), 2);
    // Going offline removes the rows but must keep the filter and the page number. The test calls
    // no reload; the return of the connection alone starts it.
    q.connectivity->set(false);
    pumpEvents(5);
    QCOMPARE(q.state->body(), BranchQueueState::Body::Offline);
    QCOMPARE(q.state->requests()->rowCount(), 0);
    q.connectivity->set(true);
    QVERIFY(pumpUntil([&] { return q.state->body() == BranchQueueState::Body::List; }));
    QCOMPARE(q.gets().last().queryValue(QStringLiteral("status")), QStringLiteral("rejected"));
    QCOMPARE(q.gets().last().queryValue(QStringLiteral("page")), QStringLiteral("2"));
    // Request 12 exists only on "rejected/2", so its id proves which page was loaded.
    QCOMPARE(q.state->requests()->index(0).data(BranchQueueModel::RequestIdRole).toLongLong(), 12);
}

void BranchQueueStateTest::emptyLaterPageStepsBack()
{
    Queue q;
    q.pages->insert(QStringLiteral("pending/1"), page({request(11)}, 1, true));
    q.pages->insert(QStringLiteral("pending/2"), page({request(12)}, 2, true));
    q.pages->insert(QStringLiteral("pending/3"), page({request(13)}, 3));
    q.answerDecision(13, "regional_approved");
    q.open();
    q.state->nextPage();
    QVERIFY(q.settle());
    q.state->nextPage();
    QVERIFY(q.settle());
    QCOMPARE(q.state->pageNumber(), 3);
    // The only request of page 3 is decided; the page comes back empty and page 2 is shown.
    q.pages->insert(QStringLiteral("pending/3"), page({}, 3));
    // The rows on screen still hold request 13, so it can be decided; the emptied page 3 is first
    // seen by the reload after the post.
    q.state->decide(13, true);
    BranchDecisionFlow *flow = openFlow(q);
    QVERIFY(flow);
    q.navigator.pop(QString());
    QVERIFY(pumpUntil([&] { return !q.state->deciding(); }));
    // Both loads, the empty page 3 and then page 2, are over by the time deciding() turns false.
    QCOMPARE(q.state->pageNumber(), 2);
    QCOMPARE(q.state->body(), BranchQueueState::Body::List);
    QCOMPARE(q.state->requests()->index(0).data(BranchQueueModel::RequestIdRole).toLongLong(), 12);
}

void BranchQueueStateTest::lostConnectionKeepsTheDialogClosed()
{
    Queue q;
    q.pages->insert(QStringLiteral("pending/1"), page({request(11)}));
    // A successful answer is ready, so if no post is recorded it is because the app sent none.
    q.answerDecision(11, "regional_approved");
    q.open();
    q.state->decide(11, true);
    BranchDecisionFlow *flow = openFlow(q);
    QVERIFY(flow && flow->formShown());
    flow->setNote(QStringLiteral("Đã xem"));
    // Losing the connection hides the form, drops the typed note and puts a notice in its place.
    q.connectivity->set(false);
    pumpEvents(5);
    QVERIFY(!flow->formShown());
    QCOMPARE(flow->note(), QString());
    QCOMPARE(flow->notice(), QStringLiteral("Kết nối đã gián đoạn. Hãy mở lại yêu cầu từ danh sách."));
    // The return of the connection does not bring the form back; the request has to be opened
    // again from the list.
    q.connectivity->set(true);
    pumpEvents(5);
    QVERIFY(!flow->formShown());
    // The same pop confirms a decision in emptyLaterPageStepsBack; here it only ends deciding()
    // and nothing is posted.
    q.navigator.pop(QString());
    QVERIFY(pumpUntil([&] { return !q.state->deciding(); }));
    QVERIFY(q.backend.requestsTo(queuePath + QStringLiteral("/11/decision"), "POST").isEmpty());
}

QTEST_MAIN(BranchQueueStateTest)
#include "branch_queue_state_test.moc"
