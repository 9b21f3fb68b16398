import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A single-choice section: choosing the chosen chip again keeps it chosen.
ColumnLayout {
    id: section
    property string title
    // The sheet's fixed choices: { key, label } in order.
    property var choices: []
    property string current
    signal chosen(string key)

    Layout.fillWidth: true
    spacing: 6

    PlainLabel { text: section.title; font.weight: FontWeights.extraBold; color: AppTheme.onSurface }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: section.choices
            delegate: Chip {
                required property var modelData
                selected: modelData.key === section.current
                text: modelData.label
                onClicked: section.chosen(modelData.key)
            }
        }
    }
}
