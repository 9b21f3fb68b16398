/*
 * Checks that a pushed branch task is parsed strictly, and that it is confirmed with the backend
 * before it is accepted. The parsing cases start from one valid payload and change a single key at
 * a time. The verification cases script a capabilities answer and a task answer, then run the
 * check with an ownership callback that can fail at a chosen call. Answers have to be scripted
 * before the run starts. The count of task requests then shows how far a refused verification got.
 */
#include "core/notifications/branch_task_push.h"
#include "push_test_util.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;

namespace {

// The payload has exactly seven keys, and its ids are text. The row that adds an eighth key
// depends on that count, so a key added here changes what the row proves.
const char *const kTask = R"({"type":"internal.branch.task.assigned","event_id":"1","backend_profile":"erp-vxrp",
    "workspace_id":"1","user_id":"42","task_id":"5","internal_branch_id":"7"})";

struct Verification {
    // Declaration order matters: the session is saved through the fixture, and the client takes
    // its config, store and namespace from both, so each must be initialised before the next.
    ClientFixture fixture{BackendProfile::company};
    AuthSessionPtr session = fixture.save(directorSpec());
    std::shared_ptr<ApiClient> client = std::make_shared<ApiClient>(
        fixture.config, fixture.store, ApiClientOptions::signedIn(session->principalNamespace()));
    int checks = 0;

    void capabilities(const char *data)
    {
        fixture.backend.on("GET", ClientFixture::api("/users/me/capabilities"),
                           Response::json(boost::json::parse(data)));
    }
    void task(const char *body, int status = 200)
    {
        fixture.backend.on("GET", ClientFixture::api("/internal/tasks/5"), Response::json(boost::json::parse(body), status));
    }
    bool run(std::optional<int> failAtCheck = std::nullopt)
    {
        // Calls are numbered from 1. With failAtCheck 2 the answers are true, false, then true
        // again. An empty optional differs from every int, so nullopt means the owner stays
        // current throughout.
        const OwnershipCheck owns = [this, failAtCheck] { return answer(++checks != failAtCheck); };
        return waitForTask(verifyBranchTaskPush(client, session, *BranchTaskPush::tryParse(object(kTask)), owns));
    }
};

} // namespace

class BranchTaskPushTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parses();
    void rejects_data();
    void rejects();
    void verifies();
    void verificationRefuses_data();
    void verificationRefuses();
};

void BranchTaskPushTest::parses()
{
    const std::optional<BranchTaskPush> push = BranchTaskPush::tryParse(object(kTask));
    QVERIFY(push);
    // The payload sends the branch as the text "7", and parsing turns it into a number.
    QCOMPARE(push->internalBranchId, 7);
    QCOMPARE(BranchTaskPush::tryParse(push->toJson()), push);
    // Order counts, because arrays compare element by element. The branch is the number 7 here,
    // while the other ids stay text.
    QCOMPARE(push->deduplicationParts(), boost::json::parse(R"(["branch_task_v1","erp-vxrp","1","42",7,"5","1"])").as_array());
    QVERIFY(push->belongsTo(*makeSession(directorSpec())));
    QVERIFY(!push->belongsTo(*makeSession(directorSpec(QStringLiteral("43")))));
    // Recognising the event is looser than parsing it: a leading space and capitals pass here,
    // while tryParse refuses the capitalised type.
    QVERIFY(BranchTaskPush::isEvent(QStringLiteral(" Internal.Branch.Task.Assigned")));
}

void BranchTaskPushTest::rejects_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("json"); // empty removes the key
    QTest::newRow("an eighth key") << "title" << R"("Việc mới")";
    QTest::newRow("workspace as a number") << "workspace_id" << "1";
    QTest::newRow("branch 0") << "internal_branch_id" << R"("0")";
    // This value would still fit a signed 64-bit integer, so the refusal has to come from a
    // tighter limit than 64-bit overflow.
    QTest::newRow("branch of 19 digits") << "internal_branch_id" << R"("1234567890123456789")";
    QTest::newRow("type in capitals") << "type" << R"("Internal.Branch.Task.Assigned")";
    QTest::newRow("other profile") << "backend_profile" << R"("zoviri")";
    QTest::newRow("missing event") << "event_id" << "";
    // Ids are not trimmed for this push, so a padded one is refused instead of repaired.
    QTest::newRow("padded user") << "user_id" << R"(" 42")";
}

