import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Chat

// Creating or editing one reply template.
Pane {
    id: root
    objectName: "quickReplyEditor"
    required property QuickReplyEditorState editor

    width: Math.min(560, (Window.width > 0 ? Window.width : 600) - 48)
    padding: 24
    Accessible.role: Accessible.Dialog
    Accessible.name: editor.title
    background: Rectangle { radius: 28; color: AppTheme.surface }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        PlainLabel {
            text: root.editor.title
            font.pixelSize: 20
            font.weight: FontWeights.extraBold
            color: AppTheme.onSurface
        }
        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(fields.implicitHeight, 420)
            contentHeight: fields.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: fields
                width: parent.width
                spacing: 8
                enabled: !root.editor.saving
                FormTextField {
                    objectName: "quickReplyTitle"
                    Layout.fillWidth: true
                    field: root.editor.titleField
                    label: "Tên mẫu"
                    maximumLength: 190
                    hint: root.editor.titleField.text.length + "/190"
                }
                FormTextField {
                    objectName: "quickReplyShortcut"
                    Layout.fillWidth: true
                    visible: root.editor.existing
                    field: root.editor.shortcutField
                    label: "Từ khóa"
                    input.leftPadding: 20
                    Label { x: 8; y: 14; text: "/"; color: AppTheme.onSurfaceVariant }
                }
                FormTextField {
                    objectName: "quickReplyGroup"
                    Layout.fillWidth: true
                    visible: root.editor.existing
                    field: root.editor.groupField
                    label: "Nhóm"
                }
                PlainComboBox {
                    id: scopeBox
                    objectName: "quickReplyScope"
                    Layout.fillWidth: true
                    visible: root.editor.scopeShown
                    model: root.editor.scopeOptions
                    textRole: "label"
                    valueRole: "value"
                    Accessible.name: "Phạm vi"
                    Component.onCompleted: currentIndex = indexOfValue(root.editor.visibility)
                    onActivated: (index) => {
                        root.editor.visibility = currentValue
                        currentIndex = indexOfValue(root.editor.visibility)
                    }
                    delegate: PlainItemDelegate {
                        required property var modelData
                        width: ListView.view ? ListView.view.width : 200
                        text: modelData.label
                        enabled: modelData.enabled
                        Accessible.name: text
                    }
                }
                PlainTextArea {
                    id: bodyArea
                    objectName: "quickReplyBody"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 80
                    Layout.maximumHeight: 150
                    placeholderText: "Xin chào {{ten_khach}}..."
                    wrapMode: TextEdit.Wrap
                    Accessible.name: "Nội dung"
                    text: root.editor.bodyField.text
                    onTextChanged: {
                        if (text.length > root.editor.bodyLimit) {
                            text = text.substring(0, root.editor.bodyLimit)
                            cursorPosition = text.length
                        }
                        if (root.editor.bodyField.text !== text)
                            root.editor.bodyField.text = text
                    }
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: "Biến: {{ten_khach}}, {{sdt}}, {{cong_ty}}, {{vi_tri}}, {{luong}}, {{dia_chi}}, {{nhan_vien}}"
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: AppTheme.onSurfaceVariant
                }
            }
        }
        PlainLabel {
            objectName: "quickReplyEditorError"
            visible: root.editor.error !== ""
            Layout.fillWidth: true
            text: root.editor.error
            wrapMode: Text.Wrap
            color: AppTheme.error
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "quickReplyCancel"
                flat: true
                enabled: !root.editor.saving
                text: "Hủy"
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: root.editor.cancel()
            }
            FilledButton {
                objectName: "quickReplySave"
                enabled: !root.editor.saving
                text: root.editor.saving ? "Đang lưu…" : "Lưu"
                onClicked: root.editor.save()
            }
        }
    }
}
