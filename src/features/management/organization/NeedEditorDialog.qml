import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// Adds a recruitment need, edits a draft or pauses it; closes with true once the ERP confirmed it.
Pane {
    id: root
    objectName: "needEditorDialog"
    required property ManagementNeedEditorState dialog

    width: Math.max(320, Math.min(560, (Window.width > 0 ? Window.width : 600) - 48))
    height: Math.min(implicitHeight, (Window.height > 0 ? Window.height : 720) - 48)
    padding: 24
    Accessible.role: Accessible.Dialog
    Accessible.name: root.dialog.title
    background: Rectangle { radius: 28; color: AppTheme.surface }

    contentItem: ColumnLayout {
        spacing: 16
        PlainLabel {
            objectName: "needEditorTitle"
            text: root.dialog.title
            font.pixelSize: 22
            color: AppTheme.onSurface
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        PlainLabel {
            objectName: "needEditorChanged"
            visible: !root.dialog.allowed
            Layout.fillWidth: true
            text: "Phiên, quyền hoặc kết nối đã thay đổi. Hãy mở lại biểu mẫu."
            color: AppTheme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        PlainLabel {
            objectName: "needEditorPauseTitle"
            visible: root.dialog.allowed && root.dialog.pause
            Layout.fillWidth: true
            text: root.dialog.needTitle
            color: AppTheme.onSurface
            wrapMode: Text.Wrap
        }
        Flickable {
            id: scroller
            visible: root.dialog.allowed && !root.dialog.pause
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: form.implicitHeight
            clip: true
            contentHeight: form.implicitHeight
            ColumnLayout {
                id: form
                width: scroller.width
                spacing: 8
                Repeater {
                    model: root.dialog.fields
                    delegate: FormTextField {
                        required property var modelData
                        objectName: "needField_" + modelData.key
                        Layout.fillWidth: true
                        field: modelData.field
                        label: modelData.label
                        maximumLength: modelData.limit
                        enabled: !root.dialog.fieldsLocked
                        input.implicitHeight: modelData.lines > 1 ? 96 : 48
                    }
                }
                FormTextField {
                    objectName: "needField_quantity"
                    Layout.fillWidth: true
                    field: root.dialog.quantity
                    label: "Số lượng cần tuyển"
                    enabled: !root.dialog.fieldsLocked
                    input.inputMethodHints: Qt.ImhDigitsOnly
                }
                ColumnLayout {
                    visible: root.dialog.statusShown
                    Layout.fillWidth: true
                    spacing: 4
                    PlainLabel { text: "Trạng thái"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                    PlainComboBox {
                        objectName: "needEditorStatus"
                        Layout.fillWidth: true
                        enabled: !root.dialog.fieldsLocked
                        model: root.dialog.statuses
                        currentIndex: root.dialog.statusIndex
                        Accessible.name: "Trạng thái"
                        onActivated: index => root.dialog.chooseStatus(index)
                    }
                }
            }
        }
        PlainLabel {
            objectName: "needEditorError"
            visible: root.dialog.allowed && root.dialog.error !== ""
            Layout.fillWidth: true
            text: root.dialog.error
            wrapMode: Text.Wrap
            color: AppTheme.error
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "needEditorClose"
                flat: true
                enabled: !root.dialog.busy
                font.capitalization: Font.MixedCase
                text: "Đóng"
                Accessible.name: text
                Material.foreground: AppTheme.primary
                onClicked: root.Route.pop()
            }
            FilledButton {
                objectName: "needEditorSubmit"
                visible: root.dialog.allowed
                enabled: !root.dialog.busy && !root.dialog.blocked
                text: root.dialog.mainText
                onClicked: root.dialog.submit()
            }
        }
    }
}
