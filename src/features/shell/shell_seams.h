#pragma once

// What the shell reaches of services that are made elsewhere, each behind one provider so that
// the application installs the real ones and tests their own.

#include "core/branch_crm/branch_crm_scope.h"
#include "core/models/app_notification.h"
#include "core/notifications/notification_permission.h"
#include "core/notifications/push_target.h"
#include "runtime/broadcast.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// The desktop edition lays the destinations out as a side rail with shortcuts; the phone
// edition as a bottom bar. Every branch between the two asks this one question.
enum class ShellEdition { desktop, phone };
inline const rt::Provider<ShellEdition> shellEditionProvider{[](rt::Ref &) { return ShellEdition::desktop; }};

// The push service as the shell uses it: the targets of tapped notifications, the permission and
// the registration. None while no push service runs.
struct ShellPush {
    std::function<rt::Subscription(std::function<void(const PushTarget &)>)> listenTargets;
    std::function<QCoro::Task<PushPermissionStatus>()> refreshPermissionStatus;
    std::function<QCoro::Task<PushPermissionStatus>()> requestPermission;
    std::function<QCoro::Task<void>()> refreshRegistration;
};
inline const rt::Provider<std::optional<ShellPush>> shellPushProvider{[](rt::Ref &) { return std::optional<ShellPush>(); }};

// The desktop toast for new inbox activity (rate-limited by its sender).
inline const rt::Provider<std::function<void()>> desktopInboxChangedProvider{
    [](rt::Ref &) { return std::function<void()>([] {}); }};

// The desktop update check with its dialog, shown above `context`.
inline const rt::Provider<std::function<void(QObject *context)>> desktopUpdateCheckProvider{
    [](rt::Ref &) { return std::function<void(QObject *)>([](QObject *) {}); }};

// Opens the system's settings page of the application.
inline const rt::Provider<std::function<void()>> openAppSettingsProvider{
    [](rt::Ref &) { return std::function<void()>([] {}); }};

// The link that started the application, and the links that arrive later.
class AppLinkSource {
public:
    virtual ~AppLinkSource() = default;
    virtual QCoro::Task<std::optional<QUrl>> initialLink() = 0;
    virtual rt::Broadcast<QUrl> &links() = 0;
};

// A source that never has a link.
class NoAppLinks : public AppLinkSource {
public:
    QCoro::Task<std::optional<QUrl>> initialLink() override { co_return std::nullopt; }
    rt::Broadcast<QUrl> &links() override { return m_links; }

private:
    rt::Broadcast<QUrl> m_links;
};

inline const rt::Provider<std::shared_ptr<AppLinkSource>> appLinkSourceProvider{
    [](rt::Ref &) -> std::shared_ptr<AppLinkSource> { return std::make_shared<NoAppLinks>(); }};

// The branch director's bell: its scope and its feed (none while there is no scope).
inline const rt::Provider<std::optional<BranchCrmScope>> shellBellScopeProvider{
    [](rt::Ref &) { return std::optional<BranchCrmScope>(); }};
inline const auto shellBellFeedProvider = rt::FutureProvider<std::optional<NotificationFeed>>([](rt::Ref) -> QCoro::Task<std::optional<NotificationFeed>> {
                                              co_return std::nullopt;
                                          }).autoDispose();

} // namespace vudar
