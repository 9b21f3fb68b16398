import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// Where a screen that is not in this version would open.
Page {
    id: page
    objectName: "unavailablePage"
    // The heading is the page's own title.

    background: Rectangle { color: AppTheme.pageBackground }
    header: Rectangle {
        height: 56
        color: AppTheme.appBarBackground
        ToolButton {
            id: back
            x: 4
            anchors.verticalCenter: parent.verticalCenter
            text: "‹"
            font.pixelSize: 22
            Accessible.name: "Quay lại"
            onClicked: page.Route.pop()
        }
        Label {
            x: back.x + back.width + 8
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            font.bold: true
            font.pixelSize: 18
            color: AppTheme.appBarForeground
        }
    }
    EmptyPanel {
        anchors.fill: parent
        icon: "inbox"
        message: "Trang này chưa có trong phiên bản này."
    }
}
