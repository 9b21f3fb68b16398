// Who gets a branch CRM scope and which branch it names, the management branch selection it
// follows, and the KPI reward owner and summary built over it, through the real provider graph.

#include "core/branch_crm/branch_crm_scope.h"
#include "core/providers/capabilities_providers.h"
#include "core/management/management_branch_selection.h"
#include "core/repositories/kpi_reward_providers.h"
#include "core/providers/graph_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// Id 7 comes back in kpiOwner(), which expects it as the employee of the owner.
const TestUser director{.id = QStringLiteral("7"), .role = QStringLiteral("director"),
                        .roleCode = QStringLiteral("branch_director")};

// Returned by value, so a test can erase or add a right in its own copy before it builds the
// graph. Branch 12 is the one a scope names as long as no management branch is selected.
json::object directorCapabilities()
{
    return json::object{{"role_code", "branch_director"}, {"branch_crm_read", true},  {"view_inbox", true},
                        {"view_workspace", false},        {"read_scope", "assigned"}, {"branch_crm_branch_id", 12},
                        {"branch_crm_kpi_rewards", true}};
}

// A signed-in user over the fake backend, by default the director on the company profile. Role,
// capabilities and profile can be changed one at a time, which lets a test show which of them a
// scope depends on.
struct DirectorGraph : GraphFixture {
    explicit DirectorGraph(json::object capabilities = directorCapabilities(), TestUser user = director,
                           BackendProfile profile = BackendProfile::company)
        : GraphFixture({}, profile)
    {
        // The answer has to be registered before signIn, and the listeners opened before it too,
        // so that they see the change from signed out to signed in.
        answerCapabilities(capabilities);
        keep.push_back(container->listen(branchCrmScopeProvider, [](const auto &) {}));
        keep.push_back(container->listen(kpiRewardOwnerProvider, [](const auto &) {}));
        session = signIn(user);
        // Settled means an answer or an error; the events pumped after it carry the result on to
        // the providers built over the capabilities.
        waitForSettled(*container, mobileCapabilitiesProvider);
        pumpEvents();
    }

    // Stays an optional, because several tests expect that there is no scope.
    std::optional<BranchCrmScope> scope() { return container->read(branchCrmScopeProvider); }
    std::shared_ptr<ManagementBranchSelection> selection()
    {
        // The notifier is the object that select() and forOwner() are called on; reading the
        // provider without it gives the current choice instead.
        return container->read(managementBranchSelectionProvider.notifier());
    }

    AuthSessionPtr session;
    std::vector<rt::Subscription> keep;
};

} // namespace

// Qt Test runs the private slots one by one, and each test builds its own DirectorGraph, so
// sign-in, selection and connectivity do not carry over. The application lifecycle is the shared
// exception.
class BranchCrmScopeTest : public QObject {
    Q_OBJECT

private slots:
    // The lifecycle is a single instance for the whole process. Qt Test calls cleanup() after a
    // failed test as well, so a check that stops accessRevision() while the application is hidden
    // does not leave it hidden for the next test.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void directorGetsTheCapabilityBranch()
    {
        DirectorGraph g;
        // Compares the whole scope: the branch from the capabilities, and the generation and
        // principal namespace of this very session.
        QCOMPARE(g.scope(), (std::optional<BranchCrmScope>(
                                BranchCrmScope{12, g.session->credentialGeneration(), g.session->principalNamespace()})));
    }

    void aSelectedManagementBranchWins()
    {
        DirectorGraph g;
        // The last field marks the primary branch. 44 is an additional branch and differs from the
        // 12 of the capabilities, so the result shows which source was used.
        g.selection()->select(g.session, ManagementBranchChoice{44, QStringLiteral("Chi nhánh Thủ Đức"), false});
        pumpEvents();
        QCOMPARE(g.scope()->branchId, 44);
    }

    void noScopeWithoutTheCapabilityBranch()
    {
        json::object capabilities = directorCapabilities();
        // Branch 44 is selected below all the same: a selection replaces the branch of the
        // capabilities but does not stand in for a missing one.
        capabilities.erase("branch_crm_branch_id");
        DirectorGraph g(capabilities);
        g.selection()->select(g.session, ManagementBranchChoice{44, QStringLiteral("Chi nhánh Thủ Đức"), false});
        pumpEvents();
        QCOMPARE(g.scope(), std::nullopt);
    }

