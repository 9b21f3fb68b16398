/*
 * Checks the attendance capture rules from the session reply through to the receipt. session()
 * supplies a valid reply that fromMap() turns into an AttendanceCaptureSession; its submission()
 * then checks photo, face and position and builds the request body, and attendanceCaptureReceipt()
 * judges the answer. The table tests start from valid input and change one thing per row, so a
 * failure points to one rule. Rule violations are expected as rt::FormatException with an exact
 * message, and wrong value types in a face map as rt::TypeError.
 */
#include "core/attendance/attendance_capture.h"

#include "runtime/errors.h"

#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
namespace json = boost::json;

namespace {

// Fixed instant passed in as the current time, so expiry can be checked exactly. It is 08:00 in
// Vietnam.
const QDateTime now(QDate(2025, 3, 7), QTime(1, 0), Qt::UTC);
const std::string token(64, 'a');

json::object session()
{
    json::object reply = json::parse(R"({"capture_mode":"single_face","action":"checkin","work_date":"2025-03-07",
        "expires_in_seconds":120,"location":{"required":true,"maximum_accuracy_m":50},
        "camera":{"front_only":true,"single_face":true,"library_upload_allowed":false},"liveness_steps":[]})").as_object();
    reply["capture_token"] = token;
    return reply;
}

// Returns the message of a refused reply, or a null string if it was accepted. A null and an empty
// QString compare equal, which is what the "valid" rows rely on.
QString failureOf(const json::object &reply)
{
    try {
        AttendanceCaptureSession::fromMap(reply, now);
    } catch (const rt::FormatException &e) {
        return e.message();
    }
    return QString();
}

// The defaults describe a face that passes every check, so a test names only the value it wants to
// spoil.
AttendanceFace face(double yaw = 0, double pitch = 0, double roll = 0, qint64 count = 1, bool usable = true)
{
    AttendanceFace f;
    f.count = count;
    f.usable = usable;
    f.yaw = yaw;
    f.pitch = pitch;
    f.roll = roll;
    f.centered = true;
    return f;
}

// Only the first two bytes imitate a JPEG, FF D8 being its start marker; the rest is filler. The
// size must be at least 2.
QByteArray jpeg(int size, char first = char(0xFF))
{
    QByteArray bytes(size, 'x');
    bytes[0] = first;
    bytes[1] = char(0xD8);
    return bytes;
}

} // namespace

class AttendanceCaptureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sessionRules_data();
    void sessionRules();
    void faces_data();
    void faces();
    void submissionRules_data();
    void submissionRules();
    void submissionBody();
    void receipts();
};

void AttendanceCaptureTest::sessionRules_data()
{
    QTest::addColumn<QString>("key");
    // JSON text for the key. An empty value removes the key instead, and an empty key leaves the
    // reply unchanged.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("failure");
    const QString mode = QStringLiteral("ERP chưa bật chế độ tự chụp. Vui lòng liên hệ quản trị viên.");
    const QString bad = QStringLiteral("Phiên camera nhận từ ERP không hợp lệ.");
    const QString policy = QStringLiteral("Chính sách camera hoặc GPS không hợp lệ.");
    QTest::newRow("valid") << "" << "" << QString();
    QTest::newRow("no mode") << "capture_mode" << "" << mode;
    QTest::newRow("another mode") << "capture_mode" << R"("liveness")" << mode;
    // The lifetime has to be a whole number of seconds above 0, with 600 still allowed.
    QTest::newRow("600 s") << "expires_in_seconds" << "600" << QString();
    QTest::newRow("601 s") << "expires_in_seconds" << "601" << bad;
    QTest::newRow("0 s") << "expires_in_seconds" << "0" << bad;
    QTest::newRow("30.5 s") << "expires_in_seconds" << "30.5" << bad;
    QTest::newRow("a step") << "liveness_steps" << R"(["turn-left"])" << bad;
    // The list of steps must be present and empty; leaving it out is refused just like naming a
    // step.
    QTest::newRow("no steps") << "liveness_steps" << "" << bad;
    QTest::newRow("short token") << "capture_token" << QString("\"%1\"").arg(QString(63, u'a')) << bad;
    QTest::newRow("long token") << "capture_token" << QString("\"%1\"").arg(QString(65, u'a')) << bad;
    // One plus and 63 letters make the right length of 64, so the character alone is at fault.
    QTest::newRow("plus in token") << "capture_token" << QString("\"+%1\"").arg(QString(63, u'a')) << bad;
    // The escape becomes a real line break after 64 valid characters. A pattern that ends in $ can
    // match just before such a break and let it through.
    QTest::newRow("token ending in a line break") << "capture_token" << QString("\"%1\\n\"").arg(QString(64, u'a')) << bad;
    // Month 13 and day 45 pass, so the work date is not checked against the calendar here, though
    // a year such as 1999 is refused.
    QTest::newRow("date of any shape") << "work_date" << R"("2025-13-45")" << QString();
    QTest::newRow("last century") << "work_date" << R"("1999-01-01")" << bad;
    QTest::newRow("date ending in a line break") << "work_date" << R"("2025-01-01\n")" << bad;
    // A missing upload flag is not read as false; the reply has to state it.
    QTest::newRow("upload unstated") << "camera" << R"({"front_only":true,"single_face":true})" << bad;
    QTest::newRow("accuracy 100") << "location" << R"({"required":true,"maximum_accuracy_m":100})" << QString();
    // An accuracy that is too large, zero or not a number gets the policy message. An optional
    // location gets the general one.
    QTest::newRow("accuracy 100.5") << "location" << R"({"required":true,"maximum_accuracy_m":100.5})" << policy;
    QTest::newRow("accuracy 0") << "location" << R"({"required":true,"maximum_accuracy_m":0})" << policy;
    QTest::newRow("accuracy as text") << "location" << R"({"required":true,"maximum_accuracy_m":"50"})" << policy;
    QTest::newRow("location optional") << "location" << R"({"required":false,"maximum_accuracy_m":50})" << bad;
}

