import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The lead list, until leads are in this version.
PlaceholderScreen {
    objectName: "vudarScreen"
    required property ContainerHandle container
    // "all", "has_phone" or "no_phone".
    property string phoneFilter: "all"
    property bool createdToday: false
    // Whether the list is on screen; none counts as visible.
    property var isVisible: null
    property Component header
    headerView: header
    title: "Lead"
}
