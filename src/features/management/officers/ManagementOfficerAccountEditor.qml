import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// One change to an officer's login account, confirmed with the user's own password.
Page {
    id: page
    objectName: "managementOfficerAccountEditor"
    required property ContainerHandle container
    required property var session
    required property var operation
    property string recordTitle
    readonly property alias editorState: editor

    OfficerAccountEditorState {
        id: editor
        container: page.container
        session: page.session
        operation: page.operation
        recordTitle: page.recordTitle
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar { title: editor.title }

    EmptyPanel {
        objectName: "officerAccountNotice"
        anchors.fill: parent
        visible: !editor.formShown
        icon: "lock"
        message: editor.notice
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        visible: editor.formShown
        contentWidth: availableWidth

        ColumnLayout {
            x: Math.max(16, (scroll.availableWidth - width) / 2)
            width: Math.min(scroll.availableWidth - 32, 560)
            spacing: 12

            Item { implicitHeight: 8 }
            PlainLabel {
                objectName: "officerAccountStatusLine"
                visible: text !== ""
                Layout.fillWidth: true
                text: editor.statusLine
                color: AppTheme.onSurface
                font.pixelSize: 16
            }
            PlainLabel {
                objectName: "officerAccountChosenLine"
                visible: text !== ""
                Layout.fillWidth: true
                text: editor.chosenLine
                color: AppTheme.onSurface
                font.pixelSize: 16
            }
            PlainLabel {
                objectName: "officerAccountLockedNotice"
                visible: editor.asksUsername
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Tài khoản mới sẽ ở trạng thái khóa."
                color: AppTheme.onSurfaceVariant
            }
            FormTextField {
                objectName: "officerAccountUsername"
                visible: editor.asksUsername
                enabled: !editor.busy
                Layout.fillWidth: true
                field: editor.username
                label: "Tên đăng nhập"
                input.inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhPreferLowercase
            }
            PlainLabel {
                objectName: "officerAccountCurrentRole"
                visible: text !== ""
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: editor.currentRoleLine
                color: AppTheme.onSurface
            }
            ColumnLayout {
                visible: editor.asksRole
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    text: editor.roleLabel
                    font.pixelSize: 12
                    color: AppTheme.onSurfaceVariant
                }
                PlainComboBox {
                    objectName: "officerAccountRole"
                    Layout.fillWidth: true
                    enabled: !editor.busy
                    model: editor.roleLabels
                    currentIndex: editor.roleIndex
                    displayText: currentIndex < 0 ? "" : currentText
                    Accessible.name: editor.roleLabel
                    onActivated: (index) => editor.roleIndex = index
                }
                PlainLabel {
                    objectName: "officerAccountRoleError"
                    visible: editor.roleError !== ""
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: editor.roleError
                    font.pixelSize: 12
                    color: AppTheme.error
                }
            }
            FormTextField {
                objectName: "officerAccountCurrentPassword"
                enabled: !editor.busy
                Layout.fillWidth: true
                field: editor.currentPassword
                label: "Mật khẩu hiện tại của bạn"
                secret: true
            }
            FormTextField {
                objectName: "officerAccountTemporaryPassword"
                visible: editor.asksTemporaryPassword
                enabled: !editor.busy
                Layout.fillWidth: true
                field: editor.temporaryPassword
                label: "Mật khẩu tạm thời"
                hint: "Tối thiểu 12 ký tự."
                secret: true
            }
            FormTextField {
                objectName: "officerAccountRepeatedPassword"
                visible: editor.asksTemporaryPassword
                enabled: !editor.busy
                Layout.fillWidth: true
                field: editor.repeatedPassword
                label: "Nhập lại mật khẩu tạm thời"
                secret: true
            }
            PlainLabel {
                objectName: "officerAccountMessage"
                visible: editor.message !== ""
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: editor.message
                color: AppTheme.error
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            FilledButton {
                objectName: "officerAccountSave"
                Layout.fillWidth: true
                enabled: !editor.busy
                text: editor.saveText
                Accessible.name: text
                onClicked: editor.save()
            }
            Item { implicitHeight: 16 }
        }
    }
}
