import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets

// The chat page of one conversation. Until the chat arrives in this build it says so, behind the
// arguments its callers already pass.
Page {
    id: page
    objectName: "chatScreen"

    required property ContainerHandle container
    // The Conversation record.
    required property var conversation

    Keys.onEscapePressed: Route.pop()

    header: ToolBar {
        Material.background: AppTheme.appBarBackground
        Material.foreground: AppTheme.appBarForeground
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "chatBack"
                icon.source: AppIcons.source("arrow_back")
                icon.color: AppTheme.appBarForeground
                Accessible.name: "Quay lại"
                onClicked: Route.pop()
            }
            Label {
                text: "Hội thoại"
                font.pixelSize: 20
                color: AppTheme.appBarForeground
                Layout.fillWidth: true
            }
        }
    }

    EmptyPanel {
        anchors.fill: parent
        message: "Trang này chưa có trong phiên bản này."
    }
}
