#pragma once

// Notification targets as the QML side carries them (maps of texts and numbers).

#include "core/models/app_notification.h"

#include <QVariant>

#include <optional>

namespace vudar {

QVariant toVariant(const InternalNotificationTarget &target);
QVariant toVariant(const SmartAttendanceTarget &target);
std::optional<InternalNotificationTarget> internalTargetFrom(const QVariant &value);
std::optional<SmartAttendanceTarget> attendanceTargetFrom(const QVariant &value);

} // namespace vudar
