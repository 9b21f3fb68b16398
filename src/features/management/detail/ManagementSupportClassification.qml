import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// "Phân loại yêu cầu": the category and the priority of a support request.
Pane {
    id: dialog
    objectName: "managementSupportClassification"
    required property ManagementDetailPrompt prompt

    width: Math.max(320, Math.min(480, (Window.width > 0 ? Window.width : 600) - 48))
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
            objectName: "classificationBlocked"
            visible: !dialog.prompt.allowed
            Layout.fillWidth: true
            text: dialog.prompt.blockedText
            color: AppTheme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        PlainLabel { visible: dialog.prompt.allowed; text: "Danh mục"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
        PlainComboBox {
            objectName: "classificationCategory"
            visible: dialog.prompt.allowed
            Layout.fillWidth: true
            model: dialog.prompt.categories
            textRole: "label"
            valueRole: "value"
            currentIndex: dialog.prompt.categoryIndex
            Accessible.name: "Danh mục"
            onActivated: index => dialog.prompt.chooseCategory(index)
        }
        PlainLabel { visible: dialog.prompt.allowed; text: "Mức ưu tiên"; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
        PlainComboBox {
            objectName: "classificationPriority"
            visible: dialog.prompt.allowed
            Layout.fillWidth: true
            model: dialog.prompt.priorities
            textRole: "label"
            valueRole: "value"
            currentIndex: dialog.prompt.priorityIndex
            Accessible.name: "Mức ưu tiên"
            onActivated: index => dialog.prompt.choosePriority(index)
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "classificationCancel"
                flat: true
                font.capitalization: Font.MixedCase
                text: "Hủy"
                Accessible.name: text
                Material.foreground: AppTheme.primary
                onClicked: dialog.Route.pop()
            }
            FilledButton {
                objectName: "classificationSave"
                visible: dialog.prompt.allowed
                enabled: dialog.prompt.saveEnabled
                text: dialog.prompt.confirmLabel
                onClicked: if (dialog.prompt.confirm()) dialog.Route.pop(true)
            }
        }
    }
}
