#pragma once

#include "core/notifications/conversation_action.h"

#include <QCoroTask>

namespace vudar::app {

inline const QString kNotificationActionWorkerChannel = QStringLiteral("vn.zoviri.vudar/notification_action_worker");

// Carries out the one action that the native side holds for a conversation notification: takes it
// over the worker channel, runs it and reports whether it was carried out. An error of takeAction
// or of the action's handler ends it with that error, and nothing is reported.
QCoro::Task<void> notificationActionMain(NotificationActionContext context = {});

// The same, run to its end on a local event loop without a window: 0 once the outcome was
// reported, 1 when it ended with an error (one line on standard error, never the action's data).
int runNotificationActionMain(NotificationActionContext context = {});

} // namespace vudar::app
