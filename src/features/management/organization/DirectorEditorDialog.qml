import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// One action on a director account, confirmed with the administrator's current password.
Pane {
    id: root
    objectName: "directorEditorDialog"
    required property DirectorEditorState dialog

    width: Math.max(320, Math.min(520, (Window.width > 0 ? Window.width : 600) - 48))
    padding: 24
    Accessible.role: Accessible.Dialog
    Accessible.name: root.dialog.allowed ? root.dialog.title : "Quyền hoặc kết nối đã thay đổi."
    background: Rectangle { radius: 28; color: AppTheme.surface }

    contentItem: ColumnLayout {
        spacing: 16
        PlainLabel {
            objectName: "directorEditorTitle"
            Layout.fillWidth: true
            text: root.dialog.allowed ? root.dialog.title : "Quyền hoặc kết nối đã thay đổi."
            font.pixelSize: 22
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
        }
        Flickable {
            visible: root.dialog.allowed
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(form.implicitHeight, 420)
            contentHeight: form.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: form
                width: parent.width
                spacing: 12
                PlainLabel {
                    objectName: "directorEditorSubject"
                    Layout.fillWidth: true
                    text: root.dialog.subject
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurface
                }
                PlainLabel {
                    objectName: "directorEditorNote"
                    visible: root.dialog.note !== ""
                    Layout.fillWidth: true
                    text: root.dialog.note
                    wrapMode: Text.Wrap
                    color: AppTheme.onSurfaceVariant
                }
                FormTextField {
                    objectName: "directorNameField"
                    visible: root.dialog.nameShown
                    Layout.fillWidth: true
                    field: root.dialog.name
                    label: "Tên hiển thị"
                    maximumLength: 190
                    enabled: root.dialog.editable
                }
                FormTextField {
                    objectName: "directorUsernameField"
                    visible: root.dialog.provisioning
                    Layout.fillWidth: true
                    field: root.dialog.username
                    label: "Tên đăng nhập"
                    maximumLength: 50
                    input.inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    enabled: root.dialog.editable
                }
                FormTextField {
                    objectName: "directorTemporaryPasswordField"
                    visible: root.dialog.provisioning
                    Layout.fillWidth: true
                    field: root.dialog.temporaryPassword
                    label: "Mật khẩu tạm"
                    secret: true
                    enabled: root.dialog.editable
                }
                FormTextField {
                    objectName: "directorAdminPasswordField"
                    Layout.fillWidth: true
                    field: root.dialog.adminPassword
                    label: "Mật khẩu Admin hiện tại"
                    secret: true
                    enabled: root.dialog.editable
                }
                PlainLabel {
                    objectName: "directorEditorError"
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
                objectName: "directorEditorClose"
                visible: !root.dialog.allowed
                flat: true
                text: "Đóng"
                Accessible.name: text
                onClicked: root.dialog.dismiss()
            }
            PlainButton {
                objectName: "directorEditorCancel"
                visible: root.dialog.allowed
                flat: true
                enabled: !root.dialog.busy
                text: "Hủy"
                Accessible.name: text
                onClicked: root.dialog.cancel()
            }
            FilledButton {
                objectName: "directorEditorConfirm"
                visible: root.dialog.allowed && !root.dialog.blocked
                enabled: root.dialog.editable
                text: "Xác nhận"
                Accessible.name: text
                onClicked: root.dialog.submit()
            }
        }
    }
}
