// Departments: a page for another scope than the one asked for is a change of rights, and a
// save is checked against the page before sending and confirmed by the saved department.

#include "core/management/management_fixture.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Stands for the revision before a save, and rev2 for the one after it. A save answered with the
// old revision is not taken as confirmed.
const std::string rev1(64, 'a');
const std::string rev2(64, 'b');

// The defaults fit branchPage: branch 4 and company 31 are both offered there. The spaces around
// the company name are deliberate input, since page() expects it trimmed.
json::object department(qint64 id, const std::string &revision = rev1, bool active = true, const char *name = "Kế toán")
{
    return json::object{{"id", id}, {"branch_id", 4}, {"company_id", 31}, {"company_name", " Công ty A "}, {"name", name},
                        {"display_order", 1}, {"active", active}, {"revision", revision}};
}

json::object branchPage(json::array items)
{
    return json::object{{"branch_id", 4},
                        {"branches", json::array{json::object{{"id", 4}, {"name", "Thủ Đức"}}}},
                        {"companies", json::array{json::object{{"id", 31}, {"name", "Công ty A"}}}},
                        {"items", std::move(items)}, {"page", 1}, {"per_page", 20}, {"total_pages", 1},
                        {"permissions", json::object{{"can_create", true}, {"can_edit", true}}}};
}

} // namespace

