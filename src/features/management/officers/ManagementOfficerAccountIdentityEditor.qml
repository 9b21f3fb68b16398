import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Sửa thông tin đăng nhập": the login identifiers of an officer's account.
Page {
    id: page
    objectName: "officerAccountIdentityEditor"

    required property ContainerHandle container
    required property var session
    required property var identity
    readonly property alias pageState: editor

    OfficerAccountIdentityEditorState {
        id: editor
        container: page.container
        session: page.session
        identity: page.identity
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: "Sửa thông tin đăng nhập"
        titleObjectName: "officerAccountIdentityTitle"
        backObjectName: "officerAccountIdentityBack"
    }

    EmptyPanel {
        objectName: "officerAccountIdentityLocked"
        anchors.fill: parent
        visible: editor.expired
        icon: "lock"
        message: editor.notice
    }

    Flickable {
        anchors.fill: parent
        visible: !editor.expired
        contentHeight: form.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: form
            x: 16
            y: 16
            width: Math.min(parent.width - 32, 640)
            spacing: 12
            enabled: !editor.busy

            FormTextField {
                objectName: "officerAccountIdentityUsername"
                Layout.fillWidth: true
                label: "Tên đăng nhập"
                field: editor.username
                input.inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            }
            FormTextField {
                objectName: "officerAccountIdentityEmail"
                Layout.fillWidth: true
                label: "Email đăng nhập"
                field: editor.email
                input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            }
            FormTextField {
                objectName: "officerAccountIdentityPhone"
                Layout.fillWidth: true
                label: "Số điện thoại đăng nhập"
                field: editor.phone
                input.inputMethodHints: Qt.ImhDialableCharactersOnly | Qt.ImhNoPredictiveText
            }
            PlainLabel {
                Layout.fillWidth: true
                text: "Có thể xóa email hoặc số điện thoại đăng nhập bằng cách để trống trường đó."
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
            }
            FormTextField {
                objectName: "officerAccountIdentityPassword"
                Layout.fillWidth: true
                label: "Mật khẩu hiện tại của bạn"
                field: editor.password
                secret: true
            }
            PlainLabel {
                objectName: "officerAccountIdentityMessage"
                visible: editor.message !== ""
                Layout.fillWidth: true
                text: editor.message
                wrapMode: Text.Wrap
                color: AppTheme.error
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            FilledButton {
                objectName: "officerAccountIdentitySave"
                enabled: !editor.busy
                text: editor.saveText
                onClicked: editor.save()
            }
        }
    }
}
