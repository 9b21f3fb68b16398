#pragma once

#include "runtime/shared.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

enum class PushPermissionStatus {
    enabled,      // notifications allowed
    notRequested, // the user has not been asked yet
    denied,       // the user refused
    unavailable,  // no push service, a failed read, or a stopped service
};

// The push service's authorisation states.
enum class PushAuthorizationState { authorized, provisional, notDetermined, denied, deniedPermanently };

PushPermissionStatus resolvePushPermissionStatus(PushAuthorizationState state);

using PermissionRead = std::function<QCoro::Task<PushPermissionStatus>()>;

// Reads the permission so that only the newest of overlapping reads counts: a read overtaken by a
// newer one does not publish, and answers with the newest completed result when that belongs to
// the newest read, else unavailable. Never fails.
class NotificationPermissionProbe {
public:
    NotificationPermissionProbe();

    QCoro::Task<PushPermissionStatus> refresh(PermissionRead read, std::function<void(PushPermissionStatus)> sink);

private:
    struct State {
        quint64 generation = 0;
        std::optional<std::pair<quint64, PushPermissionStatus>> latest;
    };
    static QCoro::Task<PushPermissionStatus> run(std::shared_ptr<State> state, PermissionRead read,
                                                 std::function<void(PushPermissionStatus)> sink);
    std::shared_ptr<State> m_state;
};

// Asks the user at most once at a time: concurrent requests share one run.
class NotificationPermissionPrompt {
public:
    QCoro::Task<PushPermissionStatus> request(std::function<QCoro::Task<void>()> beforePrompt, PermissionRead read,
                                              PermissionRead prompt);

    // The one prompt of the process.
    static NotificationPermissionPrompt &shared();

private:
    static QCoro::Task<PushPermissionStatus> run(std::function<QCoro::Task<void>()> beforePrompt, PermissionRead read,
                                                 PermissionRead prompt);
    static QCoro::Task<PushPermissionStatus> runThenForget(std::shared_ptr<rt::Shared<PushPermissionStatus>> slot,
                                                           std::function<QCoro::Task<void>()> beforePrompt,
                                                           PermissionRead read, PermissionRead prompt);
    std::shared_ptr<rt::Shared<PushPermissionStatus>> m_running = std::make_shared<rt::Shared<PushPermissionStatus>>();
};

} // namespace vudar
