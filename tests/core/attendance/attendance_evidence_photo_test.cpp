/*
 * Checks when the bytes of an evidence photo are handed over and what is sent to get them.
 * Photos::key() names one check-in photo of branch 3, and bytes() reads the provider for it as a
 * thumbnail or a full picture. The table varies one property of the answer at a time: size,
 * framing, content type, echoed branch or status. The remaining tests change the selected branch
 * and the connection, and then look at the recorded requests.
 */
#include "core/attendance/attendance_evidence_photo.h"

#include "core/management/management_branch_selection.h"
#include "core/providers/graph_fixture.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

const QString detailPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/team-detail");
const TestUser director{.id = QStringLiteral("21"), .role = QStringLiteral("director"),
                        .roleCode = QStringLiteral("branch_director")};

// A whole body declares its length, while a chunked one does not, so an excess shows only while
// reading. The value passes through the test table as an int, which spares a metatype declaration.
enum class Body { whole, chunked };

struct Photos : GraphFixture {
    Photos() : GraphFixture({}, BackendProfile::company, TestErp::onTestOrigin)
    {
        connectivity->set(true);
        answerCapabilities({});
        session = signIn(director);
    }

    // The empty optional is the selected branch: the key describes a photo opened while no other
    // branch was chosen. Tests that select one have to set it in the key as well.
    AttendancePhotoKey key(bool thumbnail) const
    {
        return AttendancePhotoKey{{3, session, std::nullopt, QStringLiteral("checkin"),
                                   SmartAttendanceTarget{QStringLiteral("41"), QStringLiteral("2026-03-02")}},
                                  thumbnail};
    }

    // Twenty seconds leave room for the rows that stream 8 MiB.
    std::optional<QByteArray> bytes(bool thumbnail)
    {
        return waitForData(*container, attendancePhotoBytesProvider(key(thumbnail)), std::chrono::seconds(20));
    }

    AuthSessionPtr session;
};

} // namespace

class AttendanceEvidencePhotoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void requestCarriesThePhotoAndItsSize();
    void anotherBranchOrAccountLoadsNothing();
};

void AttendanceEvidencePhotoTest::answers_data()
{
    QTest::addColumn<bool>("thumbnail");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("branch");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("shown");

    const int whole = int(Body::whole);
    const int chunked = int(Body::chunked);
    // The limits are inclusive. A thumbnail may have 128 * 1024 = 131072 bytes, and 131073 is
    // refused.
    QTest::newRow("thumbnail at its limit") << true << qint64(131072) << whole << QByteArray("image/jpeg") << QByteArray("3") << 200 << true;
    QTest::newRow("thumbnail one byte over, declared") << true << qint64(131073) << whole << QByteArray("image/jpeg") << QByteArray("3") << 200 << false;
    // No length is announced here, so the one extra byte has to be noticed in the stream itself.
    QTest::newRow("thumbnail one byte over, chunked") << true << qint64(131073) << chunked << QByteArray("image/png") << QByteArray("3") << 200 << false;
    // A full picture may have 8 * 1024 * 1024 = 8388608 bytes, 64 times the thumbnail's limit, so
    // the limit follows the kind of photo asked for.
    QTest::newRow("full picture at its limit") << false << qint64(8388608) << chunked << QByteArray("image/webp") << QByteArray("3") << 200 << true;
    QTest::newRow("full picture over, chunked") << false << qint64(8388609) << chunked << QByteArray("image/webp") << QByteArray("3") << 200 << false;
    // The content type has to match as a whole: a parameter after image/jpeg is enough for a
    // refusal.
    QTest::newRow("type with parameters") << true << qint64(100) << whole << QByteArray("image/jpeg; q=1") << QByteArray("3") << 200 << false;
    QTest::newRow("gif") << true << qint64(100) << whole << QByteArray("image/gif") << QByteArray("3") << 200 << false;
    QTest::newRow("no branch echo") << true << qint64(100) << whole << QByteArray("image/jpeg") << QByteArray() << 200 << false;
    QTest::newRow("another branch") << true << qint64(100) << whole << QByteArray("image/jpeg") << QByteArray("4") << 200 << false;
    // Type, size and branch are all acceptable here, so the status alone causes the refusal.
    QTest::newRow("redirect") << true << qint64(100) << whole << QByteArray("image/jpeg") << QByteArray("3") << 302 << false;
    QTest::newRow("empty") << true << qint64(0) << whole << QByteArray("image/jpeg") << QByteArray("3") << 200 << false;
}

