// The KPI reward resources against the fake backend: query filters, the branch scope header and
// principal binding, the branch confirmation of scoped answers and the echo checks of each write.

#include "core/repositories/kpi_reward_repository.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QTest>

using namespace vudar;
using vudar::testing::waitForTask;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
namespace json = boost::json;

// reconcileConversion_data() puts JSON objects in QTest data columns, and QTest stores such cells
// by their meta type.
Q_DECLARE_METATYPE(boost::json::object)

namespace {

// Runs the task to its end and turns the outcome into text that one QCOMPARE can check; the task's
// value is dropped. A failure with a status gives its message plus " (403)", one without a status
// the message alone. An exception other than ApiFailure passes through and fails the test.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &e) {
        return e.message() + (e.statusCode() ? QStringLiteral(" (%1)").arg(*e.statusCode()) : QString());
    }
    return QStringLiteral("no failure");
}

// An answer confirming branch 12, with `data`.
Response branchAnswer(json::object data, json::value branch = 12, const char *scope = "branch")
{
    // The branch is a json::value, so a row can send 12 as a number or "12" as text and test how
    // strictly the type is compared.
    return Response::json(json::object{
        {"ok", true}, {"data", std::move(data)}, {"meta", json::object{{"scope", scope}, {"branch_crm_branch_id", branch}}}});
}

struct Fixture {
    Fixture() : repository(env.client) {}

    // Takes generation and principal from the session at the time of the call, so an owner made
    // here matches the current sign-in. A test that wants a mismatch changes a field afterwards.
    KpiOwner owner(std::optional<qint64> branch = 12) const
    {
        return KpiOwner{branch, QStringLiteral("7"), env.session->credentialGeneration(), env.principal()};
    }
    // Needs at least one recorded request, because QList::last() must not be called on an empty
    // list. Tests that expect nothing to be sent check requestCount() instead.
    RecordedRequest last() const { return env.backend.requests().last(); }

    // Must stay above the repository: members are built in the order they are declared, and the
    // constructor passes env.client on.
    SignedInClient env;
    KpiRewardRepository repository;
};

} // namespace

// QTest runs each private slot as a test and feeds a slot the rows of its namesake ending in
// _data. Tests that send requests build their own Fixture, so no recorded request or registered
// answer carries over from one to the next.
class KpiRewardRepositoryTest : public QObject {
    Q_OBJECT

private slots:
    void periods()
    {
        // The name is what goes out as the period query value, as queryFilters() checks; the label
        // is Vietnamese text.
        QCOMPARE(kpiRewardPeriodName(KpiRewardPeriod::day), QStringLiteral("day"));
        QCOMPARE(kpiRewardPeriodName(KpiRewardPeriod::year), QStringLiteral("year"));
        QCOMPARE(kpiRewardPeriodLabel(KpiRewardPeriod::week), QStringLiteral("Tuần"));
        QCOMPARE(kpiRewardPeriodLabel(KpiRewardPeriod::month), QStringLiteral("Tháng"));
    }

    void queryFilters()
    {
        Fixture f;
        // No meta here: a call without an owner accepts an answer that confirms no branch.
        f.env.backend.on("GET", SignedInClient::api(QStringLiteral("/kpi/rewards")),
                         Response::json(json::object{{"ok", true}, {"data", json::object{{"total", 3}}}}));
        const json::object answer = waitForTask(f.repository.summary({std::nullopt, QStringLiteral("2026-03-02"),
                                                                       std::nullopt, KpiRewardPeriod::week}));
        // The caller gets the object under "data", without the envelope around it.
        QCOMPARE(answer.at("total").as_int64(), 3);
        const RecordedRequest bare = f.last();
        QCOMPARE(bare.queryValue(QStringLiteral("period")), QStringLiteral("week"));
        QCOMPARE(bare.queryValue(QStringLiteral("date")), QStringLiteral("2026-03-02"));
        // An unset filter must be left out of the query altogether, not sent empty.
        QVERIFY(!bare.query.hasQueryItem(QStringLiteral("company_id")));
        QVERIFY(!bare.query.hasQueryItem(QStringLiteral("employee_id")));
        QVERIFY(!bare.headers.contains("X-VUR-Branch-Crm-Scope"));

        // Fills the two optional fields left empty above: 5 goes out as company_id and 9 as
        // employee_id. The answer registered with on() serves this second request too.
        waitForTask(f.repository.summary({5, QStringLiteral("2026-03-02"), 9, KpiRewardPeriod::month}));
        QCOMPARE(f.last().queryValue(QStringLiteral("company_id")), QStringLiteral("5"));
        QCOMPARE(f.last().queryValue(QStringLiteral("employee_id")), QStringLiteral("9"));
    }

