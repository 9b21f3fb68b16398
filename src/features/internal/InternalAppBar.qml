import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// The Internal tab's app bar: the title (or what stands in for it) and the shell's actions.
Rectangle {
    id: bar
    property string title
    property Component actions
    default property alias tools: extra.data
    property alias titleItem: titleLoader.sourceComponent

    implicitHeight: 56
    color: AppTheme.appBarBackground

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 4
        PlainLabel {
            Layout.fillWidth: true
            visible: titleLoader.sourceComponent === null
            text: bar.title
            elide: Text.ElideRight
            font.pixelSize: 20
            font.weight: FontWeights.bold
            color: AppTheme.appBarForeground
        }
        Loader {
            id: titleLoader
            Layout.fillWidth: true
            visible: sourceComponent !== null
            sourceComponent: null
        }
        RowLayout { id: extra; spacing: 0 }
        Loader { sourceComponent: bar.actions }
    }
}
