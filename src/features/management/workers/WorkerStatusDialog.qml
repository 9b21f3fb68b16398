import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// The change of a worker's status; closes with true once the ERP confirmed it.
Pane {
    id: root
    objectName: "workerStatusDialog"
    required property ManagementWorkerStatusDialogState dialog

    width: Math.max(320, Math.min(520, (Window.width > 0 ? Window.width : 600) - 48))
    padding: 24
    Accessible.role: Accessible.Dialog
    Accessible.name: "Đổi trạng thái lao động"
    background: Rectangle { radius: 28; color: AppTheme.surface }

    component DateButton: OutlinedButton {
        required property string which
        objectName: "workerStatusDate_" + which
        Layout.fillWidth: true
        enabled: root.dialog.editable
        icon.source: AppIcons.source("calendar")
        text: which === "start" ? root.dialog.startText : root.dialog.endText
        onClicked: {
            picker.which = which
            picker.title = which === "start" ? "Chọn ngày bắt đầu nghỉ" : "Chọn ngày kết thúc"
            picker.openOn(root.dialog.dateStart(which))
        }
    }

    contentItem: ColumnLayout {
        spacing: 16
        PlainLabel {
            text: "Đổi trạng thái lao động"
            font.pixelSize: 22
            color: AppTheme.onSurface
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        PlainLabel {
            objectName: "workerStatusChanged"
            visible: !root.dialog.allowed
            Layout.fillWidth: true
            text: "Kết nối hoặc quyền đã thay đổi. Hãy mở lại hồ sơ."
            color: AppTheme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            visible: root.dialog.allowed
            Layout.fillWidth: true
            spacing: 12
            PlainLabel {
                objectName: "workerStatusCurrent"
                text: root.dialog.currentText
                color: AppTheme.onSurface
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                PlainLabel { text: "Trạng thái mới"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
                PlainComboBox {
                    objectName: "workerStatusChoice"
                    Layout.fillWidth: true
                    enabled: root.dialog.editable
                    model: root.dialog.options
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: root.dialog.statusIndex
                    displayText: currentIndex < 0 ? "Trạng thái mới" : currentText
                    Accessible.name: "Trạng thái mới"
                    onActivated: index => root.dialog.chooseStatus(index)
                }
            }
            FormTextField {
                objectName: "workerStatusReason"
                Layout.fillWidth: true
                field: root.dialog.reason
                label: "Lý do"
                maximumLength: 500
                enabled: root.dialog.editable
            }
            RowLayout {
                Layout.fillWidth: true
                visible: root.dialog.newStatus === "Tạm nghỉ"
                spacing: 8
                DateButton { which: "start" }
                DateButton { which: "end" }
            }
            DateButton {
                visible: root.dialog.newStatus === "Nghỉ việc"
                which: "end"
            }
            PlainLabel {
                visible: root.dialog.newStatus === "Đang làm"
                Layout.fillWidth: true
                text: "ERP áp dụng trạng thái ngay khi xác nhận."
                wrapMode: Text.Wrap
                color: AppTheme.onSurfaceVariant
            }
            PlainLabel {
                objectName: "workerStatusMessage"
                visible: root.dialog.message !== ""
                Layout.fillWidth: true
                text: root.dialog.message
                wrapMode: Text.Wrap
                color: AppTheme.error
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "workerStatusBack"
                flat: true
                enabled: !root.dialog.saving
                font.capitalization: Font.MixedCase
                text: "Quay lại"
                Accessible.name: text
                Material.foreground: AppTheme.primary
                onClicked: root.Route.pop()
            }
            FilledButton {
                objectName: "workerStatusConfirm"
                enabled: root.dialog.confirmEnabled
                text: root.dialog.confirmText
                onClicked: root.dialog.save()
            }
        }
    }

    DatePickerPopup {
        id: picker
        objectName: "workerStatusPicker"
        property string which
        from: root.dialog.dateFrom()
        to: root.dialog.dateTo()
        onPicked: day => root.dialog.pickDate(which, day)
    }
}
