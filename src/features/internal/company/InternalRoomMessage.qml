import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Chat

// One message of the company room: the day header and the unread divider above it, then the
// bubble (others' at the left with their avatar, one's own at the right). A long press asks for
// the message's actions; photos, files and the task card ask the room to open them.
Item {
    id: row
    required property string messageId
    required property string authorName
    required property string avatarUrl
    required property string text
    required property bool recalled
    required property bool mine
    required property string replyQuote
    required property var photos
    required property var files
    required property string taskLabel
    required property var reactions
    required property string footer
    required property string dayLabel
    required property bool unreadDivider
    property var container: null
    property real maxBubbleWidth: Math.min(460, width * 0.8)

    signal actionRequested(string messageId)
    signal fileOpened(string messageId, int index)
    signal photosOpened(var photos, int index)
    signal tasksOpened()

    readonly property color textColor: mine ? AppTheme.onPrimaryContainer : AppTheme.onSurface

    objectName: "internalMessage:" + messageId
    width: ListView.view ? ListView.view.width : 480
    implicitHeight: column.implicitHeight + 6
    height: implicitHeight

    ColumnLayout {
        id: column
        width: parent.width
        y: 3
        spacing: 0
        // The parts few rows have are made only for the rows that have them, so a reused
        // delegate stays a handful of items while the list scrolls.
        Loader {
            active: row.dayLabel !== ""
            visible: active
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 14
            Layout.bottomMargin: 6
            sourceComponent: PlainLabel {
                text: row.dayLabel
                color: AppTheme.onSurfaceVariant
                font.pixelSize: 12
            }
        }
        Loader {
            active: row.unreadDivider
            visible: active
            Layout.fillWidth: true
            Layout.margins: 8
            sourceComponent: RowLayout {
                objectName: "unreadDivider"
                Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.primary }
                PlainLabel { text: "Tin chưa đọc"; color: AppTheme.primary; font.weight: FontWeights.bold; font.pixelSize: 12 }
                Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.primary }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 8
            layoutDirection: row.mine ? Qt.RightToLeft : Qt.LeftToRight
            RemoteAvatar {
                Layout.alignment: Qt.AlignTop
                visible: !row.mine
                avatarUrl: row.avatarUrl
                name: row.authorName
                radius: 17
            }
            Rectangle {
                id: bubble
                objectName: "internalBubble"
                implicitWidth: Math.min(row.maxBubbleWidth, Math.max(content.implicitWidth, 60) + 24)
                implicitHeight: content.implicitHeight + 18
                radius: 14
                color: row.mine ? AppTheme.primaryContainer : AppTheme.surfaceContainerLow
                border.width: row.mine ? 0 : 1
                border.color: AppTheme.outlineVariant

                MouseArea {
                    objectName: "internalBubbleArea"
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    Accessible.role: Accessible.Button
                    Accessible.name: "Thao tác với tin nhắn"
                    onPressAndHold: row.actionRequested(row.messageId)
                    onClicked: (mouse) => { if (mouse.button === Qt.RightButton) row.actionRequested(row.messageId) }
                }

                ColumnLayout {
                    id: content
                    x: 12
                    y: 9
                    width: bubble.width - 24
                    spacing: 4
                    PlainLabel {
                        visible: !row.mine
                        text: row.authorName
                        font.weight: FontWeights.bold
                        font.pixelSize: 12
                        color: row.textColor
                    }
                    Loader {
                        active: row.recalled
                        visible: active
                        sourceComponent: PlainLabel {
                            objectName: "internalRecalled"
                            text: "Tin nhắn đã được thu hồi"
                            font.italic: true
                            color: AppTheme.onSurfaceVariant
                        }
                    }
                    Loader {
                        active: !row.recalled && row.replyQuote !== ""
                        visible: active
                        Layout.fillWidth: true
                        Layout.maximumWidth: row.maxBubbleWidth - 24
                        sourceComponent: PlainLabel {
                            objectName: "internalReplyQuote"
                            text: row.replyQuote
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 12
                            color: AppTheme.onSurfaceVariant
                        }
                    }
                    PlainLabel {
                        objectName: "internalText"
                        visible: !row.recalled && row.text !== ""
                        Layout.fillWidth: true
                        Layout.maximumWidth: row.maxBubbleWidth - 24
                        text: row.text
                        wrapMode: Text.Wrap
                        color: row.textColor
                    }
                    Loader {
                        active: !row.recalled && row.photos.length > 0
                        visible: active
                        Layout.fillWidth: true
                        Layout.maximumWidth: row.maxBubbleWidth - 24
                        sourceComponent: Flow {
                            spacing: 6
                            Repeater {
                                // The few photos of one message, not the list's data.
                                model: row.photos
                                delegate: ChatPhotoImage {
                                    required property var modelData
                                    required property int index
                                    objectName: "internalPhoto:" + row.messageId + ":" + index
                                    width: 240
                                    height: 160
                                    container: row.container
                                    path: modelData.path
                                    staged: false
                                    thumbnail: true
                                    textColor: row.textColor
                                    MouseArea {
                                        anchors.fill: parent
                                        cursorShape: Qt.PointingHandCursor
                                        Accessible.role: Accessible.Button
                                        Accessible.name: "Mở ảnh toàn màn hình"
                                        onClicked: row.photosOpened(row.photos, parent.index)
                                        onPressAndHold: row.actionRequested(row.messageId)
                                    }
                                }
                            }
                        }
                    }
                    Loader {
                        active: !row.recalled && row.files.length > 0
                        visible: active
                        Layout.maximumWidth: row.maxBubbleWidth - 24
                        sourceComponent: Column {
                            Repeater {
                                // The few files of one message.
                                model: row.files
                                delegate: PlainButton {
                                    required property var modelData
                                    font.capitalization: Font.MixedCase
                                    objectName: "internalFile:" + row.messageId + ":" + modelData.index
                                    flat: true
                                    width: Math.min(implicitWidth, row.maxBubbleWidth - 24)
                                    text: modelData.name
                                    Accessible.name: modelData.name
                                    icon.source: AppIcons.source(modelData.icon === "play" ? "play" : modelData.icon === "volume" ? "volume_up" : "attach_file")
                                    onClicked: row.fileOpened(row.messageId, modelData.index)
                                }
                            }
                        }
                    }
                    Loader {
                        active: !row.recalled && row.taskLabel !== ""
                        visible: active
                        Layout.maximumWidth: row.maxBubbleWidth - 24
                        sourceComponent: PlainButton {
                            font.capitalization: Font.MixedCase
                            objectName: "internalTaskCard"
                            text: row.taskLabel
                            Accessible.name: text
                            icon.source: AppIcons.source("task_alt")
                            onClicked: row.tasksOpened()
                        }
                    }
                    Loader {
                        active: !row.recalled && row.reactions.length > 0
                        visible: active
                        Layout.fillWidth: true
                        sourceComponent: Flow {
                            spacing: 6
                            Repeater {
                                model: row.reactions
                                delegate: PlainLabel {
                                    required property var modelData
                                    text: modelData.label
                                    font.weight: modelData.mine ? FontWeights.bold : Font.Normal
                                    padding: 3
                                    color: row.textColor
                                    background: Rectangle { radius: 8; color: AppTheme.surface; opacity: 0.7 }
                                }
                            }
                        }
                    }
                    PlainLabel {
                        objectName: "internalFooter"
                        visible: row.footer !== ""
                        text: row.footer
                        font.pixelSize: 11
                        color: AppTheme.onSurfaceVariant
                    }
                }
            }
            Item { Layout.fillWidth: true }
        }
    }
}
