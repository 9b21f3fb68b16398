#pragma once

#include "runtime/broadcast.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

namespace vudar::rt {

// The application's lifecycle as the desktop maps it, following the application window:
// - resumed: the window is shown, whether it has keyboard focus or not (focus moving to another
//   application, as with Alt+Tab, is not a lifecycle change, so forms and sheets stay open);
// - hidden: the window is minimised or not visible after it was first shown;
// - paused: the window is gone (destroyed) or the application is quitting;
// - inactive: something covers the shown application, such as a system prompt; nothing on the
//   desktop produces it (kept so that code written for it compiles and behaves).
// Until the window is first shown the state is resumed, which is also how an unknown state counts.
enum class AppLifecycleState { resumed, inactive, hidden, paused };

// Tells the lifecycle state and its changes; only real changes are reported, so "resumed" arrives
// exactly on a return from hidden (or paused). The application uses instance(); other objects
// exist only in tests. UI thread only.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycle(QObject *parent = nullptr);

    static AppLifecycle &instance();

    AppLifecycleState state() const noexcept { return m_state; }
    // Whether the window is the active one (it has the keyboard focus). Not a lifecycle change:
    // only what must know that the user looks elsewhere (a toast, a card's photo) asks. True until
    // the window first shows, and without a window; windowActiveChanged() tells each real change.
    bool windowActive() const noexcept { return m_windowActive; }

    // Follows `window` from now on (nullptr: stops following). A window that has not been shown
    // yet leaves the state as it is until it appears.
    void attach(QWindow *window);

    // What the window reports, mapped as above; attach() feeds it, and tests may call it.
    void applyWindow(Qt::WindowStates windowStates, bool visible);
    // Sets the state directly (platform glue, tests); reports it when it differs.
    void report(AppLifecycleState state);
    // Sets whether the window is the active one (attach() feeds it; tests may call it).
    void reportWindowActive(bool active);

    // Dropping the subscription, or destroying this object, ends it.
    [[nodiscard]] Subscription listen(std::function<void(AppLifecycleState)> listener) const;

signals:
    void stateChanged(vudar::rt::AppLifecycleState state);
    void windowActiveChanged(bool active);

private:
    void followWindow();

    QPointer<QWindow> m_window;
    QList<QMetaObject::Connection> m_windowConnections;
    QMetaObject::Connection m_quitConnection;
    AppLifecycleState m_state = AppLifecycleState::resumed;
    bool m_windowShown = false;
    bool m_windowActive = true;
};

} // namespace vudar::rt
