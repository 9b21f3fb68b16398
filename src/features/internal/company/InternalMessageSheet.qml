import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// The single message a notification opened, drawn as in the timeline with the same handlers.
Item {
    id: sheet
    objectName: "internalMessageSheet"
    required property InternalRoomState room
    required property string messageId
    required property var session
    required property ContainerHandle container
    readonly property var row: room && room.revision >= 0 ? room.rowOf(messageId) : ({})

    implicitWidth: 520
    implicitHeight: Math.max(gate.implicitHeight, 160) + 16

    InternalOwnerGate {
        id: gate
        container: sheet.container
        session: sheet.session
        width: parent.width
        contentHeight: bubble.implicitHeight
        InternalRoomMessage {
            id: bubble
            width: gate.width
            messageId: sheet.messageId
            authorName: sheet.row.authorName || ""
            avatarUrl: sheet.row.avatarUrl || ""
            text: sheet.row.text || ""
            recalled: sheet.row.recalled || false
            mine: sheet.row.mine || false
            replyQuote: sheet.row.replyQuote || ""
            photos: sheet.row.photos || []
            files: sheet.row.files || []
            taskLabel: sheet.row.taskLabel || ""
            reactions: sheet.row.reactions || []
            footer: sheet.row.footer || ""
            dayLabel: ""
            unreadDivider: false
            container: sheet.container
            onActionRequested: (id) => sheet.room.messageAction(id)
            onFileOpened: (id, index) => sheet.room.openFile(id, index)
            onPhotosOpened: (photos, index) => sheet.room.openPhotos(photos, index)
            onTasksOpened: sheet.room.openTasks()
        }
    }
}
