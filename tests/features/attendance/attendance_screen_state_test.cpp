/*
 * Drives AttendanceScreenState against a scripted backend, without loading its QML, and judges it
 * by the requests it sends, the routes it opens and the snack bars it shows. Page ties a plain
 * host object to a real navigator and snack bars; a test registers its replies first, then open()
 * signs in, builds the state and waits for the first load. An action such as createRequest() or
 * decide() puts a route on the navigator, and the test takes the form or flow out of that route's
 * properties. Popping the route with a value hands the user's answer back to the state. The work
 * runs through the event loop, so the tests pump events before they read a result.
 */
#include "features/attendance/own/attendance_request_form_state.h"
#include "features/attendance/own/attendance_screen_state.h"

#include "core/attendance/attendance_calendar_date.h"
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

const QString base = QStringLiteral("/api/erp-mobile/v1/attendance");
const TestUser employee{.id = QStringLiteral("7"), .name = QStringLiteral("An")};
const TestUser other{.id = QStringLiteral("8"), .name = QStringLiteral("Bình")};

// Builds the data part of a month reply. The requests argument is JSON text and must parse as it
// stands; the one daily row has a fixed date in March 2025, so a test that needs today's row
// replaces it.
json::object month(const char *requests = "[]", bool locked = false)
{
    json::object data = json::parse(R"({
        "permissions": {"can_view_team": true, "can_capture": true, "can_create_request": true,
                        "can_request_half_day": true},
        "summary": {"worked_days": 3, "work_hours": 24},
        "request_types": {"leave": "Nghỉ phép", "adjust_checkin": "Điều chỉnh giờ vào", "overtime": "Tăng ca"},
        "daily": [{"work_date": "2025-03-03", "first_checkin": "08:00", "last_checkout": "17:00"}],
        "request_total": 1, "total_pages": 1})").as_object();
    data["requests"] = json::parse(requests);
    data["permissions"].as_object()["month_locked"] = locked;
    return data;
}

// Wraps data in the ok/data form of a successful reply. Tests that vary the reply text build the
// same wrapper by hand with rawJson.
Response envelope(json::object data)
{
    return Response::json(json::object{{"ok", true}, {"data", std::move(data)}});
}

// One row that may be both cancelled and decided, so it serves both groups of tests. Its id
// appears in the decision path, and its status is what the state must send back as
// expected_status.
const char *pending = R"([{"id": 41, "request_type": "leave", "work_date": "2025-03-05", "status": "pending",
                           "user_name": "Bình", "can_cancel": true, "can_decide": true}])";

// Members are destroyed in reverse order, so the tester goes before the state whose model it
// watches, and the state before the container handle, the navigator and the host it was given.
struct Page : GraphFixture {
    Page() : GraphFixture({}, BackendProfile::company, TestErp::onTestOrigin)
    {
        connectivity->set(true);
        answerCapabilities({});
        // The state is handed only the host, so the navigator and the snack bars have to be linked
        // to that object before open() builds the state.
        hostLink = rt::HostLink::attach(&host);
        hostLink->setNavigator(&navigator);
        hostLink->setSnackBars(&snackBars);
        QObject::connect(&snackBars, &rt::SnackBars::currentChanged, [this] {
            // The signal may also come when no bar is showing; the check keeps such a change out
            // of the list, which is then the texts shown, in order.
            if (snackBars.showing())
                snacks << snackBars.text();
        });
    }

