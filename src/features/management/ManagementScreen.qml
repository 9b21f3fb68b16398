import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The management home page, until management is in this version.
PlaceholderScreen {
    objectName: "managementScreen"
    required property ContainerHandle container
    // Whose page it is: "principal|generation".
    property string sessionKey
    property bool active: false
    title: "Quản lý"
}
