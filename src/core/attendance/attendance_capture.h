#pragma once

// The three exchanges of a camera check-in or check-out: the capture session the ERP issues for one
// attempt, the on-device face analysis of the photo, and the submission with the photo inline and
// a fresh location fix.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <boost/json/object.hpp>

#include <limits>
#include <optional>

namespace vudar {

// The head movements a challenge could ask for; no session the ERP issues asks for any.
enum class AttendanceMovement { left, right, up, down };
QString attendanceMovementWireName(AttendanceMovement movement);
QString attendanceMovementInstruction(AttendanceMovement movement);

class AttendancePoseSequence {
public:
    explicit AttendancePoseSequence(QList<AttendanceMovement> movements) : m_movements(std::move(movements)) {}
    const QList<AttendanceMovement> &movements() const { return m_movements; }
    // Nothing advances it.
    bool completed() const { return false; }

private:
    QList<AttendanceMovement> m_movements;
};

// What the face analysis reports of a photo.
struct AttendanceFace {
    qint64 count = 0;
    bool usable = false;
    double yaw = std::numeric_limits<double>::quiet_NaN();
    double pitch = std::numeric_limits<double>::quiet_NaN();
    double roll = std::numeric_limits<double>::quiet_NaN();
    bool centered = false;

    // From the channel's reply map; throws rt::TypeError for a count that is not an integer or an
    // angle that is not a number.
    static AttendanceFace fromMap(const QVariantMap &reply);
    bool acceptable() const;
    bool neutral() const;
};

class AttendanceCaptureSession {
public:
    static constexpr int minimumJpegBytes = 1024;
    static constexpr int maximumJpegBytes = 8 * 1024 * 1024;

    // Throws rt::FormatException with the ERP-facing message of the first rule the reply breaks.
    static AttendanceCaptureSession fromMap(const boost::json::object &reply, const QDateTime &now);

    const QString &captureToken() const { return m_token; }
    const QString &action() const { return m_action; }
    const QDateTime &expiresAt() const { return m_expiresAt; }
    double accuracyLimit() const { return m_accuracyLimit; }
    const QList<AttendanceMovement> &movements() const { return m_movements; }
    bool singleFace() const { return m_singleFace; }
    bool expired(const QDateTime &now) const { return now >= m_expiresAt; }
    QString label() const { return m_action == u"checkin" ? QStringLiteral("Vào ca") : QStringLiteral("Ra ca"); }

    // The body of the submission; throws rt::FormatException "Ảnh chụp hoặc vị trí chưa đạt yêu cầu."
    // unless the photo shows one neutral, centred face and the fix lies within the session's limits.
    boost::json::object submission(bool mocked, const QDateTime &fixTime, const QByteArray &jpeg,
                                   const AttendancePoseSequence *pose, const AttendanceFace &face,
                                   double accuracy, double latitude, double longitude) const;

private:
    QString m_token;
    QString m_action;
    QDateTime m_expiresAt;
    double m_accuracyLimit = 0;
    QList<AttendanceMovement> m_movements;
    bool m_singleFace = false;
};

// The receipt of a submission: the attendance id, the same action and, when a camera-and-GPS
// receipt is required, that source. Nothing for any other reply.
std::optional<QString> attendanceCaptureReceipt(const boost::json::object &data, const QString &action,
                                                bool requireCameraGpsReceipt);

} // namespace vudar