    // Does by hand what the QML engine does for an element: construct it, set its properties, then
    // call componentComplete(). Replies must be registered before this call, because the first
    // load happens inside it.
    void open(const TestUser &user = employee)
    {
        signIn(user);
        handle = std::make_unique<rt::ContainerHandle>(*container);
        state = std::make_unique<AttendanceScreenState>(&host);
        // Set before the load, so the state and the tests work from the same day.
        state->setTodayForTesting(attendanceToday());
        // Attached before there are rows, so the model's signals are checked from the first load
        // on; in this mode a broken model rule fails the running test.
        tester = std::make_unique<QAbstractItemModelTester>(state->requests(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        state->setContainer(handle.get());
        state->componentComplete();
        QVERIFY(settled());
    }

    // True once the view has left Loading, whatever state it went to, and false if that does not
    // happen in the waiting time. A true result does not by itself mean that data arrived.
    bool settled()
    {
        return pumpUntil([this] { return state->viewState() != AttendanceScreenState::ViewState::Loading; });
    }

    // The route on top, once it is there.
    QVariantMap top()
    {
        pumpUntil([this] { return navigator.depth() > 0; });
        // depth() is a count, so the top entry is at depth minus one; with no route at all an
        // empty map is returned instead of asking for entry -1.
        return navigator.depth() ? navigator.entry(navigator.depth() - 1) : QVariantMap();
    }
    // Looks up a property passed to the top route and casts it to T. The result is null when there
    // is no route, no such property or an object of another type, so callers check it before use.
    template <typename T>
    T *topProperty(const char *name)
    {
        return qobject_cast<T *>(top().value(QStringLiteral("properties")).toMap().value(QString::fromLatin1(name)).value<QObject *>());
    }

    // The path is relative to base, and only POST requests are returned, so the month loads are
    // not counted.
    QList<RecordedRequest> posts(const QString &path) const { return backend.requestsTo(base + path, "POST"); }

    QObject host;
    rt::HostLink *hostLink = nullptr;
    rt::Navigator navigator;
    rt::SnackBars snackBars;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<AttendanceScreenState> state;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList snacks;
};

} // namespace

class AttendanceScreenStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void monthViewQuery();
    void createdRequestIsConfirmed_data();
    void createdRequestIsConfirmed();
    void correctionOffersTheDaysTimes();
    void cancelChecksTheReply_data();
    void cancelChecksTheReply();
    void decisionSendsWhatWasSeen_data();
    void decisionSendsWhatWasSeen();
    void decisionAfterAChangeOfAccountIsDropped();
    void lostConnectionRevokesTheDecision();
    void checkInSendsNothing();
    void branchDirectorSeesTools();
};

// The backend gives the same month for each query, so what tells the views apart is the query
// string. Each change is settled before the next one, which lets last() be read as the request of
// that change.
void AttendanceScreenStateTest::monthViewQuery()
{
    Page p;
    p.backend.on("GET", base, envelope(month(pending)));
    p.open();
    const RecordedRequest first = p.backend.requestsTo(base).last();
    QCOMPARE(first.queryValue(QStringLiteral("month")), p.state->monthKey());
    QCOMPARE(first.queryValue(QStringLiteral("scope")), QStringLiteral("self"));
    QCOMPARE(first.queryValue(QStringLiteral("page")), QStringLiteral("1"));
    QCOMPARE(first.queryValue(QStringLiteral("per_page")), QStringLiteral("30"));
    // The state starts in the current month, which is the last one; going back one month further
    // down makes the next step possible again.
    QVERIFY(!p.state->canGoNext());
    QCOMPARE(p.state->summaryLine(), QStringLiteral("3 ngày có công · 24 giờ làm"));
    QVERIFY(p.state->showCreate());
    QCOMPARE(p.state->requests()->rowCount(), 1);

    p.state->changeScope(QStringLiteral("team"));
    QVERIFY(p.settled());
    // In the team scope, index 1 of the status filter is sent as "actionable".
    p.state->selectRequestStatus(1);
    QVERIFY(p.settled());
    const RecordedRequest team = p.backend.requestsTo(base).last();
    QCOMPARE(team.queryValue(QStringLiteral("scope")), QStringLiteral("team"));
    QCOMPARE(team.queryValue(QStringLiteral("status")), QStringLiteral("actionable"));
    // The reply still grants can_create_request, so it is the team scope that hides the button.
    QVERIFY(!p.state->showCreate());
    // Another month keeps the filter; another scope drops it.
    p.state->monthStep(-1);
    QVERIFY(p.settled());
    QCOMPARE(p.backend.requestsTo(base).last().queryValue(QStringLiteral("status")), QStringLiteral("actionable"));
    QVERIFY(p.state->canGoNext());
    p.state->changeScope(QStringLiteral("self"));
    QVERIFY(p.settled());
    QVERIFY(!p.backend.requestsTo(base).last().query.hasQueryItem(QStringLiteral("status")));
}

