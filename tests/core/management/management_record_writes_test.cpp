// Writes on a whole record: each answer must state the change asked for, and an answer that does
// not (or no answer at all, where the write says so) is an unconfirmed failure.

#include "core/management/management_fixture.h"

#include <QTest>

#include <limits>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// The two fingerprints have the same valid form but different letters, so a test can tell the
// state that was sent from a changed state in the answer.
const QString sentFingerprint(64, u'a');
const std::string newFingerprint(64, 'b');

// Builds the record a write starts from. The default id 12 matches the paths scripted below, and
// rights such as canDelete stay at their defaults, so a test has to switch on what it relies on.
ManagementItem record(qint64 id = 12)
{
    ManagementItem item;
    item.id = id;
    item.expectedFingerprint = sentFingerprint;
    return item;
}

} // namespace

// Tests script an answer for one path, call a write on f.api, and compare outcomeOf with "<ok>" or
// the expected text. Where a slot queues several answers for a path, they are used in order,
// typically a nearly right one before the right one, so the single differing field is what the
// test proves. Request counts show which refusals happen before sending.
class ManagementRecordWritesTest : public QObject {
    Q_OBJECT

private slots:
    // A confirmed change needs status 200, the requested status "active", and a fingerprint other
    // than the one sent. The later rows break one of these at a time, then cover failures by HTTP
    // status.
    void officerStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        const QString unverified = QStringLiteral("ERP chưa xác nhận trạng thái nhân sự. Đang tải lại hồ sơ.");
        const QString fresh = QString::fromStdString(newFingerprint);
        QTest::newRow("confirmed") << 200 << QString(R"({"ok":true,"data":{"id":12,"status":"active","expected_fingerprint":"%1"}})").arg(fresh) << "<ok>";
        // The status is right but the fingerprint is the one that was sent, which means the record
        // did not change.
        QTest::newRow("same fingerprint back") << 200
                                               << QString(R"({"ok":true,"data":{"id":12,"status":"active","expected_fingerprint":"%1"}})").arg(sentFingerprint)
                                               << unverified;
        QTest::newRow("another status back") << 200 << QString(R"({"ok":true,"data":{"id":12,"status":"paused","expected_fingerprint":"%1"}})").arg(fresh)
                                             << unverified;
        QTest::newRow("201 instead of 200") << 201 << QString(R"({"ok":true,"data":{"id":12,"status":"active","expected_fingerprint":"%1"}})").arg(fresh)
                                            << unverified;
        // After a 502 nobody knows whether the change was made, so the server's "Lỗi" gives way to
        // the unconfirmed text. The 409 below is a clear refusal and keeps its message.
        QTest::newRow("bad gateway") << 502 << R"({"message":"Lỗi"})" << unverified;
        QTest::newRow("conflict keeps its message") << 409 << R"({"message":"Hồ sơ đã đổi."})" << "Hồ sơ đã đổi.";
    }

    void officerStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        ManagementFixture f;
        f.backend.on("PATCH", f.management(QStringLiteral("/officers/12/status")), Response::rawJson(answer.toUtf8(), status));
        QCOMPARE(outcomeOf(f.api->changeRecordStatus(f.session, ManagementModule::officers, record(), QStringLiteral("active"))),
                 outcome);
        // Passive: a refusal never sends a session refresh.
        QCOMPARE(f.backend.requestCount(), 1);
    }

    // With the right to schedule an account lock, a resignation is confirmed only if the answer
    // also reports that lock. Without the right, id, status and new fingerprint are enough.
    void resignationLock()
    {
        ManagementFixture f;
        ManagementItem officer = record();
        officer.canScheduleOfficerAccountLock = true;
        const json::object base{{"id", 12}, {"status", "resigned"}, {"expected_fingerprint", newFingerprint}};
        json::object locked = base;
        // The effective date equals the one the call sends, and the state says that the lock is
        // scheduled.
        locked["officer_offboard_account_lock"] = json::object{{"effective_date", "2025-02-01"}, {"state", "scheduled"}};
        const QString path = f.management(QStringLiteral("/officers/12/status"));
        f.backend.queue("PATCH", path, Response::json(f.envelope(locked)));
        f.backend.queue("PATCH", path, Response::json(f.envelope(base)));
        // officer is captured by reference, so clearing its lock right further down changes what
        // the next call does.
        const auto resign = [&] {
            return outcomeOf(f.api->changeRecordStatus(f.session, ManagementModule::officers, officer, QStringLiteral("resigned"),
                                                       QStringLiteral("2025-02-01"), QStringLiteral("Chuyển việc")));
        };
        QCOMPARE(resign(), QStringLiteral("<ok>"));
        // The request announces that the client understands the lock receipt, which the answer is
        // then expected to contain.
        QVERIFY(f.backend.requests().constLast().header("X-VUR-ERP-Features").contains("officer-offboard-receipt-v1"));
        // The second answer is base, without the lock, and the right is still held, so the same
        // resignation is now unconfirmed.
        QCOMPARE(resign(), QStringLiteral("ERP chưa xác nhận trạng thái nhân sự. Đang tải lại hồ sơ."));
        // Without the lock right, an answer without the lock is enough.
        officer.canScheduleOfficerAccountLock = false;
        f.backend.queue("PATCH", path, Response::json(f.envelope(base)));
        QCOMPARE(resign(), QStringLiteral("<ok>"));
    }

    // For both record kinds the first answer is wrong in letter case alone and the second is
    // right.
    void customerAndLegalStatus()
    {
        ManagementFixture f;
        const QString customer = f.management(QStringLiteral("/companies/12/status"));
        // Sixty-four capital B's: the right length, but fingerprints must be lower case.
        f.backend.queue("PATCH", customer,
                        Response::json(f.envelope({{"id", 12}, {"active", true}, {"expected_fingerprint", std::string(64, 'B')}})));
        f.backend.queue("PATCH", customer, Response::json(f.envelope({{"id", 12}, {"active", true}, {"expected_fingerprint", newFingerprint}})));
        QCOMPARE(outcomeOf(f.api->setCustomerActive(f.session, record(), true)),
                 QStringLiteral("ERP chưa xác nhận trạng thái khách hàng. Đang tải lại hồ sơ."));
        QCOMPARE(outcomeOf(f.api->setCustomerActive(f.session, record(), true)), QStringLiteral("<ok>"));

        const QString legal = f.management(QStringLiteral("/legal-entities/12/status"));
        // "Active" is not accepted for "active"; the status word is compared exactly.
        f.backend.queue("PATCH", legal, Response::json(f.envelope({{"id", 12}, {"status", "Active"}})));
        f.backend.queue("PATCH", legal, Response::json(f.envelope({{"id", 12}, {"status", "active"}})));
        QCOMPARE(outcomeOf(f.api->changeLegalStatus(f.session, record(), true)),
                 QStringLiteral("ERP chưa xác nhận trạng thái pháp nhân. Đang tải lại hồ sơ."));
        QCOMPARE(outcomeOf(f.api->changeLegalStatus(f.session, record(), true)), QStringLiteral("<ok>"));
        // The request states the wanted status as a boolean, although the answer gives it as a
        // word.
        QCOMPARE(f.backend.requests().constLast().json()->as_object().at("desired_status"), json::value(true));
    }

    // canDelete alone does not permit a deletion. The first half shows refusals made before
    // sending, the second half how the server's answer is judged.
    void deletions()
    {
        ManagementFixture f;
        ManagementItem officer = record();
        officer.canDelete = true;
        // The officer still lacks its archive fingerprint. Once that is filled in below, the same
        // call is sent.
        QCOMPARE(outcomeOf(f.api->deleteRecord(f.session, ManagementModule::officers, officer)),
                 QStringLiteral("ERP chưa xác nhận quyền xóa mềm hồ sơ nhân sự."));
        ManagementItem request = record();
        request.canDelete = true;
        // The right and a version are both present, yet a request in the status "handling" must
        // not be hidden.
        request.status = QStringLiteral("handling");
        request.expectedVersion = 2;
        QCOMPARE(outcomeOf(f.api->deleteRecord(f.session, ManagementModule::support, request)),
                 QStringLiteral("ERP chưa xác nhận quyền và phiên bản để ẩn yêu cầu hỗ trợ."));
        QCOMPARE(f.backend.requestCount(), 0);

        officer.officerArchiveFingerprint = QStringLiteral("archive-fp");
        const QString path = f.management(QStringLiteral("/officers/12"));
        // deleted is the text "true" here, not the boolean, and so does not confirm the deletion.
        f.backend.queue("DELETE", path, Response::json(f.envelope({{"id", 12}, {"deleted", "true"}})));
        f.backend.queue("DELETE", path, Response::json(f.envelope({{"id", 12}, {"deleted", true}})));
        QCOMPARE(outcomeOf(f.api->deleteRecord(f.session, ManagementModule::officers, officer)),
                 QStringLiteral("ERP chưa xác nhận kết quả. Đang tải lại hồ sơ."));
        QCOMPARE(outcomeOf(f.api->deleteRecord(f.session, ManagementModule::officers, officer)), QStringLiteral("<ok>"));
        // The body must carry the archive fingerprint, not the record's ordinary
        // expectedFingerprint, which is also set on this officer.
        QCOMPARE(f.backend.requests().constLast().json()->as_object().at("expected_fingerprint"), json::value("archive-fp"));
    }

    // An approval must move the review on by exactly one version: from 3, an answer with 3 is
    // refused and one with 4 is accepted.
    void vendorApproval()
    {
        ManagementFixture f;
        ManagementItem officer = record();
        officer.officerVendorReview = ManagementOfficerVendorReview{3, QStringLiteral("A"), QStringLiteral("B"), false};
        const QString path = f.management(QStringLiteral("/officers/12"));
        f.backend.queue("POST", path, Response::json(f.envelope({{"id", 12}, {"state", "approved"}, {"version", 3}})));
        f.backend.queue("POST", path, Response::json(f.envelope({{"id", 12}, {"state", "approved"}, {"version", 4}})));
        QCOMPARE(outcomeOf(f.api->approveOfficerVendor(f.session, officer, QString(), QStringLiteral(" Đủ hồ sơ "))),
                 QStringLiteral("ERP chưa xác nhận kết quả duyệt Vendor."));
        QCOMPARE(outcomeOf(f.api->approveOfficerVendor(f.session, officer, QString(), QStringLiteral(" Đủ hồ sơ "))), QStringLiteral("<ok>"));
        const json::object sent = f.backend.requests().constLast().json()->as_object();
        // No password was given, so the key must be missing altogether, not sent as an empty
        // value.
        QVERIFY(!sent.contains("password"));
        // The reason was passed with a space at both ends and must arrive trimmed. The next call
        // passes spaces only, which trim to nothing, so it is refused.
        QCOMPARE(sent.at("reason"), json::value("Đủ hồ sơ"));
        QCOMPARE(outcomeOf(f.api->approveOfficerVendor(f.session, officer, QString(), QStringLiteral("  "))),
                 QStringLiteral("Hãy kiểm tra thông tin xác nhận duyệt Vendor."));
        // A version at the end of the range has no next one: no answer confirms it.
        officer.officerVendorReview->version = std::numeric_limits<qint64>::max();
        // Adding one to the largest 64-bit value overflows, and a sum that wrapped around would
        // give exactly this minimum. The answer must not be accepted through such a wrap.
        f.backend.queue("POST", path,
                        Response::json(f.envelope({{"id", 12}, {"state", "approved"}, {"version", std::numeric_limits<qint64>::min()}})));
        QCOMPARE(outcomeOf(f.api->approveOfficerVendor(f.session, officer, QString(), QStringLiteral(" Đủ hồ sơ "))),
                 QStringLiteral("ERP chưa xác nhận kết quả duyệt Vendor."));
    }

    // A count of -1 marks a list that must be refused as a whole. A valid list is not empty, has
    // one primary branch, and uses positive ids without repeats.
    void directorBranches_data()
    {
        QTest::addColumn<QString>("branches");
        QTest::addColumn<int>("count");
        // The spaces around "Thủ Đức" are deliberate: the test expects the name without them.
        QTest::newRow("home and one more") << R"([{"id":1,"name":"Trụ sở","primary":true},{"id":44,"name":" Thủ Đức ","primary":false}])" << 2;
        QTest::newRow("two primary") << R"([{"id":1,"name":"A","primary":true},{"id":2,"name":"B","primary":true}])" << -1;
        QTest::newRow("no primary") << R"([{"id":1,"name":"A","primary":false}])" << -1;
        QTest::newRow("repeated id") << R"([{"id":1,"name":"A","primary":true},{"id":1,"name":"B","primary":false}])" << -1;
        QTest::newRow("id 0") << R"([{"id":0,"name":"A","primary":true}])" << -1;
        QTest::newRow("empty") << "[]" << -1;
    }

    void directorBranches()
    {
        QFETCH(QString, branches);
        QFETCH(int, count);
        ManagementFixture f;
        f.backend.on("GET", f.management(QStringLiteral("/branch-context")),
                     Response::rawJson(QString(R"({"ok":true,"data":{"branches":%1}})").arg(branches).toUtf8()));
        // Refused rows end here, as there is no list to inspect.
        if (count < 0) {
            QCOMPARE(outcomeOf(f.api->directorBranches(f.session)), QStringLiteral("Danh sách chi nhánh không hợp lệ."));
            return;
        }
        const QList<ManagementBranchChoice> read = waitForTask(f.api->directorBranches(f.session));
        QCOMPARE(read.size(), count);
        // Compares the whole second entry, so id, trimmed name and primary flag are covered
        // together.
        QCOMPARE(read.at(1), (ManagementBranchChoice{44, QStringLiteral("Thủ Đức"), false}));
    }

    // An admin gets an empty list, not a failure, and the zero count shows that the server is not
    // even asked.
    void directorBranchesOnlyForDirectors()
    {
        ManagementFixture f(ManagementUser{.role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")});
        QVERIFY(waitForTask(f.api->directorBranches(f.session)).isEmpty());
        QCOMPARE(f.backend.requestCount(), 0);
    }
};

// Defines main, so this test needs an executable of its own, apart from other test files that do
// the same.
QTEST_GUILESS_MAIN(ManagementRecordWritesTest)
#include "management_record_writes_test.moc"
