/*
 * Opens the detail page of one branch task by pushing a route on the navigator found from the
 * caller's context, with the container, both ids and the session's principal as page properties.
 */
#include "core/internal/branch_internal_services.h"

#include "runtime/navigator.h"

#include <QPointer>
#include <QVariant>

namespace vudar {

QUrl branchTaskDetailPage()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Internal/BranchTaskDetail.qml"));
}

QCoro::Task<> openBranchTaskNotificationDetail(QObject *context, rt::ContainerHandle *container, AuthSessionPtr session,
                                               InternalNotificationTarget target)
{
    QPointer<rt::Navigator> navigator = rt::Navigator::of(context);
    // The ids are dereferenced below only because this test passed; without a target the call ends
    // quietly.
    if (!navigator || !container || !target.branchId || !target.taskId)
        co_return;
    QVariantMap properties{
        {QStringLiteral("container"), QVariant::fromValue(container)},
        {QStringLiteral("branchId"), *target.branchId},
        {QStringLiteral("taskId"), *target.taskId},
        {QStringLiteral("principal"), session ? session->principalNamespace() : QString()},
    };
    // Branch 7 and task 42 give "branch-task/7/42".
    const QString name = QStringLiteral("branch-task/%1/%2").arg(*target.branchId).arg(*target.taskId);
    co_await navigator->push(rt::Route::page(branchTaskDetailPage(), std::move(properties), name));
}

} // namespace vudar
