import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Auth

// The sign-in screen. Everything it decides is in LoginScreenState; this only lays it out.
Page {
    id: page
    objectName: "loginScreen"

    required property ContainerHandle container
    readonly property alias loginState: state

    background: Rectangle { color: AppTheme.pageBackground }

    // The screen's text buttons: in the primary colour, named by their label.
    component LinkButton: Button {
        flat: true
        font.capitalization: Font.MixedCase
        Material.foreground: AppTheme.primary
        Accessible.name: text
    }

    LoginScreenState {
        id: state
        container: page.container
        onPasswordFocusReleased: passwordField.focus = false
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, form.implicitHeight + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            width: Math.min(scroller.width - 48, 420)
            x: (scroller.width - width) / 2
            // What a failure adds above the sign-in button grows upwards: the button and the links
            // below it stay under the pointer.
            readonly property real failureShare: (errorBox.visible ? errorBox.height + spacing : 0)
                                                 + (erpPasswordButton.visible ? erpPasswordButton.height + spacing : 0)
            y: Math.max(32, (scroller.height - implicitHeight + failureShare) / 2 - failureShare)
            spacing: 10

            AppLogo {
                objectName: "loginAppIcon"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 88
                Layout.preferredHeight: 88
                Accessible.ignored: true
            }
            PlainLabel {
                Layout.alignment: Qt.AlignHCenter
                text: "DEZUR UVODE"
                font.pixelSize: 12
                font.weight: FontWeights.demiBold
                font.letterSpacing: 1.5
                color: AppTheme.primary
            }
            PlainLabel {
                Layout.alignment: Qt.AlignHCenter
                text: "DEZUR UVODE"
                font.pixelSize: 26
                font.weight: FontWeights.extraBold
                color: AppTheme.onSurface
            }
            PlainLabel {
                Layout.fillWidth: true
                text: "Trực tin nhắn, chăm sóc Lead và phối hợp đội ngũ trên một ứng dụng bảo mật."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: AppTheme.onSurfaceVariant
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 8
                implicitHeight: profileColumn.implicitHeight + 20
                radius: 12
                color: AppTheme.surfaceVariant
                ColumnLayout {
                    id: profileColumn
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 2
                    PlainLabel {
                        objectName: "profileLabel"
                        Layout.fillWidth: true
                        text: state.profileLabel
                        font.weight: FontWeights.demiBold
                        elide: Text.ElideRight
                        color: AppTheme.onSurfaceVariant
                    }
                    PlainLabel {
                        objectName: "profileOrigin"
                        Layout.fillWidth: true
                        text: state.profileOrigin
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        color: AppTheme.onSurfaceVariant
                    }
                }
            }

            PlainLabel { text: "Tài khoản / Email / Số điện thoại"; color: AppTheme.onSurface; Layout.topMargin: 4 }
            TextField {
                id: accountField
                objectName: "accountField"
                Layout.fillWidth: true
                placeholderText: "Nhập tài khoản"
                text: state.account
                enabled: !state.disabled && !state.twoFactorStep
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                focus: true
                Accessible.name: "Tài khoản / Email / Số điện thoại"
                onTextEdited: state.account = text
                onAccepted: passwordField.forceActiveFocus()
            }

            PlainLabel { text: "Mật khẩu"; color: AppTheme.onSurface }
            TextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                placeholderText: "Nhập mật khẩu"
                text: state.password
                enabled: !state.disabled
                echoMode: state.passwordShown ? TextInput.Normal : TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                rightPadding: showButton.width + 8
                Accessible.name: "Mật khẩu"
                onTextEdited: state.password = text
                onAccepted: {
                    if (state.twoFactorStep)
                        codeField.forceActiveFocus()
                    else
                        state.submit()
                }

                Button {
                    id: showButton
                    objectName: "showPasswordButton"
                    flat: true
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: state.passwordShown ? "Ẩn" : "Hiện"
                    font.capitalization: Font.MixedCase
                    enabled: !state.disabled
                    focusPolicy: Qt.NoFocus
                    Accessible.name: state.passwordShown ? "Ẩn mật khẩu" : "Hiện mật khẩu"
                    onClicked: state.togglePasswordShown()
                }
            }

            PlainLabel { text: "Mã xác thực hai lớp"; visible: state.twoFactorStep; color: AppTheme.onSurface }
            TextField {
                id: codeField
                objectName: "codeField"
                Layout.fillWidth: true
                visible: state.twoFactorStep
                placeholderText: "Nhập mã 6 số hoặc mã khôi phục"
                text: state.mfaCode
                enabled: !state.disabled
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                Accessible.name: "Mã xác thực hai lớp"
                onTextEdited: state.mfaCode = text
                onAccepted: state.submit()
                // Into the code as soon as the step opens (the field is enabled once the answer is in).
                readonly property bool ready: visible && enabled
                onReadyChanged: if (ready) forceActiveFocus()
            }

            Rectangle {
                id: errorBox
                objectName: "errorBox"
                Layout.fillWidth: true
                visible: state.errorText !== ""
                implicitHeight: errorLabel.implicitHeight + 20
                radius: 10
                color: AppTheme.errorContainer
                PlainLabel {
                    id: errorLabel
                    objectName: "errorText"
                    anchors.fill: parent
                    anchors.margins: 10
                    text: state.errorText
                    wrapMode: Text.Wrap
                    color: AppTheme.onErrorContainer
                }
            }

            LinkButton {
                id: erpPasswordButton
                objectName: "erpPasswordButton"
                enabled: !state.disabled
                Layout.alignment: Qt.AlignHCenter
                visible: state.passwordChangeRequired
                text: "Đổi mật khẩu trên ERP"
                onClicked: state.openErpAccount()
            }

            FilledButton {
                objectName: "submitButton"
                Layout.fillWidth: true
                Layout.topMargin: 4
                implicitHeight: 52
                text: state.disabled ? "" : (state.twoFactorStep ? "Xác thực và đăng nhập" : "Đăng nhập")
                enabled: !state.disabled
                Accessible.name: state.twoFactorStep ? "Xác thực và đăng nhập" : "Đăng nhập"
                onClicked: state.submit()

                BusyIndicator {
                    objectName: "submitProgress"
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    running: state.disabled
                    visible: running
                }
            }

            LinkButton {
                objectName: "otherAccountButton"
                enabled: !state.disabled
                Layout.alignment: Qt.AlignHCenter
                visible: state.twoFactorStep
                text: "Dùng tài khoản khác"
                onClicked: {
                    state.useAnotherAccount()
                    accountField.forceActiveFocus()
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 0
                LinkButton {
                    objectName: "forgotPasswordButton"
                    enabled: !state.disabled
                    text: "Quên mật khẩu?"
                    onClicked: state.openPasswordRecovery()
                }
                PlainLabel { text: "•"; color: AppTheme.onSurfaceVariant }
                LinkButton {
                    objectName: "browserSignInButton"
                    enabled: !state.disabled
                    text: "Đăng nhập bảo mật khác"
                    onClicked: state.startBrowserSignIn()
                }
            }
            LinkButton {
                objectName: "privacyPolicyButton"
                enabled: !state.disabled
                Layout.alignment: Qt.AlignHCenter
                text: "Chính sách bảo mật"
                onClicked: state.openPrivacyPolicy()
            }
            PlainLabel {
                objectName: "loginFooter"
                Layout.fillWidth: true
                text: "HTTPS · Không lưu mật khẩu · Phiên được bảo vệ trong Secure Storage"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
            }
        }
    }
}