    void branchScopedAnswer_data()
    {
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QString>("failure");
        // No row sets a status on its answer, so the 403 comes from the failure that refuses the
        // answer.
        const QString refused = QStringLiteral("ERP chưa xác nhận phạm vi KPI. (403)");
        QTest::newRow("confirmed") << branchAnswer({{"total", 1}}) << "no failure";
        // An answer that says ok and carries data is still refused when nothing in it names the
        // branch.
        QTest::newRow("no meta") << Response::json(json::object{{"ok", true}, {"data", json::object{}}}) << refused;
        QTest::newRow("another branch") << branchAnswer({}, 13) << refused;
        // The branch must come back as a number. The branch conversion of a lead is more lenient
        // and accepts its ids as text.
        QTest::newRow("branch as text") << branchAnswer({}, "12") << refused;
        QTest::newRow("another scope") << branchAnswer({}, 12, "workspace") << refused;
        // The top level is an array, so there is no meta to look into; this has to end in the same
        // refusal.
        QTest::newRow("a list") << Response::json(json::array{}) << refused;
    }

    void branchScopedAnswer()
    {
        QFETCH(Response, answer);
        QFETCH(QString, failure);
        Fixture f;
        f.env.backend.on("GET", SignedInClient::api(QStringLiteral("/kpi/rewards")), answer);
        QCOMPARE(failureOf(f.repository.summary({std::nullopt, QStringLiteral("2026-03-02"), std::nullopt,
                                                  KpiRewardPeriod::day},
                                                 f.owner())),
                 failure);
        // Checked for refused rows as well: the request names its branch whatever the answer turns
        // out to be.
        QCOMPARE(f.last().header("X-VUR-Branch-Crm-Scope"), QByteArray("12"));
    }

    // The binding: a request for another sign-in than the stored one is never sent.
    void branchScopedRequestOfAnotherSignIn()
    {
        Fixture f;
        KpiOwner stale = f.owner();
        // Branch and principal still match the session; the generation alone must be enough to
        // stop the request.
        stale.generation = QStringLiteral("an earlier sign-in");
        QVERIFY(failureOf(f.repository.targets(QStringLiteral("2026-03"), stale)) != u"no failure");
        // The failure alone would not prove much, since no answer is registered for this path. The
        // count shows that the request was stopped before sending.
        QCOMPARE(f.env.backend.requestCount(), 0);
    }

