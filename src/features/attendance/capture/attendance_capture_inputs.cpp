// What the attendance page gives the check-in capture: its request function and flags.

#include "features/attendance/own/attendance_screen_state.h"

#include "core/attendance/attendance_request.h"
#include "core/attendance/smart_attendance_controller.h"
#include "core/network/api_failure.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"
#include "features/attendance/capture/native_attendance_capture_screen.h"
#include "runtime/provider.h"

#include <qcorosignal.h>

namespace vudar {

namespace json = boost::json;
using namespace std::chrono_literals;

// Builds the capture's flags and its send function. The function holds the page weakly and the
// session by value, so it may outlive the page and stays tied to the account it was made for.
AttendanceCaptureInputs AttendanceScreenState::captureInputs()
{
    AttendanceCaptureInputs inputs;
    inputs.reviewOnly = reviewOnly();
    const SmartAttendanceController *controller = m_controller.data();
    // Until a controller with a configuration exists, the photo counts as not required.
    const bool photoRequired = controller && controller->config() && controller->config()->photoRequired;
    inputs.requireCameraGpsReceipt = !inputs.reviewOnly && photoRequired;
    QPointer<AttendanceScreenState> self(this);
    const AuthSessionPtr session = m_captureSession ? m_captureSession : m_session;
    inputs.send = [self, session](QString path, json::object body, std::function<void()> beforeDispatch) {
        return sendForCapture(self, session, std::move(path), std::move(body), std::move(beforeDispatch));
    };
    return inputs;
}

// Throws at the first condition that fails: another session, then offline, then no right to
// capture. The order decides which message the user sees.
void AttendanceScreenState::requireCaptureAccess(const AuthSessionPtr &session) const
{
    if (!isCurrentSession(AttendanceSessionKey::of(session)))
        throw ApiFailure(QStringLiteral("Tài khoản hoặc vai trò đã thay đổi. Hãy mở lại Chấm công."), 401);
    if (!readOnline())
        throw ApiFailure(QStringLiteral("Đang ngoại tuyến. Kết nối lại để tiếp tục chấm công."));
    // While the month view loads the right is still unknown, so the failure carries no status;
    // once loaded it is a 403.
    if (!canCapture())
        throw ApiFailure(QStringLiteral("Chưa xác nhận được quyền chấm công. Hãy tải lại."),
                         m_viewLoading ? std::nullopt : std::optional<int>(403));
}

// Waits for the rights to load, checks access, then sends. The parameters are taken by value
// because the coroutine goes on after its caller has returned.
QCoro::Task<json::object> AttendanceScreenState::sendForCapture(QPointer<AttendanceScreenState> screen,
                                                                AuthSessionPtr session, QString path,
                                                                json::object body,
                                                                std::function<void()> beforeDispatch)
{
    // A month view still on its way is waited for, a few changes at most.
    for (int wait = 0; wait < 8 && screen && screen->m_viewLoading && screen->readOnline()
                       && screen->isCurrentSession(AttendanceSessionKey::of(session));
         ++wait) {
        // Any change of the page ends one wait and the loop condition is tested again. With 8
        // rounds of up to 30 s the wait stays within about four minutes.
        AttendanceScreenState *page = screen.data();
        co_await qCoro(page, &AttendanceScreenState::changed, 30s);
    }
    if (!screen)
        throw ApiFailure(QStringLiteral("Tài khoản hoặc vai trò đã thay đổi. Hãy mở lại Chấm công."), 401);
    // The loop also ends when the page goes offline, the session changes or the rounds run out, so
    // access is decided here and not by the loop.
    screen->requireCaptureAccess(session);
    rt::ProviderContainer *c = screen->providers();
    if (!c)
        throw ApiFailure(QStringLiteral("Tài khoản hoặc vai trò đã thay đổi. Hãy mở lại Chấm công."), 401);
    AttendanceCall call;
    call.body = json::value(std::move(body));
    // Access is checked again when the hook runs, since it may have changed after the check above.
    // If that check throws, beforeDispatch does not run.
    if (beforeDispatch)
        call.beforeCaptureDispatch = [screen, session, beforeDispatch] {
            if (!screen)
                throw ApiFailure(QStringLiteral("Tài khoản hoặc vai trò đã thay đổi. Hãy mở lại Chấm công."), 401);
            screen->requireCaptureAccess(session);
            beforeDispatch();
        };
    // Client and configuration are read before the await, so neither the page nor its container is
    // needed once the request is under way.
    const std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
    const AppConfig config = c->read(appConfigProvider);
    json::object data = co_await attendanceRequest(client, config, path, session, std::move(call));
    co_return data;
}

} // namespace vudar