void AttendanceCaptureTest::sessionRules()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    json::object reply = session();
    if (!key.isEmpty()) {
        if (value.isEmpty())
            reply.erase(key.toStdString());
        else
            reply[key.toStdString()] = json::parse(value.toStdString());
    }
    QTEST(failureOf(reply), "failure");
}

void AttendanceCaptureTest::faces_data()
{
    QTest::addColumn<double>("yaw");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("roll");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("acceptable");
    QTest::addColumn<bool>("neutral");
    QTest::newRow("straight") << 0.0 << 0.0 << 0.0 << 1 << true << true;
    // The roll limit of 24 is inclusive.
    QTest::newRow("roll 24") << 0.0 << 0.0 << 24.0 << 1 << true << true;
    QTest::newRow("roll 24.01") << 0.0 << 0.0 << 24.01 << 1 << false << false;
    // Neutral is stricter than acceptable and its limit is exclusive: a yaw of 9 is acceptable but
    // not neutral, while a pitch of 8.99 is both.
    QTest::newRow("yaw 9") << 9.0 << 0.0 << 0.0 << 1 << true << false;
    QTest::newRow("pitch 8.99") << 0.0 << 8.99 << 0.0 << 1 << true << true;
    QTest::newRow("two faces") << 0.0 << 0.0 << 0.0 << 2 << false << false;
    // Comparisons with NaN are false, so a check written only as "greater than the limit" would
    // accept this face.
    QTest::newRow("no angle") << qQNaN() << 0.0 << 0.0 << 1 << false << false;
}

void AttendanceCaptureTest::faces()
{
    QFETCH(double, yaw);
    QFETCH(double, pitch);
    QFETCH(double, roll);
    QFETCH(int, count);
    const AttendanceFace f = face(yaw, pitch, roll, count);
    QTEST(f.acceptable(), "acceptable");
    QTEST(f.neutral(), "neutral");
    // These checks do not depend on the row. A face marked unusable is refused even when straight,
    // a wrong value type throws, and an empty map counts no faces.
    QVERIFY(!face(0, 0, 0, 1, false).acceptable());
    QVERIFY_THROWS_EXCEPTION(rt::TypeError, AttendanceFace::fromMap({{QStringLiteral("count"), 1.5}}));
    QVERIFY_THROWS_EXCEPTION(rt::TypeError, AttendanceFace::fromMap({{QStringLiteral("yaw"), QStringLiteral("1")}}));
    QCOMPARE(AttendanceFace::fromMap({}).count, 0);
}