// One of error and snack is empty in each row: a confirmed request shows a snack bar, and an
// unconfirmed one leaves an error in the form. Confirmation needs numeric, distinct ids, as many
// as count says.
void AttendanceScreenStateTest::createdRequestIsConfirmed_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("snack");
    QTest::newRow("confirmed") << QByteArray(R"({"created_ids":[7],"count":1,"message":"Đã gửi đơn."})") << QString()
                               << "Đã gửi đơn.";
    // With no message in the reply, a fixed text takes its place.
    QTest::newRow("confirmed without a message") << QByteArray(R"({"created_ids":[7],"count":1})") << QString()
                                                 << "ERP đã nhận yêu cầu chấm công.";
    // The count of 2 matches the length of the list, so only the check for distinct ids can reject
    // this reply.
    QTest::newRow("repeated ids") << QByteArray(R"({"created_ids":[5,5],"count":2})")
                                  << "ERP chưa xác nhận yêu cầu. Hãy kiểm tra lịch sử trước khi thử lại." << QString();
    QTest::newRow("count off") << QByteArray(R"({"created_ids":[5,6],"count":1})")
                               << "ERP chưa xác nhận yêu cầu. Hãy kiểm tra lịch sử trước khi thử lại." << QString();
    QTest::newRow("ids as text") << QByteArray(R"({"created_ids":["5"],"count":1})")
                                 << "ERP chưa xác nhận yêu cầu. Hãy kiểm tra lịch sử trước khi thử lại." << QString();
}

void AttendanceScreenStateTest::createdRequestIsConfirmed()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, error);
    QFETCH(QString, snack);
    Page p;
    p.backend.on("GET", base, envelope(month()));
    p.backend.on("POST", base + QStringLiteral("/requests"),
                 Response::rawJson(R"({"ok":true,"data":)" + reply + "}"));
    p.open();
    p.state->createRequest();
    auto *form = p.topProperty<AttendanceRequestFormState>("form");
    QVERIFY(form);
    // The labels follow the form's own order, not that of the reply, which lists leave first. That
    // is why index 1 below selects leave.
    QCOMPARE(form->typeLabels(), (QStringList{"Điều chỉnh giờ vào", "Nghỉ phép", "Tăng ca"}));
    form->selectType(1);
    form->setReason(QStringLiteral("Việc nhà"));
    // Counted before sending, so a reload can be told from the first load: success must add a GET,
    // and an unconfirmed reply must not.
    const qsizetype loads = p.backend.requestsTo(base).size();
    form->send();
    // sending() alone would not do, as it is also false before the send has begun; the recorded
    // POST shows that it took place.
    QVERIFY(pumpUntil([&] { return !form->sending() && p.posts(QStringLiteral("/requests")).size() == 1; }));
    pumpEvents(5);
    QCOMPARE(p.posts(QStringLiteral("/requests")).first().json()->as_object().at("request_type"), json::value("leave"));
    QCOMPARE(form->error(), error);
    if (error.isEmpty()) {
        QVERIFY(pumpUntil([&] { return p.navigator.depth() == 0; }));
        QVERIFY(pumpUntil([&] { return p.backend.requestsTo(base).size() > loads; }));
        QCOMPARE(p.snacks, QStringList{snack});
    } else {
        // The dialog stays open with its error so that the user can try again; the test then
        // closes it itself.
        QCOMPARE(p.navigator.depth(), 1);
        QCOMPARE(p.backend.requestsTo(base).size(), loads);
        p.navigator.pop();
    }
}

void AttendanceScreenStateTest::correctionOffersTheDaysTimes()
{
    Page p;
    json::object data = month();
    const QString today = attendanceToday().toString(Qt::ISODate);
    // The row has to be today's for the day to be open to correction. It has a check-in and no
    // check-out, so only the check-in correction is offered, although the reply also names leave
    // and overtime.
    data["daily"] = json::array{json::object{{"work_date", today.toStdString()}, {"first_checkin", "08:00"}}};
    p.backend.on("GET", base, envelope(data));
    p.open();
    QVERIFY(p.state->daily()->index(0).data(AttendanceDailyModel::CorrectionRole).toBool());
    // The argument is the row in the daily model, and the day in the form is taken from that row.
    p.state->correctDay(0);
    auto *form = p.topProperty<AttendanceRequestFormState>("form");
    QVERIFY(form);
    QCOMPARE(form->typeLabels(), QStringList{"Điều chỉnh giờ vào"});
    QCOMPARE(form->dayWire(), today);
    p.navigator.pop();
}

