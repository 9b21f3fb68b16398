import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// One module of the home: its icon in a tinted badge, an outward arrow, the title and subtitle;
// the whole tile is one tap target.
ItemDelegate {
    id: tile
    property string title
    property string subtitle
    property string iconName
    property color accent
    // The accent toward black on light themes, toward white on dark ones.
    readonly property color ink: Qt.tint(accent, AppTheme.dark ? "#66ffffff" : "#59000000")

    implicitHeight: 136
    padding: 14
    Accessible.name: title
    Accessible.description: subtitle

    background: Rectangle {
        radius: 18
        border.width: 1
        border.color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.35)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.tint(AppTheme.surface, Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, AppTheme.dark ? 0.22 : 0.14)) }
            GradientStop { position: 1; color: AppTheme.surface }
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: tile.accent
            opacity: tile.down ? 0.12 : tile.hovered ? 0.06 : 0
        }
    }

    contentItem: ColumnLayout {
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: 44
                implicitHeight: 44
                radius: 12
                color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, AppTheme.dark ? 0.28 : 0.16)
                AppIcon {
                    anchors.centerIn: parent
                    iconName: tile.iconName
                    size: 26
                    color: tile.ink
                }
            }
            Item { Layout.fillWidth: true }
            AppIcon {
                Layout.alignment: Qt.AlignTop
                iconName: "north_east"
                size: 20
                color: tile.ink
            }
        }
        Item { Layout.fillHeight: true }
        PlainLabel {
            Layout.fillWidth: true
            text: tile.title
            font.pixelSize: 16
            font.bold: true
            color: AppTheme.onSurface
            elide: Text.ElideRight
        }
        PlainLabel {
            Layout.fillWidth: true
            text: tile.subtitle
            font.pixelSize: 13
            color: AppTheme.onSurfaceVariant
            elide: Text.ElideRight
        }
    }
}