class ManagementDepartmentsTest : public QObject {
    Q_OBJECT

private slots:
    // In the status column 0 means the page is accepted, 403 that its scope does not fit what was
    // asked, and 200 that a value is malformed.
    void page_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<int>("status");
        // serialize writes no spaces, and the replacements below rely on that. A pattern that is
        // not found changes nothing, and the row would then test an ordinary page.
        const auto text = [](const json::object &answer) { return QString::fromStdString(json::serialize(answer)); };
        QTest::newRow("the branch asked for") << text(branchPage({department(1)})) << qint64(4) << 0;
        QTest::newRow("another branch") << text(branchPage({})) << qint64(5) << 403;
        // Only the department has a company_id key; the offered company uses id. The replacement
        // therefore leaves the company list as it was.
        QTest::newRow("shared department in a branch page")
            << text(branchPage({department(1)})).replace("\"company_id\":31", "\"company_id\":null") << qint64(4) << 403;
        QTest::newRow("company not offered") << text(branchPage({department(1)})).replace("\"company_id\":31", "\"company_id\":32")
                                             << qint64(4) << 403;
        QTest::newRow("repeated department") << text(branchPage({department(1), department(1)})) << qint64(4) << 403;
        QTest::newRow("order 10000") << text(branchPage({department(1)})).replace("\"display_order\":1", "\"display_order\":10000")
                                     << qint64(4) << 200;
        // The item list is empty so that the pattern occurs once, at the top level. A department
        // would bring a branch_id of its own.
        QTest::newRow("branch key missing") << text(branchPage({})).replace("\"branch_id\":4,", "") << qint64(4) << 403;
    }

    void page()
    {
        QFETCH(QString, answer);
        QFETCH(qint64, asked);
        QFETCH(int, status);
        ManagementFixture f;
        f.backend.on("GET", f.management(QStringLiteral("/organization/departments")),
                     Response::rawJson(QString(R"({"ok":true,"data":%1})").arg(answer).toUtf8()));
        try {
            const ManagementOrganizationPage page =
                waitForTask(f.api->organizationDepartments(f.session, asked, std::nullopt, 1, QString(), false));
            QCOMPARE(status, 0);
            QCOMPARE(page.items.at(0).companyName, std::optional<QString>(QStringLiteral("Công ty A")));
        } catch (const ApiFailure &failure) {
            // A failure without a status code counts as 200, which tells a malformed page from a
            // refused scope. An accepted row expects 0, so it fails here if anything is thrown.
            QCOMPARE(failure.statusCode().value_or(200), status);
        }
        QCOMPARE(f.backend.requests().constLast().queryValue(QStringLiteral("branch_id")), QString::number(asked));
    }

    void sharedScopeOnlyForAdministrators()
    {
        ManagementFixture director;
        QCOMPARE(outcomeOf(director.api->organizationDepartments(director.session, std::nullopt, std::nullopt, 1, QString(), true)),
                 QStringLiteral("Bạn không có quyền quản lý phòng ban."));
        ManagementFixture admin(ManagementUser{.role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")});
        // An administrator may ask for the shared scope, but not together with a branch. The sum
        // below shows that neither refusal sent a request.
        QCOMPARE(outcomeOf(admin.api->organizationDepartments(admin.session, 4, std::nullopt, 1, QString(), true)),
                 QStringLiteral("Phạm vi phòng ban không hợp lệ."));
        QCOMPARE(director.backend.requestCount() + admin.backend.requestCount(), 0);
    }

    // A company of 0 stands for none and is turned into nullopt by saveChecks.
    void saveChecks_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<qint64>("company");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("order");
        QTest::addColumn<bool>("sent");
        QTest::newRow("new, offered company") << false << qint64(31) << "Nhân sự" << qint64(9999) << true;
        QTest::newRow("new, company not offered") << false << qint64(32) << "Nhân sự" << qint64(1) << false;
        QTest::newRow("new, no company") << false << qint64(0) << "Nhân sự" << qint64(1) << false;
        QTest::newRow("order 10000") << true << qint64(0) << "Nhân sự" << qint64(10000) << false;
        // The limit counts characters, not bytes: 120 of these letters take 360 bytes in UTF-8 and
        // are accepted, while 121 are refused.
        QTest::newRow("name of 121 characters") << true << qint64(0) << QString(121, u'ệ') << qint64(1) << false;
        QTest::newRow("name of 120 characters") << true << qint64(0) << QString(120, u'ệ') << qint64(1) << true;
    }

    void saveChecks()
    {
        QFETCH(bool, edit);
        QFETCH(qint64, company);
        QFETCH(QString, name);
        QFETCH(qint64, order);
        QFETCH(bool, sent);
        ManagementFixture f;
        // The page is parsed directly, without a request, so the request count below covers the
        // save alone.
        const ManagementOrganizationPage page = ManagementOrganizationPage::parse(branchPage({department(1)}), true, 4, 1, false);
        // The answer repeats the name and order being saved and carries a new revision, as
        // confirmation requires. For rows that are refused it goes unused.
        json::object saved = department(edit ? 1 : 2, rev2);
        saved["name"] = name.trimmed().toStdString();
        saved["display_order"] = order;
        f.backend.on("*", QRegularExpression(QStringLiteral(".*/organization/departments.*")), Response::json(f.envelope(saved)));
        const QString outcome = outcomeOf(f.api->saveOrganizationDepartment(
            f.session, std::nullopt, company ? std::optional<qint64>(company) : std::nullopt, name, order,
            edit ? std::optional(page.items.at(0)) : std::nullopt, page));
        QCOMPARE(outcome, sent ? QStringLiteral("<ok>") : QStringLiteral("Dữ liệu hoặc quyền sửa phòng ban chưa hợp lệ."));
        QCOMPARE(f.backend.requestCount(), sent ? 1 : 0);
        if (!sent)
            return;
        // The branch comes from the page, as no argument names it. A creation sends the company,
        // an edit sends the revision it started from, and active is left out because it was passed
        // as nullopt.
        const json::object body = f.backend.requests().constLast().json()->as_object();
        QCOMPARE(body.at("branch_id"), json::value(4));
        QCOMPARE(body.contains("company_id"), !edit);
        QCOMPARE(body.contains("expected_revision"), edit);
        QVERIFY(!body.contains("active"));
    }

    void saveConfirmation()
    {
        ManagementFixture f;
        const ManagementOrganizationPage page = ManagementOrganizationPage::parse(branchPage({department(1)}), true, 4, 1, false);
        // The new name comes back correctly but the revision is still rev1, so the save is not
        // confirmed.
        f.backend.queue("PATCH", f.management(QStringLiteral("/organization/departments/1")),
                        Response::json(f.envelope(department(1, rev1, true, "Kế toán mới"))));
        QCOMPARE(outcomeOf(f.api->saveOrganizationDepartment(f.session, std::nullopt, std::nullopt, QStringLiteral("Kế toán mới"),
                                                             std::nullopt, page.items.at(0), page)),
                 QStringLiteral("ERP chưa xác nhận đúng phòng ban đã lưu."));
        // The company, name and revision are all acceptable here. The new department comes back
        // inactive, and that alone makes the answer a refusal.
        f.backend.queue("POST", f.management(QStringLiteral("/organization/departments")),
                        Response::json(f.envelope(department(2, rev2, false))));
        QCOMPARE(outcomeOf(f.api->saveOrganizationDepartment(f.session, std::nullopt, 31, QStringLiteral("Kế toán"), std::nullopt,
                                                             std::nullopt, page)),
                 QStringLiteral("ERP chưa xác nhận đúng phòng ban đã lưu."));
        // Switching off passes just the active flag. Here an inactive department is what was asked
        // for, and with rev2 it confirms the save.
        f.backend.queue("PATCH", f.management(QStringLiteral("/organization/departments/1")),
                        Response::json(f.envelope(department(1, rev2, false))));
        const ManagementDepartment off = waitForTask(f.api->saveOrganizationDepartment(
            f.session, false, std::nullopt, std::nullopt, std::nullopt, page.items.at(0), page));
        QVERIFY(!off.active);
        QCOMPARE(f.backend.requests().constLast().json()->as_object().at("active"), json::value(false));
    }
};

QTEST_GUILESS_MAIN(ManagementDepartmentsTest)
#include "management_departments_test.moc"
