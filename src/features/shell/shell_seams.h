#pragma once

// What the shell reaches of services that are made elsewhere, each behind one provider whose
// default is the real service, so that a test can put its own in its place.

#include "core/notifications/notification_permission.h"
#include "core/notifications/push_target.h"
#include "runtime/broadcast.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace vudar {

// The desktop edition lays the destinations out as a side rail with shortcuts; the phone
// edition as a bottom bar. Every branch between the two asks this one question.
enum class ShellEdition { desktop, phone };
inline const rt::Provider<ShellEdition> shellEditionProvider{[](rt::Ref &) { return ShellEdition::desktop; }};

// The push service as the shell uses it: the targets of tapped notifications, the permission and
// the registration. By default the principal's push service; none while no push service runs.
struct ShellPush {
    std::function<rt::Subscription(std::function<void(const PushTarget &)>)> listenTargets;
    std::function<QCoro::Task<PushPermissionStatus>()> refreshPermissionStatus;
    std::function<QCoro::Task<PushPermissionStatus>()> requestPermission;
    std::function<QCoro::Task<void>()> refreshRegistration;
};

namespace build {
std::optional<ShellPush> shellPush(rt::Ref &ref);
std::function<void()> desktopInboxChanged(rt::Ref &ref);
std::function<void(QObject *)> desktopUpdateCheck(rt::Ref &ref);
} // namespace build

inline const rt::Provider<std::optional<ShellPush>> shellPushProvider{build::shellPush};

// The desktop toast for new inbox activity, rate-limited by its sender. Each shell reads it once
// when it starts and keeps it, so that every shell has a sender (and a 12-second gate) of its own.
inline const auto desktopInboxChangedProvider = rt::Provider<std::function<void()>>(build::desktopInboxChanged).autoDispose();

// The desktop update check with its dialog, shown above `context`.
inline const rt::Provider<std::function<void(QObject *context)>> desktopUpdateCheckProvider{build::desktopUpdateCheck};

// Opens the system's settings page of the application. This desktop has no per-application
// notification settings page to open, and its permission is never asked for (the push service
// reports it unavailable), so the snack bar that offers it does not appear here.
inline const rt::Provider<std::function<void()>> openAppSettingsProvider{
    [](rt::Ref &) { return std::function<void()>([] {}); }};

} // namespace vudar
