/*
 * Turns the sign-in state into the screen to show and a key for the home behind it, and starts the
 * update checks. Screen changes take one path: the auth listener calls follow(), while a retry or
 * a resume only invalidates the controller and lets the new result arrive there. The listeners are
 * attached in componentComplete(), so the container must be set before it.
 */
#include "app/root_view_state.h"

#include "app/startup_log.h"
#include "core/storage/secure_token_store.h"
#include "core/update/app_update_service.h"
#include "runtime/after_next_frame.h"
#include "runtime/app_lifecycle.h"
#include "runtime/clock.h"
#include "runtime/navigator.h"
#include "runtime/provider.h"

#include <chrono>

namespace vudar::app {

namespace {

// Data alone is not enough: a null session is a valid result that means signed out.
bool signedIn(const rt::AsyncValue<AuthSessionPtr> &state)
{
    return state.hasData() && state.value();
}

} // namespace

RootViewState::RootViewState(QObject *parent) : QObject(parent) {}

RootViewState::~RootViewState() = default;

void RootViewState::setContainer(rt::ContainerHandle *container)
{
    if (m_container == container)
        return;
    m_container = container;
    emit containerChanged();
}

void RootViewState::setNavigator(QObject *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    emit navigatorChanged();
}

void RootViewState::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    m_window = window;
    emit windowChanged();
    // The window may arrive before or after completion; whichever comes last gets the check
    // scheduled.
    scheduleFirstFrameCheck();
}

rt::ProviderContainer *RootViewState::containerOrNull() const
{
    return m_container ? &m_container->container() : nullptr;
}

void RootViewState::componentComplete()
{
    m_complete = true;
    if (!m_container)
        return;
    // Views may be torn down after their container: let go of it with the handle.
    connect(m_container, &QObject::destroyed, this, [this] {
        m_auth = {};
        m_lifecycle = {};
    });
    // fireImmediately runs follow() with the present state during this call, so the first screen
    // does not wait for a change.
    m_auth = m_container->container().listen(
        authControllerProvider,
        [this](const std::optional<rt::AsyncValue<AuthSessionPtr>> &previous, const rt::AsyncValue<AuthSessionPtr> &next) {
            follow(previous, next);
        },
        {.fireImmediately = true});
    m_lifecycle = rt::AppLifecycle::instance().listen([this](rt::AppLifecycleState state) {
        if (state != rt::AppLifecycleState::resumed)
            return;
        if (auto *container = containerOrNull()) {
            // A storage that was locked may be open again now.
            if (container->read(authControllerProvider).errorIs<SessionStorageUnavailable>())
                container->invalidate(authControllerProvider);
        }
        checkForUpdate(this);
    });
    scheduleFirstFrameCheck();
}

void RootViewState::follow(const std::optional<rt::AsyncValue<AuthSessionPtr>> &previous,
                           const rt::AsyncValue<AuthSessionPtr> &next)
{
    // Only the step into a signed-in state asks for a check. A missing previous state counts as
    // signed out, so a session restored at start gets one too.
    if (signedIn(next) && !(previous && signedIn(*previous)))
        checkAfterNextFrame();

    Screen screen = m_screen;
    QString key;
    if (next.isLoading()) {
        if (m_reachedResult)
            return; // the earlier result's screen stays while the controller recomputes
        screen = Screen::Splash;
    } else if (next.hasError()) {
        screen = next.errorIs<SessionStorageUnavailable>() ? Screen::Recovery : Screen::SignIn;
    } else if (const AuthSessionPtr session = next.value()) {
        screen = Screen::Shell;
        // The account is part of the key, so that a switch of accounts is noticed although the
        // screen stays Shell.
        key = session->principalNamespace();
    } else {
        screen = Screen::SignIn;
    }
    if (!next.isLoading())
        m_reachedResult = true;

    // Indexed by the Screen value, so the order here must be that of the enum. A session whose
    // namespace is "a" gives "shell|a"; moving to "b" gives "shell|b", which differs and therefore
    // pops the old pages and emits screenChanged. Before the first result the stored key is empty
    // and nothing is popped.
    static const char *const names[] = {"splash", "sign-in", "shell", "recovery"};
    const QString homeKey = QString::fromLatin1(names[int(screen)]) + (key.isEmpty() ? QString() : u'|' + key);
    if (screen == m_screen && homeKey == m_homeKey)
        return;
    // Pages pushed for the previous home (another sign-in's account page, chat …) go with it.
    if (!m_homeKey.isEmpty())
        if (auto *navigator = qobject_cast<rt::Navigator *>(m_navigator.data()))
            navigator->popUntilRoot();
    m_screen = screen;
    m_homeKey = homeKey;
    emit screenChanged();
}

void RootViewState::retry()
{
    if (auto *container = containerOrNull())
        container->invalidate(authControllerProvider);
}

void RootViewState::scheduleFirstFrameCheck()
{
    // The flag is set once and not cleared here, so a later change of window schedules no second
    // first-frame check.
    if (!m_complete || !m_window || m_firstFrameCheckScheduled || !m_container)
        return;
    m_firstFrameCheckScheduled = true;
    checkAfterNextFrame();
}

void RootViewState::checkAfterNextFrame()
{
    rt::afterNextFrame(m_window, this, [this] { checkForUpdate(this); });
}

// Static, with a guarded pointer, because the object can be destroyed while the coroutine is
// suspended; a member coroutine would go on with a dangling this.
QCoro::Task<> RootViewState::checkForUpdate(QPointer<RootViewState> self)
{
    if (!self || !self->containerOrNull())
        co_return;
    QPointer<QObject> context = self->m_navigator;
    if (!context) {
        // The frame may not have its navigator yet; look once more a moment later.
        co_await rt::Clock::system()->sleep(std::chrono::milliseconds(250));
        // Both the object and its container may have gone during the sleep, so the earlier test
        // has to be repeated.
        if (!self || !self->containerOrNull())
            co_return;
        context = self->m_navigator;
        if (!context)
            co_return;
    }
    // Counts checks that found a navigator, before their outcome is known, so a failing one counts
    // as well.
    ++self->m_updateChecks;
    emit self->updateChecksChanged();
    try {
        // The service is held in a local and nothing after the await touches self, so no further
        // test is needed.
        const auto service = self->containerOrNull()->read(appUpdateServiceProvider);
        co_await service->presentIfNeeded(context);
    } catch (...) {
        // The update check never changes what is shown; its own failures end here.
        qCDebug(lcStartup).noquote() << "The update check failed:" << rt::errorMessage(std::current_exception());
    }
}

} // namespace vudar::app
