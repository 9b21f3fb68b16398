/*
 * Runs one check-in as coroutines started from the UI. openCameraNow obtains location permission,
 * a front camera and a capture session; captureOrRetryNow then takes a photo, waits for a location
 * fix and sends both. Each flow notes the foreground generation when it starts and checks it again
 * after suspending, because lifecycle and connectivity callbacks can drop the camera and photo
 * meanwhile. Progress lives in the members: a held photo means only the location is still needed,
 * and a pending body means only the sending is. Failures become exceptions inside a flow and end
 * as one message for the user.
 */
#include "features/attendance/capture/native_attendance_capture_screen.h"

#include "core/network/api_failure.h"
#include "core/providers/connectivity.h"
#include "features/attendance/capture/attendance_camera_preview.h"
#include "features/attendance/own/attendance_screen_state.h"
#include "runtime/method_channel.h"
#include "runtime/navigator.h"
#include "runtime/provider_watcher.h"
#include "runtime/timeout.h"

#include <QFile>
#include <qcorosignal.h>

#include <cmath>

namespace vudar {

namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

// The platform side has to register its handler under exactly this name, or the photo analysis
// call finds nobody to answer it.
const QString channelName = QStringLiteral("vn.zoviri.vudar/attendance_camera");
const QString offlineText = QStringLiteral("Đang ngoại tuyến. Kết nối lại để tiếp tục chấm công.");
const QString interruptedText = QStringLiteral("Kết nối đã gián đoạn. Mở lại camera để tiếp tục.");
const QString backgroundText = QStringLiteral("App đã chuyển nền. Mở lại Chấm công để tiếp tục.");
const QString photoExpiredText = QStringLiteral("Phiên ảnh đã hết hiệu lực. Mở lại camera để tiếp tục.");
const QString generalText = QStringLiteral("Chưa thể ghi nhận chấm công. Vui lòng thử lại.");
// isReceiptFailure recognises the failure by this exact text, so no other CaptureFailure may carry
// the same wording.
const QString receiptText = QStringLiteral("Chưa xác minh được biên nhận. Thử gửi lại để đối soát với ERP.");

// A failure whose text the capture names itself.
class CaptureFailure : public rt::Exception {
public:
    using rt::Exception::Exception;
};

// Tells whether the server's answer settles the matter, so that resending the same body is
// pointless. A 409 or 422 is final; a 500, a timeout or a failure without a status (taken as 0) is
// not, because the submission may still have been recorded. The pointer must not be null, since
// rethrowing a null one is undefined.
bool finalRefusal(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &api) {
        const int status = api.statusCode().value_or(0);
        return status == 401 || status == 403 || status == 404 || status == 409 || status == 422 || status == 429;
    } catch (...) {
        return false;
    }
}

// CaptureFailure carries nothing but its text, so the comparison with receiptText is what
// separates an unconfirmed receipt from the other failures.
bool isReceiptFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CaptureFailure &capture) {
        return capture.message() == receiptText;
    } catch (...) {
        return false;
    }
}

// Matches by prefix, so every code in the CameraAccess family leads to the settings button,
// whichever variant the camera reports.
bool isCameraAccessFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AttendanceCameraFailure &camera) {
        return camera.code().startsWith(u"CameraAccess");
    } catch (...) {
        return false;
    }
}

// Copies just the three fields the page gets. One that is missing or has another JSON type is left
// out rather than defaulted: an attendance_id of "12" as a string yields no entry.
QVariantMap replyMap(const json::object &reply)
{
    QVariantMap map;
    if (const json::value *message = reply.if_contains("message"); message && message->is_string())
        map.insert(QStringLiteral("message"),
                   QString::fromUtf8(message->get_string().data(), qsizetype(message->get_string().size())));
    if (const json::value *id = reply.if_contains("attendance_id"); id && id->is_int64())
        map.insert(QStringLiteral("attendance_id"), qint64(id->get_int64()));
    if (const json::value *action = reply.if_contains("action"); action && action->is_string())
        map.insert(QStringLiteral("action"),
                   QString::fromUtf8(action->get_string().data(), qsizetype(action->get_string().size())));
    return map;
}

} // namespace

