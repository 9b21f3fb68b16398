#pragma once

#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vudar::internal {

// Whether the signed-in session enters the company room, and the key its room is made for: a
// change of principal, credential generation, device or role makes a fresh room.
class InternalScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container WRITE setContainer NOTIFY changed REQUIRED)
    Q_PROPERTY(bool showRoom READ showRoom NOTIFY changed)
    Q_PROPERTY(QString roomKey READ roomKey NOTIFY changed)
    Q_PROPERTY(QString lockText READ lockText NOTIFY changed)

public:
    using QObject::QObject;
    rt::ContainerHandle *container() const { return m_container; }
    void setContainer(rt::ContainerHandle *container);
    bool showRoom() const { return m_showRoom; }
    QString roomKey() const { return m_roomKey; }
    QString lockText() const { return m_lockText; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();

private:
    void watch(rt::ProviderWatcher &w);

    QPointer<rt::ContainerHandle> m_container;
    std::unique_ptr<rt::ProviderWatcher> m_watcher;
    bool m_showRoom = false;
    QString m_roomKey;
    QString m_lockText;
};

} // namespace vudar::internal
