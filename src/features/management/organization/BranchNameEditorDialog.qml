import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// Adds, renames, locks or reopens a branch once the administrator's password confirms it.
Pane {
    id: root
    objectName: "branchNameEditorDialog"
    required property BranchNameEditorState dialog

    width: Math.max(320, Math.min(520, (Window.width > 0 ? Window.width : 600) - 48))
    padding: 24
    Accessible.role: Accessible.Dialog
    Accessible.name: root.dialog.allowed ? root.dialog.title : "Quyền hoặc kết nối đã thay đổi."
    background: Rectangle { radius: 28; color: AppTheme.surface }

    contentItem: ColumnLayout {
        spacing: 16
        PlainLabel {
            objectName: "branchNameEditorTitle"
            Layout.fillWidth: true
            text: root.dialog.allowed ? root.dialog.title : "Quyền hoặc kết nối đã thay đổi."
            font.pixelSize: 22
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
        }
        Flickable {
            visible: root.dialog.allowed
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(form.implicitHeight, 360)
            contentHeight: form.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: form
                width: parent.width
                spacing: 12
                PlainLabel {
                    visible: root.dialog.statusChange
                    Layout.fillWidth: true
                    text: root.dialog.branchName
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurface
                }
                PlainLabel {
                    visible: root.dialog.statusChange
                    Layout.fillWidth: true
                    text: root.dialog.statusNote
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurfaceVariant
                }
                FormTextField {
                    objectName: "branchNameField"
                    visible: !root.dialog.statusChange
                    Layout.fillWidth: true
                    field: root.dialog.name
                    label: "Tên chi nhánh"
                    maximumLength: 190
                    enabled: root.dialog.editable
                }
                FormTextField {
                    objectName: "branchPasswordField"
                    Layout.fillWidth: true
                    field: root.dialog.password
                    label: "Mật khẩu hiện tại"
                    secret: true
                    enabled: root.dialog.editable
                }
                PlainLabel {
                    objectName: "branchNameEditorError"
                    visible: root.dialog.error !== ""
                    Layout.fillWidth: true
                    text: root.dialog.error
                    wrapMode: Text.Wrap
                    color: AppTheme.error
                }
                ProgressBar {
                    visible: root.dialog.busy
                    Layout.fillWidth: true
                    indeterminate: true
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            PlainButton {
                objectName: "branchNameEditorClose"
                visible: !root.dialog.allowed
                flat: true
                text: "Đóng"
                Accessible.name: text
                onClicked: root.dialog.dismiss()
            }
            PlainButton {
                objectName: "branchNameEditorCancel"
                visible: root.dialog.allowed
                flat: true
                enabled: !root.dialog.busy
                text: "Hủy"
                Accessible.name: text
                onClicked: root.dialog.cancel()
            }
            FilledButton {
                objectName: "branchNameEditorConfirm"
                visible: root.dialog.allowed && !root.dialog.blocked
                enabled: root.dialog.editable
                text: root.dialog.confirmText
                Accessible.name: text
                onClicked: root.dialog.submit()
            }
        }
    }
}
