import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// The reason of a grant or a revoke of KPI management.
Pane {
    id: dialog
    objectName: "kpiGrantReasonDialog"
    required property KpiGrantReasonState reasonDialog

    width: Math.min(480, (Window.width > 0 ? Window.width : 600) - 48)
    padding: 24
    Accessible.role: Accessible.Dialog
    Accessible.name: reasonDialog.title
    background: Rectangle { radius: 28; color: AppTheme.surface }

    function finish(result) { Route.pop(result) }

    contentItem: ColumnLayout {
        spacing: 12
        PlainLabel {
            Layout.fillWidth: true
            text: dialog.reasonDialog.title
            font.pixelSize: 22
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
        }
        PlainLabel {
            Layout.fillWidth: true
            text: dialog.reasonDialog.name
            wrapMode: Text.Wrap
            color: AppTheme.onSurfaceVariant
        }
        FormTextField {
            objectName: "kpiGrantReason"
            Layout.fillWidth: true
            field: dialog.reasonDialog.reason
            label: "Lý do"
            maximumLength: 250
        }
        PlainLabel {
            Layout.alignment: Qt.AlignRight
            text: dialog.reasonDialog.reason.text.length + "/250"
            font.pixelSize: 11
            color: AppTheme.onSurfaceVariant
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "kpiGrantBack"
                flat: true
                Material.foreground: AppTheme.primary
                text: "Quay lại"
                Accessible.name: text
                onClicked: dialog.finish(undefined)
            }
            Button {
                objectName: "kpiGrantConfirm"
                flat: true
                Material.foreground: AppTheme.primary
                text: "Xác nhận"
                Accessible.name: text
                onClicked: {
                    const reason = dialog.reasonDialog.accept()
                    if (reason !== undefined)
                        dialog.finish(reason)
                }
            }
        }
    }
}
