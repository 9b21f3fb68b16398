import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Auth
import Vudar.Shell
import Vudar.App

// The root application view inside the provider container. Its home page follows the
// authentication state (RootViewState); every page it shows gets the container as
// `required property ContainerHandle container`, and so does every page pushed from there (in
// the push's properties).
AppFrame {
    id: app
    objectName: "zoviriVudarApp"

    required property ContainerHandle container
    readonly property alias rootState: rootState

    RootViewState {
        id: rootState
        container: app.container
        navigator: app.navigator
        window: app.Window.window
    }

    homeKey: rootState.homeKey
    homeProperties: ({ container: app.container })
    homePage: {
        switch (rootState.screen) {
        case RootViewState.Shell: return shellPage
        case RootViewState.SignIn: return loginPage
        case RootViewState.Recovery: return recoveryPage
        default: return splashPage
        }
    }

    Component { id: splashPage; SplashScreen {} }
    Component { id: loginPage; LoginScreen {} }
    Component { id: shellPage; AppShell {} }
    Component {
        id: recoveryPage
        SessionRecoveryScreen { onRetry: rootState.retry() }
    }
}
