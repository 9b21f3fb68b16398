import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// Where an entry leads that this version does not have yet.
Page {
    objectName: "chatPlaceholderPage"
    header: ToolBar {
        ToolButton {
            objectName: "placeholderBack"
            text: "‹"
            Accessible.name: "Quay lại"
            onClicked: Route.pop()
        }
    }
    EmptyPanel {
        anchors.fill: parent
        icon: "inbox"
        message: "Trang này chưa có trong phiên bản này."
    }
}
