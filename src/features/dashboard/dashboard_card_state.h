#pragma once

// What every card of the overview that watches providers shares: the container it is given and
// the watcher that rebuilds it.

#include "runtime/container_handle.h"
#include "runtime/handle_watcher.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>


namespace vudar {

class DashboardCardState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container WRITE setContainer NOTIFY changed REQUIRED)

public:
    explicit DashboardCardState(QObject *parent = nullptr) : QObject(parent) {}

    rt::ContainerHandle *container() const { return m_container; }
    void setContainer(rt::ContainerHandle *container)
    {
        if (m_container == container)
            return;
        m_container = container;
        emit changed();
        if (m_started)
            start();
    }

    void classBegin() override {}
    void componentComplete() override
    {
        m_started = true;
        started();
        start();
    }

signals:
    void changed();

protected:
    virtual void rebuild(rt::ProviderWatcher &w) = 0;
    // Once, before the first build, with the container when there is one.
    virtual void started() {}
    void rebuildNow() { m_watch.rebuild(); }
    rt::ProviderContainer *providers() const { return m_container ? &m_container->container() : nullptr; }
    QPointer<rt::ContainerHandle> m_container;

private:
    void start() { m_watch.start(m_container, this, [this](rt::ProviderWatcher &w) { rebuild(w); }); }

    rt::HandleWatcher m_watch;
    bool m_started = false;
};

} // namespace vudar
