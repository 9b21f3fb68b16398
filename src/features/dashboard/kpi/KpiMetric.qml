import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A recruitment figure against its target; the bar only when there is a target.
ColumnLayout {
    id: metric
    property string line
    property string label
    // -1: no bar.
    property real fill: -1
    Layout.fillWidth: true
    spacing: 4

    PlainLabel {
        Layout.fillWidth: true
        text: metric.line
        elide: Text.ElideRight
        color: AppTheme.onSurface
    }
    Rectangle {
        Layout.fillWidth: true
        visible: metric.fill >= 0
        height: 8
        radius: 4
        color: AppTheme.surfaceVariant
        Accessible.role: Accessible.ProgressBar
        Accessible.name: metric.label
        Rectangle {
            width: parent.width * Math.max(0, Math.min(1, metric.fill))
            height: parent.height
            radius: 4
            color: "#115E59"
        }
    }
}
