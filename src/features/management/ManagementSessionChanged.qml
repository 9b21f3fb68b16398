import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Management

// A management page whose session left its scope: the user goes back and opens it again.
Page {
    objectName: "managementSessionChanged"
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar { title: "Quản lý" }
    EmptyPanel {
        anchors.fill: parent
        icon: "lock"
        message: ManagementViews.sessionChangedMessage()
    }
}
