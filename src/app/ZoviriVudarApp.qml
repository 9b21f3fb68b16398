import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The root application view inside the provider container.
AppFrame {
    objectName: "zoviriVudarApp"
    homePage: Component {
        Page { objectName: "rootHomePage" }
    }
}
