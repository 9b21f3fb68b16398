import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The last working day and the reason of a resigning officer; closes with both.
Pane {
    id: dialog
    objectName: "managementResignationDialog"
    required property ManagementResignationDialogState dialog

    width: Math.max(320, Math.min(520, (Window.width > 0 ? Window.width : 600) - 48))
    padding: 24
    Accessible.role: Accessible.Dialog
    Accessible.name: "Xác nhận nghỉ việc"
    background: Rectangle { radius: 28; color: AppTheme.surface }

    contentItem: ColumnLayout {
        spacing: 16
        PlainLabel {
            text: "Xác nhận nghỉ việc"
            font.pixelSize: 22
            color: AppTheme.onSurface
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        PlainLabel {
            objectName: "resignationChanged"
            visible: !dialog.dialog.allowed
            Layout.fillWidth: true
            text: "Phiên tài khoản đã thay đổi."
            color: AppTheme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        PlainLabel {
            objectName: "resignationNotice"
            visible: dialog.dialog.allowed && dialog.dialog.noticeShown
            Layout.fillWidth: true
            text: "Hồ sơ chuyển sang Đã nghỉ khi xác nhận. ERP tự khóa tài khoản khi ngày nghỉ việc có hiệu lực theo giờ Việt Nam."
            color: AppTheme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            visible: dialog.dialog.allowed
            Layout.fillWidth: true
            spacing: 4
            Button {
                objectName: "resignationPickDate"
                flat: true
                font.capitalization: Font.MixedCase
                icon.source: AppIcons.source("calendar")
                text: dialog.dialog.dateText !== "" ? dialog.dialog.dateText : "Chọn ngày nghỉ việc"
                Accessible.name: "Chọn ngày nghỉ việc"
                onClicked: picker.openOn(dialog.dialog.dateStart())
            }
            PlainLabel {
                objectName: "resignationDateError"
                visible: dialog.dialog.dateError !== ""
                text: dialog.dialog.dateError
                font.pixelSize: 12
                color: AppTheme.error
            }
        }
        ColumnLayout {
            visible: dialog.dialog.allowed
            Layout.fillWidth: true
            spacing: 2
            PlainLabel { text: "Lý do nghỉ việc"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
            PlainTextArea {
                id: reason
                objectName: "resignationReason"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(4, Math.max(2, lineCount)) * font.pixelSize * 1.5 + topPadding + bottomPadding
                placeholderText: "Lý do nghỉ việc"
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                Accessible.name: "Lý do nghỉ việc"
                text: dialog.dialog.reason.text
                maximumLength: 2000
                onTextChanged: if (length <= maximumLength && dialog.dialog.reason.text !== text) dialog.dialog.reason.text = text
                Connections {
                    target: dialog.dialog.reason
                    function onTextChanged() {
                        if (reason.text !== dialog.dialog.reason.text)
                            reason.text = dialog.dialog.reason.text
                    }
                }
            }
            PlainLabel {
                objectName: "resignationReasonError"
                visible: dialog.dialog.reason.error !== ""
                text: dialog.dialog.reason.error
                font.pixelSize: 12
                color: AppTheme.error
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "resignationCancel"
                flat: true
                font.capitalization: Font.MixedCase
                text: "Hủy"
                Accessible.name: text
                Material.foreground: AppTheme.primary
                onClicked: dialog.Route.pop()
            }
            FilledButton {
                objectName: "resignationConfirm"
                visible: dialog.dialog.allowed
                text: "Xác nhận"
                onClicked: {
                    const result = dialog.dialog.confirm()
                    if (result)
                        dialog.Route.pop(result)
                }
            }
        }
    }

    DatePickerPopup {
        id: picker
        objectName: "resignationPicker"
        title: "Chọn ngày nghỉ việc"
        from: dialog.dialog.dateFrom()
        to: dialog.dialog.dateTo()
        onPicked: day => dialog.dialog.pickDate(day)
    }
}
