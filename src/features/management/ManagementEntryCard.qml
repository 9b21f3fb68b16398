import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vudar.Widgets

// An entry below the tiles: an icon, a title with its line and a chevron.
ItemDelegate {
    id: card
    property string title
    property string subtitle
    property string iconName

    implicitHeight: 72
    padding: 16
    Accessible.name: title
    Accessible.description: subtitle
    background: Rectangle {
        radius: 12
        color: AppTheme.cardColor
        border.color: AppTheme.cardBorder
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppTheme.onSurface
            opacity: card.down ? 0.08 : card.hovered ? 0.04 : 0
        }
    }
    contentItem: RowLayout {
        spacing: 16
        AppIcon { iconName: card.iconName; size: 24; color: AppTheme.primary }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel { Layout.fillWidth: true; text: card.title; font.pixelSize: 16; font.weight: FontWeights.medium; color: AppTheme.onSurface; elide: Text.ElideRight }
            PlainLabel { Layout.fillWidth: true; visible: card.subtitle !== ""; text: card.subtitle; color: AppTheme.onSurfaceVariant; elide: Text.ElideRight }
        }
        AppIcon { iconName: "chevron_right"; size: 22; color: AppTheme.onSurfaceVariant }
    }
}