// A reply counts as a cancellation only if it names the same request and says that it can no
// longer be cancelled. A status of "cancelled" alone is not enough, as the last two rows show.
void AttendanceScreenStateTest::cancelChecksTheReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("snack");
    QTest::newRow("confirmed") << QByteArray(R"({"id":41,"status":"cancelled","can_cancel":false})")
                               << "Đã hủy yêu cầu chấm công.";
    QTest::newRow("still cancellable") << QByteArray(R"({"id":41,"status":"cancelled","can_cancel":true})")
                                       << "ERP chưa xác nhận đã hủy yêu cầu.";
    QTest::newRow("another id") << QByteArray(R"({"id":42,"status":"cancelled","can_cancel":false})")
                                << "ERP chưa xác nhận đã hủy yêu cầu.";
}

void AttendanceScreenStateTest::cancelChecksTheReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, snack);
    Page p;
    p.backend.on("GET", base, envelope(month(pending)));
    p.backend.on("POST", base + QStringLiteral("/requests/41/decision"),
                 Response::rawJson(R"({"ok":true,"data":)" + reply + "}"));
    p.open();
    p.state->cancelRequest(41);
    QVERIFY(p.topProperty<AttendanceDecisionFlow>("flow"));
    // Popping with true is the user's yes; the POST goes out only after it.
    p.navigator.pop(true);
    QVERIFY(pumpUntil([&] { return !p.snacks.isEmpty(); }));
    QCOMPARE(p.snacks, QStringList{snack});
    // expected_status carries the status the user saw, next to the new one.
    QCOMPARE(json::value(*p.posts(QStringLiteral("/requests/41/decision")).first().json()),
             json::parse(R"({"status":"cancelled","expected_status":"pending"})"));
    QVERIFY(pumpUntil([&] { return !p.state->busy(); }));
}

// An approval may be answered with "regional_approved" or "approved", each with its own message,
// while a rejection accepts neither. A note of spaces only is left out of the body, and any other
// note is sent trimmed.
void AttendanceScreenStateTest::decisionSendsWhatWasSeen_data()
{
    QTest::addColumn<QString>("decision");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("snack");
    QTest::newRow("first level") << "approved" << "  " << QByteArray(R"({"id":41,"status":"regional_approved"})")
                                 << R"({"status":"approved","expected_status":"pending"})"
                                 << "Đã duyệt cấp đầu. Đơn chờ phê duyệt cuối.";
    QTest::newRow("final") << "approved" << " Đồng ý " << QByteArray(R"({"id":41,"status":"approved"})")
                           << R"({"status":"approved","expected_status":"pending","note":"Đồng ý"})"
                           << "Đã duyệt yêu cầu chấm công.";
    QTest::newRow("rejected") << "rejected" << "" << QByteArray(R"({"id":41,"status":"rejected"})")
                              << R"({"status":"rejected","expected_status":"pending"})" << "Đã từ chối yêu cầu chấm công.";
    QTest::newRow("rejection answered as approval") << "rejected" << ""
                                                    << QByteArray(R"({"id":41,"status":"regional_approved"})")
                                                    << R"({"status":"rejected","expected_status":"pending"})"
                                                    << "ERP chưa xác nhận quyết định chấm công.";
    // The empty reply is a marker for the test below, which then answers with status 409 and a
    // message; that message is what the snack bar must show.
    QTest::newRow("refused by the ERP") << "approved" << "" << QByteArray()
                                        << R"({"status":"approved","expected_status":"pending"})"
                                        << "Đơn đã được xử lý.";
}

void AttendanceScreenStateTest::decisionSendsWhatWasSeen()
{
    QFETCH(QString, decision);
    QFETCH(QString, note);
    QFETCH(QByteArray, reply);
    QFETCH(QString, body);
    QFETCH(QString, snack);
    Page p;
    p.backend.on("GET", base, envelope(month(pending)));
    p.backend.on("POST", base + QStringLiteral("/requests/41/decision"),
                 reply.isEmpty()
                     ? Response::json(json::object{{"ok", false}, {"message", "Đơn đã được xử lý."}}, 409)
                     : Response::rawJson(R"({"ok":true,"data":)" + reply + "}"));
    p.open();
    p.state->decide(41, decision);
    auto *flow = p.topProperty<AttendanceDecisionFlow>("flow");
    QVERIFY(flow);
    flow->setNote(note);
    // The note itself is the dialog's answer. An empty string still confirms the decision, as the
    // rows without a note show.
    p.navigator.pop(flow->note().trimmed());
    QVERIFY(pumpUntil([&] { return !p.snacks.isEmpty(); }));
    QCOMPARE(p.snacks, QStringList{snack});
    QCOMPARE(json::value(*p.posts(QStringLiteral("/requests/41/decision")).first().json()), json::parse(body.toStdString()));
}