NativeAttendanceCaptureScreen::NativeAttendanceCaptureScreen(QObject *parent) : ScreenState(parent)
{
    m_lifecycle = rt::AppLifecycle::instance().listen([this](rt::AppLifecycleState state) { lifecycleChanged(state); });
}

NativeAttendanceCaptureScreen::~NativeAttendanceCaptureScreen()
{
    // The subscription goes first because its callback captures this and touches the members
    // released below. Discarding the photo also cancels its timer, whose callback captures this as
    // well.
    m_lifecycle = {};
    watcher().reset();
    m_pending.reset();
    discardPhotoAwaitingGps();
    m_active.reset();
    m_initialising.reset();
}

void NativeAttendanceCaptureScreen::setScreen(QObject *screen)
{
    if (m_screen == screen)
        return;
    m_screen = screen;
    // Inputs are taken once, when the screen is assigned. An object of another type, or null,
    // leaves the earlier inputs in place.
    if (auto *page = qobject_cast<AttendanceScreenState *>(screen))
        setInputs(page->captureInputs());
    emit changed();
}

void NativeAttendanceCaptureScreen::setInputs(AttendanceCaptureInputs inputs)
{
    m_inputs = std::move(inputs);
    m_haveInputs = true;
}

// Until this has run there is no camera or positioning service, which is why openCameraNow refuses
// to start before m_started is set.
void NativeAttendanceCaptureScreen::starting(rt::ProviderContainer &providers)
{
    m_started = true;
    m_cameras = providers.read(attendanceCamerasProvider);
    m_positioning = providers.read(attendancePositioningProvider);
    m_clock = providers.read(attendanceCaptureClockProvider);
}

void NativeAttendanceCaptureScreen::rebuild(rt::ProviderWatcher &w)
{
    connectivityChanged(!knownOffline(w.watch(connectivityProvider)));
}

QDateTime NativeAttendanceCaptureScreen::now() const
{
    // Falls back to the system clock in UTC until the provided clock has been read.
    return m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
}

void NativeAttendanceCaptureScreen::setMessage(const QString &message)
{
    m_message = message;
    emit changed();
}

QString NativeAttendanceCaptureScreen::title() const
{
    return m_session ? m_session->label() : QStringLiteral("Chấm công trực tiếp");
}

bool NativeAttendanceCaptureScreen::showConsent() const
{
    // Consent is offered only when nothing is under way and nothing is kept for a retry; a held
    // photo or a pending body shows its own retry button instead.
    return m_online && !m_active && !m_initialising && !m_pending && !m_photo && !m_opening && !m_submitting;
}

QString NativeAttendanceCaptureScreen::consentText() const
{
    return m_inputs.reviewOnly
               ? QStringLiteral("Ứng dụng kiểm tra khuôn mặt ngay trên máy. Bạn có thể bấm Chụp ảnh hoặc chờ app tự chụp. "
                                "App gửi ảnh đã kiểm tra cùng vị trí để xác minh lượt thử. Tài khoản xét duyệt chỉ lưu "
                                "giờ và kết quả chấm công mẫu.")
               : QStringLiteral("Ứng dụng kiểm tra khuôn mặt ngay trên máy. Bạn có thể bấm Chụp ảnh hoặc chờ app tự chụp. "
                                "ERP nhận ảnh chụp và vị trí chính xác để ghi nhận công. Bạn có thể đóng màn hình và gửi "
                                "yêu cầu bổ sung công nếu không cấp quyền.");
}

// The session outlives the camera: no step clears m_session, so after the first successful opening
// the label stays on reopening.
QString NativeAttendanceCaptureScreen::openLabel() const
{
    return m_session ? QStringLiteral("Mở lại camera") : QStringLiteral("Đồng ý và mở camera");
}

