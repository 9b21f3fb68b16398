#pragma once

#include "core/notifications/local_notifications.h"
#include "runtime/clock.h"

#include <QCoroTask>
#include <QDateTime>

#include <memory>
#include <optional>

namespace vudar {

// The desktop toast for new inbox activity while the window is in the background, at most one
// attempt per 12 seconds. The shell owns one. UI thread only.
class DesktopNotifications {
public:
    static constexpr int kToastId = 3;
    static constexpr qint64 kGateSeconds = 12;

    explicit DesktopNotifications(std::shared_ptr<LocalNotifications> facility = LocalNotifications::platform(),
                                  std::shared_ptr<rt::Clock> clock = rt::Clock::system());

    // Shows "Inbox có cập nhật mới." unless an attempt was made less than 12 whole seconds ago.
    // The time is taken and recorded before anything waits, so events that come together make
    // one toast. A facility that did not start is started again on the next attempt. Completes
    // when the toast was shown, skipped or failed; never fails.
    QCoro::Task<void> inboxChanged();

private:
    struct State {
        std::shared_ptr<LocalNotifications> facility;
        std::shared_ptr<rt::Clock> clock;
        bool initialized = false;
        std::optional<QDateTime> lastAttempt;
    };
    static QCoro::Task<void> toast(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace vudar
