#pragma once

#include "core/storage/secure_token_store.h"
#include "runtime/broadcast.h"
#include "runtime/container_handle.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace vudar::rt {
class ProviderContainer;
}

namespace vudar::app {

// Settles which backend profile the process works with before anything else touches secure
// storage or the network, then creates the one provider container of the interactive process.
// Restoring → ready, or → failed; failed goes back to restoring on "Thử lại" or on a return
// to the application. Ready is final. The view of the ready state gets the container through
// containerHandle and passes it on to its pages.
class BackendProfileHostState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int storageTimeoutMs READ storageTimeoutMs WRITE setStorageTimeoutMs NOTIFY storageTimeoutMsChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(vudar::rt::ContainerHandle *containerHandle READ containerHandle NOTIFY statusChanged)

public:
    enum class Status { Restoring, Failed, Ready };
    Q_ENUM(Status)

    explicit BackendProfileHostState(QObject *parent = nullptr);
    ~BackendProfileHostState() override;

    int storageTimeoutMs() const { return int(m_storageTimeout.count()); }
    void setStorageTimeoutMs(int ms);
    Status status() const { return m_status; }

    // Exist only in the ready state, for the rest of this object's life; the handle goes first.
    rt::ProviderContainer *container() const { return m_container.get(); }
    rt::ContainerHandle *containerHandle() const { return m_containerHandle.get(); }

    Q_INVOKABLE void retryRestore();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void storageTimeoutMsChanged();
    void statusChanged();

private:
    static QCoro::Task<> restoreSelection(QPointer<BackendProfileHostState> self, SecureTokenStore preferences,
                                          std::chrono::milliseconds limit);
    void start();
    void setStatus(Status status);
    void becomeReady();

    std::chrono::milliseconds m_storageTimeout{8000};
    Status m_status = Status::Restoring;
    std::optional<SecureTokenStore> m_preferences;
    std::unique_ptr<rt::ProviderContainer> m_container;
    // After the container, so that it is destroyed before it: views that outlive this object
    // hear of it through the handle's destroyed() while the container still exists.
    std::unique_ptr<rt::ContainerHandle> m_containerHandle;
    rt::Subscription m_lifecycle;
    bool m_started = false;
};

} // namespace vudar::app
