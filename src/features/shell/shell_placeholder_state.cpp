/*
 * Watches the current session in the given container, republishes the user's name to QML and
 * starts the sign-out. The container has to be set before componentComplete(), because the watcher
 * is built there and setContainer() does not rebuild it.
 */
#include "features/shell/shell_placeholder_state.h"

#include "core/providers/auth_controller.h"

namespace vudar::shell {

ShellPlaceholderState::ShellPlaceholderState(QObject *parent) : QObject(parent) {}

ShellPlaceholderState::~ShellPlaceholderState() = default;

void ShellPlaceholderState::setContainer(rt::ContainerHandle *container)
{
    if (m_container == container)
        return;
    m_container = container;
    emit containerChanged();
}

void ShellPlaceholderState::componentComplete()
{
    if (!m_container)
        return;
    // The watcher works on the container, so it is dropped when the handle goes. signOut() tests
    // the watcher too and then does nothing.
    connect(m_container, &QObject::destroyed, this, [this] { m_watcher.reset(); });
    m_watcher = std::make_unique<rt::ProviderWatcher>(m_container->container(), [this](rt::ProviderWatcher &w) {
        const AuthSessionPtr session = w.watch(currentSessionProvider);
        const QString name = session ? session->user().name : QString();
        // Rebuilds that leave the name as it was emit nothing; a missing session gives an empty
        // name.
        if (name != m_userName) {
            m_userName = name;
            emit userNameChanged();
        }
    });
    m_watcher->start();
}

namespace {
// A failed sign-out still ends the session locally; the controller's state says how it ended.
QCoro::Task<> signOutNow(std::shared_ptr<AuthController> auth)
{
    try {
        // The coroutine holds its own shared pointer, so the controller survives the wait even if
        // this state is destroyed.
        co_await auth->logout();
    } catch (...) {
    }
}
} // namespace

void ShellPlaceholderState::signOut()
{
    if (m_container && m_watcher)
        signOutNow(m_container->container().read(authControllerProvider.notifier()));
}

} // namespace vudar::shell
