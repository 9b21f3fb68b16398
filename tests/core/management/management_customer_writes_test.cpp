// Customer writes: the archive restore bound to the archive's scope, site saves, and recruitment
// needs refused whole when they do not belong to the company asked for.

#include "core/management/management_fixture.h"

#include <QTest>
#include <boost/json/parse.hpp>

#include <limits>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const std::string fingerprint(64, 'f');

// Unchanged, this answer is valid and editable for company 31, as the "draft" row of
// needRecord_data expects. The pause test varies just the status.
json::object need(qint64 id, const char *status = "Đang tuyển")
{
    return json::object{{"id", id}, {"company_id", 31}, {"status", status}, {"title", "Công nhân đóng gói"},
                        {"quantity", 10}, {"salary", nullptr}, {"review_status", "draft"}, {"is_visible", false},
                        {"expected_fingerprint", fingerprint}, {"can_edit", true}, {"can_change_status", true}};
}

// The two branches are independent. scopeBranch is the scope the page was listed for, nullopt
// meaning the whole company, while customerBranch belongs to the single customer on it. A restore
// takes both the customer and its page.
ManagementCustomerArchivePage archive(std::optional<qint64> scopeBranch, std::optional<qint64> customerBranch)
{
    ManagementCustomerArchivePage page;
    page.scope.branchId = scopeBranch;
    ManagementArchivedCustomer customer;
    customer.id = 31;
    customer.expectedFingerprint = QString::fromStdString(fingerprint);
    customer.branchId = customerBranch;
    page.items = {customer};
    return page;
}

ManagementUser admin()
{
    return ManagementUser{.role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")};
}

} // namespace

class ManagementCustomerWritesTest : public QObject {
    Q_OBJECT

private slots:
    void restoreCompanyWide()
    {
        ManagementFixture f(admin());
        // A customer with no branch is refused before sending, so no answer is queued and the
        // request count stays 0.
        const ManagementCustomerArchivePage withoutBranch = archive(std::nullopt, std::nullopt);
        QCOMPARE(outcomeOf(f.api->restoreArchivedCustomer(f.session, withoutBranch.items.at(0), withoutBranch)),
                 QStringLiteral("Vui lòng tải lại hồ sơ khách hàng."));
        QCOMPARE(f.backend.requestCount(), 0);

        const ManagementCustomerArchivePage page = archive(std::nullopt, 4);
        const QString path = f.management(QStringLiteral("/companies/31/restore"));
        // Queued answers are used in order, one per call. Both name customer 31 and branch 4, but
        // the first leaves out restore_branch_id and the second gives it as null. A missing key
        // must not pass for null.
        f.backend.queue("POST", path, Response::json(f.envelope({{"id", 31}, {"branch_id", 4}})));
        f.backend.queue("POST", path, Response::json(f.envelope({{"id", 31}, {"branch_id", 4}, {"restore_branch_id", nullptr}})));
        // Company-wide, the answer must say so with a null restore branch.
        QCOMPARE(outcomeOf(f.api->restoreArchivedCustomer(f.session, page.items.at(0), page)),
                 QStringLiteral("ERP chưa xác nhận đúng hồ sơ đã khôi phục."));
        QCOMPARE(outcomeOf(f.api->restoreArchivedCustomer(f.session, page.items.at(0), page)), QStringLiteral("<ok>"));
        // This is the confirmed request. Its body keeps the two branches apart: expected_branch_id
        // is null from the page's scope, expected_customer_branch_id is 4 from the customer.
        const RecordedRequest sent = f.backend.requests().constLast();
        QCOMPARE(sent.header("X-ZOZ-Customer-Archive"), QByteArray("restore-v1"));
        const json::object body = sent.json()->as_object();
        QVERIFY(body.at("expected_branch_id").is_null());
        QCOMPARE(body.at("expected_customer_branch_id"), json::value(4));
    }

