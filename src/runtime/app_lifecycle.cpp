/*
 * Turns the signals of one followed window, and the application's quit signal, into a lifecycle
 * state and a separate active flag. Window changes pass through followWindow, which reads the
 * window's current values instead of signal arguments. The setters drop repeats before emitting.
 */
#include "runtime/app_lifecycle.h"

#include <QCoreApplication>

namespace vudar::rt {

AppLifecycle::AppLifecycle(QObject *parent) : QObject(parent) {}

AppLifecycle &AppLifecycle::instance() {
    static AppLifecycle lifecycle;
    return lifecycle;
}

void AppLifecycle::attach(QWindow *window) {
    for (const auto &c : std::as_const(m_windowConnections))
        disconnect(c);
    m_windowConnections.clear();
    m_window = window;
    // The new window counts as not yet shown, so its initial invisibility is not taken for hiding.
    // The lifecycle state is not reset: after paused it stays paused until this window appears.
    m_windowShown = false;
    reportWindowActive(true);
    if (!window)
        return;
    m_windowConnections << connect(window, &QWindow::visibleChanged, this, &AppLifecycle::followWindow)
                        << connect(window, &QWindow::windowStateChanged, this, &AppLifecycle::followWindow)
                        << connect(window, &QWindow::activeChanged, this, &AppLifecycle::followWindow)
                        << connect(window, &QObject::destroyed, this, [this] { report(AppLifecycleState::paused); });
    // Made once and kept across attach calls, as it depends on the application and not on the
    // window. Without an application object, the next attach of a window tries again.
    if (!m_quitConnection) {
        if (auto *app = QCoreApplication::instance())
            m_quitConnection = connect(app, &QCoreApplication::aboutToQuit, this, [this] { report(AppLifecycleState::paused); });
    }
    followWindow();
}

void AppLifecycle::followWindow() {
    if (!m_window)
        return;
    applyWindow(m_window->windowStates(), m_window->isVisible());
    // Before the first show a window is not active, and reporting that would break the default of
    // true.
    if (m_windowShown)
        reportWindowActive(m_window->isActive());
}

void AppLifecycle::reportWindowActive(bool active) {
    if (active == m_windowActive)
        return;
    m_windowActive = active;
    emit windowActiveChanged(active);
}

void AppLifecycle::applyWindow(Qt::WindowStates windowStates, bool visible) {
    if (visible)
        m_windowShown = true;
    if (!m_windowShown)
        return;
    // A minimised window can still count as visible, so both are tested: visible with
    // WindowMinimized gives hidden.
    const bool onScreen = visible && !windowStates.testFlag(Qt::WindowMinimized);
    report(onScreen ? AppLifecycleState::resumed : AppLifecycleState::hidden);
}

void AppLifecycle::report(AppLifecycleState state) {
    if (state == m_state)
        return;
    // Stored before the signal, so a listener that calls state() sees the new value.
    m_state = state;
    emit stateChanged(state);
}

Subscription AppLifecycle::listen(std::function<void(AppLifecycleState)> listener) const {
    auto connection = connect(this, &AppLifecycle::stateChanged, std::move(listener));
    return Subscription([connection] { QObject::disconnect(connection); });
}

} // namespace vudar::rt
