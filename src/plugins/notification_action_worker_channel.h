#pragma once

#include <QByteArray>

#include <functional>

namespace vudar::plugins {

// The native side of "vn.zoviri.vudar/notification_action_worker" in the program's headless mode:
// "takeAction" answers the one pending action, given as a JSON object ({"data": {…}, "action":
// "kvo_reply" | "kvo_read", "input": "…"}); an empty input or null means that none is pending.
// "finishAction" reports whether the action was carried out.
void installNotificationActionWorkerChannel(std::function<QByteArray()> readPending, std::function<void(bool)> report);
// The action from standard input (read to its end), the outcome to standard output as a line
// "true" or "false".
void registerNotificationActionWorkerChannel();

} // namespace vudar::plugins
