/*
 * Guards both ends of a self-taken attendance photo. The server's reply is first checked and
 * turned into a capture session that holds the token, the action, the expiry and the accuracy
 * limit. The session later builds the request body, but only from a face, a photo and a position
 * that meet its conditions. The server's answer to that is finally accepted as a receipt or
 * refused. Bad input on the way in throws, while a receipt that does not fit gives none.
 */
#include "core/attendance/attendance_capture.h"

#include "runtime/errors.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace vudar {

namespace json = boost::json;

namespace {

const QString notEnabled = QStringLiteral("ERP chưa bật chế độ tự chụp. Vui lòng liên hệ quản trị viên.");
const QString badSession = QStringLiteral("Phiên camera nhận từ ERP không hợp lệ.");
const QString badPolicy = QStringLiteral("Chính sách camera hoặc GPS không hợp lệ.");
const QString badSubmission = QStringLiteral("Ảnh chụp hoặc vị trí chưa đạt yêu cầu.");

// An absent value, one that is not a string and an empty string all come out as empty text, so
// comparing with a fixed word refuses the three alike.
QString textOf(const json::value *value)
{
    if (!value || !value->is_string())
        return QString();
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

// The key must be present as a real boolean; a missing key, a number or the text "true" does not
// count, whichever value is expected.
bool isBool(const json::object &map, std::string_view key, bool expected)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_bool() && value->get_bool() == expected;
}

// The parser stores 50 as an integer and 50.0 as a double, so every number kind has to be
// accepted.
std::optional<double> numberOf(const json::value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_double())
        return value->get_double();
    if (value->is_int64())
        return double(value->get_int64());
    if (value->is_uint64())
        return double(value->get_uint64());
    return std::nullopt;
}

// A missing or null angle becomes NaN, which AttendanceFace::acceptable() later refuses. A value
// of another type, even the text "12", throws instead of being converted.
double angle(const QVariantMap &reply, const QString &key)
{
    const QVariant value = reply.value(key);
    if (!value.isValid() || value.isNull())
        return std::numeric_limits<double>::quiet_NaN();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        throw rt::TypeError(QStringLiteral("face angle is not a number"));
    }
}

} // namespace

QString attendanceMovementWireName(AttendanceMovement movement)
{
    // There is no default label, so a compiler can warn when an enumerator is added but not
    // handled; the return after the switch serves values outside the enum.
    switch (movement) {
    case AttendanceMovement::left:
        return QStringLiteral("turn-left");
    case AttendanceMovement::right:
        return QStringLiteral("turn-right");
    case AttendanceMovement::up:
        return QStringLiteral("look-up");
    case AttendanceMovement::down:
        return QStringLiteral("look-down");
    }
    return QString();
}

QString attendanceMovementInstruction(AttendanceMovement movement)
{
    switch (movement) {
    case AttendanceMovement::left:
        return QStringLiteral("Quay đầu nhẹ sang trái");
    case AttendanceMovement::right:
        return QStringLiteral("Quay đầu nhẹ sang phải");
    case AttendanceMovement::up:
        return QStringLiteral("Ngẩng đầu nhẹ");
    case AttendanceMovement::down:
        return QStringLiteral("Cúi đầu nhẹ");
    }
    return QString();
}

