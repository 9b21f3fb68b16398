import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Inbox

// A multi-choice section of the filter sheet; nothing at all without options.
ColumnLayout {
    id: section
    property string title
    property string section
    property FilterOptionModel options
    property InboxFilterDraft draft
    readonly property int count: chips.count

    visible: count > 0
    Layout.fillWidth: true
    spacing: 6

    PlainLabel { text: section.title; font.weight: FontWeights.extraBold; color: AppTheme.onSurface }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            id: chips
            model: section.options
            delegate: Chip {
                required property int index
                required property string label
                required property color swatch
                required property bool hasColor
                required property bool chosen
                objectName: "filterChip_" + section.section + "_" + index
                selected: chosen
                hasDot: hasColor
                dotColor: swatch
                text: label
                onClicked: section.draft.toggle(section.section, index)
            }
        }
    }
}
