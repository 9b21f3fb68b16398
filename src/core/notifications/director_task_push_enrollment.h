#pragma once

#include "core/models/auth_session.h"
#include "runtime/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

class ApiClient;

// Whether, and for which branch, the verified capabilities give the session task pushes: not
// settled while no verified capabilities exist; settled without a branch once the session is no
// longer the current one.
struct TaskPushGrant {
    std::optional<qint64> branchId;
    bool settled = false;
};
using TaskPushGrantReader = std::function<TaskPushGrant(const AuthSessionPtr &session)>;
using StoredOwnerReader = std::function<QCoro::Task<AuthSessionPtr>()>;
using InstallationHashSource = std::function<QCoro::Task<QString>()>;

// Enrols the device's push token with the ERP for a branch director's task pushes, keeps a
// receipt of the last confirmed enrolment and withdraws it when the director loses the right,
// changes branch or refuses notifications. Every operation runs after the previous one. Only the
// mobile platforms enrol: with another platform text nothing is ever sent.
class DirectorTaskPushEnrollment {
public:
    static constexpr int defaultVersionCode = 63;

    DirectorTaskPushEnrollment(std::shared_ptr<ApiClient> client, StoredOwnerReader ownerReader,
                               TaskPushGrantReader grant, InstallationHashSource installationHash, QString platform,
                               int versionCode = defaultVersionCode, std::shared_ptr<rt::Clock> clock = rt::Clock::system());
    ~DirectorTaskPushEnrollment();
    DirectorTaskPushEnrollment(const DirectorTaskPushEnrollment &) = delete;
    DirectorTaskPushEnrollment &operator=(const DirectorTaskPushEnrollment &) = delete;

    // Resolves when the device is enrolled (or already was); fails otherwise.
    QCoro::Task<void> upsert(QString token, bool force = false);
    QCoro::Task<void> reconcile();
    QCoro::Task<void> revokeInstallation();
    // Final: canRegister is false from now on, and the receipt goes in queue order.
    QCoro::Task<void> stop();

    bool canRegister(const AuthSessionPtr &session) const;
    // A fresh, confirmed enrolment for the session and its current branch.
    bool receiptIsCurrent(const AuthSessionPtr &session) const;
    bool hasReceipt() const;

    // Shared with the queued steps, which may outlive the enrolment object.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vudar
