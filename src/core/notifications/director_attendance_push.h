#pragma once

#include "core/network/api_client.h"
#include "core/notifications/notification_permission.h"
#include "core/notifications/push_common.h"

#include <QCoroTask>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar {

// A branch director's general push registration is the attendance-push registration of the
// device, which the ERP must confirm explicitly. Resolves once it has; fails otherwise, with
// DirectorAttendanceRegistrationConflict for a 409 answer. With `checkFirst` (the same token was
// registered for the same session a moment ago) a device already registered with this version is
// not registered again.
QCoro::Task<void> registerDirectorAttendanceDevice(std::shared_ptr<ApiClient> client, boost::json::object body,
                                                   RequestOptions options, PermissionRead permission, bool checkFirst,
                                                   OwnershipCheck stillCurrent);

// True when the ERP says the device is registered with `versionCode`, false when it confirms it
// is not, none without a confirmed answer. A failed request fails.
QCoro::Task<std::optional<bool>> checkDirectorAttendanceDevice(std::shared_ptr<ApiClient> client, RequestOptions options,
                                                               QString platform, OwnershipCheck stillCurrent,
                                                               int versionCode);

} // namespace vudar
