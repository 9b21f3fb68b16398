import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The administrator's choice among the branch rooms, until the internal rooms are in this version.
PlaceholderScreen {
    objectName: "branchInternalAdmin"
    required property ContainerHandle container
    property bool active: false
    title: "Nội bộ"
}