bool NativeAttendanceCaptureScreen::showCamera() const
{
    return m_online && m_active && m_active->initialized() && !m_submitting;
}

QString NativeAttendanceCaptureScreen::progressText() const
{
    if (m_opening)
        return QStringLiteral("Đang mở camera và lấy phiên từ ERP…");
    if (m_submitting)
        return m_inputs.reviewOnly ? QStringLiteral("Đang kiểm tra ảnh, GPS và ghi nhận lượt thử…")
                                   : QStringLiteral("Đang kiểm tra ảnh, GPS và lưu trên ERP…");
    return QString();
}

bool NativeAttendanceCaptureScreen::showCapture() const
{
    // Needs a session as well as a running camera, because captureOrRetryNow turns down a manual
    // photo when the session is not single face.
    return m_online && m_active && m_active->initialized() && m_session && m_session->singleFace() && !m_opening
        && !m_submitting;
}

void NativeAttendanceCaptureScreen::openSettings()
{
    if (m_positioning)
        m_positioning->openAppSettings();
}

void NativeAttendanceCaptureScreen::setPreview(AttendanceCameraPreview *preview)
{
    // The preview may arrive before or after the camera. It is remembered here so that
    // openCameraNow can attach it later; null detaches the sink from a running camera.
    m_preview = preview;
    if (m_active)
        m_active->setPreview(preview ? preview->sink() : nullptr);
}

bool NativeAttendanceCaptureScreen::topRoute() const
{
    rt::Navigator *navigator = rt::Navigator::of(this);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    // Without a navigator or a route there is nothing that could cover the screen, so it counts as
    // the top one.
    return !navigator || !route || navigator->isCurrent(*route);
}

// The gate that steps pass after a suspension, with g the generation noted at their start. The
// order of the checks picks the message: offline now, then connection lost since the start, then
// application left. Example: a step starts with g = 3, the connection drops and returns, and both
// the generation and the lowest valid one are now 4. The screen is online again, but 3 < 4 gives
// the interrupted text.
void NativeAttendanceCaptureScreen::requireForeground(qint64 g) const
{
    if (!m_online)
        throw CaptureFailure(offlineText);
    if (g < m_lowestValidGeneration)
        throw CaptureFailure(interruptedText);
    if (g == m_foregroundGeneration && rt::AppLifecycle::instance().state() == rt::AppLifecycleState::resumed
        && topRoute())
        return;
    throw CaptureFailure(backgroundText);
}

// A system permission prompt makes the application inactive, and its answer can arrive before the
// application is resumed. This waits up to five seconds for lifecycleChanged or
// connectivityChanged to emit promptFinished, then applies the usual gate. If the application is
// still inactive after that, the gate throws.
QCoro::Task<> NativeAttendanceCaptureScreen::finishPermissionPrompt(qint64 g)
{
    QPointer<NativeAttendanceCaptureScreen> self(this);
    if (g == m_foregroundGeneration && rt::AppLifecycle::instance().state() == rt::AppLifecycleState::inactive
        && topRoute()) {
        m_promptWaiting = true;
        co_await qCoro(this, &NativeAttendanceCaptureScreen::promptFinished, 5s);
        // The screen may have been destroyed during the wait, so no member may be touched before
        // this check.
        if (!self)
            throw CaptureFailure(backgroundText);
        m_promptWaiting = false;
    }
    requireForeground(g);
}

// Texts from the capture, the API and format errors reach the user as they are. Technical failures
// are mapped to a readable sentence, and anything unrecognised gets the general one.
QString NativeAttendanceCaptureScreen::errorText(std::exception_ptr failure) const
{
    try {
        std::rethrow_exception(failure);
    } catch (const CaptureFailure &capture) {
        return capture.message();
    } catch (const ApiFailure &api) {
        return api.message();
    } catch (const rt::FormatException &format) {
        return format.message();
    } catch (const rt::TimeoutException &) {
        return QStringLiteral("Camera hoặc GPS mất quá nhiều thời gian. Vui lòng thử lại.");
    } catch (const AttendanceCameraFailure &camera) {
        return camera.code().startsWith(u"CameraAccess") ? QStringLiteral("Cần cấp quyền camera để chụp ảnh chấm công.")
                                                         : generalText;
    } catch (const rt::PlatformException &platform) {
        return platform.code().startsWith(u"CAMERA_") ? QStringLiteral("Chưa kiểm tra được ảnh camera. Vui lòng thử lại.")
                                                      : generalText;
    } catch (...) {
        return generalText;
    }
}

