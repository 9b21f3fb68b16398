import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Dashboard

// One id drop-down of the KPI views, full width; disabled when it cannot be changed.
ColumnLayout {
    id: root
    required property KpiOptionFieldState field
    spacing: 2

    PlainLabel {
        text: root.field.label
        font.pixelSize: 12
        color: AppTheme.onSurfaceVariant
    }
    PlainComboBox {
        id: combo
        objectName: root.objectName + "Combo"
        Layout.fillWidth: true
        model: root.field.names
        currentIndex: root.field.currentIndex
        enabled: root.field.editable
        displayText: currentIndex < 0 ? "" : currentText
        Accessible.name: root.field.label
        onActivated: index => root.field.choose(index)
        delegate: ItemDelegate {
            required property string modelData
            required property int index
            width: ListView.view?.width ?? 0
            contentItem: Label {
                text: parent.modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: AppTheme.onSurface
            }
            highlighted: combo.highlightedIndex === index
        }
    }
    PlainLabel {
        visible: root.field.error !== ""
        text: root.field.error
        font.pixelSize: 12
        color: AppTheme.error
    }
}
