import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Shell

// Stands in for the application shell: who is signed in, and "Đăng xuất".
Page {
    id: page
    objectName: "appShell"

    required property ContainerHandle container

    background: Rectangle { color: AppTheme.pageBackground }

    ShellPlaceholderState {
        id: state
        container: page.container
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16
        Label {
            objectName: "shellUserName"
            Layout.alignment: Qt.AlignHCenter
            text: state.userName
            font.pixelSize: 20
            color: AppTheme.onSurface
        }
        FilledButton {
            objectName: "signOutButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Đăng xuất"
            onClicked: state.signOut()
        }
    }
}
