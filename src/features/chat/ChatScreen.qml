import QtQuick
import QtQuick.Controls
import Vudar.Widgets

// Stands in for the conversation screen until it lands: the conversation's name only.
Page {
    id: screen
    objectName: "chatScreen"

    required property ContainerHandle container
    // The conversation's fields for the header: at least "id" and "name".
    property var conversation: ({})

    background: Rectangle { color: AppTheme.pageBackground }

    Label {
        objectName: "chatScreenTitle"
        anchors.centerIn: parent
        text: screen.conversation && screen.conversation.name ? screen.conversation.name : ""
        color: AppTheme.onSurface
        font.pixelSize: 18
        font.bold: true
    }
}
