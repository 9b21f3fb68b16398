#pragma once

#include "runtime/container_handle.h"
#include "runtime/handle_watcher.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vudar {

// The branch a branch director works in, as the selection above the branch CRM lists shows it:
// the selection of this session's owner only.
class ManagementBranchSelectorState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container WRITE setContainer NOTIFY containerChanged REQUIRED)
    Q_PROPERTY(bool hasBranch READ hasBranch NOTIFY changed)
    Q_PROPERTY(QString branchName READ branchName NOTIFY changed)

public:
    explicit ManagementBranchSelectorState(QObject *parent = nullptr) : QObject(parent) {}

    rt::ContainerHandle *container() const { return m_container; }
    void setContainer(rt::ContainerHandle *container);
    bool hasBranch() const { return !m_name.isEmpty(); }
    QString branchName() const { return m_name; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void containerChanged();
    void changed();

private:
    QPointer<rt::ContainerHandle> m_container;
    rt::HandleWatcher m_watch;
    QString m_name;
};

} // namespace vudar