    // The customer is a copy of the one on the page with its id moved from 31 to 32. Branch and
    // fingerprint still match, so the id alone causes the refusal.
    void restoreNotOnThePage()
    {
        ManagementFixture f(admin());
        const ManagementCustomerArchivePage page = archive(std::nullopt, 4);
        ManagementArchivedCustomer other = page.items.at(0);
        other.id = 32;
        QCOMPARE(outcomeOf(f.api->restoreArchivedCustomer(f.session, other, page)), QStringLiteral("Vui lòng tải lại hồ sơ khách hàng."));
        QCOMPARE(f.backend.requestCount(), 0);
    }

    void siteSave()
    {
        ManagementFixture f;
        // The items are a string where a list belongs, so the save fails after the PATCH was sent
        // and its body can still be examined below.
        f.backend.on("PATCH", f.management(QStringLiteral("/companies/31/sites/5")),
                     Response::json(f.envelope({{"can_edit", true}, {"items", "none"}})));
        ManagementCustomerSite site;
        site.id = 5;
        site.expectedFingerprint = QString::fromStdString(fingerprint);
        QCOMPARE(outcomeOf(f.api->saveCustomerSite(f.session, 31, true, site, false, {{QStringLiteral("site_name"), QStringLiteral("Kho A")}})),
                 QStringLiteral("ERP trả về danh sách địa điểm chưa hợp lệ."));
        const json::object body = f.backend.requests().constLast().json()->as_object();
        QCOMPARE(body.at("site_name"), json::value("Kho A"));
        QCOMPARE(body.at("is_active"), json::value(true));
        QCOMPARE(body.at("is_default"), json::value(false));
        QCOMPARE(body.at("expected_fingerprint"), json::value(fingerprint));
    }