AttendanceCaptureSession AttendanceCaptureSession::fromMap(const json::object &reply, const QDateTime &now)
{
    // Tested before the other fields so that a server without this mode gets its own message, not
    // the one for a damaged session.
    if (textOf(reply.if_contains("capture_mode")) != u"single_face")
        throw rt::FormatException(notEnabled);
    // Anchored, so the whole text has to match: a token of 63 or 65 characters is refused.
    static const QRegularExpression token(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{64}")));
    static const QRegularExpression workDate(QRegularExpression::anchoredPattern(QStringLiteral("20\\d{2}-\\d{2}-\\d{2}")));
    const json::value *tokenValue = reply.if_contains("capture_token");
    const QString action = textOf(reply.if_contains("action"));
    const json::value *dateValue = reply.if_contains("work_date");
    const json::value *expires = reply.if_contains("expires_in_seconds");
    const json::value *location = reply.if_contains("location");
    const json::value *camera = reply.if_contains("camera");
    const json::value *steps = reply.if_contains("liveness_steps");
    const bool integerExpiry = expires && (expires->is_int64() || expires->is_uint64());
    // An unsigned value may not fit the signed type, so it is first cut to 601, just above the
    // accepted maximum. A huge number therefore becomes 601 and is refused below instead of
    // wrapping to a small or negative one.
    const qint64 seconds = !integerExpiry ? 0 : expires->is_int64() ? expires->get_int64() : qint64(std::min<quint64>(expires->get_uint64(), 601));
    // The order matters: each value is tested for presence and type before get_object() or
    // get_array() is called on it. The liveness steps must be there as an array and be empty.
    if (!tokenValue || !tokenValue->is_string() || !token.match(textOf(tokenValue)).hasMatch()
        || (action != u"checkin" && action != u"checkout") || !dateValue || !dateValue->is_string()
        || !workDate.match(textOf(dateValue)).hasMatch() || !integerExpiry || seconds < 1 || seconds > 600
        || !location || !location->is_object() || !isBool(location->get_object(), "required", true) || !camera
        || !camera->is_object() || !isBool(camera->get_object(), "front_only", true)
        || !isBool(camera->get_object(), "single_face", true)
        || !isBool(camera->get_object(), "library_upload_allowed", false) || !steps || !steps->is_array()
        || !steps->get_array().empty())
        throw rt::FormatException(badSession);
    const std::optional<double> accuracy = numberOf(location->get_object().if_contains("maximum_accuracy_m"));
    // Accepts values above 0 and up to 100, so 100 passes and 100.5 does not. This becomes the
    // session's limit for the position's accuracy.
    if (!accuracy || !std::isfinite(*accuracy) || *accuracy <= 0 || *accuracy > 100)
        throw rt::FormatException(badPolicy);
    AttendanceCaptureSession session;
    session.m_token = textOf(tokenValue);
    session.m_action = action;
    // Counted from the caller's time: a reply at 08:00:00 with 300 seconds expires at 08:05:00.
    session.m_expiresAt = now.addSecs(seconds);
    session.m_accuracyLimit = *accuracy;
    session.m_singleFace = true;
    return session;
}

json::object AttendanceCaptureSession::submission(bool mocked, const QDateTime &fixTime, const QByteArray &jpeg,
                                                  const AttendancePoseSequence *pose, const AttendanceFace &face,
                                                  double accuracy, double latitude, double longitude) const
{
    // With a pose sequence, it must be completed and hold the same movements as the session, in
    // the same order. Without one, only a single-face session may submit.
    const bool mode = pose ? pose->completed() && pose->movements() == m_movements : m_singleFace;
    // The size range is tested first, so the first two bytes are read only from an image within
    // it. FF D8 is the marker every JPEG starts with.
    const bool photo = jpeg.size() >= minimumJpegBytes && jpeg.size() <= maximumJpegBytes
        && quint8(jpeg[0]) == 0xFF && quint8(jpeg[1]) == 0xD8;
    // The finite tests are needed beside the ranges, because a comparison with NaN is false and
    // NaN would otherwise pass as a latitude. An accuracy equal to the session's limit is still
    // accepted.
    if (!mode || !face.neutral() || !face.centered || !photo || !std::isfinite(latitude) || std::abs(latitude) > 90
        || !std::isfinite(longitude) || std::abs(longitude) > 180 || !std::isfinite(accuracy) || accuracy <= 0
        || accuracy > m_accuracyLimit)
        throw rt::FormatException(badSubmission);
    json::object body;
    body["capture_token"] = m_token.toStdString();
    body["gps_lat"] = latitude;
    body["gps_lng"] = longitude;
    body["location_accuracy_m"] = accuracy;
    // Converted to UTC before formatting, so the text carries the zone whatever zone the fix time
    // was given in.
    body["gps_observed_at"] = fixTime.toUTC().toString(Qt::ISODateWithMs).toStdString();
    // Reported as given; the flag takes no part in the checks above.
    body["gps_is_mocked"] = mocked;
    body["selfie_image_data"] = ("data:image/jpeg;base64," + jpeg.toBase64()).toStdString();
    // A constant is enough, because neutral() has already required exactly one face.
    body["ai_face_count"] = 1;
    body["ai_face_status"] = "ok";
    if (pose) {
        body["liveness_status"] = "passed";
        json::array steps;
        for (AttendanceMovement m : m_movements)
            steps.push_back(json::string(attendanceMovementWireName(m).toStdString()));
        body["liveness_steps"] = std::move(steps);
    } else {
        body["capture_mode"] = "single_face";
    }
    return body;
}

// Reads the face detector's reply. A missing count keeps the struct's default and one of a wrong
// type throws, while the two flags fall back to false.
AttendanceFace AttendanceFace::fromMap(const QVariantMap &reply)
{
    AttendanceFace face;
    const QVariant count = reply.value(QStringLiteral("count"));
    if (count.isValid() && !count.isNull()) {
        if (count.typeId() != QMetaType::Int && count.typeId() != QMetaType::LongLong)
            throw rt::TypeError(QStringLiteral("face count is not an integer"));
        face.count = count.toLongLong();
    }
    const QVariant usable = reply.value(QStringLiteral("usable"));
    // The type is tested as well because toBool() would also convert numbers and texts; only a
    // real boolean true counts.
    face.usable = usable.typeId() == QMetaType::Bool && usable.toBool();
    face.yaw = angle(reply, QStringLiteral("yaw"));
    face.pitch = angle(reply, QStringLiteral("pitch"));
    face.roll = angle(reply, QStringLiteral("roll"));
    const QVariant centered = reply.value(QStringLiteral("centered"));
    face.centered = centered.typeId() == QMetaType::Bool && centered.toBool();
    return face;
}

bool AttendanceFace::acceptable() const
{
    // The finite tests refuse a face whose angle was missing from the reply. A roll of exactly 24
    // to either side still passes.
    return count == 1 && usable && std::isfinite(yaw) && std::isfinite(pitch) && std::isfinite(roll)
        && std::abs(roll) <= 24;
}

bool AttendanceFace::neutral() const
{
    // Stricter than acceptable(): yaw and pitch must stay below 9 to either side, so 8.9 passes
    // and 9 does not.
    return acceptable() && std::abs(yaw) < 9 && std::abs(pitch) < 9;
}

std::optional<QString> attendanceCaptureReceipt(const json::object &data, const QString &action,
                                                bool requireCameraGpsReceipt)
{
    const json::value *id = data.if_contains("attendance_id");
    // The id must be a whole number above 0; a text or a double such as 5.0 is not accepted.
    const bool positive = id && ((id->is_int64() && id->get_int64() > 0) || (id->is_uint64() && id->get_uint64() > 0));
    if (!positive || textOf(data.if_contains("action")) != action)
        return std::nullopt;
    if (requireCameraGpsReceipt && textOf(data.if_contains("verification_source")) != u"camera_gps")
        return std::nullopt;
    // A receipt without a message gives empty text, not none, so the caller can still tell it from
    // a refused one.
    return textOf(data.if_contains("message"));
}

} // namespace vudar
