import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// One message card of a branch room: the author, the text lines, the work cards and the
// attachments under it, and the mark-read and reply actions beside it.
Item {
    id: row
    required property string messageId
    required property string title
    required property string body
    required property var cards
    required property var files
    required property bool markRead
    required property bool canReply
    required property bool longPress
    required property bool mine
    property bool cardsEnabled: true
    property bool filesEnabled: true
    property bool markEnabled: true
    property bool replyEnabled: true

    signal markReadRequested(string messageId)
    signal replyRequested(string messageId)
    signal taskRequested(string messageId)
    signal cardOpened(string messageId, string taskId)
    signal fileOpened(string messageId, int index)

    objectName: "branchMessage:" + messageId
    width: ListView.view ? ListView.view.width : 480
    implicitHeight: card.implicitHeight + 8
    height: implicitHeight

    Rectangle {
        id: card
        x: row.mine ? row.width - width - 12 : 12
        y: 4
        width: Math.min(row.width - 24, 520)
        implicitHeight: content.implicitHeight + 16
        radius: 12
        color: row.mine ? AppTheme.primaryContainer : AppTheme.surfaceContainerLow

        TapHandler {
            enabled: row.longPress
            onLongPressed: row.taskRequested(row.messageId)
        }

        RowLayout {
            id: content
            x: 12
            y: 8
            width: parent.width - 20
            spacing: 4
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    Layout.fillWidth: true
                    text: row.title
                    font.weight: FontWeights.bold
                    elide: Text.ElideRight
                    color: row.mine ? AppTheme.onPrimaryContainer : AppTheme.onSurface
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: row.body
                    wrapMode: Text.Wrap
                    color: row.mine ? AppTheme.onPrimaryContainer : AppTheme.onSurfaceVariant
                }
                Repeater {
                    model: row.cards
                    delegate: Button {
                        required property var modelData
                        objectName: "branchCard:" + modelData.taskId
                        Layout.fillWidth: true
                        flat: true
                        font.capitalization: Font.MixedCase
                        enabled: row.cardsEnabled
                        Accessible.name: modelData.label
                        contentItem: RowLayout {
                            spacing: 8
                            AppIcon { iconName: "task_alt"; size: 18; color: AppTheme.primary; Layout.alignment: Qt.AlignTop }
                            PlainLabel {
                                Layout.fillWidth: true
                                text: parent.parent.modelData.label
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                color: AppTheme.primary
                            }
                        }
                        onClicked: row.cardOpened(row.messageId, modelData.taskId)
                    }
                }
                Repeater {
                    model: row.files
                    delegate: Button {
                        required property var modelData
                        objectName: "branchFile:" + row.messageId + ":" + modelData.index
                        Layout.fillWidth: true
                        flat: true
                        font.capitalization: Font.MixedCase
                        enabled: row.filesEnabled
                        Accessible.name: modelData.name
                        contentItem: RowLayout {
                            spacing: 8
                            AppIcon { iconName: parent.parent.modelData.icon; size: 18; color: AppTheme.primary }
                            PlainLabel {
                                Layout.fillWidth: true
                                text: parent.parent.modelData.name
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                color: AppTheme.primary
                            }
                        }
                        onClicked: row.fileOpened(row.messageId, modelData.index)
                    }
                }
            }
            InternalIconButton {
                objectName: "branchMarkRead:" + row.messageId
                Layout.alignment: Qt.AlignTop
                visible: row.markRead
                enabled: row.markEnabled
                iconName: "check"
                Accessible.name: "Đánh dấu đã đọc đến đây"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                onClicked: row.markReadRequested(row.messageId)
            }
            InternalIconButton {
                objectName: "branchReply:" + row.messageId
                Layout.alignment: Qt.AlignTop
                visible: row.canReply
                enabled: row.replyEnabled
                iconName: "reply"
                Accessible.name: "Trả lời tin nhắn"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                onClicked: row.replyRequested(row.messageId)
            }
        }
    }
}
