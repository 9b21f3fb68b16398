#pragma once

#include "core/attendance/attendance_capture.h"
#include "features/attendance/capture/attendance_capture_devices.h"
#include "runtime/app_lifecycle.h"
#include "runtime/container_handle.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vudar::rt {
class ProviderWatcher;
} // namespace vudar::rt

namespace vudar {

class AttendanceCameraPreview;

// What the attendance page hands the capture: the request function bound to its session and
// checks, and the two flags that shape the texts and the receipt.
struct AttendanceCaptureInputs {
    using Send = std::function<QCoro::Task<boost::json::object>(QString path, boost::json::object body,
                                                                std::function<void()> beforeDispatch)>;
    Send send;
    bool reviewOnly = false;
    bool requireCameraGpsReceipt = false;
};

// The check-in capture: a capture session from the ERP, the front camera's photo checked on the
// device, a fresh location fix, and one submission that a retry resends unchanged. Three
// generations make stale steps fail instead of acting: the camera's (released during a photo),
// the foreground's (the application left it) and the lowest valid one (the connection was lost).
class NativeAttendanceCaptureScreen : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The attendance page whose inputs the capture takes.
    Q_PROPERTY(QObject *screen READ screen WRITE setScreen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool showConsent READ showConsent NOTIFY changed)
    Q_PROPERTY(QString consentText READ consentText NOTIFY changed)
    Q_PROPERTY(QString openLabel READ openLabel NOTIFY changed)
    Q_PROPERTY(bool showCamera READ showCamera NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(bool showSettingsButton READ showSettingsButton NOTIFY changed)
    Q_PROPERTY(bool showRetrySubmission READ showRetrySubmission NOTIFY changed)
    Q_PROPERTY(bool showRetryGps READ showRetryGps NOTIFY changed)
    Q_PROPERTY(bool showCapture READ showCapture NOTIFY changed)
    // Back is refused while a submission runs.
    Q_PROPERTY(bool canLeave READ canLeave NOTIFY changed)

public:
    explicit NativeAttendanceCaptureScreen(QObject *parent = nullptr);
    ~NativeAttendanceCaptureScreen() override;

    QObject *screen() const { return m_screen; }
    void setScreen(QObject *screen);
    // Set before componentComplete(); the attendance page gives them through `screen`.
    void setInputs(AttendanceCaptureInputs inputs);

    QString title() const;
    bool online() const { return m_online; }
    QString message() const { return m_message; }
    bool showConsent() const;
    QString consentText() const;
    QString openLabel() const;
    bool showCamera() const;
    bool busy() const { return m_opening || m_submitting; }
    QString progressText() const;
    bool showSettingsButton() const { return m_showSettings; }
    bool showRetrySubmission() const { return m_pending.has_value() && !m_submitting; }
    bool showRetryGps() const { return m_photo.has_value() && !m_submitting; }
    bool showCapture() const;
    bool canLeave() const { return !m_submitting; }

    Q_INVOKABLE void openCamera();
    Q_INVOKABLE void capture() { captureOrRetry(true); }
    Q_INVOKABLE void retry() { captureOrRetry(false); }
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void setPreview(vudar::AttendanceCameraPreview *preview);

    // The body the next retry sends, if any (tests compare it with what left).
    const std::optional<boost::json::object> &pendingSubmission() const { return m_pending; }

signals:
    void changed();
    // The ERP confirmed the capture: its reply, for the attendance page.
    void finished(const QVariantMap &reply);
    void promptFinished();

private:
    struct PhotoAwaitingGps {
        QDateTime expiresAt;
        AttendanceFace face;
        QByteArray jpeg;
        std::optional<AttendancePoseSequence> pose;
    };

    QCoro::Task<> openCameraNow();
    void captureOrRetry(bool manual);
    QCoro::Task<> captureOrRetryNow(bool manual);
    QCoro::Task<boost::json::object> prepareSubmission(AttendanceCaptureSession session, qint64 g, bool manual);
    QCoro::Task<PhotoAwaitingGps> preparePhoto(AttendanceCaptureSession session, qint64 g, bool manual);
    void retainPhotoAwaitingGps(PhotoAwaitingGps photo, const AttendanceCaptureSession &session);
    PhotoAwaitingGps freshPhotoAwaitingGps(const AttendanceCaptureSession &session);
    void discardPhotoAwaitingGps();
    void releaseCamera();
    void requireForeground(qint64 g) const;
    QCoro::Task<> finishPermissionPrompt(qint64 g);
    QString errorText(std::exception_ptr failure) const;
    bool topRoute() const;
    void lifecycleChanged(rt::AppLifecycleState state);
    void starting(rt::ProviderContainer &providers) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void connectivityChanged(bool online);
    QDateTime now() const;
    void setMessage(const QString &message);

    QPointer<QObject> m_screen;
    AttendanceCaptureInputs m_inputs;
    bool m_haveInputs = false;
    bool m_started = false;
    std::shared_ptr<AttendanceCameras> m_cameras;
    std::shared_ptr<AttendancePositioning> m_positioning;
    std::shared_ptr<rt::Clock> m_clock;
    rt::Subscription m_lifecycle;
    QPointer<AttendanceCameraPreview> m_preview;

    std::unique_ptr<AttendanceCameraController> m_active;
    std::unique_ptr<AttendanceCameraController> m_initialising;
    std::optional<AttendanceCaptureSession> m_session;
    std::optional<AttendancePoseSequence> m_pose;
    std::optional<boost::json::object> m_pending;
    std::optional<PhotoAwaitingGps> m_photo;
    rt::ClockTimer m_photoTimer;
    bool m_promptWaiting = false;
    QString m_message;
    bool m_online = true;
    bool m_opening = false;
    bool m_submitting = false;
    bool m_showSettings = false;
    bool m_manual = false;
    qint64 m_cameraGeneration = 0;
    qint64 m_foregroundGeneration = 0;
    qint64 m_lowestValidGeneration = -1;
};

} // namespace vudar
