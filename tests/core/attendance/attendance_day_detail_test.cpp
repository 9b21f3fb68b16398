/*
 * Pins down which answers the day-detail provider accepts, when it returns nothing without asking,
 * and how coordinates become a map link. A provider case builds a fresh Detail, scripts the
 * backend with answer(), then lets read() wait for the provider to settle. The scripted data
 * stands for the server's echo of employee, day and branch, which has to agree with the key that
 * was read. The recorded requests then show what was sent, or that nothing was. The map link cases
 * use no backend and call attendanceMapUrl directly.
 */
#include "core/attendance/attendance_day_detail.h"

#include "core/management/management_branch_selection.h"
#include "core/network/api_failure.h"
#include "core/providers/graph_fixture.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString detailPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/team-detail");
const TestUser director{.id = QStringLiteral("21"), .role = QStringLiteral("director"),
                        .roleCode = QStringLiteral("branch_director")};
// The employee and day that every key in this file asks for, so an accepted answer has to echo
// both.
const SmartAttendanceTarget day{QStringLiteral("41"), QStringLiteral("2026-03-02")};

// A director signed in on a connected company profile. Connectivity and capabilities are set
// before the sign-in, so both are in place when the session starts.
struct Detail : GraphFixture {
    Detail() : GraphFixture({}, BackendProfile::company, TestErp::onTestOrigin)
    {
        connectivity->set(true);
        answerCapabilities({});
        session = signIn(director);
    }

    // The handler keeps the bare pointer and parses it anew for each request, so the text must
    // outlive the reads. A string literal does, and so does a QByteArray declared before the
    // Detail.
    void answer(const char *data)
    {
        backend.on("GET", detailPath, [data](const RecordedRequest &r) {
            json::object body{{"ok", true}, {"data", json::parse(data)}};
            // The envelope repeats whatever branch the request named, as a number: header "5"
            // gives 5. It therefore agrees with the request in every case here, and only the
            // branch_id inside the data can disagree.
            const QByteArray branch = r.header("X-ZOZ-Management-Branch");
            if (!branch.isEmpty())
                body["management_branch_id"] = branch.toLongLong();
            return Response::json(body);
        });
    }

    // Returns the settled state and not the bare value, because the refused rows need its error
    // message.
    rt::AsyncValue<std::optional<json::object>> read(AttendanceDetailKey key)
    {
        return waitForSettled(*container, attendanceDayDetailProvider(key));
    }

    AuthSessionPtr session;
};

} // namespace

class AttendanceDayDetailTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void echoes_data();
    void echoes();
    void branchOfTheDirector();
    void mapLinks_data();
    void mapLinks();
};

void AttendanceDayDetailTest::echoes_data()
{
    QTest::addColumn<QByteArray>("data");
    // An invalid QVariant stands for a key without a branch.
    QTest::addColumn<QVariant>("branch");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("same day") << QByteArray(R"({"employee_id":41,"work_date":"2026-03-02","branch_id":3})") << QVariant(3) << true;
    // The employee id may come back as text: "41" matches 41. With no branch in the key, a missing
    // branch_id is no obstacle either.
    QTest::newRow("employee as text") << QByteArray(R"({"employee_id":"41","work_date":"2026-03-02"})") << QVariant() << true;
    QTest::newRow("another employee") << QByteArray(R"({"employee_id":42,"work_date":"2026-03-02"})") << QVariant() << false;
    QTest::newRow("another day") << QByteArray(R"({"employee_id":41,"work_date":"2026-03-03"})") << QVariant() << false;
    QTest::newRow("another branch") << QByteArray(R"({"employee_id":41,"work_date":"2026-03-02","branch_id":4})") << QVariant(3) << false;
    // Unlike the employee id, the branch has to be a number, so "3" does not confirm branch 3.
    QTest::newRow("branch as text") << QByteArray(R"({"employee_id":41,"work_date":"2026-03-02","branch_id":"3"})") << QVariant(3) << false;
    // The same data passes when the key has no branch. Once the key names one, silence about it is
    // a refusal.
    QTest::newRow("no branch echo") << QByteArray(R"({"employee_id":41,"work_date":"2026-03-02"})") << QVariant(3) << false;
}

