/*
 * Turns the permission and the registration of this device into the card's texts and runs the
 * card's buttons. Once the component is complete, start() subscribes to both states and asks for a
 * fresh permission; what arrives is stored in members, and the texts are computed from them on
 * each read. The buttons pass through becomeBusy(), which lets one coroutine run at a time, and
 * that coroutine clears the flag when it ends. The coroutines hold a QPointer and test it after
 * waiting, since the card can be destroyed meanwhile.
 */
#include "features/notifications/push_notification_card_state.h"

#include "core/network/api_failure.h"
#include "core/providers/push_service_provider.h"
#include "runtime/provider.h"
#include "runtime/snack_bars.h"


namespace vudar {

namespace {

QString connectedText(bool attendance, bool task)
{
    // The combined case comes first, because each of the single tests below would match it too.
    if (task && attendance)
        return QStringLiteral("Nhận thông báo chấm công và giao việc trong chi nhánh.");
    if (task)
        return QStringLiteral("Nhận thông báo giao việc trong chi nhánh.");
    if (attendance)
        return QStringLiteral("Nhận thông báo giờ đến và giờ về đã xác minh của nhân viên thuộc phạm vi quản lý.");
    return QStringLiteral("Nhận thông báo tin nhắn, Lead và phân công. Nhấn thông báo để mở hội thoại.");
}

QString notRequestedText(bool attendance, bool task)
{
    if (task && attendance)
        return QStringLiteral("Bật để nhận thông báo chấm công và giao việc khi không mở ứng dụng.");
    if (task)
        return QStringLiteral("Bật để nhận thông báo giao việc khi không mở ứng dụng.");
    if (attendance)
        return QStringLiteral("Bật để nhận thông báo chấm công khi không mở ứng dụng.");
    return QStringLiteral("Bật để nhận tin nhắn mới, Lead mới và phân công khi không mở ứng dụng.");
}

const QString connectingText =
    QStringLiteral("Quyền thông báo đã bật. Ứng dụng đang kết nối với ERP để nhận tin mới.");

} // namespace

// Permission decides first; registration matters only when it is enabled, and permissionLoading
// only when it is unavailable. A refresh over an already known permission therefore leaves the
// texts as they are.
PushCardStatus PushCardStatus::of(PushPermissionStatus permission, PushRegistrationState registration,
                                  bool permissionLoading, bool attendancePush, bool taskPush)
{
    switch (permission) {
    case PushPermissionStatus::enabled:
        // The only case with connected set. With neither flag on, the description stays empty and
        // the card shows just the chip and the action.
        if (registration == PushRegistrationState::registered)
            return {QStringLiteral("Đã kết nối"),
                    attendancePush || taskPush ? connectedText(attendancePush, taskPush)
                                               : QString(),
                    QStringLiteral("Mở cài đặt"), true};
        // Any state other than registered and unavailable counts as still connecting, so enabled
        // with idle gives the chip "Đang kết nối".
        if (registration != PushRegistrationState::unavailable)
            return {QStringLiteral("Đang kết nối"), connectingText, QStringLiteral("Kết nối lại")};
        return {QStringLiteral("Chưa kết nối"),
                attendancePush ? QStringLiteral("Chưa đăng ký được thiết bị với ERP. Nhấn Kết nối lại để thử lại.")
                               : connectingText,
                QStringLiteral("Kết nối lại")};
    case PushPermissionStatus::denied:
        return {QStringLiteral("Đang tắt"),
                QStringLiteral("Quyền thông báo đã bị tắt. Mở Cài đặt để bật lại cho DEZUR UVODE."),
                QStringLiteral("Mở cài đặt")};
    case PushPermissionStatus::notRequested:
        return {QStringLiteral("Chưa bật"), notRequestedText(attendancePush, taskPush), QStringLiteral("Bật thông báo")};
    case PushPermissionStatus::unavailable:
        break;
    }
    // Reached only with unavailable, which is also the member's initial value. While the first
    // refresh runs, loading is true and the card says it is checking; if the refresh ends in
    // unavailable, it says the service is not ready.
    if (permissionLoading)
        return {QStringLiteral("Đang kiểm tra"), QStringLiteral("Đang kiểm tra quyền thông báo trên thiết bị."),
                QStringLiteral("Thử lại")};
    return {QStringLiteral("Chưa sẵn sàng"),
            QStringLiteral("Chưa kết nối được dịch vụ thông báo. Nhấn thử lại để kiểm tra cấu hình và mạng."),
            QStringLiteral("Thử lại")};
}

PushNotificationCardState::PushNotificationCardState(QObject *parent) : QObject(parent) {}

PushNotificationCardState::~PushNotificationCardState() = default;

void PushNotificationCardState::setContainer(rt::ContainerHandle *container)
{
    if (m_container == container)
        return;
    m_container = container;
    emit containerChanged();
}

void PushNotificationCardState::setOperations(PushCardOperations operations)
{
    m_operations = std::move(operations);
    // From now on start() keeps these operations and no longer builds them from the container. If
    // the card has already started, it starts again so that its subscriptions belong to the new
    // operations.
    m_operationsGiven = true;
    if (m_started)
        start();
}

void PushNotificationCardState::setFlags(bool attendancePush, bool taskPush)
{
    m_attendancePush = attendancePush;
    m_taskPush = taskPush;
    emit changed();
}

void PushNotificationCardState::componentComplete()
{
    m_started = true;
    start();
}

// Can run more than once: the assignments below replace the earlier subscriptions. Without a
// container the service stays null, and the operations built from it report unavailable.
void PushNotificationCardState::start()
{
    if (!m_operationsGiven) {
        std::shared_ptr<PushNotificationService> service;
        if (m_container)
            service = m_container->container().read(pushNotificationServiceProvider);
        m_operations = PushCardOperations::of(std::move(service));
    }
    QPointer<PushNotificationCardState> self(this);
    // Registration is read at once, as the subscription below is for later changes; permission
    // comes from the asynchronous refresh instead.
    m_registration = m_operations->currentRegistration();
    m_permissionChanges = m_operations->permissionChanges([self](PushPermissionStatus status) {
        if (!self)
            return;
        self->m_permission = status;
        // A pushed status ends the loading state as well, even if the refresh has not answered
        // yet.
        self->m_permissionLoading = false;
        emit self->changed();
    });
    m_registrationChanges = m_operations->registrationChanges([self](PushRegistrationState state) {
        if (!self)
            return;
        self->m_registration = state;
        emit self->changed();
    });
    m_permissionLoading = true;
    emit changed();
    loadPermissionNow(this);
}

QCoro::Task<> PushNotificationCardState::loadPermissionNow(QPointer<PushNotificationCardState> self)
{
    // A refresh that throws leaves this value, so a failure is shown as unavailable with a retry
    // action.
    PushPermissionStatus status = PushPermissionStatus::unavailable;
    try {
        status = co_await self->m_operations->refreshPermission();
    } catch (...) {
    }
    if (!self)
        co_return;
    self->m_permission = status;
    self->m_permissionLoading = false;
    emit self->changed();
}

// Returns true only to the caller that took the flag, and that caller must start a coroutine that
// clears it. Before start() or setOperations() there are no operations, so a press is refused and
// the coroutines may dereference m_operations.
bool PushNotificationCardState::becomeBusy()
{
    // One action or check at a time: a second press while one runs is ignored.
    if (m_busy || !m_operations)
        return false;
    m_busy = true;
    emit changed();
    return true;
}

PushCardStatus PushNotificationCardState::status() const
{
    return PushCardStatus::of(m_permission, m_registration, m_permissionLoading, m_attendancePush, m_taskPush);
}

void PushNotificationCardState::showSnackBar(const QString &text, std::chrono::milliseconds duration) const
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text, duration);
}

