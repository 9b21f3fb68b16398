import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// One tile of an officer tab: icon, title, subtitle lines, and either a chevron when a tap opens
// something or a menu of entries. `tile` is one row the detail state gives.
PlainItemDelegate {
    id: row
    required property var tile
    property bool busy: false
    // Inside the account card the tile draws no card of its own.
    property bool framed: true
    signal chosen(string key)

    readonly property bool opens: tile.key !== ""
    readonly property bool hasMenu: tile.menu.length > 0
    objectName: "officerTile_" + (tile.key !== "" ? tile.key : tile.title)
    Layout.fillWidth: true
    padding: 14
    hoverEnabled: opens
    Accessible.name: tile.title
    onClicked: if (opens) chosen(tile.key)
    background: Rectangle {
        visible: row.framed || row.hovered
        radius: 12
        color: row.hovered ? AppTheme.surfaceVariant : AppTheme.cardColor
        border.color: row.framed ? AppTheme.cardBorder : "transparent"
    }
    contentItem: RowLayout {
        spacing: 12
        AppIcon { Layout.alignment: Qt.AlignTop; iconName: row.tile.icon; size: 22; color: AppTheme.primary }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                Layout.fillWidth: true
                text: row.tile.title
                color: AppTheme.onSurface
                wrapMode: Text.Wrap
            }
            PlainLabel {
                visible: text !== ""
                Layout.fillWidth: true
                text: row.tile.subtitle
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
                wrapMode: Text.Wrap
            }
        }
        AppIcon { visible: row.opens; iconName: "chevron_right"; size: 20; color: AppTheme.onSurfaceVariant }
        IconButton {
            id: menuButton
            objectName: "officerTileMenu"
            visible: row.hasMenu
            enabled: !row.busy
            icon.source: AppIcons.source("more_vert")
            Accessible.name: row.tile.menuTip
            PlainToolTip { visible: menuButton.hovered; text: row.tile.menuTip }
            onClicked: menu.open()
            Menu {
                id: menu
                y: menuButton.height
                Repeater {
                    model: row.tile.menu
                    delegate: PlainMenuItem {
                        required property var modelData
                        objectName: "officerTileMenu_" + modelData.key
                        text: modelData.label
                        onTriggered: row.chosen(modelData.key)
                    }
                }
            }
        }
    }
}