void AttendanceScreenStateTest::decisionAfterAChangeOfAccountIsDropped()
{
    Page p;
    p.backend.on("GET", base, envelope(month(pending)));
    // Holds the reply back until respond(), which leaves room to change the account while the
    // decision is under way.
    const std::shared_ptr<DeferredResponse> held = p.backend.hold("POST", base + QStringLiteral("/requests/41/decision"));
    p.open();
    p.state->decide(41, QStringLiteral("approved"));
    QVERIFY(p.topProperty<AttendanceDecisionFlow>("flow"));
    p.navigator.pop(QString());
    QVERIFY(held->waitForRequest());
    QVERIFY(p.state->busy());
    // From here on the reply belongs to an account that is no longer signed in. It reports
    // success, yet no message may reach the new user, and busy() must still end.
    p.signIn(other, QStringLiteral("t2"));
    pumpEvents(10);
    held->respond(envelope(json::object{{"id", 41}, {"status", "approved"}}));
    QVERIFY(pumpUntil([&] { return !p.state->busy(); }));
    pumpEvents(5);
    QVERIFY(!p.snacks.contains(QStringLiteral("Đã duyệt yêu cầu chấm công.")));
}

// Losing the connection withdraws the permission for this flow for good: allowed() stays false
// after the connection returns. Even a confirming pop must then send nothing, so the user has to
// open the decision again.
void AttendanceScreenStateTest::lostConnectionRevokesTheDecision()
{
    Page p;
    p.backend.on("GET", base, envelope(month(pending)));
    p.open();
    p.state->decide(41, QStringLiteral("approved"));
    auto *flow = p.topProperty<AttendanceDecisionFlow>("flow");
    // The null check comes first, since a missing route gives a null flow.
    QVERIFY(flow && flow->allowed());
    p.connectivity->set(false);
    pumpEvents(5);
    QVERIFY(!flow->allowed());
    p.connectivity->set(true);
    pumpEvents(5);
    QVERIFY(!flow->allowed());
    p.navigator.pop(QString());
    pumpEvents(5);
    QVERIFY(p.posts(QStringLiteral("/requests/41/decision")).isEmpty());
}

// Opening the check-in page puts it in its notice mode. The final loop goes through all recorded
// requests, of any method, to show that none went to a capture path.
void AttendanceScreenStateTest::checkInSendsNothing()
{
    Page p;
    p.backend.on("GET", base, envelope(month()));
    p.open();
    QVERIFY(p.state->showCapture());
    p.state->openCapture();
    const QVariantMap route = p.top();
    QVERIFY(route.value(QStringLiteral("url")).toUrl().toString().endsWith(u"AttendanceCheckInPage.qml"));
    QCOMPARE(p.state->capturePageMode(), int(AttendanceScreenState::CaptureNotice));
    p.navigator.pop();
    pumpEvents(5);
    for (const RecordedRequest &r : p.backend.requests())
        QVERIFY2(!r.path.contains(u"/capture"), qPrintable(r.path));
}

// No month reply is registered, because for this role the state asks for none; open() still
// settles, and the tools are shown instead.
void AttendanceScreenStateTest::branchDirectorSeesTools()
{
    Page p;
    p.open(TestUser{.id = QStringLiteral("9"), .role = QStringLiteral("director"),
                    .roleCode = QStringLiteral("branch_director")});
    QVERIFY(p.state->branchDirector());
    QVERIFY(p.state->showTools());
    QVERIFY(!p.state->canShare());
    QVERIFY(p.backend.requestsTo(base).isEmpty());
}

QTEST_MAIN(AttendanceScreenStateTest)
#include "attendance_screen_state_test.moc"