void PushNotificationCardState::runAction()
{
    // The permission is passed as it was at the press, so the action matches the label the user
    // saw even if the status changes while it runs.
    if (becomeBusy())
        actionNow(this, m_permission);
}

// Does not store the permission it gets back; the card's status changes through the subscriptions.
// The returned value only picks the message.
QCoro::Task<> PushNotificationCardState::actionNow(QPointer<PushNotificationCardState> self, PushPermissionStatus shown)
{
    // Copied, since setOperations() or the card's destruction may replace the originals during a
    // wait. The copy also keeps the captured service alive until the coroutine ends.
    const PushCardOperations ops = *self->m_operations;
    const bool taskPush = self->m_taskPush;
    QString message;
    bool failed = false;
    try {
        switch (shown) {
        case PushPermissionStatus::unavailable: {
            const PushPermissionStatus after = co_await ops.retryInitialization();
            message = after == PushPermissionStatus::unavailable
                          ? QStringLiteral("Chưa kết nối được dịch vụ thông báo. Vui lòng kiểm tra mạng và thử lại.")
                          : QStringLiteral("Dịch vụ thông báo đã sẵn sàng.");
            break;
        }
        case PushPermissionStatus::enabled:
            // Enabled has two meanings for the button: not yet registered reconnects and ends
            // without a message on success, while registered falls through to opening the
            // settings, as the label says.
            if (ops.currentRegistration() != PushRegistrationState::registered) {
                co_await ops.refreshRegistration(taskPush);
                break;
            }
            [[fallthrough]];
        case PushPermissionStatus::denied:
            if (!ops.openSettings())
                throw ApiFailure(QStringLiteral("Không mở được cài đặt thông báo."));
            break;
        case PushPermissionStatus::notRequested: {
            const PushPermissionStatus after = co_await ops.requestPermission();
            message = after == PushPermissionStatus::enabled
                          ? QStringLiteral("Đã bật thông báo trên điện thoại.")
                          : QStringLiteral("Thông báo chưa được bật. Bạn có thể thử lại hoặc mở Cài đặt.");
            break;
        }
        }
    } catch (...) {
        failed = true;
    }
    // No member may be touched before this test, because the card may have gone during the wait.
    // The flag is cleared on success and failure alike, or the buttons would stay blocked.
    if (!self)
        co_return;
    self->m_busy = false;
    emit self->changed();
    if (failed)
        self->showSnackBar(QStringLiteral("Không thể cập nhật thông báo. Hãy thử lại."), std::chrono::seconds(4));
    else if (!message.isEmpty())
        self->showSnackBar(message);
}

void PushNotificationCardState::checkWithErp()
{
    if (becomeBusy())
        diagnosticNow(this, false);
}

void PushNotificationCardState::showTestNotification()
{
    if (becomeBusy())
        diagnosticNow(this, true);
}

QCoro::Task<> PushNotificationCardState::diagnosticNow(QPointer<PushNotificationCardState> self, bool preview)
{
    const PushCardOperations ops = *self->m_operations;
    QString message;
    try {
        if (preview) {
            const bool shown = co_await ops.showPreview();
            message = shown ? QStringLiteral("Đã hiển thị thông báo thử trên thiết bị.")
                            : QStringLiteral("Hãy bật thông báo trên thiết bị rồi thử lại.");
        } else {
            co_await ops.checkDeviceOnErp();
            message = QStringLiteral("Chưa có trạng thái đăng ký từ ERP. Kiểm tra lại sau.");
        }
    } catch (...) {
        // Failures become a message too, so control always reaches the reset of the busy flag
        // below.
        message = QStringLiteral("Chưa hoàn tất kiểm tra. Vui lòng thử lại.");
    }
    if (!self)
        co_return;
    self->m_busy = false;
    emit self->changed();
    self->showSnackBar(message);
}

} // namespace vudar
