// The management client against the fake server's sample data: the director's and the
// administrator's reads and writes come back confirmed, and an answer the server is told to break
// is refused.

#include "core/management/erp_management_api.h"
#include "core/providers/auth_controller.h"
#include "core/providers/graph_fixture.h"
#include "support/fake_server/demo_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::demo::DemoServer;
using vudar::testing::demo::ServerOptions;
namespace json = boost::json;

namespace {

// Each call builds a new server from the seed, so what one test writes is not seen by the next.
std::unique_ptr<DemoServer> startServer()
{
    ServerOptions options;
    options.seedPath = QStringLiteral(VUDAR_FAKE_SERVER_SEED);
    options.conversations = 20;
    return std::make_unique<DemoServer>(options);
}

// Member order matters. The initializer of g asks the server for its URLs, so server has to be
// declared first; it is also destroyed last, after the client side that talks to it.
struct Demo {
    std::unique_ptr<DemoServer> server = startServer();
    GraphFixture g{{rt::overrideWithValue(appConfigProvider,
                                          AppConfig::forTestingErp(server->backend().url(QStringLiteral("/api/v1")),
                                                                   server->backend().wsUrl(QStringLiteral("/api/v1/realtime"))))}};

    // Takes the password and code from the server's own sample data, so a test names just the
    // login. Returns nullptr when the login is unknown or signing in fails, which is why callers
    // check the session before using it. Events are pumped before the session is read from the
    // container.
    AuthSessionPtr signIn(const QString &login)
    {
        const auto *user = server->data().userByLogin(login);
        g.restored();
        // A result that tests true counts as a failed sign-in here, so the condition reads the
        // opposite way from a success flag.
        if (!user || waitForTask(g.auth()->signInWithPassword(user->login, user->mfaCode, user->password)))
            return nullptr;
        pumpEvents();
        return sessionOf(g.container->read(authControllerProvider));
    }
    // Reads from the same container that holds the overridden config, so the calls go to this
    // Demo's server.
    ErpManagementApiPtr api() { return g.container->read(managementApiProvider); }
    // Tells the server to spoil one answer according to the named rule. The request uses its own
    // network manager and bypasses the client under test. Waiting for the reply makes sure the
    // rule is in place before the test makes its next call.
    void breakNext(const char *rule)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(server->backend().url(QStringLiteral("/__control/management")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = manager.post(request, QByteArray::fromStdString(json::serialize(json::object{{"break", rule}, {"count", 1}})));
        QVERIFY(pumpUntil([&] { return reply->isFinished(); }));
        reply->deleteLater();
    }
};

// Gives a test one string to compare: the failure's message, or "<ok>" when the task completes.
// The task's value is dropped, so calls whose result matters use waitForTask directly. Exceptions
// other than ApiFailure pass through.
template <typename T>
QString outcome(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QStringLiteral("<ok>");
}

} // namespace

class ManagementDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void directorWorksInBothBranches()
    {
        Demo d;
        const AuthSessionPtr session = d.signIn(QStringLiteral("giamdoc"));
        QVERIFY(session);
        const ErpManagementApiPtr api = d.api();
        const ManagementAccessCatalog catalog = waitForTask(api->catalogAccess(session));
        QVERIFY(catalog.modules.contains(ManagementModule::officers));
        QVERIFY(catalog.organizationDepartments);
        const QList<ManagementBranchChoice> branches = waitForTask(api->directorBranches(session));
        QCOMPARE(branches.size(), 2);

        const ManagementItem officer = waitForTask(api->itemDetail(session, ManagementModule::officers, 101));
        QCOMPARE(outcome(api->changeRecordStatus(session, ManagementModule::officers, officer, QStringLiteral("suspended"))),
                 QStringLiteral("<ok>"));
        QVERIFY(officer.officerFinancialProfile);
        // The status change above has altered officer 101, so the record is read again and the
        // profile update starts from its present state.
        const ManagementItem fresh = waitForTask(api->itemDetail(session, ManagementModule::officers, 101));
        QCOMPARE(outcome(api->updateOfficerFinancialProfile(session, *fresh.officerFinancialProfile, std::nullopt,
                                                            {{QStringLiteral("bank_account_number"), QStringLiteral("0071 0004 5678")},
                                                             {QStringLiteral("bank_branch"), QString()}})),
                 QStringLiteral("<ok>"));

