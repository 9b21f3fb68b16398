import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Management

// A drop-down of the record editor: the label above, the chosen entry as plain text (it may be
// the ERP's), the choice sheet on a tap, and the refusal under it.
ColumnLayout {
    id: row
    required property ManagementChoiceField choice
    required property ManagementEditorState editor
    objectName: "managementChoice_" + choice.key
    visible: choice.shown
    spacing: 2

    PlainLabel { text: row.choice.label; font.pixelSize: 12; color: AppTheme.onSurfaceVariant }
    PlainItemDelegate {
        objectName: row.objectName + "Button"
        Layout.fillWidth: true
        enabled: row.choice.enabled
        Accessible.name: row.choice.label
        Accessible.description: row.choice.valueLabel
        onClicked: row.editor.pickChoice(row.choice)
        background: Rectangle {
            implicitHeight: 48
            radius: 8
            color: AppTheme.textFieldFill
            border.color: row.choice.error !== "" ? AppTheme.error : AppTheme.outline
        }
        contentItem: RowLayout {
            PlainLabel {
                Layout.fillWidth: true
                text: row.choice.valueLabel !== "" ? row.choice.valueLabel : row.choice.label
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.choice.valueLabel !== "" ? AppTheme.onSurface : AppTheme.onSurfaceVariant
                opacity: row.choice.enabled ? 1 : 0.5
            }
            AppIcon { iconName: "expand_more"; size: 22; color: AppTheme.onSurfaceVariant }
        }
    }
    PlainLabel {
        visible: row.choice.error !== ""
        Layout.fillWidth: true
        text: row.choice.error
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: AppTheme.error
    }
}
