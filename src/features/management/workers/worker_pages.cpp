/*
 * Builds the routes to the worker pages, passing the container, the session and any page arguments
 * as initial properties, and reads the access counters that callers compare before acting. The
 * property names are plain strings, so they must match those the QML pages declare.
 */
#include "features/management/workers/worker_pages.h"

#include "core/management/management_branch_selection.h"
#include "features/management/management_pages.h"

namespace vudar {

// The route name carries the id, so worker 42 gets "management/worker/42".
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
    // No id travels as 0, which the editor's setWorkerIdValue() turns back into "no worker", the
    // create form.
    return rt::Route::page(managementViewUrl("WorkerEditorPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(handle)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("workerId"), workerId.value_or(0)}},
                           QStringLiteral("management/worker-editor"));
}

rt::Route workerReconciliationRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session)
{
    return rt::Route::page(managementViewUrl("WorkerReconciliationPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(handle)},
                            {QStringLiteral("session"), QVariant::fromValue(session)}},
                           QStringLiteral("management/worker-reconciliation"));
}

// A plain read that subscribes to nothing; a caller that must react to a change has to watch the
// provider itself.
qint64 accessRevisionNow(rt::ProviderContainer *providers)
{
    return providers ? providers->read(managementAccessRevisionProvider) : -1;
}

qint64 accessInvalidationsNow(rt::ProviderContainer *providers)
{
    // The count lives on the notifier, not in the provider's value, hence the different read.
    return providers ? providers->read(managementAccessRevisionProvider.notifier())->invalidations() : -1;
}

} // namespace vudar
