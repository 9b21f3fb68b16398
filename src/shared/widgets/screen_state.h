#pragma once

// The life every screen's state object shares. A state is given its container handle by its
// page, takes its inputs (session, branch, ids) as properties until it starts, starts watching
// when the page is complete, and lets go of the container with the handle, since views may be
// torn down after their container:
//
//     class TeamSummaryState : public ScreenState {
//         ...
//         void setBranchId(qint64 id) { if (watching() || m_branchId == id) return; m_branchId = id; emit changed(); }
//     private:
//         void rebuild(rt::ProviderWatcher &w) override;   // reads and watches the providers
//     };

#include "runtime/broadcast.h"
#include "runtime/container_handle.h"
#include "runtime/handle_watcher.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace vudar {

class ScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container WRITE setContainer NOTIFY containerChanged REQUIRED)

public:
    // What the state does with a container given once it has started: a page keyed by its owner
    // keeps the one it started with; a card that outlives its host's container follows the new one.
    enum class OnNewContainer { Keep, Restart };
    struct Life {
        OnNewContainer onNewContainer = OnNewContainer::Keep;
        // The route the state's page is on asks mayLeave() before Escape or Back pops it.
        bool guardsPop = false;
        // foregroundChanged() runs on every move between resumed and not resumed while watching.
        bool followsForeground = false;
    };

    rt::ContainerHandle *container() const { return m_container; }
    void setContainer(rt::ContainerHandle *container);

    void classBegin() override {}
    void componentComplete() final;

signals:
    void containerChanged();

protected:
    explicit ScreenState(QObject *parent = nullptr) : ScreenState(Life{}, parent) {}
    explicit ScreenState(Life life, QObject *parent = nullptr);
    ~ScreenState() override;

    // Reads and watches the providers; runs at the start and whenever a watched one changes.
    virtual void rebuild(rt::ProviderWatcher &w) = 0;
    // Before each start of the watch, with the container it is about to watch: what a start takes
    // from it (the owner, a clock). A state that keeps its container starts once, and only with one.
    virtual void starting(rt::ProviderContainer &c) { Q_UNUSED(c); }
    // After each start of the watch, once its first build ran: what a start sets off (a load).
    virtual void started() {}
    // After the watcher was dropped because the container handle went, or a state that follows
    // its host's container was given none.
    virtual void containerGone() {}
    virtual bool mayLeave() const { return true; }
    virtual void foregroundChanged(bool resumed) { Q_UNUSED(resumed); }

    // Inputs are taken only until this turns true.
    bool watching() const { return bool(m_watch); }
    // The container while watching.
    rt::ProviderContainer *providers() const { return m_container && m_watch ? &m_container->container() : nullptr; }
    bool resumed() const;
    void rebuildNow() { m_watch.rebuild(); }
    // Once started, starts the watch again from the top, as a new container would: for an input
    // that a started state still takes.
    void restart();
    rt::HandleWatcher &watcher() { return m_watch; }
    const rt::HandleWatcher &watcher() const { return m_watch; }

private:
    void watch();

    Life m_life;
    QPointer<rt::ContainerHandle> m_container;
    rt::HandleWatcher m_watch;
    rt::Subscription m_lifecycle;
    bool m_started = false;
    bool m_resumed = true;
};

} // namespace vudar
