#include "features/management/workers/worker_pages.h"

#include "features/management/management_pages.h"

namespace vudar {

rt::Route workerDetailRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, qint64 workerId, bool created)
{
    return rt::Route::page(managementViewUrl("WorkerDetailPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(handle)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("workerId"), workerId},
                            {QStringLiteral("created"), created}},
                           QStringLiteral("management/worker/") + QString::number(workerId));
}

rt::Route workerEditorRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, std::optional<qint64> workerId)
{
    Q_UNUSED(handle);
    Q_UNUSED(session);
    return managementPlaceholderRoute(workerId ? QStringLiteral("Chỉnh sửa hồ sơ") : QStringLiteral("Thêm lao động"),
                                      QStringLiteral("management/worker-editor"));
}

rt::Route workerReconciliationRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session)
{
    Q_UNUSED(handle);
    Q_UNUSED(session);
    return managementPlaceholderRoute(QStringLiteral("Đối soát chi nhánh"), QStringLiteral("management/worker-reconciliation"));
}

} // namespace vudar