void AttendanceCaptureTest::submissionRules_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<char>("first");
    QTest::addColumn<double>("accuracy");
    QTest::addColumn<double>("yaw");
    QTest::addColumn<bool>("passes");
    QTest::newRow("valid") << 2048 << char(0xFF) << 10.0 << 0.0 << true;
    QTest::newRow("1,023 bytes") << 1023 << char(0xFF) << 10.0 << 0.0 << false;
    // 8388608 bytes is 8 * 1024 * 1024, and the limit is inclusive.
    QTest::newRow("largest") << 8388608 << char(0xFF) << 10.0 << 0.0 << true;
    QTest::newRow("one byte more") << 8388609 << char(0xFF) << 10.0 << 0.0 << false;
    QTest::newRow("not a JPEG") << 2048 << char(0x89) << 10.0 << 0.0 << false;
    // The limit of 50 comes from the reply built by session(), not from a constant of the check.
    QTest::newRow("accuracy at the limit") << 2048 << char(0xFF) << 50.0 << 0.0 << true;
    QTest::newRow("accuracy over") << 2048 << char(0xFF) << 50.5 << 0.0 << false;
    QTest::newRow("accuracy 0") << 2048 << char(0xFF) << 0.0 << 0.0 << false;
    QTest::newRow("turned head") << 2048 << char(0xFF) << 10.0 << 12.0 << false;
}

void AttendanceCaptureTest::submissionRules()
{
    QFETCH(int, size);
    QFETCH(char, first);
    QFETCH(double, accuracy);
    QFETCH(double, yaw);
    QFETCH(bool, passes);
    const AttendanceCaptureSession s = AttendanceCaptureSession::fromMap(session(), now);
    bool passed = true;
    try {
        s.submission(false, now, jpeg(size, first), nullptr, face(yaw), accuracy, 10.8, 106.6);
    } catch (const rt::FormatException &e) {
        passed = false;
        // Size, format, accuracy and pose all fail with the same message, so the row name is what
        // tells the causes apart.
        QCOMPARE(e.message(), QStringLiteral("Ảnh chụp hoặc vị trí chưa đạt yêu cầu."));
    }
    QCOMPARE(passed, passes);
}

void AttendanceCaptureTest::submissionBody()
{
    const AttendanceCaptureSession s = AttendanceCaptureSession::fromMap(session(), now);
    QCOMPARE(s.label(), QStringLiteral("Vào ca"));
    QCOMPARE(s.expiresAt(), now.addSecs(120));
    const json::object body =
        s.submission(false, QDateTime(QDate(2025, 3, 7), QTime(8, 0, 1, 250), QTimeZone(7 * 3600)),
                     jpeg(2048), nullptr, face(), 10, 10.8, 106.6);
    QCOMPARE(body.at("capture_token"), json::value(token));
    QCOMPARE(body.at("gps_observed_at"), json::value("2025-03-07T01:00:01.250Z"));
    QCOMPARE(body.at("capture_mode"), json::value("single_face"));
    // The bytes FF D8 begin with the bit groups 111111 and 111101, which are 63 and 61 and so "/"
    // and "9" in Base64.
    QVERIFY(body.at("selfie_image_data").as_string().starts_with("data:image/jpeg;base64,/9"));
    // A single-face capture must leave the liveness members out altogether rather than send them
    // empty.
    QVERIFY(!body.contains("liveness_status"));
    QVERIFY(!body.contains("liveness_steps"));
    QCOMPARE(body.at("ai_face_count"), json::value(1));
}

void AttendanceCaptureTest::receipts()
{
    const auto receipt = [](const char *data, bool requireSource) {
        return attendanceCaptureReceipt(json::parse(data).as_object(), QStringLiteral("checkin"), requireSource);
    };
    QCOMPARE(receipt(R"({"attendance_id":5,"action":"checkin","message":"Đã ghi nhận."})", false), QStringLiteral("Đã ghi nhận."));
    // The id must not be 0 and the action must be the one asked for; otherwise there is no
    // receipt.
    QCOMPARE(receipt(R"({"attendance_id":0,"action":"checkin"})", false), std::nullopt);
    QCOMPARE(receipt(R"({"attendance_id":5,"action":"checkout"})", false), std::nullopt);
    // With requireSource set, the reply must also name its verification source; the same body with
    // "camera_gps" is accepted below.
    QCOMPARE(receipt(R"({"attendance_id":5,"action":"checkin"})", true), std::nullopt);
    // An accepted reply without a message gives an empty text, which is not the same as no
    // receipt.
    QCOMPARE(receipt(R"({"attendance_id":5,"action":"checkin","verification_source":"camera_gps"})", true), QString());
}

QTEST_GUILESS_MAIN(AttendanceCaptureTest)
#include "attendance_capture_test.moc"
