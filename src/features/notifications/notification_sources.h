#pragma once

// Where the notification centre reads its feeds and sends what it marks, one small seam each, so
// that the services that own them can take their place without touching the screen.

#include "core/branch_crm/branch_crm_scope.h"
#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "runtime/navigator.h"
#include "runtime/provider.h"

#include <QCoroTask>

#include <functional>

namespace vudar {

namespace build {
QCoro::Task<NotificationFeed> notificationCentreFeed(rt::Ref ref);
} // namespace build

// The signed-in user's notifications: an empty feed for a branch director, whose bell replaces
// it; otherwise the general and internal feeds of the insights repository.
inline const auto notificationCentreFeedProvider =
    rt::FutureProvider<NotificationFeed>(build::notificationCentreFeed).autoDispose();

// The verified check-in and check-out events. Empty until the attendance services provide it.
inline const auto notificationCentreAttendanceFeedProvider =
    rt::FutureProvider<NotificationFeed>([](rt::Ref) -> QCoro::Task<NotificationFeed> { co_return NotificationFeed(); })
        .autoDispose();

// Marks one check-in or check-out event read (the server's event id) for the session.
using AttendanceEventMarker = std::function<QCoro::Task<>(AuthSessionPtr session, QString eventId)>;
QCoro::Task<> markAttendanceEventRead(rt::ProviderContainer &container, AuthSessionPtr session, QString eventId);
inline const rt::Provider<AttendanceEventMarker> attendanceEventMarkerProvider{[](rt::Ref &ref) -> AttendanceEventMarker {
    rt::ProviderContainer *container = &ref.container();
    return [container](AuthSessionPtr session, QString eventId) {
        return markAttendanceEventRead(*container, std::move(session), std::move(eventId));
    };
}};

// Opens a branch CRM conversation of the bell on `navigator` and completes when it closes.
using BranchCrmConversationOpener =
    std::function<QCoro::Task<>(rt::Navigator *navigator, BranchCrmScope scope, QString conversationId)>;
inline const rt::Provider<BranchCrmConversationOpener> branchCrmConversationOpenerProvider{
    [](rt::Ref &) -> BranchCrmConversationOpener {
        return [](rt::Navigator *, BranchCrmScope, QString) -> QCoro::Task<> { co_return; };
    }};

} // namespace vudar
