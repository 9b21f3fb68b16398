import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// Labelled bars of a breakdown or of the funnel, from a small model of label, fraction and count.
ListView {
    id: list
    property real barHeight: 9
    property color barColor: AppTheme.primary
    // Label column share of the width.
    property real labelShare: 0.35

    Layout.fillWidth: true
    implicitHeight: contentHeight
    interactive: false
    reuseItems: true
    spacing: 6

    delegate: RowLayout {
        required property string label
        required property real fraction
        required property string count
        width: ListView.view?.width ?? 0
        height: 20
        spacing: 8
        PlainLabel {
            Layout.preferredWidth: list.width * list.labelShare
            text: parent.label
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppTheme.onSurface
        }
        Rectangle {
            Layout.fillWidth: true
            height: list.barHeight
            radius: height / 2
            color: AppTheme.surfaceVariant
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, parent.parent.fraction))
                height: parent.height
                radius: height / 2
                color: list.barColor
            }
        }
        PlainLabel {
            Layout.preferredWidth: 44
            horizontalAlignment: Text.AlignRight
            text: parent.count
            font.bold: true
            elide: Text.ElideLeft
            color: AppTheme.onSurface
        }
    }
}
