import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The branch internal room, until the internal rooms are in this version.
PlaceholderScreen {
    objectName: "branchInternalRoom"
    required property ContainerHandle container
    property bool active: false
    title: "Nội bộ"
}
