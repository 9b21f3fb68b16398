#pragma once

// The employee's opt-in to sharing the workplace area of verified check-ins: read on creation,
// changed only after the employee confirms turning it on, and always shown as the server holds it.

#include "core/attendance/attendance_location.h"
#include "runtime/container_handle.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar {

class LocationSharingState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // Whether the switch may be offered: an employee looking at their own attendance.
    Q_PROPERTY(bool canShare READ canShare WRITE setCanShare NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool showSwitch READ showSwitch NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool showMap READ showMap NOTIFY changed)

public:
    explicit LocationSharingState(QObject *parent = nullptr) : ScreenState(parent) {}
    ~LocationSharingState() override;

    bool canShare() const { return m_canShare; }
    void setCanShare(bool value);
    bool shown() const { return m_sameOwner && (showSwitch() || showMap() || !m_message.isEmpty()); }
    bool showSwitch() const { return m_sharing && m_sharing->available && m_canShare; }
    bool enabled() const { return m_sharing && m_sharing->enabled; }
    QString message() const { return m_message; }
    bool busy() const { return m_busy; }
    // Also when the ERP does not offer the opt-in to this user.
    bool showMap() const { return m_sharing && m_sharing->canViewTeamMap; }

    // The switch: turning on asks first, turning off goes at once.
    Q_INVOKABLE void toggle(bool on);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openMap();
    QCoro::Task<> request(std::optional<bool> enabled = std::nullopt);
    QCoro::Task<> toggleNow(bool on);

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    bool sameOwner() const;

    AuthSessionPtr m_session;
    bool m_canShare = false;
    bool m_sameOwner = false;
    bool m_alive = true;
    std::optional<bool> m_lastConnectivity;
    std::optional<AttendanceSharingState> m_sharing;
    QString m_message;
    bool m_busy = false;
};

} // namespace vudar
