#pragma once

#include "core/notifications/notification_permission.h"
#include "core/notifications/push_registration.h"
#include "runtime/broadcast.h"
#include "runtime/container_handle.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

class PushNotificationService;

// What the card asks of the push service, one function each, so that the card does not depend on
// how the service is made.
struct PushCardOperations {
    std::function<PushPermissionStatus()> currentPermission;
    std::function<PushRegistrationState()> currentRegistration;
    std::function<rt::Subscription(std::function<void(PushPermissionStatus)>)> permissionChanges;
    std::function<rt::Subscription(std::function<void(PushRegistrationState)>)> registrationChanges;
    std::function<QCoro::Task<PushPermissionStatus>()> refreshPermission;
    std::function<QCoro::Task<PushPermissionStatus>()> retryInitialization;
    std::function<QCoro::Task<void>(bool forceTask)> refreshRegistration;
    std::function<QCoro::Task<PushPermissionStatus>()> requestPermission;
    std::function<QCoro::Task<std::optional<bool>>()> checkDeviceOnErp;
    std::function<QCoro::Task<bool>()> showPreview;
    // Opens the system's notification settings for the application; false when it cannot.
    std::function<bool()> openSettings;

    // Over a service; without one every status is unavailable and every call fails.
    static PushCardOperations of(std::shared_ptr<PushNotificationService> service);
};

// What the card shows for a situation.
struct PushCardStatus {
    QString chip;
    QString description; // empty: none shown
    QString action;
    bool connected = false;
    bool operator==(const PushCardStatus &) const = default;

    static PushCardStatus of(PushPermissionStatus permission, PushRegistrationState registration, bool permissionLoading,
                             bool attendancePush, bool taskPush);
};

// The account page's card that says whether notifications reach this device and lets the user
// enable, reconnect, check or try them. It keeps nothing of its own beyond a busy flag; a change of
// session or capabilities gives a new card.
class PushNotificationCardState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Not on ScreenState: it watches no provider and starts without a container when given operations.
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container WRITE setContainer NOTIFY containerChanged REQUIRED)
    Q_PROPERTY(bool attendancePush MEMBER m_attendancePush NOTIFY changed)
    Q_PROPERTY(bool taskPush MEMBER m_taskPush NOTIFY changed)
    Q_PROPERTY(QString chip READ chip NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool permissionEnabled READ permissionEnabled NOTIFY changed)
    Q_PROPERTY(bool permissionLoading READ permissionLoading NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit PushNotificationCardState(QObject *parent = nullptr);
    ~PushNotificationCardState() override;

    rt::ContainerHandle *container() const { return m_container; }
    void setContainer(rt::ContainerHandle *container);
    // Instead of the container's push service (tests, the gallery).
    void setOperations(PushCardOperations operations);
    void setFlags(bool attendancePush, bool taskPush);

    PushCardStatus status() const;
    QString chip() const { return status().chip; }
    QString description() const { return status().description; }
    QString actionLabel() const { return status().action; }
    bool connected() const { return status().connected; }
    bool permissionEnabled() const { return m_permission == PushPermissionStatus::enabled; }
    bool permissionLoading() const { return m_permissionLoading; }
    bool busy() const { return m_busy; }

    Q_INVOKABLE void runAction();
    Q_INVOKABLE void checkWithErp();
    Q_INVOKABLE void showTestNotification();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void containerChanged();
    void changed();

private:
    void start();
    bool becomeBusy();
    void showSnackBar(const QString &text, std::chrono::milliseconds duration = std::chrono::milliseconds(4000)) const;
    static QCoro::Task<> actionNow(QPointer<PushNotificationCardState> self, PushPermissionStatus shown);
    static QCoro::Task<> diagnosticNow(QPointer<PushNotificationCardState> self, bool preview);
    static QCoro::Task<> loadPermissionNow(QPointer<PushNotificationCardState> self);

    QPointer<rt::ContainerHandle> m_container;
    std::optional<PushCardOperations> m_operations;
    bool m_operationsGiven = false;
    bool m_started = false;
    bool m_attendancePush = false;
    bool m_taskPush = false;
    PushPermissionStatus m_permission = PushPermissionStatus::unavailable;
    PushRegistrationState m_registration = PushRegistrationState::idle;
    bool m_permissionLoading = true;
    bool m_busy = false;
    rt::Subscription m_permissionChanges;
    rt::Subscription m_registrationChanges;
};

} // namespace vudar
