import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The root application view inside the provider container. Every page it shows gets the
// container as `required property ContainerHandle container`, and so does every page pushed
// from there (in the push's properties).
AppFrame {
    id: app
    objectName: "zoviriVudarApp"

    required property ContainerHandle container

    homeProperties: ({ container: app.container })
    homePage: Component {
        Page {
            objectName: "rootHomePage"
            required property ContainerHandle container
        }
    }
}
