import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Inbox

// One message of a branch CRM conversation: its text, its photos (through the branch client, the
// detail's own copy) and its files.
Item {
    id: row
    required property int index
    required property string messageId
    required property bool outbound
    required property string text
    required property string timeLabel
    required property var attachments
    property var container: null
    property var scope: null
    property var photoView: null
    signal attachmentOpened(string path, string mimeType, string name)

    objectName: "branchMessage_" + messageId
    implicitHeight: bubble.height + 4

    Rectangle {
        id: bubble
        x: row.outbound ? row.width - width - 12 : 12
        width: Math.min(row.width * 0.78, column.implicitWidth + 24)
        height: column.implicitHeight + 16
        radius: 14
        color: row.outbound ? AppTheme.primary : AppTheme.cardColor
        border.color: row.outbound ? "transparent" : AppTheme.cardBorder
        ColumnLayout {
            id: column
            x: 12
            y: 8
            width: bubble.width - 24
            spacing: 6
            Repeater {
                // The few attachments of one message, not the list's data.
                model: row.attachments
                delegate: Item {
                    required property var modelData
                    implicitWidth: modelData.image ? 220 : fileLabel.implicitWidth + 16
                    implicitHeight: modelData.image ? 150 : fileLabel.implicitHeight + 12
                    BranchPhotoSource {
                        id: photo
                        container: modelData.image ? row.container : null
                        scope: row.scope
                        path: modelData.image ? modelData.path : ""
                        mimeType: modelData.mimeType
                        view: row.photoView
                    }
                    Image {
                        objectName: "branchPhoto_" + row.messageId + "_" + modelData.index
                        anchors.fill: parent
                        visible: modelData.image && photo.status === "ready"
                        asynchronous: true
                        cache: false
                        fillMode: Image.PreserveAspectCrop
                        source: photo.source
                        sourceSize.width: 440
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: modelData.image && photo.status !== "ready"
                        text: photo.status === "loading" ? "…" : "Ảnh không khả dụng"
                        color: AppTheme.onSurfaceVariant
                    }
                    Label {
                        id: fileLabel
                        visible: !modelData.image
                        x: 8
                        y: 6
                        text: "📄 " + modelData.name
                        textFormat: Text.PlainText
                        color: row.outbound ? AppTheme.onPrimary : AppTheme.onSurface
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: row.attachmentOpened(modelData.path, modelData.mimeType, modelData.name)
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                visible: row.text !== ""
                text: row.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: row.outbound ? AppTheme.onPrimary : AppTheme.onSurface
            }
            Label {
                text: row.timeLabel
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: row.outbound ? AppTheme.onPrimary : AppTheme.onSurfaceVariant
                opacity: 0.8
            }
        }
    }
}