    void reconcileConversion_data()
    {
        QTest::addColumn<json::object>("body");
        QTest::addColumn<json::object>("answer");
        QTest::addColumn<bool>("confirmed");
        // A row without a reward gets no reward_vnd key at all, rather than a null one.
        const auto body = [](json::value version, const char *action, json::value reward = nullptr) {
            json::object b{{"version", version}, {"action", action}};
            if (!reward.is_null())
                b["reward_vnd"] = reward;
            return b;
        };
        // The id 31 matches the record in the request path, so by default a row differs only in
        // version, status or reward.
        const auto answer = [](json::value version, const char *status, json::value reward = nullptr) {
            json::object a{{"id", 31}, {"version", version}, {"status", status}};
            if (!reward.is_null())
                a["reward_vnd"] = reward;
            return a;
        };
        // A write counts as done only if the version has grown: 4 sent and 4 answered is refused,
        // 4 sent and 5 answered passes.
        QTest::newRow("same version") << body(4, "resolve") << answer(4, "verified") << false;
        QTest::newRow("newer version") << body(4, "resolve") << answer(5, "verified") << true;
        // The version sent may be text, as "4" is read as 4 before comparing. The next row shows
        // that the answered version has to be a number. This row also shows that "duplicate" is an
        // accepted outcome of resolve.
        QTest::newRow("version as text") << body("4", "resolve") << answer(5, "duplicate") << true;
        QTest::newRow("answered version as text") << body(4, "resolve") << answer("5", "verified") << false;
        // "v4" gives no number to compare with, so even a plausible answer cannot be confirmed.
        QTest::newRow("unreadable version") << body("v4", "resolve") << answer(5, "verified") << false;
        QTest::newRow("resolve left pending") << body(4, "resolve") << answer(5, "pending") << false;
        QTest::newRow("adjust") << body(4, "adjust", 150000) << answer(5, "verified", 150000) << true;
        // The version grew from 4 to 5, yet 120000 is not the 150000 asked for, so the adjustment
        // is unconfirmed.
        QTest::newRow("adjust to another reward") << body(4, "adjust", 150000) << answer(5, "verified", 120000) << false;
        QTest::newRow("cancel") << body(4, "cancel") << answer(5, "cancelled") << true;
        QTest::newRow("cancel not cancelled") << body(4, "cancel") << answer(5, "verified") << false;
        // For an action without a known outcome no status can confirm it.
        QTest::newRow("unknown action") << body(4, "archive") << answer(5, "verified") << false;
        // Copies an answer that would pass and changes the id alone, to show that the record
        // itself is compared.
        json::object otherId = answer(5, "verified");
        otherId["id"] = 32;
        QTest::newRow("another record") << body(4, "resolve") << otherId << false;
    }

    void reconcileConversion()
    {
        QFETCH(json::object, body);
        QFETCH(json::object, answer);
        QFETCH(bool, confirmed);
        Fixture f;
        // branchAnswer() confirms branch 12, so the scope check passes in each row and the outcome
        // depends on the echo check.
        f.env.backend.on("POST", SignedInClient::api(QStringLiteral("/kpi/rewards/reconcile/31")), branchAnswer(answer));
        // The expected message has no status in parentheses: this failure carries none, unlike the
        // scope refusal with its 403.
        QCOMPARE(failureOf(f.repository.reconcileConversion(QStringLiteral("31"), body, f.owner())),
                 confirmed ? QStringLiteral("no failure") : QStringLiteral("ERP chưa xác nhận thao tác đối soát."));
        // The body goes out exactly as given, so "4" stays text and even "archive" is sent. The
        // check is made on the answer, after the request.
        QCOMPARE(f.last().json()->as_object(), body);
    }

    // The echo checks hold for branch-scoped requests; without a branch the answer is taken as it is.
    void echoChecks_data()
    {
        QTest::addColumn<bool>("scoped");
        QTest::newRow("branch-scoped") << true;
        QTest::newRow("not scoped") << false;
    }