    // Each change is JSON laid over need(7). The valid column says whether fromApi accepts the
    // result, and editable is the expected canEdit, which is not compared when fromApi throws.
    void needRecord_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("editable");
        QTest::newRow("draft") << "" << true << true;
        QTest::newRow("full, no quantity") << R"({"status":"Đã đủ người","quantity":null})" << true << true;
        QTest::newRow("quantity 0") << R"({"quantity":0})" << false << false;
        QTest::newRow("quantity as text") << R"({"quantity":"5"})" << false << false;
        QTest::newRow("salary as a number") << R"({"salary":1500000})" << false << false;
        // The answer still says can_edit is true, yet the need must come out read-only, so canEdit
        // depends on more than that flag. The "published" row shows the same.
        QTest::newRow("visibility unknown") << R"({"is_visible":null})" << true << false;
        QTest::newRow("published") << R"({"published_at":"2025-01-01T00:00:00Z"})" << true << false;
        QTest::newRow("another company") << R"({"company_id":32})" << false << false;
        QTest::newRow("blank title") << R"({"title":"  "})" << false << false;
        QTest::newRow("unknown status") << R"({"status":"Đóng"})" << false << false;
    }

    void needRecord()
    {
        QFETCH(QString, change);
        QFETCH(bool, valid);
        QFETCH(bool, editable);
        json::object answer = need(7);
        if (!change.isEmpty()) {
            const json::value changes = json::parse(change.toStdString());
            for (const auto &[key, value] : changes.as_object())
                answer[key] = value;
        }
        try {
            const ManagementRecruitmentNeed read = ManagementRecruitmentNeed::fromApi(answer, 31, 7);
            // Nothing was thrown if this line is reached, so a row marked invalid fails here. The
            // catch block makes the opposite check.
            QVERIFY(valid);
            QCOMPARE(read.canEdit, editable);
            QCOMPARE(read.field(QStringLiteral("salary")), QString());
            QCOMPARE(read.fields.size(), recruitmentNeedFields.size());
        } catch (const ApiFailure &failure) {
            QVERIFY(!valid);
            QCOMPARE(failure.message(), QStringLiteral("ERP trả về nhu cầu tuyển dụng không đúng hồ sơ."));
        }
    }

    void needPages()
    {
        ManagementFixture f;
        const QString path = f.management(QStringLiteral("/companies/31/recruitment-needs"));
        // The item count is separate from total and limit, so an answer can contradict itself, as
        // the third one below does.
        const auto page = [](qint64 number, qint64 total, qint64 limit, int count) {
            json::array items;
            for (int i = 0; i < count; ++i)
                items.push_back(need(100 + i));
            return json::object{{"company_id", 31}, {"items", items}, {"page", number}, {"total", total}, {"limit", limit}};
        };
        // Page 2 at 20 a page ends at need 40. A total of 40 leaves nothing, a total of 41 leaves
        // one, so hasMore turns from false to true. The third answer holds 6 items under its own
        // limit of 5 and is refused.
        f.backend.queue("GET", path, Response::json(f.envelope(page(2, 40, 20, 1))));
        f.backend.queue("GET", path, Response::json(f.envelope(page(2, 41, 20, 1))));
        f.backend.queue("GET", path, Response::json(f.envelope(page(1, 6, 5, 6))));
        QVERIFY(!waitForTask(f.api->recruitmentNeeds(f.session, 31, 2)).hasMore);
        QVERIFY(waitForTask(f.api->recruitmentNeeds(f.session, 31, 2)).hasMore);
        QCOMPARE(f.backend.requests().constLast().queryValue(QStringLiteral("limit")), QStringLiteral("20"));
        QCOMPARE(outcomeOf(f.api->recruitmentNeeds(f.session, 31, 1)),
                 QStringLiteral("ERP trả về danh sách nhu cầu tuyển dụng chưa hợp lệ."));
        // Pages that reach past the 64-bit range end after the last need.
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        // Page 2 times this limit is twice the largest qint64, which a plain product cannot hold.
        // The total fits in page 1, so hasMore must be false.
        f.backend.queue("GET", path, Response::json(f.envelope(page(2, most, most, 1))));
        QVERIFY(!waitForTask(f.api->recruitmentNeeds(f.session, 31, 2)).hasMore);
    }

    void needWrites()
    {
        ManagementFixture f;
        // With no existing need this is a creation, which requires a request id. Without one the
        // call stops before sending.
        QCOMPARE(outcomeOf(f.api->saveRecruitmentNeed(f.session, 31, std::nullopt, std::nullopt, {})),
                 QStringLiteral("Thiếu mã yêu cầu tạo nhu cầu tuyển dụng."));
        QCOMPARE(f.backend.requestCount(), 0);
        const ManagementRecruitmentNeed draft = ManagementRecruitmentNeed::fromApi(need(7), 31);
        const QString item = f.management(QStringLiteral("/companies/31/recruitment-needs/7"));
        // The edit is for need 7 and the answer describes need 8, so it is refused although it is
        // well formed.
        f.backend.queue("PATCH", item, Response::json(f.envelope(need(8))));
        QCOMPARE(outcomeOf(f.api->saveRecruitmentNeed(f.session, 31, QStringLiteral("req-1"), draft,
                                                      {{QStringLiteral("title"), QStringLiteral("Mới")}})),
                 QStringLiteral("ERP trả về nhu cầu tuyển dụng không đúng hồ sơ."));
        // An edit is guarded by the fingerprint of the need being edited. The id "req-1" was
        // passed in, but an edit leaves it out of the body.
        const json::object body = f.backend.requests().constLast().json()->as_object();
        QCOMPARE(body.at("expected_fingerprint"), json::value(fingerprint));
        QVERIFY(!body.contains("client_request_id"));

        // Pausing is a DELETE, and the returned status decides the outcome: "Đã đủ người" does not
        // confirm it, "Tạm dừng" does.
        f.backend.queue("DELETE", item, Response::json(f.envelope(need(7, "Đã đủ người"))));
        f.backend.queue("DELETE", item, Response::json(f.envelope(need(7, "Tạm dừng"))));
        QCOMPARE(outcomeOf(f.api->pauseRecruitmentNeed(f.session, 31, draft)), QStringLiteral("ERP chưa xác nhận nhu cầu đã tạm dừng."));
        QCOMPARE(outcomeOf(f.api->pauseRecruitmentNeed(f.session, 31, draft)), QStringLiteral("<ok>"));
    }
};

QTEST_GUILESS_MAIN(ManagementCustomerWritesTest)
#include "management_customer_writes_test.moc"