// The returned task is dropped, which does not stop the coroutine. Nobody would see an exception
// leaving it, so openCameraNow turns failures into m_message itself.
void NativeAttendanceCaptureScreen::openCamera()
{
    openCameraNow();
}

QCoro::Task<> NativeAttendanceCaptureScreen::openCameraNow()
{
    if (!m_online || m_opening || m_submitting || !m_started)
        co_return;
    // Becomes null when the screen is destroyed. It has to be checked after every co_await, before
    // any member is used.
    QPointer<NativeAttendanceCaptureScreen> self(this);
    // Noted before the first suspension, so that leaving the application or losing the connection
    // at any later point makes requireForeground(g) throw.
    const qint64 g = m_foregroundGeneration;
    m_opening = true;
    m_message.clear();
    m_showSettings = false;
    discardPhotoAwaitingGps();
    emit changed();
    // Local copies keep both services alive while a call on them is suspended, even if the screen
    // goes away.
    const std::shared_ptr<AttendancePositioning> positioning = m_positioning;
    const std::shared_ptr<AttendanceCameras> cameras = m_cameras;
    const AttendanceCaptureInputs::Send send = m_inputs.send;
    std::exception_ptr failure;
    try {
        requireForeground(g);
        releaseCamera();
        requireForeground(g);
        if (!positioning || !cameras || !send)
            throw CaptureFailure(generalText);
        const bool enabled = co_await positioning->serviceEnabled();
        if (!self)
            co_return;
        if (!enabled)
            throw CaptureFailure(QStringLiteral("Bật Dịch vụ định vị để xác nhận nơi chấm công."));
        requireForeground(g);
        AttendanceLocationPermission permission = co_await positioning->checkPermission();
        if (!self)
            co_return;
        requireForeground(g);
        if (permission == AttendanceLocationPermission::denied) {
            permission = co_await requestAttendanceLocationWhenInUse(positioning);
            if (!self)
                co_return;
            // The prompt has just been answered and the application may still be inactive, so a
            // direct requireForeground would reject a permission that was granted.
            co_await finishPermissionPrompt(g);
            if (!self)
                co_return;
        }
        // Both grants will do. Only a permanent denial also brings up the settings button.
        if (permission != AttendanceLocationPermission::whileInUse && permission != AttendanceLocationPermission::always) {
            if (permission == AttendanceLocationPermission::deniedForever)
                m_showSettings = true;
            throw CaptureFailure(QStringLiteral("Cần cấp quyền vị trí khi dùng app để chấm công."));
        }
        const QList<AttendanceCameraInfo> list = co_await cameras->list();
        if (!self)
            co_return;
        requireForeground(g);
        const auto front = std::find_if(list.begin(), list.end(), [](const AttendanceCameraInfo &c) { return c.facesUser; });
        if (front == list.end())
            throw CaptureFailure(QStringLiteral("Thiết bị không có camera trước khả dụng."));
        // Held in m_initialising, not m_active, until a session exists. releaseCamera can then
        // drop it at any moment, while showCamera and showCapture stay false.
        m_initialising = cameras->create(*front, AttendanceCameraOptions{});
        AttendanceCameraController *controller = m_initialising.get();
        connect(controller, &AttendanceCameraController::stateChanged, this, &NativeAttendanceCaptureScreen::changed);
        QCoro::Task<> initialising = controller->initialize();
        co_await rt::withTimeout(std::move(initialising), 20s);
        if (!self)
            co_return;
        // Initialising may itself raise the camera permission prompt, hence the same wait as after
        // the location request.
        co_await finishPermissionPrompt(g);
        if (!self)
            co_return;
        // The raw pointer may refer to a controller that releaseCamera has given up meanwhile. It
        // is compared before it is used, and the same comparison follows the session request
        // below.
        if (m_initialising.get() != controller)
            throw CaptureFailure(backgroundText);
        controller->lockCaptureOrientation();
        requireForeground(g);
        const json::object body{{"capture_mode", "single_face"}};
        // An empty function: the session request leaves nothing to resend, so there is nothing to
        // record when it is dispatched.
        const std::function<void()> noDispatchStep;
        const QString path = QStringLiteral("/capture/session");
        json::object reply;
        try {
            reply = co_await send(path, body, noDispatchStep);
        } catch (const ApiFailure &api) {
            // A 404 here is reported as the capture mode not being enabled on the server; other
            // API failures go on with their own message.
            if (api.statusCode() == 404)
                throw ApiFailure(QStringLiteral("ERP chưa bật chế độ tự chụp. Vui lòng liên hệ quản trị viên."), 404);
            throw;
        }
        if (!self)
            co_return;
        requireForeground(g);
        AttendanceCaptureSession session = AttendanceCaptureSession::fromMap(reply, now());
        if (m_initialising.get() != controller)
            throw CaptureFailure(backgroundText);
        // The movements are read before the session is moved into its member. Only now does the
        // controller become m_active, so an active camera implies a session.
        m_pose.emplace(session.movements());
        m_session = std::move(session);
        m_active = std::move(m_initialising);
        m_manual = false;
        // No live frame analysis exists here: only the button takes the photo.
        if (!m_session->singleFace())
            throw CaptureFailure(QStringLiteral("Camera không hỗ trợ kiểm tra trực tiếp."));
        m_manual = true;
        requireForeground(g);
        if (m_preview)
            m_active->setPreview(m_preview->sink());
        m_message = QStringLiteral("Chưa kiểm tra được hình trực tiếp. Hãy căn mặt và bấm Chụp ảnh.");
    } catch (...) {
        failure = std::current_exception();
    }
    // Failures come through here too, so the screen's existence is checked before the failure is
    // written into its members.
    if (!self)
        co_return;
    if (failure) {
        releaseCamera();
        if (isCameraAccessFailure(failure))
            m_showSettings = true;
        m_message = errorText(failure);
    }
    m_opening = false;
    emit changed();
}

