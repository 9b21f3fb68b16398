import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Duyệt hồ sơ Vendor": the reason and, where the ERP asks for it, the approver's own password.
Pane {
    id: dialog
    objectName: "managementVendorApproval"
    required property ManagementDetailPrompt prompt

    width: Math.max(320, Math.min(520, (Window.width > 0 ? Window.width : 600) - 48))
    padding: 24
    Accessible.role: Accessible.Dialog
    Accessible.name: prompt.title
    background: Rectangle { radius: 28; color: AppTheme.surface }

    contentItem: ColumnLayout {
        spacing: 12
        PlainLabel {
            Layout.fillWidth: true
            text: dialog.prompt.title
            font.pixelSize: 22
            color: AppTheme.onSurface
            wrapMode: Text.Wrap
        }
        PlainLabel {
            objectName: "vendorApprovalBlocked"
            visible: !dialog.prompt.allowed
            Layout.fillWidth: true
            text: dialog.prompt.blockedText
            color: AppTheme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Repeater {
            model: dialog.prompt.allowed ? dialog.prompt.lines : []
            delegate: PlainLabel {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                color: AppTheme.onSurface
                wrapMode: Text.Wrap
            }
        }
        FormTextField {
            objectName: "vendorApprovalReason"
            visible: dialog.prompt.allowed
            Layout.fillWidth: true
            field: dialog.prompt.reason
            label: "Lý do duyệt"
            maximumLength: 500
        }
        FormTextField {
            objectName: "vendorApprovalPassword"
            visible: dialog.prompt.allowed && dialog.prompt.passwordShown
            Layout.fillWidth: true
            field: dialog.prompt.password
            label: "Mật khẩu của bạn"
            hint: "Xác nhận riêng cho thao tác duyệt"
            secret: true
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "vendorApprovalCancel"
                flat: true
                font.capitalization: Font.MixedCase
                text: "Hủy"
                Accessible.name: text
                Material.foreground: AppTheme.primary
                onClicked: dialog.Route.pop(false)
            }
            FilledButton {
                objectName: "vendorApprovalConfirm"
                visible: dialog.prompt.allowed
                text: dialog.prompt.confirmLabel
                onClicked: if (dialog.prompt.confirm()) dialog.Route.pop(true)
            }
        }
    }
}
