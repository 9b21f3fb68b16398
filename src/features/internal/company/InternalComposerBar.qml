import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// The company room's composer: the error line, the reply being written, the chosen files, the
// upload, and the row of add, text, mention, more and send.
Rectangle {
    id: bar
    objectName: "internalComposer"
    required property InternalRoomState roomState
    readonly property bool online: roomState.online

    function focusText() { field.forceActiveFocus() }
    function replaceText(value, cursor) {
        if (field.text !== value)
            field.text = value
        field.cursorPosition = Math.min(cursor, field.length)
    }

    color: AppTheme.surface
    implicitHeight: column.implicitHeight + 14
    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: AppTheme.outlineVariant }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 7
        spacing: 4

        PlainLabel {
            objectName: "internalSendError"
            visible: bar.roomState.sendError !== ""
            Layout.fillWidth: true
            text: bar.roomState.sendError
            wrapMode: Text.Wrap
            color: AppTheme.error
        }
        RowLayout {
            objectName: "internalReplying"
            visible: bar.roomState.replying
            Layout.fillWidth: true
            spacing: 8
            AppIcon { iconName: "reply"; size: 18; color: AppTheme.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PlainLabel { text: bar.roomState.replyTitle; font.weight: FontWeights.bold; elide: Text.ElideRight; Layout.fillWidth: true }
                PlainLabel {
                    Layout.fillWidth: true
                    text: bar.roomState.replyText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AppTheme.onSurfaceVariant
                }
            }
            InternalIconButton {
                objectName: "internalClearReply"
                enabled: !bar.roomState.sending
                Accessible.name: "Bỏ trả lời"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                iconName: "close"
                onClicked: bar.roomState.clearReply()
            }
        }
        ListView {
            objectName: "internalPendingFiles"
            visible: count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            orientation: ListView.Horizontal
            spacing: 6
            clip: true
            model: bar.roomState.pendingFiles
            delegate: Rectangle {
                id: chip
                required property string localId
                required property string name
                required property url fileUrl
                required property bool image
                objectName: "pendingFile:" + name
                width: Math.min(220, chipRow.implicitWidth + 16)
                height: 56
                radius: 10
                color: AppTheme.surfaceContainerLow
                border.color: AppTheme.outlineVariant
                RowLayout {
                    id: chipRow
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 4
                    spacing: 6
                    Image {
                        id: thumb
                        visible: chip.image && status === Image.Ready
                        source: chip.image ? chip.fileUrl : ""
                        sourceSize.width: 80
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        MouseArea {
                            anchors.fill: parent
                            Accessible.role: Accessible.Button
                            Accessible.name: chip.name
                            onClicked: previewDialog.show(chip.name, chip.fileUrl)
                        }
                    }
                    AppIcon {
                        visible: !chip.image
                        iconName: "attach_file"
                        size: 20
                    }
                    AppIcon {
                        visible: chip.image && thumb.status !== Image.Ready
                        iconName: "image"
                        size: 20
                    }
                    PlainLabel { Layout.fillWidth: true; text: chip.name; elide: Text.ElideMiddle; maximumLineCount: 1 }
                    InternalIconButton {
                        objectName: "removePending:" + chip.name
                        enabled: !bar.roomState.sending
                        Accessible.name: "Bỏ tệp " + chip.name
                        iconName: "close"
                        onClicked: bar.roomState.removePending(chip.localId)
                    }
                }
            }
        }
        ColumnLayout {
            objectName: "internalUploading"
            visible: bar.roomState.uploadingName !== ""
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: "Đang tải " + bar.roomState.uploadingName
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            ProgressBar {
                Layout.fillWidth: true
                indeterminate: bar.roomState.uploadProgress < 0
                value: Math.max(0, bar.roomState.uploadProgress)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 2
            InternalIconButton {
                objectName: "internalAddFiles"
                Layout.alignment: Qt.AlignBottom
                enabled: bar.online && !bar.roomState.sending && !bar.roomState.picking
                Accessible.name: "Ảnh, video và tệp"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                iconName: "add"
                onClicked: bar.roomState.addFiles()
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.maximumHeight: 4 * 20 + 16
                Layout.alignment: Qt.AlignBottom
                PlainTextArea {
                    id: field
                    objectName: "internalComposerField"
                    placeholderText: "Nhắn tin Nội bộ"
                    Accessible.name: placeholderText
                    wrapMode: TextArea.Wrap
                    leftPadding: 14
                    rightPadding: 14
                    readOnly: bar.roomState.sending
                    background: Rectangle { radius: 18; color: "transparent"; border.color: AppTheme.outlineVariant }
                    // Enter sends, as in the customer chat; Shift+Enter starts a new line.
                    function sendOnEnter(event) {
                        if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                        if (sendButton.enabled) sendButton.clicked()
                    }
                    Keys.onReturnPressed: (event) => sendOnEnter(event)
                    Keys.onEnterPressed: (event) => sendOnEnter(event)
                    onTextChanged: {
                        if (length > 4000) {
                            remove(4000, length)
                            return
                        }
                        bar.roomState.composerEdited(text)
                    }
                }
            }
            InternalIconButton {
                objectName: "internalMention"
                Layout.alignment: Qt.AlignBottom
                enabled: bar.online && !bar.roomState.sending
                Accessible.name: "Nhắc tên"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                iconName: "alternate_email"
                onClicked: bar.roomState.mention(field.selectionStart, field.selectionEnd)
            }
            InternalIconButton {
                id: more
                objectName: "internalMore"
                Layout.alignment: Qt.AlignBottom
                enabled: bar.online && !bar.roomState.sending && bar.roomState.canAssign
                Accessible.name: "Thao tác khác"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered && !moreMenu.visible
                iconName: "more_vert"
                onClicked: moreMenu.popup()
                Menu {
                    id: moreMenu
                    MenuItem {
                        objectName: "internalMoreTask"
                        text: "Giao việc"
                        Accessible.name: text
                        onTriggered: bar.roomState.createTask("")
                    }
                }
            }
            InternalIconButton {
                id: sendButton
                objectName: "internalSend"
                Layout.alignment: Qt.AlignBottom
                enabled: bar.online && !bar.roomState.sending
                Accessible.name: "Gửi"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                iconName: "send"
                iconColor: AppTheme.primary
                onClicked: bar.roomState.send()
            }
        }
    }

    Popup {
        id: previewDialog
        property string title
        property url source
        function show(t, s) { title = t; source = s; open() }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? parent.width : 600
        height: parent ? parent.height : 400
        modal: true
        padding: 0
        background: Rectangle { color: "black" }
        ColumnLayout {
            anchors.fill: parent
            RowLayout {
                Layout.fillWidth: true
                PlainLabel { Layout.fillWidth: true; Layout.margins: 12; text: previewDialog.title; color: "white"; elide: Text.ElideRight }
                InternalIconButton {
                    Accessible.name: "Đóng"
                    iconName: "close"; iconColor: "white"
                    onClicked: previewDialog.close()
                }
            }
            Flickable {
                id: zoom
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                property real scale_: 1
                contentWidth: width * scale_
                contentHeight: height * scale_
                Image {
                    width: zoom.contentWidth
                    height: zoom.contentHeight
                    source: previewDialog.visible ? previewDialog.source : ""
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                WheelHandler { onWheel: (event) => zoom.scale_ = Math.max(1, Math.min(4, zoom.scale_ * (event.angleDelta.y > 0 ? 1.25 : 0.8))) }
                TapHandler { onDoubleTapped: zoom.scale_ = zoom.scale_ > 1.01 ? 1 : 2 }
            }
        }
    }
}