    void echoChecks()
    {
        QFETCH(bool, scoped);
        Fixture f;
        // Both rows get the same answers below; the owner alone decides whether a wrong echo is a
        // failure.
        const std::optional<KpiOwner> owner = scoped ? std::optional<KpiOwner>(f.owner()) : std::nullopt;
        const QString pass = QStringLiteral("no failure");

        // Answers April to a request for March, with the branch confirmed, so that only the month
        // is wrong.
        f.env.backend.on("GET", SignedInClient::api(QStringLiteral("/kpi/rewards/targets")),
                         branchAnswer({{"month", "2026-04"}}));
        QCOMPARE(failureOf(f.repository.targets(QStringLiteral("2026-03"), owner)),
                 scoped ? QStringLiteral("ERP chưa xác nhận tháng của chỉ tiêu.") : pass);
        QCOMPARE(f.last().queryValue(QStringLiteral("month")), QStringLiteral("2026-03"));

        f.env.backend.on("GET", SignedInClient::api(QStringLiteral("/kpi/rewards/reconcile/31")), branchAnswer({{"id", "30"}}));
        QCOMPARE(failureOf(f.repository.reconcileDetail(QStringLiteral("31"), owner)),
                 scoped ? QStringLiteral("ERP chưa xác nhận đúng hồ sơ đối soát.") : pass);

        const json::object target{{"month", "2026-03"}, {"target_type", "branch"}, {"target_id", 12}, {"target_count", 40}};
        json::object saved = target;
        // Month, type and id of the target still match; 35 instead of 40 must be enough to refuse
        // the save.
        saved["target_count"] = 35;
        f.env.backend.on("PUT", SignedInClient::api(QStringLiteral("/kpi/rewards/targets")), branchAnswer(saved));
        QCOMPARE(failureOf(f.repository.saveTarget(target, owner)),
                 scoped ? QStringLiteral("ERP chưa xác nhận chỉ tiêu KPI đã lưu.") : pass);
        // Registering the same method and path again replaces the answer with the wrong count.
        f.env.backend.on("PUT", SignedInClient::api(QStringLiteral("/kpi/rewards/targets")), branchAnswer(target));
        QCOMPARE(failureOf(f.repository.saveTarget(target, owner)), pass);
    }

    void reconciliationListAndRules()
    {
        Fixture f;
        // Answers any method and path, so a wrong route would not fail by itself; the checks on
        // path and method below have to catch it. The confirmed branch lets the scoped call
        // through.
        f.env.backend.on("*", QRegularExpression(QStringLiteral(".*")), branchAnswer({}));
        waitForTask(f.repository.reconcile({std::nullopt, QStringLiteral("2026-03-02"), std::nullopt, KpiRewardPeriod::day},
                                           QStringLiteral("pending"), f.owner(), QStringLiteral("88")));
        QCOMPARE(f.last().path, SignedInClient::api(QStringLiteral("/kpi/rewards/reconcile")));
        QCOMPARE(f.last().queryValue(QStringLiteral("status")), QStringLiteral("pending"));
        QCOMPARE(f.last().queryValue(QStringLiteral("before_id")), QStringLiteral("88"));

        waitForTask(f.repository.saveRule(json::object{{"name", "r"}}, true));
        QCOMPARE(f.last().method, QByteArray("POST"));
        // With true the rule goes to the same call as a preview, marked by preview=1. With false
        // the parameter is absent, not 0.
        QCOMPARE(f.last().queryValue(QStringLiteral("preview")), QStringLiteral("1"));
        waitForTask(f.repository.saveRule(json::object{{"name", "r"}}, false));
        QVERIFY(!f.last().query.hasQueryItem(QStringLiteral("preview")));

        // The last argument becomes user_id and stays text: "9", not 9.
        waitForTask(f.repository.saveGrant(true, QStringLiteral("Đạt chỉ tiêu"), QStringLiteral("9")));
        QCOMPARE(f.last().method, QByteArray("PUT"));
        QCOMPARE(f.last().json()->as_object(),
                 (json::object{{"user_id", "9"}, {"enabled", true}, {"reason", "Đạt chỉ tiêu"}}));
        // The scoped reconcile() above shares this repository, but its branch must not stick to
        // later calls without an owner.
        QVERIFY(!f.last().headers.contains("X-VUR-Branch-Crm-Scope"));
    }

    // An id from outside cannot reach another resource.
    void reconcileIdCannotLeaveItsSegment()
    {
        Fixture f;
        // With an answer ready for any path, a request that slipped out would succeed. The failure
        // must therefore come from the id check.
        f.env.backend.on("*", QRegularExpression(QStringLiteral(".*")), branchAnswer({}));
        QVERIFY(failureOf(f.repository.reconcileDetail(QStringLiteral("1/../grants"), std::nullopt)) != u"no failure");
        QCOMPARE(f.env.backend.requestCount(), 0);
    }
};

// Gives the tests an event loop for the awaited tasks without needing a GUI.
QTEST_GUILESS_MAIN(KpiRewardRepositoryTest)
#include "kpi_reward_repository_test.moc"
