#pragma once

#include "core/models/app_notification.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QString>
#include <boost/json/object.hpp>

namespace vudar {

namespace build {
QCoro::Task<boost::json::object> attendanceMonth(rt::Ref ref, QString month);
QCoro::Task<NotificationFeed> smartAttendanceFeed(rt::Ref ref);
} // namespace build

// The attendance month views, one per month ("yyyy-MM"). The attendance pages fill them in; until
// they do, a month is an empty view. Reloaded by invalidating the whole family.
inline const auto attendanceProvider =
    rt::FutureProvider<boost::json::object>::family<QString>(build::attendanceMonth).autoDispose();

// The verified check-in and check-out events of the smart attendance, as a notification feed. An
// empty feed offline, signed out, outside the company profile and after any failure.
inline const auto smartAttendanceFeedProvider = rt::FutureProvider<NotificationFeed>(build::smartAttendanceFeed).autoDispose();

// The events of an answer of the smart notifications: known ids once each, check-in and check-out
// types only, each with its attendance target.
NotificationFeed smartAttendanceFeedOf(const boost::json::object &data);

} // namespace vudar
