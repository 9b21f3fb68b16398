#pragma once

// The task sheets of both room kinds: the list, the detail, the composer and the member picker.
// They reach the server only through the transport they are given, and each shows its content
// only inside the owner gate of the session it was opened for.

#include "core/internal/internal_repository.h"
#include "core/models/auth_session.h"
#include "runtime/container_handle.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vudar::internal {

// What a sheet was opened with: the transport, the session and, for the list, its loaders.
class InternalTaskContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by whoever opens a task sheet.")
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container CONSTANT)
    Q_PROPERTY(QVariant sessionValue READ sessionValue CONSTANT)
public:
    using LoadTasks = std::function<QCoro::Task<QList<InternalTask>>()>;
    // A page of tasks before a task id (none for the first page) and the cursor of the next one.
    struct TaskPage {
        std::optional<QString> cursor;
        QList<InternalTask> tasks;
    };
    using PagedTasks = std::function<QCoro::Task<TaskPage>(std::optional<QString> before)>;
    // Opens a composer from the view; true when a task was created.
    using CreateTask = std::function<QCoro::Task<bool>(QObject *view)>;

    InternalTaskContext(rt::ContainerHandle *container, std::shared_ptr<InternalTaskTransport> transport,
                        AuthSessionPtr session, QObject *parent = nullptr);

    rt::ContainerHandle *container() const { return m_container; }
    const std::shared_ptr<InternalTaskTransport> &transport() const { return m_transport; }
    const AuthSessionPtr &session() const { return m_session; }
    QVariant sessionValue() const { return QVariant::fromValue(m_session); }

    LoadTasks loadTasks;
    // Where the list pages; none reads the whole list with loadTasks.
    PagedTasks pagedTasks;
    // None when the user may not create tasks here.
    CreateTask onCreate;
    std::function<void()> onChanged;
    // The task a detail sheet shows, the message a composer starts from.
    std::optional<InternalTask> task;
    std::optional<InternalMessage> related;

private:
    QPointer<rt::ContainerHandle> m_container;
    std::shared_ptr<InternalTaskTransport> m_transport;
    AuthSessionPtr m_session;
};

// The list "Công việc của tôi"; completes when it closes.
QCoro::Task<> openInternalTasks(QObject *view, rt::ContainerHandle *container, std::shared_ptr<InternalTaskTransport> transport,
                                AuthSessionPtr session, std::function<void()> onChanged, InternalTaskContext::LoadTasks loadTasks,
                                InternalTaskContext::CreateTask onCreate = {}, InternalTaskContext::PagedTasks pagedTasks = {});
// True only when the sheet closed after a change was saved.
QCoro::Task<bool> openInternalTaskDetail(QObject *view, rt::ContainerHandle *container,
                                         std::shared_ptr<InternalTaskTransport> transport, AuthSessionPtr session,
                                         InternalTask task);
// The created task, or none when dismissed.
QCoro::Task<std::optional<InternalTask>> openInternalTaskComposer(QObject *view, rt::ContainerHandle *container,
                                                                  std::shared_ptr<InternalTaskTransport> transport,
                                                                  AuthSessionPtr session,
                                                                  std::optional<InternalMessage> related);
// The chosen member, or none when dismissed.
QCoro::Task<std::optional<InternalMember>> pickInternalMember(QObject *view, rt::ContainerHandle *container,
                                                              std::shared_ptr<InternalTaskTransport> transport,
                                                              AuthSessionPtr session);

} // namespace vudar::internal
