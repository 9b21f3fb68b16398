import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Internal

// The branch room's composer: the attached file, its upload, the reply being written, the error
// line, and the row of attach, text and send.
Rectangle {
    id: bar
    objectName: "branchComposer"
    required property BranchRoomState roomState

    function replaceText(value) {
        if (field.text !== value)
            field.text = value
    }

    color: AppTheme.surface
    implicitHeight: column.implicitHeight + 14
    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: AppTheme.outlineVariant }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 7
        spacing: 4

        RowLayout {
            objectName: "branchDraft"
            visible: bar.roomState.draftName !== ""
            Layout.fillWidth: true
            spacing: 8
            AppIcon { iconName: "attach_file"; size: 18; color: AppTheme.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PlainLabel { Layout.fillWidth: true; text: bar.roomState.draftName; elide: Text.ElideRight; maximumLineCount: 1; color: AppTheme.onSurface }
                PlainLabel {
                    objectName: "branchDraftRefused"
                    Layout.fillWidth: true
                    visible: !bar.roomState.mediaOn
                    text: "ERP chưa cho phép gửi tệp."
                    elide: Text.ElideRight
                    color: AppTheme.error
                }
            }
            InternalIconButton {
                objectName: "branchRemoveDraft"
                enabled: !bar.roomState.sending
                Accessible.name: "Bỏ tệp đính kèm"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                iconName: "close"
                onClicked: bar.roomState.removeMedia()
            }
        }
        ProgressBar {
            objectName: "branchUpload"
            Layout.fillWidth: true
            visible: bar.roomState.sending && bar.roomState.draftName !== ""
            indeterminate: bar.roomState.uploadProgress < 0
            value: Math.max(0, bar.roomState.uploadProgress)
            Accessible.name: "Đang gửi tệp Nội bộ"
        }
        RowLayout {
            objectName: "branchReplying"
            visible: bar.roomState.replying
            Layout.fillWidth: true
            spacing: 8
            AppIcon { iconName: "reply"; size: 18; color: AppTheme.primary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                PlainLabel { text: bar.roomState.replyTitle; font.weight: FontWeights.bold; elide: Text.ElideRight; maximumLineCount: 1; Layout.fillWidth: true; color: AppTheme.onSurface }
                PlainLabel {
                    Layout.fillWidth: true
                    text: bar.roomState.replyText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: AppTheme.onSurfaceVariant
                }
            }
            InternalIconButton {
                objectName: "branchClearReply"
                enabled: !bar.roomState.sending
                Accessible.name: "Bỏ trả lời"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                iconName: "close"
                onClicked: bar.roomState.clearReply()
            }
        }
        PlainLabel {
            objectName: "branchSendError"
            visible: bar.roomState.sendError !== ""
            Layout.fillWidth: true
            text: bar.roomState.sendError
            wrapMode: Text.Wrap
            color: AppTheme.error
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 2
            InternalIconButton {
                objectName: "branchAttach"
                Layout.alignment: Qt.AlignBottom
                visible: bar.roomState.mediaOn
                enabled: !bar.roomState.sending && !bar.roomState.picking
                Accessible.name: "Đính kèm tệp Nội bộ"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                iconName: "add_circle"
                onClicked: bar.roomState.pickMedia()
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.maximumHeight: 3 * 20 + 16
                Layout.alignment: Qt.AlignBottom
                PlainTextArea {
                    id: field
                    objectName: "branchComposerField"
                    placeholderText: "Nhắn tin trong chi nhánh"
                    Accessible.name: placeholderText
                    wrapMode: TextArea.Wrap
                    leftPadding: 14
                    rightPadding: 14
                    color: AppTheme.onSurface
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
                        // The room takes messages of at most 4,000 characters; what is pasted past them is cut.
                        if (length > bar.roomState.maxTextLength) {
                            remove(bar.roomState.maxTextLength, length)
                            return
                        }
                        bar.roomState.composerEdited(text)
                    }
                }
            }
            InternalIconButton {
                id: sendButton
                objectName: "branchSend"
                Layout.alignment: Qt.AlignBottom
                enabled: !bar.roomState.sending && !bar.roomState.picking && (bar.roomState.mediaOn || bar.roomState.draftName === "")
                Accessible.name: "Gửi tin nhắn Nội bộ"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                iconName: "send"
                iconColor: AppTheme.primary
                onClicked: bar.roomState.send()
            }
        }
    }
}
