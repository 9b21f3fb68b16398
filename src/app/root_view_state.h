#pragma once

#include "core/providers/auth_controller.h"
#include "runtime/broadcast.h"
#include "runtime/container_handle.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

namespace vudar::app {

// What the root view shows as its frame's home page, from the authentication state: the splash
// until the first restore has a result, then the sign-in screen, the shell or the session
// recovery screen. While the controller recomputes after an earlier result, that result's screen
// stays. It also asks the update service after the first frame, after each new sign-in (once the
// next frame is up) and on every return to the application; a return while the session storage
// could not be read restores the session again first.
class RootViewState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Not on ScreenState: it follows each change of the sign-in with the value before it (a listener,
    // not a rebuild) and reads its container before it starts.
    Q_PROPERTY(vudar::rt::ContainerHandle *container READ container WRITE setContainer NOTIFY containerChanged REQUIRED)
    Q_PROPERTY(QObject *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    // Changes when the home page must be made afresh: another screen, or another signed-in user.
    Q_PROPERTY(QString homeKey READ homeKey NOTIFY screenChanged)
    // The update checks this view has asked for so far.
    Q_PROPERTY(int updateChecks READ updateChecks NOTIFY updateChecksChanged)

public:
    enum class Screen { Splash, SignIn, Shell, Recovery };
    Q_ENUM(Screen)

    explicit RootViewState(QObject *parent = nullptr);
    ~RootViewState() override;

    rt::ContainerHandle *container() const { return m_container; }
    void setContainer(rt::ContainerHandle *container);
    // Where an update would be offered; the frame's navigator.
    QObject *navigator() const { return m_navigator; }
    void setNavigator(QObject *navigator);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    Screen screen() const { return m_screen; }
    QString homeKey() const { return m_homeKey; }
    int updateChecks() const { return m_updateChecks; }

    // The recovery screen's "Thử lại": the session is restored again (again on every press).
    Q_INVOKABLE void retry();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void containerChanged();
    void navigatorChanged();
    void windowChanged();
    void screenChanged();
    void updateChecksChanged();

private:
    static QCoro::Task<> checkForUpdate(QPointer<RootViewState> self);
    rt::ProviderContainer *containerOrNull() const;
    void follow(const std::optional<rt::AsyncValue<AuthSessionPtr>> &previous, const rt::AsyncValue<AuthSessionPtr> &next);
    void scheduleFirstFrameCheck();
    void checkAfterNextFrame();

    QPointer<rt::ContainerHandle> m_container;
    QPointer<QObject> m_navigator;
    QPointer<QQuickWindow> m_window;
    rt::Subscription m_auth;
    rt::Subscription m_lifecycle;
    Screen m_screen = Screen::Splash;
    QString m_homeKey = QStringLiteral("splash");
    bool m_reachedResult = false;
    bool m_complete = false;
    bool m_firstFrameCheckScheduled = false;
    int m_updateChecks = 0;
};

} // namespace vudar::app
