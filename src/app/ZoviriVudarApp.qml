import QtQuick
import QtQuick.Controls
import Vudar.Widgets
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
        // By address: the sign-in screen's and the shell's modules load only once one is shown.
        case RootViewState.Shell: return "qrc:/qt/qml/Vudar/Shell/AppShell.qml"
        case RootViewState.SignIn: return "qrc:/qt/qml/Vudar/Auth/LoginScreen.qml"
        case RootViewState.Recovery: return recoveryPage
        default: return splashPage
        }
    }

    Component { id: splashPage; SplashScreen {} }
    Component {
        id: recoveryPage
        SessionRecoveryScreen { onRetry: rootState.retry() }
    }
}