        // No branch is asked for, so the page itself says which one it covers, here 3. The save
        // below passes this page along with the department taken from it.
        const ManagementOrganizationPage departments =
            waitForTask(api->organizationDepartments(session, std::nullopt, std::nullopt, 1, QString(), false));
        QCOMPARE(departments.branchId, std::optional<qint64>(3));
        QVERIFY(!departments.items.isEmpty());
        const ManagementDepartment renamed = waitForTask(api->saveOrganizationDepartment(
            session, std::nullopt, std::nullopt, QStringLiteral("Tuyển dụng KCN"), std::nullopt, departments.items.at(0), departments));
        QCOMPARE(renamed.name, QStringLiteral("Tuyển dụng KCN"));

        const BranchRewardRulesPage rules = waitForTask(api->branchRewardRules(session, std::nullopt));
        // Works on a copy of the first rule and replaces its tiers. They are given with 30 before
        // 5, and the save must be accepted in that order too.
        json::object rule = rules.items.at(0);
        rule["tiers"] = json::array{json::object{{"min_count", 30}, {"amount_vnd", 500000}},
                                    json::object{{"min_count", 5}, {"amount_vnd", 200000}}};
        QCOMPARE(outcome(api->saveBranchRewardRule(session, rules.branchId, rule, true)), QStringLiteral("<ok>"));

        const ManagementRecruitmentNeeds needs = waitForTask(api->recruitmentNeeds(session, 201, 1));
        QCOMPARE(needs.items.size(), 2);
        QCOMPARE(outcome(api->pauseRecruitmentNeed(session, 201, needs.items.at(0))), QStringLiteral("<ok>"));

        // The save sends back the version and assignment id read here. The assignment id is
        // optional, so it is checked before being dereferenced.
        const std::optional<ManagementWorkerStatus> status = waitForTask(api->workerStatus(session, 701));
        QVERIFY(status && status->assignmentId);
        QCOMPARE(outcome(api->saveWorkerStatus(session, 701,
                                               {{QStringLiteral("status"), QStringLiteral("Tạm nghỉ")},
                                                {QStringLiteral("expected_version"), status->expectedVersion},
                                                {QStringLiteral("expected_assignment_id"), QString::number(*status->assignmentId)}})),
                 QStringLiteral("<ok>"));
    }

    void archivedOfficerAndAccountPassword()
    {
        Demo d;
        const AuthSessionPtr session = d.signIn(QStringLiteral("giamdoc"));
        QVERIFY(session);
        const ErpManagementApiPtr api = d.api();
        const ManagementPage archived = waitForTask(api->archivedOfficers(session, std::nullopt, 1));
        QCOMPARE(archived.items.size(), 20);
        QCOMPARE(outcome(api->restoreOfficer(session, archived.items.at(0))), QStringLiteral("<ok>"));

        const ManagementItem officer = waitForTask(api->itemDetail(session, ManagementModule::officers, 103));
        QVERIFY(officer.officerAccountStatus);
        // The version comes from the officer just read. The same block serves both attempts below,
        // since the one with the wrong password changes nothing and leaves the version current.
        const ManagementOfficerAccountPassword block{103, 503, officer.officerAccountStatus->expectedVersion, false};
        QCOMPARE(outcome(api->resetOfficerAccountPassword(session, block, std::nullopt, QStringLiteral("sai"), QStringLiteral("Tam-thoi-2026"))),
                 QStringLiteral("Mật khẩu hiện tại chưa đúng."));
        QCOMPARE(outcome(api->resetOfficerAccountPassword(session, block, std::nullopt, QStringLiteral("123456"), QStringLiteral("Tam-thoi-2026"))),
                 QStringLiteral("<ok>"));
        // Set after the reset has succeeded, because the rule applies to one answer and would
        // otherwise be spent on the reset.
        d.breakNext("version");
        // The version in block dates from before the reset, so 1 is added for the one reset that
        // went through. The call is then refused because its answer was broken, not because the
        // request was out of date.
        QCOMPARE(outcome(api->revokeOfficerAccountSessions(session, ManagementOfficerAccountSessions{103, 503, block.expectedVersion + 1},
                                                           std::nullopt, QStringLiteral("123456"))),
                 QStringLiteral("Chưa xác nhận được phiên đã thu hồi. Hãy mở lại hồ sơ."));
        // The wrong password was the server's answer: the director is still signed in.
        QVERIFY(sessionOf(d.g.container->read(authControllerProvider)));
    }

