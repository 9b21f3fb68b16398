#pragma once

// What the notification centre sends of its own, one small seam each whose default is the real
// service, so that a test can put its own in its place. Its feeds are the graph's own providers:
// `notificationsProvider`, `branchCrmBellFeedProvider` and `smartAttendanceFeedProvider`.

#include "core/branch_crm/branch_crm_scope.h"
#include "core/models/auth_session.h"
#include "runtime/container_handle.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

namespace vudar {

// Marks one check-in or check-out event read (the server's event id) for the session.
using AttendanceEventMarker = std::function<QCoro::Task<>(AuthSessionPtr session, QString eventId)>;

// Opens a branch CRM conversation of the bell on the navigator above `context` and completes when
// it closes; nothing happens once `scope` is no longer the current one.
using BranchCrmConversationOpener = std::function<QCoro::Task<>(QObject *context, rt::ContainerHandle *container,
                                                                BranchCrmScope scope, QString conversationId)>;

namespace build {
AttendanceEventMarker attendanceEventMarker(rt::Ref &ref);
BranchCrmConversationOpener branchCrmConversationOpener(rt::Ref &ref);
} // namespace build

// POST "/smart/notifications/read" of the attendance interface with the event id.
inline const rt::Provider<AttendanceEventMarker> attendanceEventMarkerProvider{build::attendanceEventMarker};

// The branch CRM detail page of the conversation, in its inbox section.
inline const rt::Provider<BranchCrmConversationOpener> branchCrmConversationOpenerProvider{build::branchCrmConversationOpener};

} // namespace vudar