void BranchTaskPushTest::rejects()
{
    QFETCH(QString, key);
    QFETCH(QString, json);
    boost::json::object map = object(kTask);
    // Empty text is not valid JSON, so the marker for removal cannot clash with a real value.
    if (json.isEmpty())
        map.erase(key.toStdString());
    else
        map[key.toStdString()] = boost::json::parse(json.toStdString());
    QCOMPARE(BranchTaskPush::tryParse(map), std::nullopt);
}

void BranchTaskPushTest::verifies()
{
    Verification v;
    v.capabilities(R"({"ok":true,"data":{"capabilities":{"branch_internal_tasks":true,"branch_internal_task_push":true,
        "branch_internal_branch_id":7}}})");
    v.task(R"({"ok":true,"data":{"id":5,"branch_internal_branch_id":7}})");
    QVERIFY(v.run());
    // Two of the three ownership checks come before the task request and one after it, as the
    // "session changed" rows further down show.
    QCOMPARE(v.checks, 3);
    const auto requests = v.fixture.backend.requestsTo(ClientFixture::api("/internal/tasks/5"));
    QCOMPARE(requests.size(), 1);
    // The task is asked for in the scope of the branch that the push names, here 7.
    QCOMPARE(requests.first().header("X-VUR-Branch-Internal"), QByteArray("1"));
    QCOMPARE(requests.first().header("X-VUR-Branch-Internal-Scope"), QByteArray("7"));
}

void BranchTaskPushTest::verificationRefuses_data()
{
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("taskStatus");
    QTest::addColumn<int>("failAtCheck"); // 0: never
    QTest::addColumn<int>("taskRequests");
    // This is the bare capabilities object, while verifies() wraps it in an envelope. The rows
    // that expect a task request rely on both shapes being understood.
    const QString granted = QStringLiteral(R"({"branch_internal_tasks":true,"branch_internal_task_push":true,"branch_internal_branch_id":7})");
    const QString task = QStringLiteral(R"({"ok":true,"data":{"id":"5","branch_internal_branch_id":7}})");
    // The capability's branch must be a JSON number. The text "7" stops the verification before
    // the task is requested.
    QTest::newRow("branch id as text")
        << R"({"branch_internal_tasks":true,"branch_internal_task_push":true,"branch_internal_branch_id":"7"})" << task << 200 << 0 << 0;
    QTest::newRow("no task push")
        << R"({"branch_internal_tasks":true,"branch_internal_task_push":false,"branch_internal_branch_id":7})" << task << 200 << 0 << 0;
    QTest::newRow("task of another branch") << granted << R"({"ok":true,"data":{"id":"5","branch_internal_branch_id":8}})"
                                            << 200 << 0 << 1;
    QTest::newRow("another task") << granted << R"({"ok":true,"data":{"id":"6","branch_internal_branch_id":7}})" << 200 << 0 << 1;
    // The ids in the body match, yet a success status other than 200 does not confirm the task.
    QTest::newRow("accepted, not 200") << granted << task << 202 << 0 << 1;
    QTest::newRow("task missing") << granted << R"({"ok":false})" << 404 << 0 << 1;
    // Failing check 1 or 2 leaves the task unrequested. Failing check 3 comes after its answer, so
    // one request is counted and the push is still refused.
    QTest::newRow("session changed first") << granted << task << 200 << 1 << 0;
    QTest::newRow("session changed between") << granted << task << 200 << 2 << 0;
    QTest::newRow("session changed last") << granted << task << 200 << 3 << 1;
}

void BranchTaskPushTest::verificationRefuses()
{
    QFETCH(QString, capabilities);
    QFETCH(QString, task);
    QFETCH(int, taskStatus);
    QFETCH(int, failAtCheck);
    QFETCH(int, taskRequests);
    Verification v;
    v.capabilities(capabilities.toUtf8().constData());
    v.task(task.toUtf8().constData(), taskStatus);
    QVERIFY(!v.run(failAtCheck ? std::optional<int>(failAtCheck) : std::nullopt));
    QCOMPARE(v.fixture.backend.requestsTo(ClientFixture::api("/internal/tasks/5")).size(), taskRequests);
}

QTEST_GUILESS_MAIN(BranchTaskPushTest)
#include "branch_task_push_test.moc"