void NativeAttendanceCaptureScreen::captureOrRetry(bool manual)
{
    captureOrRetryNow(manual);
}

// Chooses its work from what is left of the last attempt. A pending body is resent as it is, a
// held photo only needs a location, and with neither a new photo is taken. The retry button passes
// manual = false and depends on one of the first two.
QCoro::Task<> NativeAttendanceCaptureScreen::captureOrRetryNow(bool manual)
{
    if (!m_online || m_opening || m_submitting || !m_session)
        co_return;
    if (!m_pending && !m_photo) {
        if (!m_active || (manual && !m_session->singleFace()) || (!manual && !(m_pose && m_pose->completed())))
            co_return;
    }
    // Nothing records a live face proof, so an automatic capture never has a fresh one.
    if (!m_pending && (m_session->expired(now()) || (!m_photo && !manual))) {
        // A pending body never gets here: it may be resent after the session has expired, because
        // the earlier sending may already have counted.
        discardPhotoAwaitingGps();
        m_message = photoExpiredText;
        releaseCamera();
        emit changed();
        co_return;
    }
    QPointer<NativeAttendanceCaptureScreen> self(this);
    // Set before the first suspension, so a second tap returns at the top instead of starting
    // another submission.
    m_submitting = true;
    if (manual)
        m_manual = true;
    m_message.clear();
    const qint64 g = m_foregroundGeneration;
    emit changed();
    const AttendanceCaptureSession session = *m_session;
    // The page may set new inputs while this is suspended; the copies keep one attempt on the same
    // function and receipt rule.
    const AttendanceCaptureInputs::Send send = m_inputs.send;
    const bool requireReceipt = m_inputs.requireCameraGpsReceipt;
    std::exception_ptr failure;
    try {
        requireForeground(g);
        json::object body;
        if (m_pending) {
            body = *m_pending;
        } else {
            body = co_await prepareSubmission(session, g, manual);
            if (!self)
                co_return;
        }
        requireForeground(g);
        // The body is pending from the moment it really leaves, so that a retry sends it again.
        const std::function<void()> beforeDispatch = [self, g, body] {
            // Throwing here comes before m_pending is set, so a new body stopped at the last
            // moment is not offered for resending.
            if (!self)
                throw CaptureFailure(backgroundText);
            self->requireForeground(g);
            self->m_pending = body;
        };
        const QString path = QStringLiteral("/capture");
        const json::object reply = co_await send(path, body, beforeDispatch);
        if (!self)
            co_return;
        // A reply alone is not success. Until it passes as a receipt for the session's action,
        // m_pending stays and the retry sends the same body.
        if (!attendanceCaptureReceipt(reply, session.action(), requireReceipt))
            throw CaptureFailure(receiptText);
        m_pending.reset();
        // Cleared before finished is emitted, so that canLeave is already true when the page
        // reacts. No member is used after the signal.
        m_submitting = false;
        emit changed();
        emit finished(replyMap(reply));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (finalRefusal(failure))
        m_pending.reset();
    // Keeps the camera open for another try, for instance after a photo without a centred face.
    // Once a photo has been accepted preparePhoto has already released the camera, so a location
    // failure leaves only the held photo.
    const bool keepCamera = manual && m_active && m_active->initialized() && !m_active->hasError()
        && g == m_foregroundGeneration && m_session && !m_session->expired(now());
    if (!keepCamera && !m_pending)
        releaseCamera();
    // An unconfirmed receipt names itself; any other failure after the body left says the retry
    // resends it.
    m_message = m_pending && !isReceiptFailure(failure)
                    ? QStringLiteral("Chưa nhận được kết quả. Thử lại sẽ dùng cùng lượt chấm công.")
                    : errorText(failure);
    m_submitting = false;
    emit changed();
}

// Works in two stages, so that a failed location does not cost the photo: the photo is stored in
// m_photo first, and a later call finds it there and goes straight to the location. The session is
// passed by value because a coroutine may outlive the caller's reference.
QCoro::Task<json::object> NativeAttendanceCaptureScreen::prepareSubmission(AttendanceCaptureSession session, qint64 g,
                                                                           bool manual)
{
    QPointer<NativeAttendanceCaptureScreen> self(this);
    requireForeground(g);
    if (!m_photo) {
        PhotoAwaitingGps taken = co_await preparePhoto(session, g, manual);
        if (!self)
            throw CaptureFailure(backgroundText);
        requireForeground(g);
        retainPhotoAwaitingGps(std::move(taken), session);
    }
    // Fails early on an expired photo instead of making the user wait for a location first.
    PhotoAwaitingGps photo = freshPhotoAwaitingGps(session);
    const std::shared_ptr<AttendancePositioning> positioning = m_positioning;
    std::optional<AttendancePositionFix> fix;
    bool timedOut = false;
    try {
        fix = co_await positioning->currentPosition(20s);
    } catch (const rt::TimeoutException &) {
        // Only noted here, so that the check for a destroyed screen comes before any member is
        // used.
        timedOut = true;
    }
    if (!self)
        throw CaptureFailure(backgroundText);
    if (timedOut) {
        requireForeground(g);
        // Called for its exception: if the photo ran out during the wait, the user is told that
        // rather than to retry the location.
        freshPhotoAwaitingGps(session);
        throw CaptureFailure(QStringLiteral("Chưa lấy được GPS. Hãy thử lại gần cửa sổ hoặc ngoài trời."));
    }
    requireForeground(g);
    // Checked again because the wait can take 20 seconds. A retry begun 50 seconds into the
    // photo's 60 that gets its fix 15 seconds later is too late.
    photo = freshPhotoAwaitingGps(session);
    // Milliseconds since the fix. An invalid timestamp becomes -1 and one from the future is
    // negative, so age >= 0 rejects both. A fix 35000 ms old still passes, one of 35001 ms does
    // not. The accuracy must be above zero and within the session's limit.
    const qint64 age = fix->timestamp.isValid() ? fix->timestamp.msecsTo(now()) : -1;
    const bool accepted = !fix->mocked && age >= 0 && age <= 35000 && std::isfinite(fix->latitude)
        && std::abs(fix->latitude) <= 90 && std::isfinite(fix->longitude) && std::abs(fix->longitude) <= 180
        && std::isfinite(fix->accuracy) && fix->accuracy > 0 && fix->accuracy <= session.accuracyLimit();
    if (!accepted)
        throw CaptureFailure(QStringLiteral("Chưa lấy được GPS mới và đủ chính xác. Thử lại gần cửa sổ hoặc ngoài trời."));
    // The held photo and its timer are no longer needed; the local copy goes into the body.
    discardPhotoAwaitingGps();
    co_return session.submission(false, fix->timestamp, photo.jpeg, photo.pose ? &*photo.pose : nullptr, photo.face,
                                 fix->accuracy, fix->latitude, fix->longitude);
}

QCoro::Task<NativeAttendanceCaptureScreen::PhotoAwaitingGps>
NativeAttendanceCaptureScreen::preparePhoto(AttendanceCaptureSession session, qint64 g, bool manual)
{
    QPointer<NativeAttendanceCaptureScreen> self(this);
    // releaseCamera raises this number, so comparing it after the analysis shows whether the
    // camera was dropped in between.
    const qint64 cameraGeneration = m_cameraGeneration;
    AttendanceCameraController *controller = m_active.get();
    const std::optional<AttendancePoseSequence> pose = manual ? std::nullopt : m_pose;
    requireForeground(g);
    if (!controller || session.expired(now()) || !manual)
        throw CaptureFailure(photoExpiredText);
    const QString path = co_await controller->takePicture();
    if (!self) {
        // This exit lies before the try block, so the picture has to be removed here; later
        // failures reach the shared removal below.
        QFile::remove(path);
        throw CaptureFailure(backgroundText);
    }
    PhotoAwaitingGps photo;
    std::exception_ptr failure;
    try {
        requireForeground(g);
        const rt::MethodChannel channel(channelName);
        const QString method = QStringLiteral("photo");
        QVariantMap arguments;
        arguments.insert(QStringLiteral("path"), path);
        QCoro::Task<QVariant> asked = channel.invoke(method, QVariant(arguments));
        const QVariant reply = co_await rt::withTimeout(std::move(asked), 12s);
        if (!self)
            throw CaptureFailure(backgroundText);
        std::optional<AttendanceFace> face;
        // A null reply leaves face empty, which the next check treats like a face that is not
        // neutral or not centred.
        if (!reply.isNull()) {
            if (reply.typeId() != QMetaType::QVariantMap)
                throw rt::TypeError(QStringLiteral("The face analysis answered no map"));
            face = AttendanceFace::fromMap(reply.toMap());
        }
        if (cameraGeneration != m_cameraGeneration || !face || !face->neutral() || !face->centered)
            throw CaptureFailure(QStringLiteral("Ảnh cần đúng một người nhìn thẳng ở giữa khung hình. Vui lòng thử lại."));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw CaptureFailure(generalText);
        photo.jpeg = file.readAll();
        file.close();
        // With the bytes in memory the camera has done its work and need not run during the wait
        // for a location.
        releaseCamera();
        requireForeground(g);
        // The 60 seconds start after the analysis, not when the picture was taken.
        photo.expiresAt = now().addSecs(60);
        photo.face = *face;
        photo.pose = pose;
    } catch (...) {
        failure = std::current_exception();
    }
    // The photo never stays on disk past its analysis.
    QFile::remove(path);
    if (failure)
        std::rethrow_exception(failure);
    co_return photo;
}

// Keeps the photo until its own limit or the session's, whichever comes first. With 60 seconds for
// the photo and 40 left in the session, the timer fires after 40. A limit already past gives a
// wait of 0 instead of a negative one. Without a clock no timer runs, and freshPhotoAwaitingGps
// alone enforces the limit.
void NativeAttendanceCaptureScreen::retainPhotoAwaitingGps(PhotoAwaitingGps photo, const AttendanceCaptureSession &session)
{
    const QDateTime due = std::min(photo.expiresAt, session.expiresAt());
    m_photo = std::move(photo);
    if (!m_clock)
        return;
    const qint64 wait = std::max<qint64>(0, now().msecsTo(due));
    m_photoTimer = m_clock->singleShot(std::chrono::milliseconds(wait), [this] {
        m_photo.reset();
        setMessage(photoExpiredText);
    });
}

// Returns a copy, so the caller's photo survives the timer clearing m_photo. The limit is
// exclusive: at exactly expiresAt the photo is already expired. An expired photo is discarded
// before the exception is thrown.
NativeAttendanceCaptureScreen::PhotoAwaitingGps
NativeAttendanceCaptureScreen::freshPhotoAwaitingGps(const AttendanceCaptureSession &session)
{
    const QDateTime at = now();
    if (m_photo && at < m_photo->expiresAt && !session.expired(at))
        return *m_photo;
    discardPhotoAwaitingGps();
    throw CaptureFailure(photoExpiredText);
}

void NativeAttendanceCaptureScreen::discardPhotoAwaitingGps()
{
    m_photoTimer.cancel();
    m_photo.reset();
}

void NativeAttendanceCaptureScreen::releaseCamera()
{
    // Raised even when no camera exists, so a photo step still suspended cannot take a later
    // camera for its own.
    ++m_cameraGeneration;
    // Later, not now: a step of the camera's own may still be on the stack.
    if (m_active) {
        // The sink is detached first, since the controller lives on until the event loop deletes
        // it.
        m_active->setPreview(nullptr);
        m_active.release()->deleteLater();
    }
    if (m_initialising)
        m_initialising.release()->deleteLater();
}

void NativeAttendanceCaptureScreen::lifecycleChanged(rt::AppLifecycleState state)
{
    // A system prompt over the application.
    if (state == rt::AppLifecycleState::inactive)
        return;
    // Any state but inactive ends the wait, whether the user came back or left; requireForeground
    // then tells the two apart.
    if (m_promptWaiting)
        emit promptFinished();
    if (state == rt::AppLifecycleState::resumed)
        return;
    // Makes every running step stale. A pending body and the session are kept, so a submission
    // that already left can still be resent after returning.
    ++m_foregroundGeneration;
    // Read before the photo is discarded, because it selects the message below.
    const bool hadPhoto = m_photo.has_value();
    discardPhotoAwaitingGps();
    if (m_active || m_initialising || hadPhoto) {
        releaseCamera();
        m_message = hadPhoto ? QStringLiteral("Ảnh tạm đã được xóa khi app chuyển nền. Mở lại camera để chấm công.")
                             : QStringLiteral("Camera đã tạm dừng. Mở lại để chấm công.");
    }
    emit changed();
}

// Acts only on the change from online to offline. Raising the lowest valid generation along with
// the foreground one makes older steps fail with the interrupted text even after the connection is
// back. The pending body stays for a retry.
void NativeAttendanceCaptureScreen::connectivityChanged(bool online)
{
    if (m_online && !online) {
        ++m_foregroundGeneration;
        m_lowestValidGeneration = m_foregroundGeneration;
        if (m_promptWaiting)
            emit promptFinished();
        discardPhotoAwaitingGps();
        releaseCamera();
    }
    if (m_online == online)
        return;
    m_online = online;
    emit changed();
}

} // namespace vudar
