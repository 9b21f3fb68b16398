/*
 * Gives QML the signed-in user's name and a sign-out call, both fed by one container handle.
 */
#pragma once

#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vudar::shell {

// Stands in for the application shell until it exists: who is signed in, and signing out.
class ShellPlaceholderState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container WRITE setContainer NOTIFY containerChanged REQUIRED)
    Q_PROPERTY(QString userName READ userName NOTIFY userNameChanged)

public:
    explicit ShellPlaceholderState(QObject *parent = nullptr);
    ~ShellPlaceholderState() override;

    // Not owned. The QPointer turns null when the handle is destroyed, so check the result.
    rt::ContainerHandle *container() const { return m_container; }
    void setContainer(rt::ContainerHandle *container);
    QString userName() const { return m_userName; }

    Q_INVOKABLE void signOut();

    // Nothing can start here, since QML assigns the required container only after classBegin().
    void classBegin() override {}
    void componentComplete() override;

signals:
    void containerChanged();
    void userNameChanged();

private:
    QPointer<rt::ContainerHandle> m_container;
    // Exists from componentComplete() until the container handle is destroyed, and is null if no
    // container was set.
    std::unique_ptr<rt::ProviderWatcher> m_watcher;
    QString m_userName;
};

} // namespace vudar::shell
