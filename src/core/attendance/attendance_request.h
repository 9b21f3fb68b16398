#pragma once

// One call of the company ERP's attendance interface, shared by the attendance screens, the
// shell's attendance state, the check-in feed of the bell and the branch tools.

#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "core/network/api_client.h"

#include <QCoroTask>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// What a call adds to its path and session. Not an aggregate: name it in a statement of its own
// before awaiting the call.
struct AttendanceCall {
    AttendanceCall() = default;

    // Its presence makes the call a POST (a PUT for a settings write); the query then goes unsent.
    std::optional<boost::json::value> body;
    QueryItems query;
    // The branch a director or regional head reviews (team and queue views).
    std::optional<qint64> reviewBranch;
    // The branch whose attendance settings are read or written; wins over reviewBranch.
    std::optional<qint64> settingsBranch;
    bool updateSettings = false;
    // The answer is kept whole (see ApiRequestOptions::decodeIntoArena).
    bool decodeIntoArena = false;
    // Runs immediately before a capture submission leaves; an ApiFailure it throws stops it.
    std::function<void()> beforeCaptureDispatch;
};

// The address of an attendance path on the configuration's API host.
QUrl attendanceUrl(const AppConfig &config, const QString &path);

// The request the gateway hands to the client for this call (headers, method, options), without
// sending it. Throws the profile refusal outside the company profile.
ApiRequest attendanceApiRequest(const AppConfig &config, const QString &path, const AuthSessionPtr &session,
                                AttendanceCall call);

// Bound to the session's principal and credential generation when one is given. Gives a copy of
// the "data" map of an answer whose "ok" is true; a call made for a branch must be answered for
// that very branch. Only the company profile has attendance.
QCoro::Task<boost::json::object> attendanceRequest(std::shared_ptr<ApiClient> client, AppConfig config, QString path,
                                                   AuthSessionPtr session, AttendanceCall call);
QCoro::Task<boost::json::object> attendanceRequest(std::shared_ptr<ApiClient> client, AppConfig config, QString path,
                                                   AuthSessionPtr session,
                                                   std::optional<boost::json::object> body = std::nullopt,
                                                   QueryItems query = {});

// A leave of either kind; any other value, letter case included, is not.
bool isAttendanceLeaveRequest(const boost::json::value *type);
bool isAttendanceLeaveRequest(const QString &type);

} // namespace vudar
