#pragma once

#include <QDateTime>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <vector>

namespace vudar {

// The internal room message or task that a notification or push opens. A message of the company
// room or, with a branch id, of that branch's room; a company task or, with a branch id, a
// branch task.
struct InternalNotificationTarget {
    std::optional<QString> messageId;
    std::optional<QString> taskId;
    std::optional<qint64> branchId;

    // The raw values may each be absent (nullptr; JSON null counts as absent). A branch value that
    // is given must be a valid branch id, or there is no target at all.
    static std::optional<InternalNotificationTarget> fromValues(const QString &type,
                                                                const boost::json::value *messageId,
                                                                const boost::json::value *taskId,
                                                                const boost::json::value *branchId);

    bool operator==(const InternalNotificationTarget &) const = default;
};

// The attendance day of one employee that a check-in or check-out notification opens.
struct SmartAttendanceTarget {
    QString employeeId;
    QString workDate; // yyyy-MM-dd

    static bool isEvent(const QString &type);
    static std::optional<SmartAttendanceTarget> fromValues(const QString &type, const boost::json::value *employeeId,
                                                           const boost::json::value *workDate);
    // Also used by attendance screens for a detail target of their own values.
    static std::optional<SmartAttendanceTarget> forEmployeeDate(const QString &employeeId, const QString &workDate);
    static std::optional<SmartAttendanceTarget> forEmployeeDate(const boost::json::value *employeeId,
                                                                const boost::json::value *workDate);

    bool operator==(const SmartAttendanceTarget &) const = default;
};

// One item of a notification list. Read only: it is never written back.
struct AppNotification {
    QString id;
    QString type;
    QString summary = QStringLiteral("Thông báo");
    std::optional<QString> conversationId;
    std::optional<QString> leadId;
    std::optional<InternalNotificationTarget> internalTarget;
    std::optional<SmartAttendanceTarget> attendanceTarget;
    QDateTime createdAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    std::optional<QDateTime> readAt; // absent while unread

    static AppNotification fromJson(const boost::json::object &map);
};

// A loaded notification list.
struct NotificationFeed {
    std::vector<AppNotification> items;
    qint64 unreadCount = 0;
    // Set when the list, or one merged into it, was an offline snapshot.
    bool fromSnapshot = false;
    std::optional<QDateTime> snapshotAt;
    // Shown above the list when the internal notifications could not be loaded.
    std::optional<QString> internalWarning;
};

} // namespace vudar
