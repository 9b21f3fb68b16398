import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// The conversation list, until the inbox is in this version.
PlaceholderScreen {
    objectName: "inboxScreen"
    required property ContainerHandle container
    // Whether the list is on screen; none counts as visible.
    property var isVisible: null
    property Component header
    headerView: header
    title: "Inbox"
}