void AttendanceDayDetailTest::echoes()
{
    QFETCH(QByteArray, data);
    QFETCH(QVariant, branch);
    QFETCH(bool, accepted);
    Detail d;
    d.answer(data.constData());
    const AttendanceDetailKey key{branch.isValid() ? std::optional<qint64>(branch.toLongLong()) : std::nullopt, d.session,
                                  std::nullopt, day};
    const auto value = d.read(key);
    QCOMPARE(value.hasError(), !accepted);
    if (!accepted)
        QCOMPARE(value.errorMessage(), QStringLiteral("ERP chưa xác nhận được chi tiết này."));
    // The request is checked for refused rows too: the refusal comes from comparing the answer,
    // after the request went out.
    const RecordedRequest sent = d.backend.requests().last();
    QCOMPARE(sent.queryValue(QStringLiteral("employee_id")), QStringLiteral("41"));
    QCOMPARE(sent.queryValue(QStringLiteral("work_date")), QStringLiteral("2026-03-02"));
    QCOMPARE(sent.header("X-VUR-ERP-Features"),
             QByteArray("attendance-pages-v1,attendance-smart-v1,attendance-camera-evidence-v1,"
                        "attendance-location-link-v1,branch-management-v1"));
}

// The key holds the branch of the day and the branch that was selected when the detail was opened.
// Both are held against the current selection, and a mismatch gives an empty value, not an error.
void AttendanceDayDetailTest::branchOfTheDirector()
{
    Detail d;
    d.answer(R"({"employee_id":41,"work_date":"2026-03-02","branch_id":5})");
    d.container->read(managementBranchSelectionProvider.notifier())
        ->select(d.session, ManagementBranchChoice{5, QStringLiteral("Chi nhánh 5"), false});
    // Opened in branch 5 for a day of branch 5: asked for that branch.
    const auto shown = d.read(AttendanceDetailKey{5, d.session, 5, day});
    QVERIFY(shown.hasData() && shown.value());
    QCOMPARE(d.backend.requests().last().header("X-ZOZ-Management-Branch"), QByteArray("5"));
    // Counted after the one successful read, so an equal count later proves that the mismatched
    // keys sent nothing.
    const qsizetype asked = d.backend.requestsTo(detailPath).size();
    // Another branch than the one worked in, or a change of branch since opening: nothing, unasked.
    QCOMPARE(d.read(AttendanceDetailKey{6, d.session, 5, day}).value(), std::nullopt);
    QCOMPARE(d.read(AttendanceDetailKey{5, d.session, std::nullopt, day}).value(), std::nullopt);
    QCOMPARE(d.backend.requestsTo(detailPath).size(), asked);
    // Signed in as someone else: nothing for the old owner.
    d.signIn(TestUser{.id = QStringLiteral("22"), .role = QStringLiteral("director"),
                      .roleCode = QStringLiteral("branch_director")},
             QStringLiteral("t2"));
    // Both branches in this key are those that worked above; only its session is out of date.
    QCOMPARE(d.read(AttendanceDetailKey{5, d.session, 5, day}).value(), std::nullopt);
}

void AttendanceDayDetailTest::mapLinks_data()
{
    QTest::addColumn<QByteArray>("coordinates");
    QTest::addColumn<QString>("link");

    // The comma between the two numbers is percent-encoded, which is why the comparison uses the
    // fully encoded form.
    QTest::newRow("reals") << QByteArray(R"({"latitude":21.0285,"longitude":105.8542})")
                           << "https://www.google.com/maps/search/?api=1&query=21.0285%2C105.8542";
    // The ends of the ranges, -90 and 180, still count as valid, and whole numbers are written
    // without a decimal part.
    QTest::newRow("integers") << QByteArray(R"({"latitude":-90,"longitude":180})")
                              << "https://www.google.com/maps/search/?api=1&query=-90%2C180";
    QTest::newRow("latitude 91") << QByteArray(R"({"latitude":91,"longitude":105})") << "";
    QTest::newRow("longitude 181") << QByteArray(R"({"latitude":21,"longitude":181})") << "";
    // Each zero is within its range, yet the pair together gives no link, also when one is written
    // as a real.
    QTest::newRow("zero pair") << QByteArray(R"({"latitude":0,"longitude":0.0})") << "";
    QTest::newRow("text") << QByteArray(R"({"latitude":"21","longitude":105})") << "";
    QTest::newRow("not a map") << QByteArray(R"([21,105])") << "";
}

void AttendanceDayDetailTest::mapLinks()
{
    QFETCH(QByteArray, coordinates);
    QFETCH(QString, link);
    const json::value value = json::parse(coordinates.toStdString());
    const std::optional<QUrl> url = attendanceMapUrl(&value);
    // No link is compared as an empty string, which is how the refused rows spell it.
    QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QString(), link);
}

QTEST_GUILESS_MAIN(AttendanceDayDetailTest)
#include "attendance_day_detail_test.moc"
