import QtQuick
import QtQuick.Controls
import Vudar.Widgets
import Vudar.Attendance

// The management home page, until management is in this version; of the company configuration
// tiles it already holds the branch attendance settings.
PlaceholderScreen {
    id: management
    objectName: "managementScreen"
    required property ContainerHandle container
    // Whose page it is: "principal|generation".
    property string sessionKey
    property bool active: false
    title: "Quản lý"
    headerView: Component {
        Item {
            implicitHeight: settingsEntry.visible ? settingsEntry.implicitHeight + 32 : 0
            SmartAttendanceSettingsEntry {
                id: settingsEntry
                objectName: "managementAttendanceSettings"
                container: management.container
                x: 16
                y: 16
                width: parent.width - 32
            }
        }
    }
}
