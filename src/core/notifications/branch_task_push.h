#pragma once

#include "core/models/auth_session.h"
#include "core/notifications/push_common.h"

#include <QCoroTask>
#include <QString>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar {

class ApiClient;

// A push about a task of a branch's internal room, sent to the branch director. A data-only
// message with a closed schema of exactly seven text members; anything else is not one.
struct BranchTaskPush {
    QString type;
    QString eventId;
    QString userId;
    QString taskId;
    qint64 internalBranchId = 0;

    static std::optional<BranchTaskPush> tryParse(const boost::json::object &map);
    // The type, trimmed and in lower case, names a branch task event (any of its kinds).
    static bool isEvent(const QString &type);

    // For a session of the company profile, workspace "1" and the push's user.
    bool belongsTo(const AuthSession &session) const;

    // What makes one alert unique on a device: scheme, profile, workspace, user, branch (a
    // number), task and event.
    boost::json::array deduplicationParts() const;
    // The seven members; parses back into an equal record.
    boost::json::object toJson() const;

    bool operator==(const BranchTaskPush &) const = default;
};

// Asks the backend, as `session`, whether the user still gets task pushes for the push's branch
// and whether the task is in that branch. False on every failure, refusal or after 7 seconds, and
// whenever `stillOwns` says no; never throws.
QCoro::Task<bool> verifyBranchTaskPush(std::shared_ptr<ApiClient> client, AuthSessionPtr session, BranchTaskPush push,
                                       OwnershipCheck stillOwns);

} // namespace vudar
