import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// The shell's own app bar, over the pages it shows itself (locked inbox, internal verification).
Rectangle {
    id: bar
    property string title
    property Component actions

    implicitHeight: 56
    color: AppTheme.appBarBackground

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        PlainLabel {
            Layout.fillWidth: true
            text: bar.title
            elide: Text.ElideRight
            font.pixelSize: 20
            font.weight: FontWeights.medium
            color: AppTheme.appBarForeground
        }
        Loader { sourceComponent: bar.actions }
    }
}
