import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// A counter: its icon on a tinted square, the value, the label, and a chevron when it opens a list.
ItemDelegate {
    id: tile
    required property int index
    required property string label
    required property string value
    required property string iconName
    required property color tint
    required property bool tappable
    signal opened()

    objectName: "dashboardTile" + index
    enabled: tappable
    hoverEnabled: tappable
    padding: 10
    Accessible.name: label + ": " + value
    onClicked: opened()

    background: Rectangle {
        color: tile.hovered ? Qt.darker(AppTheme.cardColor, 1.04) : AppTheme.cardColor
        radius: AppTheme.cardRadius
        border.width: AppTheme.cardBorderWidth
        border.color: AppTheme.cardBorder
    }
    contentItem: RowLayout {
        spacing: 10
        Rectangle {
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            radius: 8
            color: Qt.rgba(tile.tint.r, tile.tint.g, tile.tint.b, 0.15)
            AppIcon {
                anchors.centerIn: parent
                iconName: tile.iconName
                size: 20
                color: Qt.tint(tile.tint, Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.32))
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            PlainLabel {
                Layout.fillWidth: true
                text: tile.value
                font.pixelSize: 20
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
                color: AppTheme.onSurface
            }
            PlainLabel {
                Layout.fillWidth: true
                text: tile.label
                font.pixelSize: 12
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                maximumLineCount: 2
                color: AppTheme.onSurfaceVariant
            }
        }
        AppIcon {
            visible: tile.tappable
            iconName: "chevron_right"
            size: 18
            color: AppTheme.onSurfaceVariant
        }
    }
}
