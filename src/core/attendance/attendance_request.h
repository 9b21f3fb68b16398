#pragma once

// One call of the company ERP's attendance interface, shared by the attendance screens, the
// shell's attendance state and the check-in feed of the bell.

#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "core/network/api_client.h"

#include <QCoroTask>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar {

// The address of an attendance path on the configuration's API host.
QUrl attendanceUrl(const AppConfig &config, const QString &path);

// GET with `query` without a body, POST with the JSON body otherwise; bound to the session's
// principal and credential generation. Gives the "data" object of an answer whose "ok" is true.
// Only the company profile has attendance.
QCoro::Task<boost::json::object> attendanceRequest(std::shared_ptr<ApiClient> client, AppConfig config, QString path,
                                                   AuthSessionPtr session,
                                                   std::optional<boost::json::object> body = std::nullopt,
                                                   QueryItems query = {});

} // namespace vudar