    // Known offline: no scope. Not known: a scope. Online again: the same scope.
    void connectivity()
    {
        DirectorGraph g;
        const std::optional<BranchCrmScope> online = g.scope();
        QVERIFY(online);
        // Connectivity has three values: true, false and not known. Only a known false takes the
        // scope away.
        g.connectivity->set(false);
        pumpEvents();
        QCOMPARE(g.scope(), std::nullopt);
        g.connectivity->set(std::nullopt);
        pumpEvents();
        QCOMPARE(g.scope(), online);
        // Offline a second time, so that the last comparison tests the step from false to true and
        // not the one from unknown to true.
        g.connectivity->set(false);
        pumpEvents();
        g.connectivity->set(true);
        pumpEvents();
        QCOMPARE(g.scope(), online);
    }

    void nobodyElseGetsAScope_data()
    {
        // Each row breaks one condition and keeps the other: the first has the wrong role on the
        // right profile, the second the right role on the wrong profile.
        QTest::addColumn<QString>("roleCode");
        QTest::addColumn<bool>("company");
        QTest::newRow("staff") << "employee" << true;
        QTest::newRow("a director of the account system") << "branch_director" << false;
    }

    void nobodyElseGetsAScope()
    {
        QFETCH(QString, roleCode);
        QFETCH(bool, company);
        // The capability answer still says branch_director in both rows, so the employee is
        // refused in spite of it.
        DirectorGraph g(directorCapabilities(), TestUser{.id = QStringLiteral("7"), .roleCode = roleCode},
                        company ? BackendProfile::company : BackendProfile::zoviri);
        // Shows that the sign-in itself worked; without this check a missing session would also
        // give no scope and the test would pass for the wrong reason.
        QVERIFY(g.session);
        QCOMPARE(g.scope(), std::nullopt);
    }

    void signedOutHasNoScope()
    {
        DirectorGraph g;
        // The logout request needs its answer before the task starts.
        g.backend.on("POST", api(QStringLiteral("/auth/logout")), Response::json(json::object{}));
        waitForTask(g.auth()->logout());
        pumpEvents();
        QCOMPARE(g.scope(), std::nullopt);
    }

    void selectionBelongsToOneSignIn()
    {
        DirectorGraph g;
        const ManagementBranchChoice branch{44, QStringLiteral("Chi nhánh Thủ Đức"), false};
        g.selection()->select(g.session, branch);
        // Read back through the owner, since a choice is handed out only to the session it was
        // made for.
        QCOMPARE(g.selection()->forOwner(g.session), std::optional<ManagementBranchChoice>(branch));

        // The same account signed in again: a new credential generation clears the selection.
        const AuthSessionPtr again = g.signIn(director, QStringLiteral("t2"));
        // g.session still holds the old session from here on, and again holds the new one, so both
        // can be tried against the same notifier.
        pumpEvents();
        QVERIFY(again->credentialGeneration() != g.session->credentialGeneration());
        QCOMPARE(g.container->read(managementBranchSelectionProvider), std::nullopt);
        QCOMPARE(g.selection()->forOwner(again), std::nullopt);
        // A session of the old sign-in cannot select any more.
        g.selection()->select(g.session, branch);
        QCOMPARE(g.container->read(managementBranchSelectionProvider), std::nullopt);
        // The old session gets nothing back either, although the choice was once its own.
        QCOMPARE(g.selection()->forOwner(g.session), std::nullopt);
    }

    void onlyADirectorSelects()
    {
        DirectorGraph g(directorCapabilities(), TestUser{.id = QStringLiteral("7"), .roleCode = QStringLiteral("employee")});
        // The capabilities are those of a director, so it is the signed-in role that makes
        // select() leave the state empty.
        g.selection()->select(g.session, ManagementBranchChoice{44, QStringLiteral("Chi nhánh"), false});
        QCOMPARE(g.container->read(managementBranchSelectionProvider), std::nullopt);
    }

    void accessRevision()
    {
        DirectorGraph g;
        // Held until the end of the test, so that the provider stays listened to while selections
        // and lifecycle reports arrive.
        auto watch = g.container->listen(managementAccessRevisionProvider, [](qint64) {});
        const auto revision = g.container->read(managementAccessRevisionProvider.notifier());
        QCOMPARE(g.container->read(managementAccessRevisionProvider), 0);

        // A change of the additional branch invalidates; choosing the primary one after none does not.
        g.selection()->select(g.session, ManagementBranchChoice{1, QStringLiteral("Trụ sở"), true});
        QCOMPARE(revision->invalidations(), 0);
        g.selection()->select(g.session, ManagementBranchChoice{44, QStringLiteral("Chi nhánh"), false});
        QCOMPARE(revision->invalidations(), 1);
        // The invalidation raises the revision as well, so both now stand at 1.
        QCOMPARE(g.container->read(managementAccessRevisionProvider), 1);

        // A return to the application raises the revision, not the count of invalidations.
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        // One step for the selection of branch 44 and one for the return give 2; going to hidden
        // adds none of its own.
        QCOMPARE(g.container->read(managementAccessRevisionProvider), 2);
        QCOMPARE(revision->invalidations(), 1);
    }