void AttendanceEvidencePhotoTest::answers()
{
    QFETCH(bool, thumbnail);
    QFETCH(qint64, size);
    QFETCH(int, body);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, branch);
    QFETCH(int, status);
    Photos p;
    // Only the whole body takes the status from the table; the chunked rows all expect 200.
    Response response = body == int(Body::chunked)
        ? Response::streamedBytes(StreamedBody::of(size, BodyFraming::Chunked), type)
        : Response::bytes(QByteArray(size, 'x'), type, status);
    if (status == 302)
        response.headers.set("Location", "https://elsewhere.example/photo.jpg");
    // An empty branch leaves the header out entirely, which is not the same as sending it empty.
    if (!branch.isEmpty())
        response.headers.set("X-ZOZ-Management-Branch", branch);
    p.backend.on("GET", detailPath, response);
    const std::optional<QByteArray> got = p.bytes(thumbnail);
    QFETCH(bool, shown);
    QCOMPARE(got.has_value(), shown);
    if (shown)
        QCOMPARE(got->size(), size);
    // One request in every row: a refused answer is not asked for again.
    QCOMPARE(p.backend.requestsTo(detailPath).size(), 1);
}

// The photo's branch and the selected branch differ on purpose. Branch 3 goes into the query and
// is what the answer must echo, while branch 5 goes into the request header.
void AttendanceEvidencePhotoTest::requestCarriesThePhotoAndItsSize()
{
    Photos p;
    Response response = Response::bytes("jpeg", "image/jpeg");
    response.headers.set("X-ZOZ-Management-Branch", "3");
    p.backend.on("GET", detailPath, response);
    p.container->read(managementBranchSelectionProvider.notifier())
        ->select(p.session, ManagementBranchChoice{5, QStringLiteral("Chi nhánh 5"), false});
    AttendancePhotoKey key = p.key(true);
    // Has to equal the selection made above; otherwise the key counts as outdated and nothing is
    // requested.
    key.photo.selectedBranch = 5;
    QVERIFY(waitForData(*p.container, attendancePhotoBytesProvider(key)));
    const RecordedRequest sent = p.backend.requests().last();
    QCOMPARE(sent.queryValue(QStringLiteral("employee_id")), QStringLiteral("41"));
    QCOMPARE(sent.queryValue(QStringLiteral("work_date")), QStringLiteral("2026-03-02"));
    QCOMPARE(sent.queryValue(QStringLiteral("branch_id")), QStringLiteral("3"));
    QCOMPARE(sent.queryValue(QStringLiteral("photo")), QStringLiteral("checkin"));
    QCOMPARE(sent.queryValue(QStringLiteral("size")), QStringLiteral("thumb"));
    QCOMPARE(sent.header("X-ZOZ-Management-Branch"), QByteArray("5"));
    // Compared as one string, so the order of the features matters too. The day detail uses the
    // same path but also lists the location link.
    QCOMPARE(sent.header("X-VUR-ERP-Features"),
             QByteArray("attendance-pages-v1,attendance-smart-v1,attendance-camera-evidence-v1,branch-management-v1"));
}

// A valid answer stays registered throughout, so an empty result can only mean that the provider
// declined to ask.
void AttendanceEvidencePhotoTest::anotherBranchOrAccountLoadsNothing()
{
    Photos p;
    Response response = Response::bytes("jpeg", "image/jpeg");
    response.headers.set("X-ZOZ-Management-Branch", "3");
    p.backend.on("GET", detailPath, response);
    // Opened under the home branch; the director then works in another one.
    p.container->read(managementBranchSelectionProvider.notifier())
        ->select(p.session, ManagementBranchChoice{5, QStringLiteral("Chi nhánh 5"), false});
    // The key still says that no branch was selected, while the selection is now 5.
    QCOMPARE(p.bytes(false), std::nullopt);
    QVERIFY(p.backend.requestsTo(detailPath).isEmpty());
    // Offline: nothing either.
    p.container->read(managementBranchSelectionProvider.notifier())->select(p.session, std::nullopt);
    // The selection was cleared first, so the key is current again and the lost connection is the
    // only reason left.
    p.connectivity->set(false);
    // Lets the connectivity change be delivered before the provider is read again.
    pumpEvents(5);
    QCOMPARE(p.bytes(false), std::nullopt);
    QVERIFY(p.backend.requestsTo(detailPath).isEmpty());
}

QTEST_GUILESS_MAIN(AttendanceEvidencePhotoTest)
#include "attendance_evidence_photo_test.moc"