    // Each break covers a single answer, so it is set right before the call it is meant for. Reads
    // that must succeed, such as that of officer 102, come before the first break.
    void brokenAnswersAreRefused()
    {
        Demo d;
        const AuthSessionPtr session = d.signIn(QStringLiteral("giamdoc"));
        QVERIFY(session);
        const ErpManagementApiPtr api = d.api();
        const ManagementItem officer = waitForTask(api->itemDetail(session, ManagementModule::officers, 102));
        d.breakNext("version");
        QCOMPARE(outcome(api->changeRecordStatus(session, ManagementModule::officers, officer, QStringLiteral("suspended"))),
                 QStringLiteral("ERP chưa xác nhận trạng thái nhân sự. Đang tải lại hồ sơ."));
        d.breakNext("id");
        QCOMPARE(outcome(api->saveWorkerStatus(session, 702, {{QStringLiteral("status"), QStringLiteral("Nghỉ việc")},
                                                              {QStringLiteral("expected_assignment_id"), QStringLiteral("9702")}})),
                 QStringLiteral("ERP chưa xác nhận lượt đổi trạng thái."));
        // This one breaks a read: a page for another scope must be refused just as an unconfirmed
        // write is.
        d.breakNext("scope");
        QCOMPARE(outcome(api->organizationDepartments(session, std::nullopt, std::nullopt, 1, QString(), false)),
                 QStringLiteral("Phạm vi phòng ban đã thay đổi."));
    }

    void administratorsDirectory()
    {
        Demo d;
        const AuthSessionPtr session = d.signIn(QStringLiteral("quantri"));
        QVERIFY(session);
        const ErpManagementApiPtr api = d.api();
        // The first page is full at 20 and a second exists, so the sample data must keep more than
        // 20 branches for these checks to hold.
        const BranchDirectoryPage branches = waitForTask(api->organizationBranches(session, std::nullopt, 1, QString()));
        QCOMPARE(branches.items.size(), 20);
        QCOMPARE(branches.totalPages, 2);
        const BranchDirectorPage directors =
            waitForTask(api->organizationBranchDirectors(session, branches.items.at(0).id, std::nullopt, 1, QString()));
        QCOMPARE(directors.items.size(), 2);
        // The branch is switched off together with the page it was listed on, so the list has to
        // be read first. The password is passed again for this call.
        QCOMPARE(outcome(api->setOrganizationBranchActive(session, false, branches.items.at(0), QStringLiteral("123456"), branches)),
                 QStringLiteral("<ok>"));
        QVERIFY(waitForTask(api->workerIdentityReconciliationEnabled(session)));
        const WorkerIdentityReconciliationPage page = waitForTask(
            api->workerIdentityReconciliation(session, std::nullopt, std::nullopt, WorkerIdentityClassification::conflictingOwner));
        QCOMPARE(page.cases.size(), 2);
        const ManagementCustomerArchivePage archive =
            waitForTask(api->archivedCustomers(session, std::nullopt, 1, CustomerArchiveScope{}, QString()));
        QCOMPARE(archive.items.size(), 20);
        QCOMPARE(archive.totalPages, 2);
        // The first has no branch and cannot be restored.
        QCOMPARE(outcome(api->restoreArchivedCustomer(session, archive.items.at(1), archive)), QStringLiteral("<ok>"));
        // The last argument asks for the shared departments, which takes an administrator and no
        // branch; sharedScopeOnlyForAdministrators in the departments tests covers both refusals.
        const ManagementOrganizationPage shared =
            waitForTask(api->organizationDepartments(session, std::nullopt, std::nullopt, 1, QString(), true));
        QCOMPARE(shared.items.size(), 2);
    }
};

QTEST_GUILESS_MAIN(ManagementDemoServerTest)
#include "management_demo_server_test.moc"
