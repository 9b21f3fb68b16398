/*
 * Converts notification targets to maps for QML and reads them back. The way back treats the map
 * as unchecked input and returns nothing when it does not describe a usable target.
 */
#include "features/shell/shell_targets.h"

#include <QVariantMap>

namespace vudar {

QVariant toVariant(const InternalNotificationTarget &target)
{
    QVariantMap map;
    // An absent id keeps its key with an invalid value, which textAt reads back as absent.
    map.insert(QStringLiteral("messageId"), target.messageId ? QVariant(*target.messageId) : QVariant());
    map.insert(QStringLiteral("taskId"), target.taskId ? QVariant(*target.taskId) : QVariant());
    map.insert(QStringLiteral("branchId"), target.branchId ? QVariant(*target.branchId) : QVariant());
    return map;
}

QVariant toVariant(const SmartAttendanceTarget &target)
{
    return QVariantMap{{QStringLiteral("employeeId"), target.employeeId}, {QStringLiteral("workDate"), target.workDate}};
}

namespace {
// Missing, null and empty values all count as absent.
std::optional<QString> textAt(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
} // namespace

std::optional<InternalNotificationTarget> internalTargetFrom(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    InternalNotificationTarget target;
    target.messageId = textAt(map, QStringLiteral("messageId"));
    target.taskId = textAt(map, QStringLiteral("taskId"));
    // Read through text, so a number and its digits are both accepted: 12 and "12" give branch 12.
    // A branch that is present but unusable, such as "abc" or 0, rejects the whole target;
    // dropping just the branch would turn it into a workspace target.
    if (const std::optional<QString> branch = textAt(map, QStringLiteral("branchId"))) {
        bool ok = false;
        const qint64 id = branch->toLongLong(&ok);
        if (!ok || id < 1)
            return std::nullopt;
        target.branchId = id;
    }
    return target;
}

std::optional<SmartAttendanceTarget> attendanceTargetFrom(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    // Missing entries arrive as empty texts, and forEmployeeDate decides whether the pair makes a
    // target.
    return SmartAttendanceTarget::forEmployeeDate(map.value(QStringLiteral("employeeId")).toString(),
                                                  map.value(QStringLiteral("workDate")).toString());
}

} // namespace vudar
