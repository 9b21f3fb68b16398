import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// A confirmation of one record write; once the owner or the access moved only "Hủy" remains.
Pane {
    id: dialog
    objectName: "managementDetailConfirm"
    required property ManagementDetailPrompt prompt

    width: Math.max(320, Math.min(480, (Window.width > 0 ? Window.width : 600) - 48))
    padding: 24
    Accessible.role: Accessible.Dialog
    Accessible.name: prompt.title
    background: Rectangle { radius: 28; color: AppTheme.surface }

    contentItem: ColumnLayout {
        spacing: 16
        PlainLabel {
            objectName: "detailConfirmTitle"
            Layout.fillWidth: true
            text: dialog.prompt.title
            font.pixelSize: 22
            color: AppTheme.onSurface
            wrapMode: Text.Wrap
        }
        PlainLabel {
            objectName: "detailConfirmMessage"
            visible: text !== ""
            Layout.fillWidth: true
            text: dialog.prompt.allowed ? dialog.prompt.message : dialog.prompt.blockedText
            color: AppTheme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "detailConfirmCancel"
                flat: true
                font.capitalization: Font.MixedCase
                text: "Hủy"
                Accessible.name: text
                Material.foreground: AppTheme.primary
                onClicked: dialog.Route.pop(false)
            }
            FilledButton {
                objectName: "detailConfirmAccept"
                visible: dialog.prompt.allowed
                text: dialog.prompt.confirmLabel
                onClicked: dialog.Route.pop(dialog.prompt.confirm())
            }
        }
    }
}
