import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Sửa thông tin CCCD": the card number, issue date and issue place of an officer.
Page {
    id: page
    objectName: "officerIdentityEditor"

    required property ContainerHandle container
    required property var session
    required property var identity
    readonly property alias pageState: editor

    OfficerIdentityEditorState {
        id: editor
        container: page.container
        session: page.session
        identity: page.identity
    }

    Keys.onEscapePressed: Route.pop()
    background: Rectangle { color: AppTheme.pageBackground }
    header: AppBar {
        title: "Sửa thông tin CCCD"
        titleObjectName: "officerIdentityTitle"
        backObjectName: "officerIdentityBack"
    }

    EmptyPanel {
        objectName: "officerIdentityLocked"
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

            PlainLabel {
                objectName: "officerIdentityCurrentNumber"
                visible: editor.currentNumberText !== ""
                Layout.fillWidth: true
                text: editor.currentNumberText
                color: AppTheme.onSurface
            }
            FormTextField {
                objectName: "officerIdentityNumber"
                Layout.fillWidth: true
                label: "Số CCCD/CMND mới"
                hint: "Để trống để giữ số hiện tại"
                field: editor.number
                secret: true
                digitsOnly: true
                maximumLength: 12
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                FormTextField {
                    id: dateField
                    objectName: "officerIdentityDate"
                    Layout.fillWidth: true
                    label: "Ngày cấp"
                    hint: "DD/MM/YYYY"
                    field: editor.issueDate
                    input.inputMethodHints: Qt.ImhDate | Qt.ImhNoPredictiveText
                }
                IconButton {
                    objectName: "officerIdentityDatePick"
                    Layout.alignment: Qt.AlignTop
                    icon.source: AppIcons.source("calendar")
                    Accessible.name: "Chọn ngày cấp"
                    ToolTip.visible: hovered
                    ToolTip.text: "Chọn ngày cấp"
                    onClicked: picker.openOn(editor.dateStart())
                }
            }
            FormTextField {
                objectName: "officerIdentityPlace"
                Layout.fillWidth: true
                label: "Nơi cấp"
                hint: placeInput.length + "/255"
                field: editor.issuePlace
                maximumLength: 255
                readonly property var placeInput: input
            }
            PlainLabel {
                objectName: "officerIdentityMessage"
                visible: editor.message !== ""
                Layout.fillWidth: true
                text: editor.message
                wrapMode: Text.Wrap
                color: AppTheme.error
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            FilledButton {
                objectName: "officerIdentitySave"
                enabled: !editor.busy
                text: "Lưu thông tin CCCD"
                onClicked: editor.submit()
            }
        }
    }

    DatePickerPopup {
        id: picker
        objectName: "officerIdentityDatePicker"
        title: "Ngày cấp"
        from: editor.firstDay
        to: editor.lastDay
        onPicked: day => editor.pickDate(day)
    }
}
