/*
 * Opens the task sheets and turns what they close with into typed results. Each opener finds the
 * navigator above the view, builds an InternalTaskContext with the transport, the session and the
 * sheet's own inputs, and waits for the modal sheet. The context is the sheet's single property,
 * so whatever the sheet needs must be set on it before the route is shown. Afterwards the context
 * is released and a dismissed sheet becomes false or none.
 */
#include "features/internal/tasks/internal_task_sheets.h"

#include "runtime/navigator.h"

namespace vudar::internal {

namespace {

QUrl sheetUrl(const char *name)
{
    // The name is an ASCII literal naming a QML file inside the module's resource folder.
    return QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Internal/") + QLatin1String(name));
}

// The context lives as long as the sheet that shows it, and no longer than its opener's view.
QVariantMap sheetProperties(InternalTaskContext *context)
{
    return {{QStringLiteral("context"), QVariant::fromValue(context)}};
}

} // namespace

InternalTaskContext::InternalTaskContext(rt::ContainerHandle *container, std::shared_ptr<InternalTaskTransport> transport,
                                         AuthSessionPtr session, QObject *parent)
    : QObject(parent), m_container(container), m_transport(std::move(transport)), m_session(std::move(session))
{
}

QCoro::Task<> openInternalTasks(QObject *view, rt::ContainerHandle *container, std::shared_ptr<InternalTaskTransport> transport,
                                AuthSessionPtr session, std::function<void()> onChanged, InternalTaskContext::LoadTasks loadTasks,
                                InternalTaskContext::CreateTask onCreate, InternalTaskContext::PagedTasks pagedTasks)
{
    QPointer<rt::Navigator> navigator = rt::Navigator::of(view);
    // Without a navigator or a container no context is made, and the caller sees the same outcome
    // as for a sheet closed without a result.
    if (!navigator || !container)
        co_return;
    // The view is the parent, so destroying the view during the wait deletes the context too. The
    // QPointer then turns null and the cleanup below skips it.
    QPointer<InternalTaskContext> context = new InternalTaskContext(container, std::move(transport), std::move(session), view);
    context->onChanged = std::move(onChanged);
    context->loadTasks = std::move(loadTasks);
    context->onCreate = std::move(onCreate);
    context->pagedTasks = std::move(pagedTasks);
    rt::SheetOptions options;
    options.heightFraction = 0.78;
    rt::Route sheet = rt::Route::page(sheetUrl("InternalTasksSheet.qml"), sheetProperties(context), QStringLiteral("internal/tasks"));
    co_await navigator->showModalBottomSheet(std::move(sheet), options);
    // Deferred deletion lets bindings of the closing sheet finish with the context before it goes.
    if (context)
        context->deleteLater();
}

QCoro::Task<bool> openInternalTaskDetail(QObject *view, rt::ContainerHandle *container,
                                         std::shared_ptr<InternalTaskTransport> transport, AuthSessionPtr session,
                                         InternalTask task)
{
    QPointer<rt::Navigator> navigator = rt::Navigator::of(view);
    if (!navigator || !container)
        co_return false;
    QPointer<InternalTaskContext> context = new InternalTaskContext(container, std::move(transport), std::move(session), view);
    // The sheet gets its own copy of the task, so a list reloaded underneath does not alter what
    // is being edited.
    context->task = std::move(task);
    rt::Route sheet = rt::Route::page(sheetUrl("InternalTaskDetailSheet.qml"), sheetProperties(context),
                                      QStringLiteral("internal/task"));
    const QVariant result = co_await navigator->showModalBottomSheet(std::move(sheet));
    if (context)
        context->deleteLater();
    // A sheet dismissed without a result gives an invalid value, which converts to false, so the
    // caller reloads nothing.
    co_return result.toBool();
}

QCoro::Task<std::optional<InternalTask>> openInternalTaskComposer(QObject *view, rt::ContainerHandle *container,
                                                                  std::shared_ptr<InternalTaskTransport> transport,
                                                                  AuthSessionPtr session,
                                                                  std::optional<InternalMessage> related)
{
    QPointer<rt::Navigator> navigator = rt::Navigator::of(view);
    if (!navigator || !container)
        co_return std::nullopt;
    QPointer<InternalTaskContext> context = new InternalTaskContext(container, std::move(transport), std::move(session), view);
    // None starts a blank task. A message supplies the composer's first description and the id
    // that links the new task to it.
    context->related = std::move(related);
    rt::Route sheet = rt::Route::page(sheetUrl("InternalTaskComposerSheet.qml"), sheetProperties(context),
                                      QStringLiteral("internal/compose-task"));
    const QVariant result = co_await navigator->showModalBottomSheet(std::move(sheet));
    if (context)
        context->deleteLater();
    // Testing the type tells a created task from a dismissal; value() alone would return a
    // default-built task with an empty id.
    if (!result.canConvert<InternalTask>())
        co_return std::nullopt;
    co_return result.value<InternalTask>();
}

QCoro::Task<std::optional<InternalMember>> pickInternalMember(QObject *view, rt::ContainerHandle *container,
                                                              std::shared_ptr<InternalTaskTransport> transport,
                                                              AuthSessionPtr session)
{
    QPointer<rt::Navigator> navigator = rt::Navigator::of(view);
    if (!navigator || !container)
        co_return std::nullopt;
    // The picker needs no inputs beyond transport and session, so no further field is set.
    QPointer<InternalTaskContext> context = new InternalTaskContext(container, std::move(transport), std::move(session), view);
    rt::SheetOptions options;
    options.heightFraction = 0.72;
    rt::Route sheet = rt::Route::page(sheetUrl("InternalMemberPicker.qml"), sheetProperties(context),
                                      QStringLiteral("internal/members"));
    const QVariant result = co_await navigator->showModalBottomSheet(std::move(sheet), options);
    if (context)
        context->deleteLater();
    // As in the composer, a value of another type or no value at all means that nobody was chosen.
    if (!result.canConvert<InternalMember>())
        co_return std::nullopt;
    co_return result.value<InternalMember>();
}

} // namespace vudar::internal
