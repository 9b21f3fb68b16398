#pragma once

#include "core/models/app_notification.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QHashFunctions>
#include <QString>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar {

// One month view: the month ("yyyy-MM"), the requests' page, the team's status filter and the
// scope ("self" or "team").
struct AttendanceMonthKey {
    QString month;
    int page = 1;
    std::optional<QString> requestStatus;
    QString scope = QStringLiteral("self");
    bool operator==(const AttendanceMonthKey &) const = default;
};

inline size_t qHash(const AttendanceMonthKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.month, key.page, key.requestStatus.value_or(QString()), key.requestStatus.has_value(),
                      key.scope);
}

namespace build {
QCoro::Task<std::shared_ptr<const boost::json::object>> attendanceMonth(rt::Ref ref, AttendanceMonthKey key);
QCoro::Task<NotificationFeed> smartAttendanceFeed(rt::Ref ref);
} // namespace build

// The attendance month views, 30 requests a page. Reloaded by invalidating the whole family, and
// when the session or the management access changes. Shared, never copied: readers see the one
// decoded answer, and may tell a new answer by its address.
inline const auto attendanceProvider =
    rt::FutureProvider<std::shared_ptr<const boost::json::object>>::family<AttendanceMonthKey>(build::attendanceMonth).autoDispose();

// The verified check-in and check-out events of the smart attendance, as a notification feed. An
// empty feed offline or while connectivity is not known, signed out, outside the company profile
// and after any failure.
inline const auto smartAttendanceFeedProvider = rt::FutureProvider<NotificationFeed>(build::smartAttendanceFeed).autoDispose();

// The events of an answer of the smart notifications: known ids once each, check-in and check-out
// types only, each with its attendance target.
NotificationFeed smartAttendanceFeedOf(const boost::json::object &data);

} // namespace vudar