    void kpiOwner_data()
    {
        QTest::addColumn<QString>("roleCode");
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<qint64>("branch"); // -1: no owner, 0: an owner without a branch
        // The director's owner carries branch 12. The employee rows below expect 0 although their
        // capabilities also name branch 12, so an employee's owner takes no branch from there.
        QTest::newRow("director with the reward right") << "branch_director" << QStringList{"branch_crm_kpi_rewards"} << qint64(12);
        QTest::newRow("director without it") << "branch_director" << QStringList{} << qint64(-1);
        QTest::newRow("own metrics") << "employee" << QStringList{"view_own_metrics"} << qint64(0);
        QTest::newRow("staff metrics") << "employee" << QStringList{"view_staff_metrics"} << qint64(0);
        QTest::newRow("no right") << "employee" << QStringList{} << qint64(-1);
    }

    void kpiOwner()
    {
        QFETCH(QString, roleCode);
        QFETCH(QStringList, rights);
        QFETCH(qint64, branch);
        json::object capabilities = directorCapabilities();
        // Taken out first so that the rights of the row alone decide; the director without it then
        // has no reward right left.
        capabilities.erase("branch_crm_kpi_rewards");
        capabilities["role_code"] = roleCode.toStdString();
        for (const QString &right : rights)
            capabilities[right.toStdString()] = true;
        DirectorGraph g(capabilities, TestUser{.id = QStringLiteral("7"), .roleCode = roleCode});
        const std::optional<KpiOwner> owner = g.container->read(kpiRewardOwnerProvider);
        // A row with 0 or 12 must give an owner and one with -1 must not.
        QCOMPARE(owner.has_value(), branch >= 0);
        if (!owner)
            return;
        // Turns the number of the row into the optional: 12 becomes a branch of 12, and 0 becomes
        // no branch.
        QCOMPARE(owner->branchId, branch > 0 ? std::optional<qint64>(branch) : std::nullopt);
        QCOMPARE(owner->employee, QStringLiteral("7"));
        QCOMPARE(owner->principal, g.session->principalNamespace());
        QCOMPARE(owner->generation, g.session->credentialGeneration());
    }

    // Without its branch CRM scope a director is no KPI owner, and nothing is asked.
    void summaryWithoutOwnerAsksNothing()
    {
        DirectorGraph g;
        g.connectivity->set(false);
        pumpEvents();
        // Drops what sign-in and capabilities have already asked, so that the count of 0 at the
        // end speaks of the summary alone.
        g.backend.clearRequests();
        const KpiRewardQuery query{std::nullopt, QStringLiteral("2026-03-02"), std::nullopt, KpiRewardPeriod::month};
        const auto state = waitForSettled(*g.container, kpiRewardSummaryProvider(query));
        QCOMPARE(state.errorMessage(), QStringLiteral("Chưa xác minh được quyền xem KPI."));
        bool forbidden = false;
        // value() throws the stored error. The flag stays false if nothing is thrown or the status
        // is another one, and the check after the block then fails.
        try {
            state.value();
        } catch (const ApiFailure &e) {
            forbidden = e.statusCode() == 403;
        }
        QVERIFY(forbidden);
        QCOMPARE(g.backend.requestCount(), 0);
    }

    void directorSummaryIsScopedToTheSelectedBranch()
    {
        DirectorGraph g;
        g.selection()->select(g.session, ManagementBranchChoice{44, QStringLiteral("Chi nhánh"), false});
        pumpEvents();
        // The meta names branch 44 like the selection; with 12 it would describe another branch
        // than the one asked for.
        g.backend.on("GET", api(QStringLiteral("/kpi/rewards")),
                     Response::json(json::object{{"ok", true}, {"data", json::object{{"total", 2}}},
                                                 {"meta", json::object{{"scope", "branch"}, {"branch_crm_branch_id", 44}}}}));
        const KpiRewardQuery query{std::nullopt, QStringLiteral("2026-03-02"), std::nullopt, KpiRewardPeriod::month};
        const json::object summary = waitForData(*g.container, kpiRewardSummaryProvider(query));
        QCOMPARE(summary.at("total").as_int64(), 2);
        // The header carries the selected branch and not the 12 of the capabilities, which shows
        // that the selection reaches the request itself.
        QCOMPARE(g.backend.requestsTo(api(QStringLiteral("/kpi/rewards"))).last().header("X-VUR-Branch-Crm-Scope"),
                 QByteArray("44"));
    }
};

// Starts the tests with a core application and no GUI, which is enough for the event loop the
// fixture relies on.
QTEST_GUILESS_MAIN(BranchCrmScopeTest)
#include "branch_crm_scope_test.moc"
