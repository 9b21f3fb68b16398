// What an additional branch may reach, path by path, and who may manage what.

#include "core/management/management_scope.h"
#include "core/management/management_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;

// The path tests feed a method and path, or a path alone, to one ManagementPaths check each and
// compare the yes or no. The remaining tests build sessions or failures and check the functions
// that decide on roles, denials and ownership. Nothing here sends a request.
class ManagementScopeTest : public QObject {
    Q_OBJECT

private slots:
    // Paths are relative to the management root, so the empty path is the root itself. The answer
    // depends on method and path together: the same path may be readable but not writable, or the
    // reverse.
    void managementRoot_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("catalogue") << "GET" << "" << true;
        // Reading a logo is refused here because it is a file: the full path is allowed by
        // supportsSelectedManagementFile(), tested in privateFiles(). Uploading one is an ordinary
        // write and belongs to this check.
        QTest::newRow("logo read is a file") << "GET" << "/companies/12/logo" << false;
        QTest::newRow("logo upload") << "POST" << "/companies/12/logo" << true;
        // A single site can be changed and deleted but not read by itself.
        QTest::newRow("site read") << "GET" << "/companies/12/sites/5" << false;
        QTest::newRow("site patch") << "PATCH" << "/companies/12/sites/5" << true;
        QTest::newRow("site delete") << "DELETE" << "/companies/12/sites/5" << true;
        QTest::newRow("sites create") << "POST" << "/companies/12/sites" << true;
        QTest::newRow("need read") << "GET" << "/companies/12/recruitment-needs/3" << true;
        // DELETE is refused on the collection but allowed on a single need, as the "need pause"
        // row at the end shows.
        QTest::newRow("needs delete") << "DELETE" << "/companies/12/recruitment-needs" << false;
        QTest::newRow("contract patch") << "PATCH" << "/contracts/7" << true;
        QTest::newRow("contract documents patch") << "PATCH" << "/contracts/7/documents" << false;
        QTest::newRow("contracts create") << "POST" << "/contracts" << true;
        QTest::newRow("contract document delete") << "DELETE" << "/contract-appendices/7/documents/9" << true;
        // Contract ids have at most 10 digits: this one has 11, while 9999999999 passes in the
        // "contract document upload" row.
        QTest::newRow("contract id of 11 digits") << "GET" << "/contracts/12345678901" << false;
        QTest::newRow("departments create") << "POST" << "/organization/departments" << true;
        QTest::newRow("department patch") << "PATCH" << "/organization/departments/4" << true;
        QTest::newRow("department delete") << "DELETE" << "/organization/departments/4" << false;
        QTest::newRow("audit entry") << "GET" << "/audit-logs/9" << true;
        QTest::newRow("audit write") << "POST" << "/audit-logs" << false;
        QTest::newRow("officer contract create") << "POST" << "/officers/3/contracts" << true;
        // New contracts are posted to the collection, so POST is refused on an existing entry,
        // though the entry can be read.
        QTest::newRow("officer contract entry create") << "POST" << "/officers/3/contracts/4" << false;
        QTest::newRow("kpi put") << "PUT" << "/kpi-targets" << true;
        QTest::newRow("reward rules delete") << "DELETE" << "/reward-rules" << false;
        // POST on a single record depends on its kind: allowed for an officer, refused for a
        // company in the next row.
        QTest::newRow("officer item post") << "POST" << "/officers/3" << true;
        QTest::newRow("company item post") << "POST" << "/companies/3" << false;
        QTest::newRow("support message") << "POST" << "/support/3/messages" << true;
        QTest::newRow("support assignee") << "PATCH" << "/support/3/assignee" << true;
        QTest::newRow("officer account role") << "PATCH" << "/officers/3/account-role" << true;
        QTest::newRow("officer account role post") << "POST" << "/officers/3/account-role" << false;
        QTest::newRow("customer restore") << "POST" << "/companies/3/restore" << true;
        // "archived" stands where a company id would, so a pattern that admits only digits there
        // would lose this path.
        QTest::newRow("archived customers") << "GET" << "/companies/archived" << true;
        // The limit is on the number of digits. This id would still fit in a signed 64-bit
        // integer, whose maximum is 9223372036854775807, so converting the text without error is
        // not enough to accept it.
        QTest::newRow("record of 19 digits") << "GET" << "/officers/1234567890123456789" << false;
        QTest::newRow("channel connections") << "GET" << "/channel-connections" << false;
        QTest::newRow("put on item") << "PUT" << "/officers/3" << false;
        // Financial profile, identity and schedule stay out of reach for an additional branch,
        // although the same officer's account role, documents and contracts are allowed.
        QTest::newRow("officer financial profile") << "PATCH" << "/officers/3/financial-profile" << false;
        QTest::newRow("officer identity data") << "PATCH" << "/officers/3/identity/metadata" << false;
        QTest::newRow("officer identity image") << "POST" << "/officers/3/identity/front" << false;
        QTest::newRow("officer schedule") << "PATCH" << "/officers/3/attendance-schedule" << false;
        QTest::newRow("officer document upload") << "POST" << "/officers/3/documents" << true;
        QTest::newRow("officer contract read") << "GET" << "/officers/3/contracts/4" << true;
        QTest::newRow("legal entity logo") << "POST" << "/legal-entities/3/logo" << true;
        QTest::newRow("customer document upload") << "POST" << "/companies/3/documents" << true;
        QTest::newRow("contract document upload") << "POST" << "/contracts/9999999999/documents" << true;
        // The branch directory and the change of a director are refused, while departments under
        // the same "/organization" prefix can be created and changed. A check on the prefix alone
        // would be too wide.
        QTest::newRow("branch directory") << "GET" << "/organization/branches" << false;
        QTest::newRow("branch director change") << "PATCH" << "/organization/branches/3/directors/21" << false;
        QTest::newRow("reward rule save") << "PUT" << "/reward-rules" << true;
        QTest::newRow("need pause") << "DELETE" << "/companies/12/recruitment-needs/3" << true;
    }

    void managementRoot()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        QCOMPARE(ManagementPaths::supportsSelectedBranch(method, path), allowed);
    }

    // Same scheme as for the management root, with paths relative to the workers root.
    void workersRoot_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("list") << "GET" << "" << true;
        // The sections under "360" are decided by name: the profile is refused and employment is
        // allowed.
        QTest::newRow("360 profile") << "GET" << "/55/360/profile" << false;
        QTest::newRow("360 employment") << "GET" << "/55/360/employment" << true;
        QTest::newRow("detail changes") << "GET" << "/55/detail/changes" << true;
        // Section names under "detail" form a closed list as well, so an unknown word is refused
        // instead of being passed on to the ERP.
        QTest::newRow("detail unknown") << "GET" << "/55/detail/secret" << false;
        QTest::newRow("change request post") << "POST" << "/55/change-requests" << true;
        // The submission key here has 16 characters and passes; the three characters of the next
        // row are too few.
        QTest::newRow("submission") << "GET" << "/submissions/abcdefghijklmnop" << true;
        QTest::newRow("short submission") << "GET" << "/submissions/abc" << false;
        QTest::newRow("worker of 19 digits") << "GET" << "/1234567890123456789" << false;
        QTest::newRow("worker patch") << "PATCH" << "/55" << true;
        QTest::newRow("worker delete") << "DELETE" << "/55" << false;
        // Identity images are refused for reading and for uploading, even though the worker's
        // record itself can be changed.
        QTest::newRow("identity image") << "GET" << "/55/identity/front" << false;
        QTest::newRow("identity image upload") << "POST" << "/55/identity" << false;
        QTest::newRow("reconciliation") << "GET" << "/identity-reconciliation" << false;
        QTest::newRow("create form") << "GET" << "/form-options" << true;
        QTest::newRow("quick edit form") << "GET" << "/55/edit-form" << true;
        QTest::newRow("status change") << "POST" << "/55/status" << true;
        QTest::newRow("new worker") << "POST" << "" << true;
    }

    void workersRoot()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        QCOMPARE(ManagementPaths::supportsSelectedWorkerBranch(method, path), allowed);
    }

    // These are full paths and not relative ones, because private files lie under several roots:
    // documents, management, attendance and workers.
    void privateFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        const QString m = QStringLiteral("/api/erp-mobile/v1/management");
        // Library ids follow the limit of 10 digits: this one is the largest that fits, and the
        // next row has one digit more.
        QTest::newRow("library file") << "/api/erp-mobile/v1/documents/9999999999/download" << true;
        QTest::newRow("library id of 11 digits") << "/api/erp-mobile/v1/documents/12345678901/download" << false;
        QTest::newRow("audit export") << m + "/audit-logs/export" << true;
        QTest::newRow("officer document") << m + "/officers/3/documents/4/download" << true;
        // "original" is accepted in place of a document id.
        QTest::newRow("contract original") << m + "/contracts/7/documents/original/download" << true;
        QTest::newRow("evidence") << "/api/erp-mobile/v1/attendance/smart/branch-requests/5/evidence" << true;
        QTest::newRow("logo") << m + "/companies/12/logo" << true;
        QTest::newRow("support attachment") << m + "/support/3/attachments/4" << true;
        // Identity images are refused for officers and workers alike, so the file check agrees
        // with the two path checks above.
        QTest::newRow("officer identity") << m + "/officers/3/identity/front" << false;
        QTest::newRow("worker identity") << "/api/erp-mobile/v1/workers/3/identity/front" << false;
    }

    void privateFiles()
    {
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        QCOMPARE(ManagementPaths::supportsSelectedManagementFile(path), allowed);
    }

    void libraryRoot()
    {
        // A null QString counts as the empty path, that is, the library root.
        QVERIFY(ManagementPaths::supportsSelectedLibraryBranch(QString()));
        QVERIFY(ManagementPaths::supportsSelectedLibraryBranch(QStringLiteral("/manage")));
        QVERIFY(ManagementPaths::supportsSelectedLibraryBranch(QStringLiteral("/9999999999/versions")));
        QVERIFY(!ManagementPaths::supportsSelectedLibraryBranch(QStringLiteral("/12345678901")));
        // A download is refused here because it is a file; its full path is the one
        // supportsSelectedManagementFile() accepts.
        QVERIFY(!ManagementPaths::supportsSelectedLibraryBranch(QStringLiteral("/5/download")));
    }

    // The kpi column also serves as the expected right to manage departments, which the same users
    // hold in every row.
    void roles_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("roleCode");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("kpi");
        QTest::newRow("admin") << "erp-vxrp" << "1" << "admin" << "admin" << true << true;
        // Being an admin counts only together with the right workspace and profile. This row
        // changes the workspace and the next one the profile, and either change takes away both
        // rights.
        QTest::newRow("admin of another workspace") << "erp-vxrp" << "2" << "admin" << "admin" << false << false;
        QTest::newRow("admin on zoviri") << "zoviri" << "1" << "admin" << "admin" << false << false;
        // A branch director has the branch rights without being a workspace admin, the one row
        // where the two columns differ.
        QTest::newRow("branch director") << "erp-vxrp" << "1" << "director" << "branch_director" << false << true;
        QTest::newRow("employee") << "erp-vxrp" << "1" << "employee" << "employee" << false << false;
    }

    void roles()
    {
        QFETCH(QString, profile);
        QFETCH(QString, workspace);
        QFETCH(QString, role);
        QFETCH(QString, roleCode);
        QFETCH(bool, admin);
        QFETCH(bool, kpi);
        const AuthSessionPtr session = managementSession(
            ManagementUser{.workspace = workspace, .role = role, .roleCode = roleCode, .profile = profile});
        QCOMPARE(isCompanyWorkspaceAdmin(*session), admin);
        QCOMPARE(canManageBranchKpi(*session), kpi);
        QCOMPARE(canManageOrganizationDepartments(*session), kpi);
        // Without a branch the company scope is open to the admin alone. With branch 44 it is the
        // other way round: kpi && !admin holds just for the branch director, so an admin has to
        // ask without a branch.
        QCOMPARE(canUseOfficerCompanyScope(*session, std::nullopt), admin);
        QCOMPARE(canUseOfficerCompanyScope(*session, 44), kpi && !admin);
        // 0 is not a valid branch id and is refused for every role, the admin included. It must
        // not be used to mean "no branch".
        QVERIFY(!canUseOfficerCompanyScope(*session, 0));
    }

    // -1 stands for a failure without a status, which is not a denial: nothing shows that the ERP
    // refused access.
    void accessDenial_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("denied");
        QTest::newRow("no status") << -1 << false;
        QTest::newRow("401") << 401 << true;
        QTest::newRow("403") << 403 << true;
        // Not found counts as denied, like 401 and 403. A conflict (409) or a server error (500)
        // does not, since neither says that the user has lost access.
        QTest::newRow("404") << 404 << true;
        QTest::newRow("409") << 409 << false;
        QTest::newRow("500") << 500 << false;
    }

    void accessDenial()
    {
        QFETCH(int, status);
        QFETCH(bool, denied);
        const ApiFailure failure(QStringLiteral("x"), status < 0 ? std::nullopt : std::optional<int>(status));
        QCOMPARE(isManagementAccessDenied(failure), denied);
    }

    // Ownership is decided by what the sessions contain: two sessions made from the same default
    // user match, and one with another user id does not.
    void sameOwner()
    {
        const AuthSessionPtr a = managementSession();
        const AuthSessionPtr again = managementSession();
        const AuthSessionPtr other = managementSession(ManagementUser{.id = QStringLiteral("8")});
        QVERIFY(sameManagementOwner(*a, again.get()));
        QVERIFY(!sameManagementOwner(*a, other.get()));
        // The second session is passed as a pointer because there may be none. Null belongs to
        // nobody, so the result is false and not a crash.
        QVERIFY(!sameManagementOwner(*a, nullptr));
    }
};

QTEST_GUILESS_MAIN(ManagementScopeTest)
#include "management_scope_test.moc"
