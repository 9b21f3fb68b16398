/*
 * Drives a state object from page completion through container changes to teardown.
 * componentComplete() starts the watch once, after the inputs are set, and watch() is the single
 * path for that start and each restart, calling starting(), then the first build, then started().
 * Foreground moves and pop requests are passed to the derived state's hooks.
 */
#include "shared/widgets/screen_state.h"

#include "runtime/app_lifecycle.h"
#include "runtime/navigator.h"

namespace vudar {

ScreenState::ScreenState(Life life, QObject *parent) : QObject(parent), m_life(life) {}

// The watcher and the lifecycle listener go before the derived state's members are gone, so no
// rebuild or hook reaches a half-destroyed state.
ScreenState::~ScreenState()
{
    m_lifecycle.cancel();
    m_watch.reset();
}

void ScreenState::setContainer(rt::ContainerHandle *container)
{
    if (m_container == container)
        return;
    m_container = container;
    emit containerChanged();
    if (m_started && m_life.onNewContainer == OnNewContainer::Restart)
        watch();
}

void ScreenState::componentComplete()
{
    if (m_started)
        return;
    // A state of this kind is not marked as started, so a container given later does not start it;
    // it has to be set before completion.
    if (m_life.onNewContainer == OnNewContainer::Keep && !m_container)
        return;
    m_started = true;
    if (m_life.followsForeground) {
        m_resumed = rt::AppLifecycle::instance().state() == rt::AppLifecycleState::resumed;
        m_lifecycle = rt::AppLifecycle::instance().listen([this](rt::AppLifecycleState state) {
            const bool now = state == rt::AppLifecycleState::resumed;
            // Moves between two states that are both not resumed count as no change.
            if (now == m_resumed)
                return;
            m_resumed = now;
            if (m_watch)
                foregroundChanged(now);
        });
    }
    watch();
    if (!m_life.guardsPop || !m_watch)
        return;
    if (rt::Navigator *navigator = rt::Navigator::of(this))
        if (const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this)) {
            // The guard may be asked after this state is gone, and then it lets the route pop.
            QPointer<ScreenState> self(this);
            navigator->setPopGuard(*route, this, [self] { return !self || self->mayLeave(); });
        }
}

void ScreenState::restart()
{
    if (m_started)
        watch();
}

bool ScreenState::resumed() const
{
    return m_life.followsForeground ? m_resumed : rt::AppLifecycle::instance().state() == rt::AppLifecycleState::resumed;
}

void ScreenState::watch()
{
    // A start that ends without a watch calls containerGone() only if one was running, so a first
    // start with no container stays quiet.
    const bool wasWatching = bool(m_watch);
    if (m_container)
        starting(m_container->container());
    m_watch.start(m_container, this, [this](rt::ProviderWatcher &w) { rebuild(w); }, [this] { containerGone(); });
    if (m_watch)
        started();
    else if (wasWatching)
        containerGone();
}

} // namespace vudar
