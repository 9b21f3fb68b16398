import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vudar.Widgets

// The app bar of a page: "Quay lại" (which pops the page unless `backHandler` is set), the title
// as plain text, and the page's actions, its children, on the right.
ToolBar {
    id: bar
    property string title
    property string titleObjectName: "appBarTitle"
    property string backObjectName: "appBarBack"
    property bool backShown: true
    property bool backEnabled: true
    // Called instead of popping the page, for pages that confirm before leaving.
    property var backHandler: null
    property alias titleWeight: titleLabel.font.weight
    default property alias actions: actionRow.data

    Material.background: AppTheme.appBarBackground
    Material.foreground: AppTheme.appBarForeground
    implicitHeight: 56

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.backShown ? 0 : 16
        anchors.rightMargin: 4
        spacing: 4
        IconButton {
            objectName: bar.backObjectName
            visible: bar.backShown
            enabled: bar.backEnabled
            icon.source: AppIcons.source("arrow_back")
            icon.color: AppTheme.appBarForeground
            Accessible.name: "Quay lại"
            ToolTip.visible: hovered
            ToolTip.text: "Quay lại"
            onClicked: bar.backHandler ? bar.backHandler() : Route.pop()
        }
        PlainLabel {
            id: titleLabel
            objectName: bar.titleObjectName
            Layout.fillWidth: true
            text: bar.title
            font.pixelSize: 20
            font.weight: FontWeights.medium
            color: AppTheme.appBarForeground
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        RowLayout {
            id: actionRow
            spacing: 0
        }
    }
}
